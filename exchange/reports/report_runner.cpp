/*
 * Runs a saved report by name and keeps the state that runs share. RunReport reads the definition
 * from the report folder and refuses to run while the fields are unread. It resolves the layout,
 * opens ReportRows with only the columns the output needs, and then either writes the rows to a
 * text or spreadsheet file or passes a row source to the list, label or card printer.
 * ReportRunning blocks a second run while one is active, and RunGuard clears it, freeing the
 * report query if asked, at every return once a run has started.
 */
#include "exchange/reports/report_runner.h"

#include "exchange/reports/report_printing.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/files/stored_path.h"
#include "layout/fields/field_table.h"
#include "printing/engine/print_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>

namespace vantix::exchange {

using layout::SetFieldValue;

namespace {

// Empty until SetReportFileChooser sets it; while set, ChooseReportFile calls it instead of
// opening the save dialog.
ReportFileChooser &fileChooser()
{
    static ReportFileChooser chooser;
    return chooser;
}

// Every message of a run goes through here, as an information box unless the caller passes another
// icon.
void informRun(const QString &text, int icon = MbIconInformation)
{
    ShowMessage({ApplicationTitle(), text, icon});
}

// The path as found on disk, with case ignored; empty when either argument is empty or the match
// is not a regular file.
QString existingIn(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return {};
    const QString found = FindPathIgnoringCase(QDir(folder).filePath(fileName));
    return QFileInfo(found).isFile() ? found : QString();
}

// Clears the running state at every end of a run.
struct RunGuard
{
    // Whether FreeReportQuery runs as well when the guard ends; RunReport passes its
    // freeQueryAfter.
    bool freeQuery;
    ~RunGuard()
    {
        if (freeQuery)
            FreeReportQuery();
        ReportRunning() = false;
    }
};

} // namespace

// Set by RunReport only after the report file is found, so the early "missing" return leaves it
// clear; RunGuard resets it.
bool &ReportRunning()
{
    static bool running = false;
    return running;
}

QString &RunningReportName()
{
    static QString name;
    return name;
}

QString &LastExportFolder()
{
    static QString folder;
    return folder;
}

QString &LastReportName()
{
    static QString name;
    return name;
}

void SetReportFileChooser(const ReportFileChooser &chooser)
{
    fileChooser() = chooser;
}

// Empty when the chooser or the dialog is cancelled; the default suffix turns a bare name into a
// ".txt" file.
QString ChooseReportFile(const QString &proposedPath)
{
    if (fileChooser())
        return fileChooser()(proposedPath);
    QFileDialog dialog(nullptr, QString(), proposedPath,
                       QStringLiteral("Textfile (*.txt);;Excel (*.xlsx)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(proposedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

// 255 stands for both a missing report file and a definition that could not be read; otherwise it
// is the definition's own kind.
int GetReportOutputKind(const QString &reportName)
{
    const QString folder = EffectiveReportDirectory();
    if (!ReportFileExists(folder, reportName))
        return 255;
    const auto definition = ReadReportDefinition(ReportFilePath(folder, reportName));
    return definition ? OutputKindOf(*definition) : 255;
}

// The layout is looked up in this order: "Standard" means Rapport.kvl; otherwise a named layout
// that exists; otherwise the report's own .kvl, .kve, then .kvb (.kvb is skipped for the editor);
// and failing all of those, Rapport.kvl. For example, report "A" with only A.kvb present resolves
// to A.kvb for a run but to Rapport.kvl for the editor. The chosen name is then looked up in the
// folder, and after that in the program folder's shipped defaults.
QString ResolveReportLayout(const QString &folder, const QString &reportName, const QString &layout,
                            bool forEditor)
{
    QString file;
    if (layout.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        file = QStringLiteral("Rapport.kvl");
    else if (!layout.isEmpty() && !existingIn(folder, layout).isEmpty())
        file = layout;
    else {
        QStringList extensions = {QStringLiteral(".kvl"), QStringLiteral(".kve")};
        if (!forEditor)
            extensions << QStringLiteral(".kvb");
        for (const QString &extension : extensions)
            if (!existingIn(folder, reportName + extension).isEmpty()) {
                file = reportName + extension;
                break;
            }
        if (file.isEmpty())
            file = QStringLiteral("Rapport.kvl");
    }
    if (const QString found = existingIn(folder, file); !found.isEmpty())
        return found;
    // Shipped defaults in the program folder, read only.
    for (const char *fallback : {"SYS/Rapport.kvl", "Rapporter/Rapport.kvl"})
        if (const QString found = existingIn(GetAppFolder(), QString::fromLatin1(fallback)); !found.isEmpty())
            return found;
    // Empty when even the shipped defaults are absent; RunReport then reports the layout as
    // missing.
    return {};
}

// The date is always yyyy-MM-dd; the time follows the locale's short format.
void AddReportValues(const QString &reportName, int recordCount)
{
    const QDateTime now = QDateTime::currentDateTime();
    SetFieldValue(QStringLiteral("Rapportnamn"), reportName);
    SetFieldValue(QStringLiteral("Antal poster"), QString::number(recordCount));
    SetFieldValue(QStringLiteral("Dagens datum"), now.date().toString(QStringLiteral("yyyy-MM-dd")));
    SetFieldValue(QStringLiteral("Dagens datum och tid"),
                  now.date().toString(QStringLiteral("yyyy-MM-dd ")) +
                      QLocale().toString(now.time(), QLocale::ShortFormat));
}

// fileName is updated in place: a spreadsheet name goes through ChooseSpreadsheetName, and an
// empty result returns false without writing anything. Headers and widths come from the visible
// columns, in display order.
bool ExportReportToFile(QString &fileName, ReportRows &rows, const QStringList &columnWidths)
{
    const bool spreadsheet = IsSpreadsheetName(fileName);
    if (spreadsheet) {
        fileName = ChooseSpreadsheetName(fileName);
        if (fileName.isEmpty())
            return false;
        ShowStatus(QStringLiteral("Förbereder excel-dokument."));
    }
    QStringList labels;
    QList<int> widths;
    for (int column : rows.visible()) {
        labels << ReportFieldLabel(rows.columns()[column]);
        widths << ReportColumnWidthInt(rows.columns()[column], columnWidths);
    }
    TableFileWriter writer;
    bool ok = writer.open(fileName, labels, widths);
    if (spreadsheet)
        CloseStatus();
    // Each row is written as it is read.
    StartProgress(TranslateText(QStringLiteral("Creating file"), QStringLiteral("Skapar fil")), rows.count());
    // The loop stops at the first write that fails, or when next() finds no more rows or a page
    // read fails.
    while (ok && rows.next()) {
        QStringList values;
        for (int column : rows.visible())
            values << rows.text(column);
        ok = writer.addRow(values);
        AdvanceProgress();
    }
    CloseProgress();
    // A failed page read is told as a warning, and finish() is never called for that file.
    if (rows.failed()) {
        informRun(rows.error(), MbIconWarning);
        return false;
    }
    if (spreadsheet)
        ShowStatus(QStringLiteral("Sparar excel-dokument."));
    ok = ok && writer.finish();
    if (spreadsheet)
        CloseStatus();
    if (!ok) {
        ShowExportFailure(fileName, writer.error());
        return false;
    }
    // Only text exports update the folder that the next file dialog proposes.
    if (!spreadsheet)
        LastExportFolder() = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    return true;
}

// Fields missing from the context are named in one message, singular or plural. When
// translatedMessage is false, the text is always the Swedish one. If no field is kept, every
// offered field is shown instead.
QStringList ReportFieldsToShow(const QStringList &fields, bool translatedMessage)
{
    const CheckedFields checked = CheckReportFields(fields);
    if (!checked.dropped.isEmpty()) {
        const bool one = checked.dropped.size() == 1;
        const QString swedish =
            one ? QStringLiteral("Fältet %s saknas bland tillgängliga fält och har tagits bort från rapporten.")
                : QStringLiteral("Fälten %s saknas bland tillgängliga fält och har tagits bort från rapporten.");
        const QString english =
            one ? QStringLiteral("The field %s is missing and has been removed from this report.")
                : QStringLiteral("The fields %s are missing and have been removed from this report.");
        const QString text = translatedMessage ? TranslateText(english, swedish) : swedish;
        informRun(QString(text).replace(QStringLiteral("%s"), checked.dropped.join(QStringLiteral(", "))));
    }
    return checked.kept.isEmpty() ? ReportFieldNames() : checked.kept;
}

void RunReportByName(const QString &reportName, int outputKind)
{
    RunReport(reportName, outputKind, true);
}

// Returns at once while another run is active. A file report asks for its file name before reading
// rows; a printed report hands the printer a source that opens its rows again for each pass.
void RunReport(const QString &reportName, int outputKind, bool freeQueryAfter)
{
    if (ReportRunning())
        return;
    const QString folder = EffectiveReportDirectory();
    if (!ReportFileExists(folder, reportName)) {
        informRun(TranslateText(QStringLiteral("Report %s is missing"), QStringLiteral("Rapporten %s saknas."))
                   .replace(QStringLiteral("%s"), reportName));
        return;
    }
    ReportRunning() = true;
    RunningReportName() = reportName;
    RunGuard guard{freeQueryAfter};

    // The file was found above, yet the definition may still fail to read; that case is told the
    // same way as a missing report.
    const auto definition = ReadReportDefinition(ReportFilePath(folder, reportName));
    if (!definition) {
        informRun(TranslateText(QStringLiteral("Report %s is missing"), QStringLiteral("Rapporten %s saknas."))
                   .replace(QStringLiteral("%s"), reportName));
        return;
    }
    // Fields that could not be read cannot be checked: the run stops
    // rather than drop them.
    if (!ReportFieldsRead()) {
        informRun(ReportNotRunText(reportName), MbIconWarning);
        return;
    }
    // A file report writes no layout, so only a printed one needs it.
    const bool toFile = OutputKindOf(*definition) == 1;
    const QString layoutFile = toFile ? QString() : ResolveReportLayout(folder, reportName, definition->layout);
    if (!toFile && layoutFile.isEmpty()) {
        informRun(TranslateText(QStringLiteral("Layout is missing."), QStringLiteral("Layout saknas.")));
        return;
    }
    ReportQueryRequest request;
    request.fields = ReportFieldsToShow(definition->fields, false);
    request.rules = definition->rules;
    request.sorting = definition->sorting;
    request.currentDataset = definition->currentDataset;
    // A file report has no layout, so this extension is empty and only the toFile branch below
    // applies.
    const QString extension = QFileInfo(layoutFile).suffix().toLower();
    // Only the columns the output shows: a label may show any field, a card
    // layout prints once and needs only the count.
    QStringList columns = ReportShownColumns(request);
    // A label layout gets every offered field plus PersonID. A card layout gets no columns, so
    // Open reads only the CardID it always adds.
    if (extension == QLatin1String("kve"))
        columns = ReportFieldNames() << QStringLiteral("PersonID");
    else if (extension == QLatin1String("kvb"))
        columns.clear();
    else if (!toFile)
        columns = ListReportColumns(layoutFile, columns);
    QString error;
    std::unique_ptr<ReportRows> rows = ReportRows::Open(request, columns, &error);
    if (!rows) {
        informRun(error, ReportFailureIcon(error));
        return;
    }
    // An empty report stops here, before any file dialog or preview.
    if (rows->count() == 0) {
        informRun(TranslateText(QStringLiteral("Nothing to report."), QStringLiteral("Inget att rapportera.")));
        return;
    }
    // The first read is dropped so that nothing is held while the dialog is open; opening again
    // means the file holds the cards as they are when it is chosen, and their count may differ
    // from the one checked above.
    if (toFile) {
        // The rows are read as they are when the file is chosen.
        rows.reset();
        const QString proposed = reportName + QStringLiteral(".txt");
        QString fileName = ChooseReportFile(LastExportFolder().isEmpty() ? proposed
                                                                         : QDir(LastExportFolder()).filePath(proposed));
        if (fileName.isEmpty())
            return;
        rows = ReportRows::Open(request, columns, &error);
        if (!rows) {
            informRun(error, ReportFailureIcon(error));
            return;
        }
        ExportReportToFile(fileName, *rows, definition->columnWidths);
        return;
    }
    // The first pass reads the rows just counted; a print chosen in the
    // preview reads them again.
    auto first = std::make_shared<std::unique_ptr<ReportRows>>(std::move(rows));
    const ReportRowSource source = [first, request, columns](QString *why) {
        if (*first)
            return std::move(*first);
        return ReportRows::Open(request, columns, why);
    };
    const QString printer = PrintOutPrinter(*definition);
    if (extension == QLatin1String("kve"))
        PrintLabelReport(outputKind, printer, layoutFile, reportName, source);
    else if (extension == QLatin1String("kvb"))
        PrintCardReport(outputKind, printer, layoutFile, reportName, source);
    else
        PrintListReport(outputKind, printer, layoutFile, reportName, source, definition->columnWidths);
    // Runs after any of the three printers returns, whichever layout kind was used.
    printing::FreeLayoutCache();
}

} // namespace vantix::exchange
