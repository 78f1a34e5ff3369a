#include "exchange/reports/report_runner.h"

#include "exchange/reports/report_printing.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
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

ReportFileChooser &fileChooser()
{
    static ReportFileChooser chooser;
    return chooser;
}

void informRun(const QString &text, int icon = MbIconInformation)
{
    ShowMessage({ApplicationTitle(), text, icon});
}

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
    bool freeQuery;
    ~RunGuard()
    {
        if (freeQuery)
            FreeReportQuery();
        ReportRunning() = false;
    }
};

} // namespace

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

int GetReportOutputKind(const QString &reportName)
{
    const QString folder = EffectiveReportDirectory();
    if (!ReportFileExists(folder, reportName))
        return 255;
    const auto definition = ReadReportDefinition(ReportFilePath(folder, reportName));
    return definition ? OutputKindOf(*definition) : 255;
}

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
    return {};
}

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

ExportTable ReportExportTable(const ReportDataSet &data, const QStringList &columnWidths)
{
    ExportTable table;
    for (int column : data.visible) {
        table.labels << ReportFieldLabel(data.columns[column]);
        table.widths << ReportColumnWidthInt(data.columns[column], columnWidths);
    }
    StartProgress(TranslateText(QStringLiteral("Creating file"), QStringLiteral("Skapar fil")), data.rowCount());
    for (int row = 0; row < data.rowCount(); ++row) {
        QStringList values;
        for (int column : data.visible)
            values << data.text(row, column);
        table.rows << values;
        AdvanceProgress();
    }
    CloseProgress();
    return table;
}

bool ExportReportToFile(QString &fileName, const ReportDataSet &data, const QStringList &columnWidths)
{
    const bool ok = ExportTableToFile(fileName, ReportExportTable(data, columnWidths));
    if (ok && !IsSpreadsheetName(fileName))
        LastExportFolder() = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    return ok;
}

QStringList ReportFieldsToShow(const QStringList &fields, bool translatedMessage)
{
    const CheckedFields checked = CheckReportFields(fields);
    if (!checked.dropped.isEmpty()) {
        const QString swedish =
            QStringLiteral("Fälten %s saknas bland tillgängliga fält och har tagist bort från rapporten.");
        const QString text =
            translatedMessage
                ? TranslateText(QStringLiteral("The fields %s are missing and have been removed from this report."),
                                swedish)
                : swedish;
        informRun(QString(text).replace(QStringLiteral("%s"), checked.dropped.join(QStringLiteral(", "))));
    }
    return checked.kept.isEmpty() ? ReportFieldNames() : checked.kept;
}

void RunReportByName(const QString &reportName, int outputKind)
{
    RunReport(reportName, outputKind, true);
}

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

    const auto definition = ReadReportDefinition(ReportFilePath(folder, reportName));
    if (!definition) {
        informRun(TranslateText(QStringLiteral("Report %s is missing"), QStringLiteral("Rapporten %s saknas."))
                   .replace(QStringLiteral("%s"), reportName));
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
    QString error;
    const auto data = OpenReportQuery(request, &error);
    if (!data) {
        informRun(QStringLiteral("Error in report.") + (error.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + error),
               MbIconError);
        return;
    }
    if (data->rowCount() == 0) {
        informRun(TranslateText(QStringLiteral("Nothing to report."), QStringLiteral("Inget att rapportera.")));
        return;
    }
    if (toFile) {
        const QString proposed = reportName + QStringLiteral(".txt");
        QString fileName = ChooseReportFile(LastExportFolder().isEmpty() ? proposed
                                                                         : QDir(LastExportFolder()).filePath(proposed));
        if (!fileName.isEmpty())
            ExportReportToFile(fileName, *data, definition->columnWidths);
        return;
    }
    const QString printer = PrintOutPrinter(*definition);
    const QString extension = QFileInfo(layoutFile).suffix().toLower();
    if (extension == QLatin1String("kve"))
        PrintLabelReport(outputKind, printer, layoutFile, reportName, *data);
    else if (extension == QLatin1String("kvb"))
        PrintCardReport(outputKind, printer, layoutFile, reportName, *data);
    else
        PrintListReport(outputKind, printer, layoutFile, reportName, *data, definition->columnWidths);
    printing::FreeLayoutCache();
}

} // namespace vantix::exchange
