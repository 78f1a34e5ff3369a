#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writing a table of texts to a TAB-separated text file or to an ".xlsx"
// workbook, for reports and the invoicing basis. Every TAB inside a value
// is written as ";" in both kinds.
namespace vantix::exchange {

struct ExportTable
{
    QStringList labels;        // header row
    QList<int> widths;         // column widths in screen pixels (0: default)
    QList<QStringList> rows;
};

// True when the name ends in ".xlsx" or ".xls", in any case.
bool IsSpreadsheetName(const QString &fileName);
// A name ending in ".xls" with "x" appended (only ".xlsx" can be written);
// other names unchanged.
QString SpreadsheetFileName(const QString &fileName);

// Windows-1252, CR LF, labels first. False with *error set on failure.
bool WriteTextTable(const QString &fileName, const ExportTable &table, QString *error = nullptr);
// One sheet "Data": bold labels in row 1, the values as text from row 2.
bool WriteXlsxTable(const QString &fileName, const ExportTable &table, QString *error = nullptr);

// Writes a workbook or a text file by the name's extension; a typed ".xls"
// is written as ".xlsx" (fileName changes, with a message). A failure is
// shown with the file name. True when written.
bool ExportTableToFile(QString &fileName, const ExportTable &table);

} // namespace vantix::exchange
