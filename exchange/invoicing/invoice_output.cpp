/*
 * Sends the marked rows of the invoicing basis to a table file or through a list layout. Both
 * paths read the rows through the model's forEachRow by key and hand each row straight to the
 * output as it comes. For a file the output is a TableFileWriter; for printing it is a
 * ListPrintJob. Each value is the CellText of the model column that an InvoiceOutputColumn names.
 * A failed read is reported with the model's readFailureText, while a failed write or print is
 * reported with the writer's or the job's own text.
 */
#include "exchange/invoicing/invoice_output.h"

#include "exchange/invoicing/invoice_row_model.h"
#include "exchange/reports/report_printing.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/table_export.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "layout/fields/field_table.h"
#include "printing/engine/print_engine.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"


namespace vantix::exchange {

namespace {

// Gives one text per output column, in the order of the columns; a column index outside the row,
// -1 included, yields an invalid QVariant, which CellText shows as "".
QStringList invoiceValues(const QVector<QVariant> &row, const QList<InvoiceOutputColumn> &columns)
{
    QStringList values;
    for (const InvoiceOutputColumn &c : columns)
        values << InvoiceRowModel::CellText(row.value(c.column));
    return values;
}

bool writeInvoiceRows(const QString &fileName, const InvoiceRowModel &model, const QList<qint64> &keys,
                      const QList<InvoiceOutputColumn> &columns, QString *error)
{
    QStringList titles;
    QList<int> widths;
    for (const InvoiceOutputColumn &c : columns) {
        titles << c.title;
        widths << c.width;
    }
    TableFileWriter writer;
    bool written = writer.open(fileName, titles, widths);
    // Because of the short-circuit, no row is read when open fails; the callback returns the
    // result of addRow, so a failed write stops the reading.
    const bool read = written && model.forEachRow(keys, [&](const QVector<QVariant> &row) {
        written = writer.addRow(invoiceValues(row, columns));
        return written;
    });
    // The model is blamed only while the writer is still sound; once written is false, the
    // writer's error is reported whatever read says, and that covers a failed open.
    if (!read && written) {
        // The writer drops what it began.
        *error = model.readFailureText();
        return false;
    }
    if (!written || !writer.finish()) {
        *error = writer.error();
        return false;
    }
    return true;
}

} // namespace

bool ExportInvoiceRows(QString &fileName, const InvoiceRowModel &model, const QList<qint64> &keys,
                       const QList<InvoiceOutputColumn> &columns)
{
    QString error;
    bool ok = false;
    // An empty name from ChooseSpreadsheetName means nothing is written, and false comes back with
    // no message; the chosen name replaces the caller's, so a failure names the file actually
    // tried.
    if (IsSpreadsheetName(fileName)) {
        fileName = ChooseSpreadsheetName(fileName);
        if (fileName.isEmpty())
            return false;
        ShowStatus(QStringLiteral("Förbereder excel-dokument."));
        ok = writeInvoiceRows(fileName, model, keys, columns, &error);
        CloseStatus();
    } else {
        ok = writeInvoiceRows(fileName, model, keys, columns, &error);
    }
    if (!ok)
        ShowExportFailure(fileName, error);
    return ok;
}

bool PrintInvoiceRows(int outputKind, const QString &printer, const QString &layoutFile,
                      const InvoiceRowModel &model, const QList<qint64> &keys,
                      const QList<InvoiceOutputColumn> &columns)
{
    // Switches the printer only when a name is given and it differs, ignoring case, from the
    // current one.
    if (outputKind == printing::OutputPrinter && !printer.isEmpty() &&
        printing::GetCurrentPrinterName().compare(printer, Qt::CaseInsensitive) != 0)
        printing::SelectPrinterByName(printer);
    if (outputKind == printing::OutputPreview)
        printing::Engine().previewPrintAllowed = true;
    // Both results are dropped before the job starts, so what is taken after end() belongs to this
    // job.
    printing::TakeWrittenPdfFiles();
    printing::TakePdfFileChoiceCancelled();
    printing::ListPrintJob job;
    printing::ListPrintSettings settings;
    settings.outputKind = outputKind;
    settings.rowCount = int(keys.size());
    if (!job.start(layoutFile, settings)) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    for (const InvoiceOutputColumn &c : columns) {
        job.PrintListColumnFields << c.title;
        job.PrintListColumnWidths << QString::number(c.width);
        // Every column is given the same alignment value, "-1".
        job.PrintListColumnAligns << QStringLiteral("-1");
    }
    bool failed = false;
    // The field table is rebuilt for each row, so no value of the previous row remains under a
    // title.
    const bool read = model.forEachRow(keys, [&](const QVector<QVariant> &row) {
        layout::ClearMemoTable();
        layout::ClearFieldTable();
        AddReportValues(QStringLiteral("Fakturaunderlag"), int(keys.size()));
        for (const InvoiceOutputColumn &c : columns)
            layout::SetFieldValue(c.title, InvoiceRowModel::CellText(row.value(c.column)));
        if (!job.printRow()) {
            // A failed printRow counts as a failure only when the list preview is not done; a
            // finished preview just stops the reading.
            failed = !job.listPreviewDone();
            return false;
        }
        return !job.listPreviewDone();
    });
    // Checked before read, because stopping the loop on a failed row can also make read false.
    if (failed) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    if (!read) {
        job.abort();
        ShowMessage({ApplicationTitle(), model.readFailureText(), MbIconWarning});
        return false;
    }
    if (!job.end()) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    printing::TellWrittenPdfFiles(printing::TakeWrittenPdfFiles(),
                                  QStringLiteral("The invoicing basis was written to %1"),
                                  QStringLiteral("Fakturaunderlaget skrevs till %1"));
    return true;
}

} // namespace vantix::exchange
