#pragma once

#include <QByteArray>
#include <QString>

// The .xls workbook library (freexl) trusts what the file states: the
// lengths of names and texts, the chains of the compound file, the number of
// styles and each sheet's size, which it allocates at once. A file is read
// here as the library would read it, every length bounded by the bytes
// present, before the library is given it.
namespace vantix::exchange {

enum class XlsVerdict {
    Sound,       // the library may open it
    NoWorkbook,  // no Excel workbook at all
    Damaged,     // a length, position or count beyond what the file holds
    Protected,   // enciphered: the library would read ciphertext as records
    TooManyCells // the sheets state far more cells than the file can hold
};

struct XlsCheck
{
    XlsVerdict verdict = XlsVerdict::Sound;
    qint64 statedCells = 0;     // the cells the library would make room for
    qint64 cellRecordBytes = 0; // the bytes of the records holding them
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
