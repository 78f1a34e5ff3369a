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

struct XlsCell
{
    int row;
    int column;
    QVariant value; // QString, or double
    bool date = false;
    quint16 format = 14; // of a date: 14 a date, 22 a date and time, 20 a time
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
