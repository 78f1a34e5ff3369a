#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

// A small Excel 97 workbook (BIFF8 in a compound file) made in the test,
// since nothing here writes the format: text cells through the shared
// string table, numbers plain (style 0) or as dates (style 1, format 14;
// or of the built-in format asked for, a style each).
namespace vantix::test {

// A formula's result of an error, by its code (0x07 #DIV/0!, 0x2A #N/A).
struct XlsError
{
    quint8 code;
};
// A cell holding its value itself, or as the result of a formula last
// computed: one of its own, one sharing its tokens with other cells (a
// SHRFMLA record after it) or an array formula (an ARRAY record after it).
enum class XlsFormula : quint8 { None, Single, Shared, Array };

struct XlsCell
{
    int row;
    int column;
    // QString, or double; of a formula also bool, XlsError, or none for an
    // empty text. A formula's text follows it in a STRING record, continued
    // in CONTINUE records past 8,224 bytes, in 16-bit characters where one
    // is past U+00FF.
    QVariant value;
    bool date = false;
    quint16 format = 14; // of a date: 14 a date, 22 a date and time, 20 a time
    XlsFormula formula = XlsFormula::None;
};
// A record as it stands in the sheet, written after the cells.
struct XlsRecord
{
    quint16 type;
    QByteArray body;
};
struct XlsSheet
{
    QString name;
    std::vector<XlsCell> cells;
    std::vector<XlsRecord> records = {};
};

// In the mini stream when asked, as small workbooks of some writers are;
// the allocation table in at least tableSectors sectors, as a writer may
// leave it room to grow; its dates counted from 1904 when asked.
QByteArray BuildXlsWorkbook(const std::vector<XlsSheet> &sheets, bool miniStream = false,
                            int tableSectors = 1, bool date1904 = false);
// A workbook stream (BIFF records) made elsewhere, in a compound file of its
// own, in sectors of its own.
QByteArray BuildXlsCompoundFile(const QByteArray &workbook);

} // namespace vantix::test
