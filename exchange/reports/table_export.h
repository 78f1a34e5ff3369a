#pragma once

#include "exchange/reports/workbook_sheet_check.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace vantix {
class HeldScratchFolder;
class WholeFileWriter;
}

struct lxw_workbook;
struct lxw_worksheet;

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

// Writes a table a row at a time, as the rows come: a text file through a
// WholeFileWriter, so that a write that failed (a full disk) leaves nothing
// and an earlier file of the name as it was; a workbook (".xlsx") in a
// scratch folder beside it, its sheet written there as the rows come, its
// sheet checked whole (WorkbookSheetIsWhole), synced and renamed into place
// at the end. Neither holds more than a row and a piece of 64 KB. A failure
// is told in error() by the file and the cause (FileWriteProblem); a cell or
// a report beyond a sheet's limits by the cell or the limit.
class TableFileWriter
{
public:
    TableFileWriter();
    ~TableFileWriter();
    TableFileWriter(const TableFileWriter &) = delete;
    TableFileWriter &operator=(const TableFileWriter &) = delete;

    // Starts the file with the labels (widths in screen pixels, 0 default).
    bool open(const QString &fileName, const QStringList &labels, const QList<int> &widths);
    bool addRow(const QStringList &values);
    // Puts the file in place; false when any step failed (error() says why).
    bool finish();
    const QString &error() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_fileName;
    QString m_error;
    bool m_spreadsheet = false;
    bool flushText();

    std::unique_ptr<WholeFileWriter> m_text;
    QByteArray m_pending;
    std::unique_ptr<HeldScratchFolder> m_scratch; // the workbook's, beside it
    QString m_bookName;
    QByteArray m_bookTemp;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QStringList m_labels;
    int m_row = 0; // the sheet's row the next row goes to, the labels' row 0
    SheetShape m_shape;
};

// The name a spreadsheet is written under: ".xls" becomes ".xlsx", which
// is said in a message; when a file of that name exists, the user is asked
// whether to replace it, and "No" gives "" (nothing is to be written).
QString ChooseSpreadsheetName(const QString &fileName);
// "Det gick inte att skriva filen ..." with the reason.
void ShowExportFailure(const QString &fileName, const QString &why);

// Writes a workbook or a text file by the name's extension; a typed ".xls"
// is written as ".xlsx" (fileName changes, with a message). A failure is
// shown with the file name. True when written.
bool ExportTableToFile(QString &fileName, const ExportTable &table);

} // namespace vantix::exchange
