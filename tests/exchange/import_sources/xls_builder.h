#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

// A small Excel 97 workbook (BIFF8 in a compound file) made in the test,
// since nothing here writes the format: text cells through the shared
// string table, numbers plain (style 0) or as dates (style 1, format 14).
namespace vantix::test {

struct XlsCell
{
    int row;
    int column;
    QVariant value; // QString, or double
    bool date = false;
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
// leave it room to grow.
QByteArray BuildXlsWorkbook(const std::vector<XlsSheet> &sheets, bool miniStream = false,
                            int tableSectors = 1);

} // namespace vantix::test
