#pragma once

#include <QByteArray>
#include <QString>

// The .xls workbook library (freexl) trusts what the file states: the
// lengths of names and texts, the chains of the compound file, the number of
// styles and each sheet's size, which it allocates at once. A file is read
// here as the library would read it, every length bounded by the bytes
// present, before the library is given it.
namespace vantix::exchange {

// The memory the library may keep for one workbook, all of it held from
// opening to closing (144 MiB: 9,437,184 cells with nothing in them), so
// that reading it stays within 200 MB. What it keeps, as measured: each
// room it makes for a sheet's cells, 16 bytes a cell and 32 more; for each
// text it converts and keeps (text cells outside the shared strings, each
// of these, sheet names) 4 bytes for each byte converted and 32 more, and 8
// for each shared string's place; 32 for the text of each date cell; 64 for
// each sheet; 40 for each entry of the compound file's allocation tables,
// and the mini stream when it takes the workbook from that.
inline constexpr qint64 kXlsLibraryMemoryLimit = qint64(144) << 20;

enum class XlsVerdict {
    Sound,        // the library may open it
    NoWorkbook,   // no Excel workbook at all
    Damaged,      // a length, position or count beyond what the file holds
    Protected,    // enciphered: the library would read ciphertext as records
    TooManyCells, // the sheets state far more cells than the file can hold
    TooLarge      // the library would keep more than kXlsLibraryMemoryLimit for it
};

struct XlsCheck
{
    XlsVerdict verdict = XlsVerdict::Sound;
    qint64 statedCells = 0;     // the cells the library would make room for
    qint64 cellRecordBytes = 0; // the bytes of the records holding them
    qint64 libraryBytes = 0;    // what the library would keep for the workbook
};

XlsCheck CheckXlsBytes(const QByteArray &file);

// The cells the sheets may state when the records that hold their cells
// (values, formulas, blanks) take this many bytes, each counted once for
// the cells it states first; every other record, padding included, buys
// none: 16 bytes of the library's memory each, a floor for small sparse
// sheets, and beyond it in proportion to the cells' records.
qint64 XlsCellBudget(qint64 cellRecordBytes);

// Whether the library may open the file at path; when not, why says so as
// the end of a sentence ("it is damaged.").
bool XlsFileMayBeOpened(const QString &path, QString *why);

} // namespace vantix::exchange
