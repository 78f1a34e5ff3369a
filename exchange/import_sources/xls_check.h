#pragma once

#include "exchange/import_sources/xls_cell_values.h"
#include "exchange/import_sources/xls_dates.h"
#include "exchange/import_sources/xls_verdict.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The .xls workbook library (freexl) trusts what the file states: the
// lengths of names and texts, the chains of the compound file, the number of
// styles and each sheet's size, which it allocates at once. A file is read
// here as the library would read it, every length bounded by the bytes
// present, before the library is given it.
namespace vantix::exchange {

// The memory the library may keep for one workbook, all of it held from
// opening to closing (144 MiB: 9,437,184 cells with nothing in them),
// besides the file (and a copy of its workbook stream when the stream's
// sectors are out of order). What it keeps, as measured: each
// room it makes for a sheet's cells, 16 bytes a cell and 32 more; for each
// text it converts and keeps (text cells outside the shared strings, each
// of these, sheet names) 4 bytes for each byte converted and 32 more, and 8
// for each shared string's place; 32 for each date cell (its text once,
// now the list of date cells kept here, 8 bytes each); 64 for each sheet;
// 40 for each entry of the compound file's allocation tables, and the mini
// stream when it takes the workbook from that. The values of the cells it
// does not read, kept here beside it, count too: 16 bytes a cell and 2 for
// each character of a text.
inline constexpr qint64 kXlsLibraryMemoryLimit = qint64(144) << 20;

struct XlsCheck
{
    XlsVerdict verdict = XlsVerdict::Sound;
    qint64 statedCells = 0;     // the cells the library would make room for
    qint64 cellRecordBytes = 0; // the bytes of the records holding them
    qint64 libraryBytes = 0;    // what the library would keep for the workbook
    XlsDatedCells dates = {};
    XlsCellValues values = {}; // the values the library does not read
    // ValueOutsideSheet: the first such sheet, and the size it states;
    // SizeAfterCells: the sheet.
    QString sheet = {};
    quint32 sheetRows = 0;
    quint16 sheetColumns = 0;
    // When the library would write any date: the place in the file of
    // each byte of the type of each style record, to hide them from it.
    std::vector<qint64> styleTypeBytes = {};
};

XlsCheck CheckXlsBytes(const QByteArray &file);

// The cells the sheets may state when the records that hold their cells
// (values, formulas, blanks) take this many bytes, each counted once for
// the cells it states first; every other record, padding included, buys
// none: 16 bytes of the library's memory each, a floor for small sparse
// sheets, and beyond it in proportion to the cells' records.
qint64 XlsCellBudget(qint64 cellRecordBytes);

// Whether the library may open the file at path; when not, why says so as
// the end of a sentence ("it is damaged."). When it may, *dates holds the
// cells it would show as dates, *values the values of cells it does not
// read and, unless empty, *withoutStyles the bytes to give it instead of
// the file: its style records renamed to a type the library passes over,
// so that it shows every number as it stands.
bool XlsFileMayBeOpened(const QString &path, QString *why, XlsDatedCells *dates = nullptr,
                        QByteArray *withoutStyles = nullptr, XlsCellValues *values = nullptr);

} // namespace vantix::exchange
