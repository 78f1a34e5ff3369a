/*
 * Reads, writes and interprets ".rep" report definitions. ReportDefinitionLines and
 * ParseReportDefinition convert between a ReportDefinition and its "Name=Value" lines.
 * ReadReportDefinition and WriteReportDefinition wrap them with Windows-1252 text and CR LF line
 * ends, and the writer builds the whole file in memory first. OutputKindOf and PrintOutPrinter
 * look up the "PrintOut" items with the same name lookup the parser uses, because those items are
 * themselves "Name=Value" pairs. The status and operator tables map stored codes to captions in
 * the user's language and back, so the editor shows names while the files keep codes.
 */
#include "exchange/reports/report_definition.h"
#include "foundation/files/whole_file.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/files/stored_path.h"

#include <QDir>
#include <QFile>

namespace vantix::exchange {

namespace {

QString joinList(const QStringList &items)
{
    return items.join(QLatin1Char(';'));
}

// Empty items between separators are kept, so "a;;b" gives three items, the middle one empty.
QStringList splitList(const QString &value)
{
    QStringList items = value.split(QLatin1Char(';'));
    // A value written from an empty list reads back as no items.
    if (items.size() == 1 && items.front().isEmpty())
        items.clear();
    return items;
}

// The value of the first line whose name equals `name` ignoring case.
std::optional<QString> definitionValueOf(const QStringList &lines, const QString &name)
{
    // The first matching line wins, so a repeated key keeps its earlier value.
    for (const QString &line : lines) {
        // Only the first '=' splits a line, so "PrintOut=Method=File" gives the name "PrintOut"
        // and the value "Method=File". A line without '=', such as the empty last line of a file,
        // matches nothing.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

// A stored status code with its English and Swedish captions.
struct StatusName
{
    const char *code;
    const char *english;
    const char *swedish;
};

// This order is the order StatusNames returns. A code missing from the table, such as "7", passes
// through StatusCodeToName unchanged.
const StatusName kStatusNames[] = {
    {"1", "Active", "Aktivt"},         {"2", "Not printed", "Klart för tillv."},
    {"3", "Inhibited", "Spärrat"},     {"4", "Destroyed", "Makulerat"},
    {"5", "Application", "Ansökan"},   {"6", "Denied", "Avslag"},
    {"10", "Printed", "Utskrivet"},
};

QString statusName(const StatusName &s)
{
    // The caption comes from TranslateText given both texts, so the name shown and the name
    // matched both depend on the current language.
    return TranslateText(QString::fromUtf8(s.english), QString::fromUtf8(s.swedish));
}

} // namespace

// Fields, Sorting, Rules and ColumnWidths appear only when they hold something. PrintOut and
// Layout are always written.
QStringList ReportDefinitionLines(const ReportDefinition &d)
{
    QStringList lines;
    if (!d.fields.isEmpty())
        lines << QStringLiteral("Fields=") + joinList(d.fields);
    if (!d.sorting.isEmpty())
        lines << QStringLiteral("Sorting=") + joinList(d.sorting);
    if (!d.rules.empty())
        lines << QStringLiteral("Rules=") + database::WriteFilterRules(d.rules, QLatin1Char(';'));
    if (!d.columnWidths.isEmpty())
        lines << QStringLiteral("ColumnWidths=") + joinList(d.columnWidths);
    // An empty print-out is written as "Method=Printer", so after a write and a read hasPrintOut
    // is true and printOut holds that one item.
    lines << QStringLiteral("PrintOut=") +
                 joinList(d.printOut.isEmpty() ? QStringList{QStringLiteral("Method=Printer")} : d.printOut);
    // An empty layout is stored as "Standard". When read back, the layout holds "Standard" rather
    // than being empty.
    lines << QStringLiteral("Layout=") + (d.layout.isEmpty() ? QStringLiteral("Standard") : d.layout);
    // False is written as the key's absence, which the parser reads back as false.
    if (d.currentDataset)
        lines << QStringLiteral("CurrentDataset=1");
    return lines;
}

// A missing key gives an empty list or string. Layout stays empty when absent; it is not replaced
// by "Standard" here.
ReportDefinition ParseReportDefinition(const QStringList &lines)
{
    ReportDefinition d;
    d.fields = splitList(definitionValueOf(lines, QStringLiteral("Fields")).value_or(QString()));
    d.sorting = splitList(definitionValueOf(lines, QStringLiteral("Sorting")).value_or(QString()));
    // The rules use the same ';' separator as the other lists and are parsed by
    // database::ReadFilterRules.
    d.rules = database::ReadFilterRules(definitionValueOf(lines, QStringLiteral("Rules")).value_or(QString()),
                                        QLatin1Char(';'));
    d.columnWidths = splitList(definitionValueOf(lines, QStringLiteral("ColumnWidths")).value_or(QString()));
    const auto printOut = definitionValueOf(lines, QStringLiteral("PrintOut"));
    // A "PrintOut=" line with nothing after it counts as no print-out, so OutputKindOf then gives
    // 255.
    d.hasPrintOut = printOut.has_value() && !printOut->isEmpty();
    d.printOut = splitList(printOut.value_or(QString()));
    d.layout = definitionValueOf(lines, QStringLiteral("Layout")).value_or(QString());
    // Only the exact text "1" counts; "true" or " 1" read as false.
    d.currentDataset = definitionValueOf(lines, QStringLiteral("CurrentDataset")).value_or(QString()) == QLatin1String("1");
    return d;
}

std::optional<ReportDefinition> ReadReportDefinition(const QString &path)
{
    QFile file(path);
    // An unreadable file gives nullopt. An empty file still parses, and gives a default
    // definition.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = FromAnsi(file.readAll());
    // Splitting on LF and dropping a trailing CR reads both CR LF and LF files.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return ParseReportDefinition(lines);
}

bool WriteReportDefinition(const QString &path, const ReportDefinition &definition, QString *problem)
{
    // The result of mkpath is not used here; a folder that cannot be made shows up as a failed
    // write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes;
    for (const QString &line : ReportDefinitionLines(definition))
        bytes += ToAnsi(line) + "\r\n";
    return WriteWholeFile(path, bytes, problem);
}

int OutputKindOf(const ReportDefinition &definition)
{
    if (!definition.hasPrintOut)
        return 255;
    const auto method = definitionValueOf(definition.printOut, QStringLiteral("Method"));
    // Both the "Method" name and the "File" value match ignoring case. For example,
    // {"Method=file"} gives 1, while {"Printer=X"}, which has no Method item, gives 0.
    return method && method->compare(QLatin1String("File"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

QString PrintOutPrinter(const ReportDefinition &definition)
{
    return definitionValueOf(definition.printOut, QStringLiteral("Printer")).value_or(QString());
}

QString ReportFilePath(const QString &folder, const QString &reportName)
{
    // The name gets ".rep" appended; any extension already in reportName stays, so "a.rep" looks
    // for "a.rep.rep".
    const QString path = QDir(folder).filePath(reportName + QStringLiteral(".rep"));
    return ResolvePathIgnoringCase(path);
}

bool ReportFileExists(const QString &folder, const QString &reportName)
{
    // An empty name is false without the disk being checked.
    return !reportName.isEmpty() && QFileInfo(ReportFilePath(folder, reportName)).isFile();
}

QString StatusCodeToName(const QString &code)
{
    // Codes compare exactly, so "01" does not find "1" and is returned as it is.
    for (const StatusName &s : kStatusNames)
        if (code == QLatin1String(s.code))
            return statusName(s);
    return code;
}

QString StatusNameToCode(const QString &name)
{
    for (const StatusName &s : kStatusNames)
        if (name == statusName(s))
            return QString::fromLatin1(s.code);
    return name;
}

QStringList StatusNames()
{
    QStringList names;
    for (const StatusName &s : kStatusNames)
        names << statusName(s);
    return names;
}

QString OperatorCaption(const QString &op)
{
    struct Caption
    {
        const char *op, *english, *swedish;
    };
    static const Caption captions[] = {
        {"=", "equal to", "lika med"},
        {"<>", "not equal to", "skilt från"},
        {">", "greater than", "större än"},
        {"<", "smaller than", "mindre än"},
        {">=", "greater than or equal to", "större eller lika med"},
        {"<=", "smaller than or equal to", "mindre eller lika med"},
    };
    // The operator must match exactly. For example, ">=" gives ">= (greater than or equal to)"
    // when the language is English.
    for (const Caption &c : captions)
        if (op == QLatin1String(c.op))
            return op + QStringLiteral(" (") +
                   TranslateText(QString::fromUtf8(c.english), QString::fromUtf8(c.swedish)) +
                   QLatin1Char(')');
    return op;
}

QString OperatorOfCaption(const QString &caption)
{
    // database::OperatorOfDisplayText first reduces the caption; the text is then matched by its
    // leading operator.
    const QString text = database::OperatorOfDisplayText(caption);
    // The two-character operators are tested first, so ">= (…)" is not taken as ">". Text starting
    // with no operator is returned as it is.
    for (const char *two : {"<>", ">=", "<="})
        if (text.startsWith(QLatin1String(two)))
            return QString::fromLatin1(two);
    for (const char *one : {"=", ">", "<"})
        if (text.startsWith(QLatin1String(one)))
            return QString::fromLatin1(one);
    return text;
}

} // namespace vantix::exchange
