/*
 * Converts between what the report editor shows and what a definition stores. Rule rows swap field
 * names for labels, status codes for names, and "+=" for ";" in values. Date tokens are stored in
 * Swedish and shown in the user's language. DefinitionOfEditor gathers the editor's choices into a
 * ReportDefinition, and ReportPrintWidth together with ShadedColumns decides which grid columns
 * fall past the printed width.
 */
#include "exchange/reports/report_editing.h"

#include "exchange/reports/report_query.h"
#include "foundation/language/language.h"
#include "printing/layouts/layout_queries.h"

#include <QFileInfo>

#include <cmath>

namespace vantix::exchange {

namespace {

// A date placeholder in English and in Swedish. The Swedish form is what values store.
struct DateToken
{
    const char *english;
    const char *swedish;
};
const DateToken kDateTokens[] = {
    {"{Today}", "{Dagens datum}"},
    {"{This month}", "{Denna månad}"},
    {"{This year}", "{Detta år}"},
};

bool isStatus(const QString &name)
{
    return name.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0;
}

} // namespace

RuleRow RuleToRow(const database::FilterRule &rule)
{
    RuleRow row;
    row.label = ReportFieldLabel(rule.column);
    row.caption = OperatorCaption(rule.op);
    // Stored values separate alternatives with "+=", and the row shows ";". For example, "A+=B" is
    // shown as "A;B"; a Status rule instead shows its code's name.
    row.value = isStatus(rule.column) ? StatusCodeToName(rule.value)
                                      : QString(rule.value).replace(QStringLiteral("+="), QStringLiteral(";"));
    return row;
}

database::FilterRule RowToRule(const RuleRow &row)
{
    database::FilterRule rule;
    rule.column = ReportFieldName(row.label);
    rule.op = OperatorOfCaption(row.caption);
    // This is the reverse of RuleToRow. The status check uses the column name found for the label,
    // so an unknown label never takes the status path.
    rule.value = isStatus(rule.column) ? StatusNameToCode(row.value)
                                       : QString(row.value).replace(QLatin1Char(';'), QStringLiteral("+="));
    return rule;
}

int RuleValuePage(const QString &fieldName)
{
    if (isStatus(fieldName))
        return 1;
    // Date fields are matched ignoring case; "validfrom" also gives page 2.
    for (const char *date : {"ValidFrom", "ValidTo", "Created", "Changed", "Printed"})
        if (fieldName.compare(QLatin1String(date), Qt::CaseInsensitive) == 0)
            return 2;
    return 0;
}

QString TranslateDateTokens(const QString &value)
{
    QString text = value;
    for (const DateToken &t : kDateTokens) {
        const QString swedish = QString::fromUtf8(t.swedish);
        // Each stored Swedish token is replaced, ignoring case, by its caption in the current
        // language.
        text.replace(swedish, TranslateText(QString::fromUtf8(t.english), swedish), Qt::CaseInsensitive);
    }
    return text;
}

QString UntranslateDateTokens(const QString &value)
{
    QString text = value;
    for (const DateToken &t : kDateTokens) {
        const QString swedish = QString::fromUtf8(t.swedish);
        const QString shown = TranslateText(QString::fromUtf8(t.english), swedish);
        // An empty caption is skipped, since an empty search text names no token to replace.
        if (!shown.isEmpty())
            text.replace(shown, swedish, Qt::CaseInsensitive);
    }
    return text;
}

QString BuildLayoutFieldList()
{
    QStringList lines;
    for (const QString &name : ReportFieldNames())
        lines << ReportFieldLabel(name) + QLatin1Char('=') + name;
    // The four report values use the same Swedish text as both label and name.
    for (const char *value : {"Rapportnamn", "Antal poster", "Dagens datum", "Dagens datum och tid"})
        lines << QString::fromUtf8(value) + QLatin1Char('=') + QString::fromUtf8(value);
    return lines.join(QStringLiteral("\r\n"));
}

int ReportPrintWidth(const QString &layoutFile)
{
    // 9999 stands for no limit: an empty path, a missing file, or a layout that is not ".kvl".
    if (layoutFile.isEmpty() || !QFileInfo(layoutFile).isFile() ||
        QFileInfo(layoutFile).suffix().compare(QLatin1String("kvl"), Qt::CaseInsensitive) != 0)
        return 9999;
    QString width = printing::GetListObjectWidth(layoutFile);
    if (width.isEmpty())
        return 9999;
    // A decimal comma is accepted. For example, "180,5" mm becomes 180.5 × 4 = 722 pixels.
    width.replace(QLatin1Char(','), QLatin1Char('.'));
    const int pixels = int(std::lround(width.toDouble() * 4));
    // A width that rounds to 0 gives 720, which is 180 mm at 4 pixels per mm.
    return pixels == 0 ? 720 : pixels;
}

QList<bool> ShadedColumns(const QList<int> &widths, int printWidth)
{
    QList<bool> shaded;
    int sum = 0;
    for (int width : widths) {
        // Each column adds one pixel for its grid line. For example, widths 100, 200 and 450 with
        // a print width of 720 give sums 101, 302 and 753, so the result is false, false, true.
        sum += width + 1;
        shaded << (sum >= printWidth);
    }
    return shaded;
}

ReportDefinition DefinitionOfEditor(const ReportEditorState &state)
{
    ReportDefinition d;
    // Names beyond the end of ticked count as unticked. An empty result means all fields when the
    // definition is read back.
    for (int i = 0; i < state.orderedNames.size(); ++i)
        if (i < state.ticked.size() && state.ticked[i])
            d.fields << state.orderedNames[i];
    // Each chosen sort field is stored in brackets, for example "[Name]"; an empty choice adds
    // nothing.
    for (const QString &sort : {state.sort1, state.sort2})
        if (!sort.isEmpty())
            d.sorting << QLatin1Char('[') + sort + QLatin1Char(']');
    for (const RuleRow &row : state.rules)
        d.rules.push_back(RowToRule(row));
    d.columnWidths = state.columnWidths;
    d.hasPrintOut = true;
    // Choice 1 writes a file. Choice 0, or any other choice with a blank printer name, uses the
    // standard printer; otherwise the printer is named.
    if (state.printerChoice == 1)
        d.printOut = {QStringLiteral("Method=File")};
    else if (state.printerChoice == 0 || state.printerName.isEmpty())
        d.printOut = {QStringLiteral("Method=Printer")};
    else
        d.printOut = {QStringLiteral("Method=Printer"), QStringLiteral("Printer=") + state.printerName};
    d.layout = state.layout.isEmpty() ? QStringLiteral("Standard") : state.layout;
    d.currentDataset = state.currentDataset;
    return d;
}

QStringList EditorFieldOrder(const QStringList &selected)
{
    // Offered fields already selected are matched ignoring case, so no name appears twice.
    QStringList order = selected;
    for (const QString &name : ReportFieldNames())
        if (!order.contains(name, Qt::CaseInsensitive))
            order << name;
    return order;
}

} // namespace vantix::exchange
