#include "exchange/invoicing/invoice_output.h"

#include "exchange/invoicing/invoice_row_model.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/table_export.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/text/ansi_codec.h"
#include "layout/fields/field_table.h"
#include "printing/engine/print_engine.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace vantix::exchange {

namespace {

QString invoiceCell(QString value)
{
    value.replace(QLatin1Char('\t'), QLatin1Char(';'));
    return value;
}

QByteArray invoiceTextLine(const QStringList &values)
{
    QStringList cells;
    for (const QString &v : values)
        cells << invoiceCell(v);
    return ToAnsi(cells.join(QLatin1Char('\t'))) + "\r\n";
}

QStringList invoiceValues(const QVector<QVariant> &row, const QList<InvoiceOutputColumn> &columns)
{
    QStringList values;
    for (const InvoiceOutputColumn &c : columns)
        values << InvoiceRowModel::CellText(row.value(c.column));
    return values;
}

bool writeInvoiceText(const QString &fileName, const InvoiceRowModel &model, const QList<qint64> &keys,
                      const QList<InvoiceOutputColumn> &columns, QString *error)
{
    QSaveFile file(fileName);
    QStringList titles;
    for (const InvoiceOutputColumn &c : columns)
        titles << c.title;
    bool written = file.open(QIODevice::WriteOnly);
    const auto put = [&](const QByteArray &line) {
        written = written && file.write(line) == line.size();
        return written;
    };
    put(invoiceTextLine(titles));
    const bool read = written && model.forEachRow(keys, [&](const QVector<QVariant> &row) {
        return put(invoiceTextLine(invoiceValues(row, columns)));
    });
    if (!read && written) {
        *error = model.queryError().text();
        file.cancelWriting();
        return false;
    }
    if (!written || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Screen pixels of a grid column as spreadsheet characters.
double invoiceColumnChars(int pixels)
{
    return pixels > 0 ? std::max(2.0, pixels / 7.0) : LXW_DEF_COL_WIDTH;
}

bool writeInvoiceWorkbook(const QString &fileName, const InvoiceRowModel &model, const QList<qint64> &keys,
                          const QList<InvoiceOutputColumn> &columns, QString *error)
{
    // Written beside the target and moved into place, so a failed write
    // leaves an existing file as it was; rows go to the sheet as they come.
    const QFileInfo target(fileName);
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.xlsx-XXXXXX"));
    if (!scratch.isValid()) {
        *error = scratch.errorString();
        return false;
    }
    const QByteArray tempName = QFile::encodeName(scratch.filePath(QStringLiteral("book.xlsx")));
    const QByteArray tempDir = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tempDir.constData());
    lxw_workbook *book = workbook_new_opt(tempName.constData(), &options);
    if (!book) {
        *error = QStringLiteral("workbook_new");
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Data");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    bool ok = sheet != nullptr;
    for (int c = 0; ok && c < columns.size(); ++c)
        ok = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), invoiceColumnChars(columns[c].width),
                                  nullptr) == LXW_NO_ERROR;
    for (int c = 0; ok && c < columns.size(); ++c)
        ok = worksheet_write_string(sheet, 0, lxw_col_t(c),
                                    invoiceCell(columns[c].title).toUtf8().constData(), bold) == LXW_NO_ERROR;
    lxw_row_t row = 0;
    const bool read = ok && model.forEachRow(keys, [&](const QVector<QVariant> &values) {
        ++row;
        const QStringList cells = invoiceValues(values, columns);
        for (int c = 0; ok && c < cells.size(); ++c)
            if (const QString value = invoiceCell(cells[c]); !value.isEmpty())
                ok = worksheet_write_string(sheet, row, lxw_col_t(c), value.toUtf8().constData(), nullptr) ==
                     LXW_NO_ERROR;
        return ok;
    });
    const lxw_error closed = workbook_close(book);
    if (!read && ok) {
        *error = model.queryError().text();
        return false;
    }
    if (!ok || closed != LXW_NO_ERROR) {
        *error =
            closed != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(closed)) : QStringLiteral("worksheet");
        return false;
    }
    QFile::remove(fileName);
    if (!QFile::rename(QString::fromLocal8Bit(tempName), fileName)) {
        *error = TranslateText(QStringLiteral("The file could not be moved into place."),
                               QStringLiteral("Filen kunde inte flyttas på plats."));
        return false;
    }
    return true;
}

