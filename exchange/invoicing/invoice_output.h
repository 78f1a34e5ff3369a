#pragma once

#include <QList>
#include <QString>

// The marked rows of the invoicing basis on their way out: to a text file
// or a workbook, or through a list layout. The rows are read by their keys
// a page at a time and written as they come, so the output costs what a
// page costs, however many rows are marked.
namespace vantix::exchange {

class InvoiceRowModel;

// A column of the output: the model's column, its title and its width
// (screen pixels for a workbook, quarter millimetres for a list).
struct InvoiceOutputColumn
{
    int column = -1;
    QString title;
    int width = 0;
};

// TAB text in Windows-1252 with CR LF, titles first, or a ".xlsx" workbook
// by the name's extension (a typed ".xls" is written as ".xlsx", fileName
// changing, with a message); a TAB inside a value is written as ";". A
// failure is shown with the file name, and an earlier file of the name
// stays as it was. True when written.
bool ExportInvoiceRows(QString &fileName, const InvoiceRowModel &model, const QList<qint64> &keys,
                       const QList<InvoiceOutputColumn> &columns);

// Prints the rows through the list layout, each value under its column's
// title in the field table. Output kind 1 shows the preview, 2 prints on
// the printer ("" the current one). True when the job ended.
bool PrintInvoiceRows(int outputKind, const QString &printer, const QString &layoutFile,
                      const InvoiceRowModel &model, const QList<qint64> &keys,
                      const QList<InvoiceOutputColumn> &columns);

} // namespace vantix::exchange
