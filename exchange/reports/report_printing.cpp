/*
 * Prints a report's rows through a list layout row by row, through a label sheet that pulls rows
 * with a callback, or through a card layout that prints once with only the row count. It also
 * prints a table already held in memory through a list layout. Each entry point opens its rows
 * from a ReportRowSource and selects the printer. Before the job it empties the engine's record of
 * written PDF files and of a cancelled PDF file dialog, so afterwards it can list only this job's
 * PDF files or give one failure message. For preview output the engine's previewPrintAllowed flag
 * is set before drawing, and a Print chosen in the preview calls the same function again with
 * printer output, which reads the rows a second time.
 */
#include "exchange/reports/report_printing.h"

#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/table_export.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/conversion.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/progress/status_dialog.h"
#include "layout/fields/field_table.h"
#include "layout/files/packed_layout_file.h"
#include "printing/layouts/layout_queries.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "printing/lists_and_labels/label_job.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"

#include <QDir>

#include <cmath>
#include <limits>

namespace vantix::exchange {

using layout::ClearFieldTable;
using layout::ClearMemoTable;
using layout::GetLayoutValue;
using layout::SetFieldValue;

namespace {

// Switches printers only for printer output with a non-empty name that differs from the current
// printer, ignoring case. An empty name keeps the current printer, and every other output kind
// leaves the printer alone.
void selectPrinter(int outputKind, const QString &printer)
{
    if (outputKind == printing::OutputPrinter && !printer.isEmpty() &&
        printing::GetCurrentPrinterName().compare(printer, Qt::CaseInsensitive) != 0)
        printing::SelectPrinterByName(printer);
}


// Keeps the text before the first "[DB]", so "Name[DB]x" gives "Name". Text without the marker
// comes back whole.
QString cutAtDbMarker(const QString &text)
{
    const qsizetype marker = text.indexOf(QLatin1String("[DB]"));
    return marker < 0 ? text : text.left(marker);
}

// Says where a print on the PDF printer went: once, after the job.
void tellWrittenPdf(const QString &english, const QString &swedish)
{
    // The job entry points call TakeWrittenPdfFiles before their job and discard the result, so
    // only files written by this job are listed here.
    printing::TellWrittenPdfFiles(printing::TakeWrittenPdfFiles(), english, swedish);
}

// A read of the report's rows that failed, with the reason.
void rowsFailed(const ReportRows &rows)
{
    // The rows object holds its own reason, which is shown as a warning whatever the job did.
    ShowMessage({ApplicationTitle(), rows.error(), MbIconWarning});
}

// The rows for one pass; a read that cannot be opened is told.
std::unique_ptr<ReportRows> openRows(const ReportRowSource &source)
{
    QString error;
    // With no source callable there are no rows and the error stays empty. Otherwise the source
    // fills error when it cannot open the read.
    std::unique_ptr<ReportRows> rows = source ? source(&error) : nullptr;
    if (!rows)
        ShowMessage({ApplicationTitle(), error, ReportFailureIcon(error)});
    return rows;
}

// Reads and clears the preview's Print choice.
bool takePreviewChoice()
{
    const bool chosen = printing::Engine().previewPrintChosen;
    // Both flags are cleared, so a later job starts with no pending Print choice and offers none
    // until it sets previewPrintAllowed again.
    printing::Engine().previewPrintChosen = false;
    printing::Engine().previewPrintAllowed = false;
    return chosen;
}

} // namespace

// One refusal, one message: nothing more is said when the job's result
// says it told the user why it failed (a missing or damaged layout, a row
// it could not draw, a printer or PDF file it could not finish), whatever
// else was shown meanwhile, or when the user cancelled the PDF file dialog
// (a cancel is no failure). A failure the job did not tell is said here.
void ShowReportPrintFailure(const QString &layoutFile, bool jobTold)
{
    // TakePdfFileChoiceCancelled is the left operand of ||, so the cancel flag is consumed on
    // every call, even when the job already told its failure.
    if (printing::TakePdfFileChoiceCancelled() || jobTold)
        return;
    ShowMessage({ApplicationTitle(),
                 TranslateText(QStringLiteral("The report could not be printed through %1."),
                               QStringLiteral("Rapporten kunde inte skrivas ut genom %1."))
                     .arg(QDir::toNativeSeparators(layoutFile)),
                 MbIconWarning});
}

// Pairs the i-th entry of the semicolon-separated "cnm" item with the i-th entry of "cwd". An
// entry "src=Title" gives source "src" and title "Title", and an entry without "=" serves as both.
// Empty entries are skipped but still use up their width slot, so the widths stay aligned with the
// names.
QList<ReportListColumn> ListObjectColumns(const QString &listObjectLine)
{
    QList<ReportListColumn> columns;
    const QStringList names = GetLayoutValue(QStringLiteral("cnm"), listObjectLine).split(QLatin1Char(';'));
    const QStringList widths = GetLayoutValue(QStringLiteral("cwd"), listObjectLine).split(QLatin1Char(';'));
    for (int i = 0; i < names.size(); ++i) {
        const QString &entry = names[i];
        if (entry.isEmpty())
            continue;
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        ReportListColumn column;
        column.source = cutAtDbMarker(eq < 0 ? entry : entry.left(eq));
        column.title = cutAtDbMarker(eq < 0 ? entry : entry.mid(eq + 1));
        // A missing width reads as an empty string and so as 0. A decimal comma is accepted, so
        // "12,5" becomes 12.5 mm and rounds to 50 quarters.
        QString mm = widths.value(i);
        mm.replace(QLatin1Char(','), QLatin1Char('.'));
        // A width past an int (or no finite number, however written) stays
        // past the list's bound, so the job refuses it as damaged instead of
        // wrapping it or reading it as 0.
        const double quarters = NamesNonFiniteNumber(mm) ? std::numeric_limits<double>::infinity()
                                                         : std::round(mm.toDouble() * 4);
        // A magnitude past INT_MAX, including infinity or a large negative value, is stored as
        // INT_MAX. For example, 1e12 mm gives 4e12 quarters and is stored as INT_MAX.
        column.width = std::abs(quarters) <= std::numeric_limits<int>::max() ? int(quarters)
                                                                            : std::numeric_limits<int>::max();
        columns << column;
    }
    return columns;
}

// Falls back to the shown columns when the layout cannot be loaded or its list object names no
// columns.
QStringList ListReportColumns(const QString &layoutFile, const QStringList &shown)
{
    QStringList lines;
    if (!layout::LoadLayoutText(layoutFile, lines))
        return shown;
    const QList<ReportListColumn> objectColumns = ListObjectColumns(printing::FindListObjectLine(lines));
    if (objectColumns.isEmpty())
        return shown;
    // A column names a field or its label; the keys are there too.
    QStringList columns;
    const QStringList keys{QStringLiteral("CardID"), QStringLiteral("PersonID")};
    for (const ReportListColumn &column : objectColumns) {
        QString name;
        // A source that is a report field, CardID or PersonID is kept as written. Anything else is
        // treated as a label and mapped to its field name.
        if (IsReportField(column.source) || keys.contains(column.source, Qt::CaseInsensitive))
            name = column.source;
        else
            name = ReportFieldName(column.source);
        // Labels that map to no field and repeats, compared ignoring case, are dropped, so the
        // result may be shorter than the list object's column list.
        if (!name.isEmpty() && !columns.contains(name, Qt::CaseInsensitive))
            columns << name;
    }
    return columns;
}

// Starts the list job with the read's row count. It takes column titles and widths from the
// layout's list object or, when that names none, from the data's visible columns. Each row then
// refills the field table and prints one line.
bool PrintListReport(int outputKind, const QString &printer, const QString &layoutFile, const QString &reportName,
                     const ReportRowSource &source, const QStringList &columnWidths)
{
    ShowStatus(TranslateText(QStringLiteral("Loading layout"), QStringLiteral("Laddar layout")));
    std::unique_ptr<ReportRows> data = openRows(source);
    if (!data) {
        CloseStatus();
        return false;
    }
    selectPrinter(outputKind, printer);
    // Both engine records are emptied before the job, so tellWrittenPdf and ShowReportPrintFailure
    // afterwards see only what this job left.
    printing::TakeWrittenPdfFiles();
    printing::TakePdfFileChoiceCancelled();
    printing::ListPrintJob job;
    printing::ListPrintSettings settings;
    settings.outputKind = outputKind;
    settings.rowCount = data->count();
    // A job that cannot start closes the loading status first, so the failure message is not shown
    // under it.
    if (!job.start(layoutFile, settings)) {
        CloseStatus();
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    const QList<ReportListColumn> objectColumns = ListObjectColumns(job.printListObjectLine());
    for (const ReportListColumn &column : objectColumns) {
        job.PrintListColumnFields << column.title;
        job.PrintListColumnWidths << QString::number(column.width);
        job.PrintListColumnAligns << QStringLiteral("-1");
    }
    if (objectColumns.isEmpty())
        for (int index : data->visible()) {
            job.PrintListColumnFields << ReportFieldLabel(data->columns()[index]);
            // Uses the stored width, taken from the report's own widths or else the context
            // defaults, plus one. A column with no width gets 1.
            job.PrintListColumnWidths << QString::number(ReportColumnWidthInt(data->columns()[index], columnWidths) + 1);
            job.PrintListColumnAligns << QStringLiteral("-1");
        }
    // Where each list column's value comes from.
    QList<int> sources;
    for (const ReportListColumn &column : objectColumns) {
        // Each list column is looked up first as a data column name and then through its label. An
        // index of -1 means no value is ever set for that column.
        int index = data->columnIndex(column.source);
        if (index < 0)
            index = data->columnIndex(ReportFieldName(column.source));
        sources << index;
    }
    CloseStatus();
    StartProgress(TranslateText(QStringLiteral("Printing"), QStringLiteral("Skriver ut")), data->count());
    int printed = 0;
    bool ok = true;
    while (data->next()) {
        // The table is cleared for every row, so a column with no source cannot keep the previous
        // row's value. The report values are added back each time.
        ClearFieldTable();
        AddReportValues(reportName, data->count());
        job.ListPrintRowStyles.clear();
        if (!objectColumns.isEmpty()) {
            for (int i = 0; i < objectColumns.size(); ++i)
                if (sources[i] >= 0)
                    SetFieldValue(objectColumns[i].title, data->text(sources[i]));
        } else {
            for (int index : data->visible())
                SetFieldValue(ReportFieldLabel(data->columns()[index]), data->text(index));
        }
        if (outputKind == printing::OutputPreview)
            printing::Engine().previewPrintAllowed = true;
        // A failed row ends the loop. The pass still counts as good only when listPreviewDone says
        // the preview has finished.
        if (!job.printRow()) {
            ok = job.listPreviewDone();
            break;
        }
        ++printed;
        // In preview the job may finish after any row, and the loop then stops without advancing
        // the progress.
        if (outputKind == printing::OutputPreview && job.listPreviewDone())
            break;
        AdvanceProgress();
    }
    CloseProgress();
    // A read that failed partway aborts the job and shows the read's reason instead of any print
    // failure, whether or not rows were printed.
    if (data->failed()) {
        job.abort();
        rowsFailed(*data);
        return false;
    }
    // Every row is drawn: the last page needs none of them.
    data.reset();
    if (!ok) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    // With no printed rows the job is aborted and an information message is shown instead of an
    // empty page.
    if (printed == 0) {
        job.abort();
        ShowMessage({ApplicationTitle(),
                     TranslateText(QStringLiteral("There is nothing to print"),
                                   QStringLiteral("Det finns inget att skriva ut")),
                     MbIconInformation});
        return false;
    }
    // The preview permission is set again before end(), as it is before each printRow call.
    if (outputKind == printing::OutputPreview)
        printing::Engine().previewPrintAllowed = true;
    if (!job.end()) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    tellWrittenPdf(QStringLiteral("The report was written to %1"), QStringLiteral("Rapporten skrevs till %1"));
    // The print chosen in the preview reads the rows again.
    if (outputKind == printing::OutputPreview && takePreviewChoice())
        return PrintListReport(printing::OutputPrinter, printer, layoutFile, reportName, source, columnWidths);
    return true;
}

// Hands the label sheet a next callback that moves the read on by one row. The callback fills the
// memo and field tables with every column, loads the photo and signature unless the sheet asks to
// skip images, and adds the report values. The stopped callback lets the sheet end the job when
// the read or the pictures fail.
bool PrintLabelReport(int outputKind, const QString &printer, const QString &layoutFile, const QString &reportName,
                      const ReportRowSource &source)
{
    std::unique_ptr<ReportRows> data = openRows(source);
    if (!data)
        return false;
    selectPrinter(outputKind, printer);
    printing::TakeWrittenPdfFiles();
    printing::TakePdfFileChoiceCancelled();
    StartProgress(TranslateText(QStringLiteral("Printing labels"), QStringLiteral("Skriver ut etiketter")),
                  data->count());
    if (outputKind == printing::OutputPreview)
        printing::Engine().previewPrintAllowed = true;
    // The provider may be empty; then no pictures are loaded and no label is refused for lack of
    // them.
    const ReportImageProvider provider = CurrentReportContext().imageProvider;
    // A card whose pictures could not be read stops the report as a page
    // of cards that could not be read does: no label without its photo.
    QString picturesNotRead;
    const auto next = [&](bool skipImages) {
        if (!data->next())
            return false;
        // The progress only advances while its dialog is visible.
        if (dlgProgress() && dlgProgress()->isVisible())
            AdvanceProgress();
        ClearMemoTable();
        ClearFieldTable();
        // Every field, shown or not, under its own name.
        for (int column = 0; column < data->columns().size(); ++column)
            SetFieldValue(data->columns()[column], data->text(column));
        if (!skipImages) {
            // The previous card's images are freed before the provider fills the photo and
            // signature. A negative result means they could not be read.
            printing::FreePhotoImages();
            if (provider && provider(data->text(QStringLiteral("PersonID")).toLongLong(), &printing::Engine().photo,
                                     &printing::Engine().signature) < 0) {
                // The reason comes from the report's connection when there is one, else from the
                // last database error.
                database::DbConnection *connection = CurrentReportContext().connection.get();
                picturesNotRead = connection ? ReportPicturesNotReadText(*connection)
                                             : ReportErrorText(database::LastDbError());
                printing::FreePhotoImages();
                // Returning false with picturesNotRead set also makes stopped() true, so the sheet
                // ends the whole job.
                return false;
            }
        }
        AddReportValues(reportName, data->count());
        return true;
    };
    bool told = false;
    // A page of cards or a card's pictures that could not be read stop the
    // report whole, as a list report's job is aborted.
    const auto stopped = [&] { return data->failed() || !picturesNotRead.isEmpty(); };
    // told is set by the sheet when it has already shown its own reason for failing.
    const bool ok = printing::PrintLabelSheet(layoutFile, outputKind, 0, next, 0, 0, &told, stopped);
    CloseProgress();
    // Frees the images once more, so the last card's photo and signature do not stay in the engine
    // after the sheet.
    printing::FreePhotoImages();
    // Failures are checked in a fixed order: a failed read first, then unreadable pictures, then a
    // job failure. Only one message is shown.
    if (data->failed()) {
        rowsFailed(*data);
        return false;
    }
    if (!picturesNotRead.isEmpty()) {
        ShowMessage({ApplicationTitle(), picturesNotRead, MbIconWarning});
        return false;
    }
    if (!ok) {
        ShowReportPrintFailure(layoutFile, told);
        return false;
    }
    tellWrittenPdf(QStringLiteral("The report was written to %1"), QStringLiteral("Rapporten skrevs till %1"));
    data.reset();
    if (outputKind == printing::OutputPreview && takePreviewChoice())
        return PrintLabelReport(printing::OutputPrinter, printer, layoutFile, reportName, source);
    return true;
}

// Opens the rows in their own scope, so the read is closed before the card job starts. Only the
// row count reaches AddReportValues.
bool PrintCardReport(int outputKind, const QString &printer, const QString &layoutFile, const QString &reportName,
                     const ReportRowSource &source)
{
    int count = 0;
    {
        // Only the count: the card layout prints once.
        const std::unique_ptr<ReportRows> data = openRows(source);
        if (!data)
            return false;
        count = data->count();
    }
    selectPrinter(outputKind, printer);
    // The card layout prints once, with the report's values added to what
    // the field table holds.
    AddReportValues(reportName, count);
    if (outputKind == printing::OutputPreview)
        printing::Engine().previewPrintAllowed = true;
    printing::TakeWrittenPdfFiles();
    printing::TakePdfFileChoiceCancelled();
    bool told = false;
    const bool ok = printing::PrintCardLayout(layoutFile, outputKind, 0, true, 100, 0, 0, &told);
    if (!ok) {
        ShowReportPrintFailure(layoutFile, told);
        return false;
    }
    tellWrittenPdf(QStringLiteral("The report was written to %1"), QStringLiteral("Rapporten skrevs till %1"));
    if (outputKind == printing::OutputPreview && takePreviewChoice())
        return PrintCardReport(printing::OutputPrinter, printer, layoutFile, reportName, source);
    return true;
}

} // namespace vantix::exchange

namespace vantix::exchange {

// The row count is the table's size and the titles are its labels. The widths are its widths, with
// 0 for a column that has none, and each row's values are set under the labels, with missing cells
// left empty. A failed row that comes with listPreviewDone still goes on to end(), while any other
// failed row stops with one failure message. There is no second pass for a Print chosen in the
// preview.
bool PrintTableThroughList(int outputKind, const QString &printer, const QString &layoutFile,
                           const QString &reportName, const ExportTable &table)
{
    selectPrinter(outputKind, printer);
    if (outputKind == printing::OutputPreview)
        printing::Engine().previewPrintAllowed = true;
    printing::TakeWrittenPdfFiles();
    printing::TakePdfFileChoiceCancelled();
    printing::ListPrintJob job;
    printing::ListPrintSettings settings;
    settings.outputKind = outputKind;
    settings.rowCount = int(table.rows.size());
    if (!job.start(layoutFile, settings)) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    for (int column = 0; column < table.labels.size(); ++column) {
        job.PrintListColumnFields << table.labels[column];
        job.PrintListColumnWidths << QString::number(table.widths.value(column));
        job.PrintListColumnAligns << QStringLiteral("-1");
    }
    for (const QStringList &row : table.rows) {
        ClearMemoTable();
        ClearFieldTable();
        // The report values use the table's row count, and the memo and field tables are cleared
        // first so nothing carries over between rows.
        AddReportValues(reportName, int(table.rows.size()));
        for (int column = 0; column < table.labels.size(); ++column)
            SetFieldValue(table.labels[column], row.value(column));
        if (!job.printRow()) {
            if (job.listPreviewDone())
                break;
            ShowReportPrintFailure(layoutFile, job.failureTold());
            return false;
        }
        if (job.listPreviewDone())
            break;
    }
    if (!job.end()) {
        ShowReportPrintFailure(layoutFile, job.failureTold());
        return false;
    }
    tellWrittenPdf(QStringLiteral("The invoicing basis was written to %1"),
                   QStringLiteral("Fakturaunderlaget skrevs till %1"));
    return true;
}

} // namespace vantix::exchange