// One refusal, one message: nothing more when the job told why it failed
// or the PDF file dialog was cancelled.
void invoicePrintFailed(const QString &layoutFile, bool jobTold)
{
    if (printing::TakePdfFileChoiceCancelled() || jobTold)
        return;
    ShowMessage({ApplicationTitle(),
                 TranslateText(QStringLiteral("The report could not be printed through %1."),
                               QStringLiteral("Rapporten kunde inte skrivas ut genom %1."))
                     .arg(QDir::toNativeSeparators(layoutFile)),
                 MbIconError});
}

} // namespace

bool ExportInvoiceRows(QString &fileName, const InvoiceRowModel &model, const QList<qint64> &keys,
                       const QList<InvoiceOutputColumn> &columns)
{
    QString error;
    bool ok = false;
    if (IsSpreadsheetName(fileName)) {
        const QString workbook = SpreadsheetFileName(fileName);
        if (workbook != fileName) {
            ShowMessage(
                {ApplicationTitle(),
                 TranslateText(
                     QStringLiteral("Only the newer Excel format can be written; the file is saved "
                                    "as %1."),
                     QStringLiteral("Bara det nyare Excel-formatet kan skrivas; filen sparas som %1."))
                     .arg(QDir::toNativeSeparators(workbook)),
                 MbIconInformation});
            fileName = workbook;
        }
        ShowStatus(QStringLiteral("Förbereder excel-dokument."));
        ok = writeInvoiceWorkbook(fileName, model, keys, columns, &error);
        CloseStatus();
    } else {
        ok = writeInvoiceText(fileName, model, keys, columns, &error);
    }
    if (!ok) {
        QString text = TranslateText(QStringLiteral("Could not write the file %1."),
                                     QStringLiteral("Det gick inte att skriva filen %1."))
                           .arg(QDir::toNativeSeparators(fileName));
        if (!error.isEmpty())
            text += QStringLiteral("\r\n\r\n") + error;
        ShowMessage({ApplicationTitle(), text, MbIconError});
    }
    return ok;
}

bool PrintInvoiceRows(int outputKind, const QString &printer, const QString &layoutFile,
                      const InvoiceRowModel &model, const QList<qint64> &keys,
                      const QList<InvoiceOutputColumn> &columns)
{
    if (outputKind == printing::OutputPrinter && !printer.isEmpty() &&
        printing::GetCurrentPrinterName().compare(printer, Qt::CaseInsensitive) != 0)
        printing::SelectPrinterByName(printer);
    if (outputKind == printing::OutputPreview)
        printing::Engine().previewPrintAllowed = true;
    printing::TakeWrittenPdfFiles();
    printing::TakePdfFileChoiceCancelled();
    printing::ListPrintJob job;
    printing::ListPrintSettings settings;
    settings.outputKind = outputKind;
    settings.rowCount = int(keys.size());
    if (!job.start(layoutFile, settings)) {
        invoicePrintFailed(layoutFile, job.failureTold());
        return false;
    }
    for (const InvoiceOutputColumn &c : columns) {
        job.PrintListColumnFields << c.title;
        job.PrintListColumnWidths << QString::number(c.width);
        job.PrintListColumnAligns << QStringLiteral("-1");
    }
    bool failed = false;
    const bool read = model.forEachRow(keys, [&](const QVector<QVariant> &row) {
        layout::ClearMemoTable();
        layout::ClearFieldTable();
        AddReportValues(QStringLiteral("Fakturaunderlag"), int(keys.size()));
        for (const InvoiceOutputColumn &c : columns)
            layout::SetFieldValue(c.title, InvoiceRowModel::CellText(row.value(c.column)));
        if (!job.printRow()) {
            failed = !job.listPreviewDone();
            return false;
        }
        return !job.listPreviewDone();
    });
    if (failed) {
        invoicePrintFailed(layoutFile, job.failureTold());
        return false;
    }
    if (!read) {
        job.abort();
        ShowMessage({ApplicationTitle(), model.queryError().text(), MbIconError});
        return false;
    }
    if (!job.end()) {
        invoicePrintFailed(layoutFile, job.failureTold());
        return false;
    }
    printing::TellWrittenPdfFiles(printing::TakeWrittenPdfFiles(),
                                  QStringLiteral("The invoicing basis was written to %1"),
                                  QStringLiteral("Fakturaunderlaget skrevs till %1"));
    return true;
}

} // namespace vantix::exchange
