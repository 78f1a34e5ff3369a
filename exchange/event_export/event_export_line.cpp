/*
 * Builds one event's export line from a layout's field templates. ExpandExportTemplate replaces
 * each {token} with a built-in value or a record field, UniqueExportFields merges repeated field
 * names, and BuildExportLine encloses each item and joins the items with the layout's separator.
 * Image fields and the photo and signature file-name templates are expanded with path parts
 * stripped and collected as image files, which the caller writes with SaveExportImage as JPEG or
 * bitmap. No state is shared; every function works only on its arguments.
 */
#include "exchange/event_export/event_export_line.h"

#include "exchange/event_export/event_export_rules.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/text/placeholders.h"
#include "layout/images/image_save.h"

namespace vantix::exchange {

namespace {

// JPEG quality handed to SaveGraphicToFile when an export image is written.
constexpr int kExportJpegQuality = 70;

// True when the name begins with any of the prefixes, ignoring case; an empty prefix list gives
// false.
bool startsWithAny(const QString &name, std::initializer_list<const char16_t *> prefixes)
{
    for (const char16_t *prefix : prefixes)
        if (name.startsWith(QString::fromUtf16(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// Built-in prefixes are tested before the record, so a record field named e.g. "EventType" is
// never read: it yields the event code. A name found neither way gives an empty text.
QString tokenValue(const QString &name, const EventRecord &record, const ExportTokenValues &tokens)
{
    if (startsWithAny(name, {u"Händelse", u"Event"}))
        return tokens.eventCode;
    if (startsWithAny(name, {u"Tid", u"Time"}))
        return FormatDateTime(QString(), tokens.time);
    if (startsWithAny(name, {u"Inloggad", u"User"}))
        return tokens.userName;
    const EventFieldValue *field = FindEventField(record, name);
    return field ? field->value : QString();
}

// An empty text separator leaves the item unchanged.
QString enclosed(const QString &item, const QString &textSeparator)
{
    return textSeparator + item + textSeparator;
}

} // namespace

// Scans left to right: literal text up to each '{' is copied, the token up to the next '}' is
// split into name and format, and scanning resumes after that '}', so inserted values are never
// scanned again. Example: "{Name:x}" and "{Name[DB]x}" both give name "Name" and format "x".
QString ExpandExportTemplate(const QString &templateText, const EventRecord &record,
                             const ExportTokenValues &tokens, bool forFileName)
{
    QString result;
    qsizetype pos = 0;
    while (pos < templateText.size()) {
        const qsizetype open = templateText.indexOf(QLatin1Char('{'), pos);
        if (open < 0) {
            result += templateText.mid(pos);
            break;
        }
        result += templateText.mid(pos, open - pos);
        // The text before the '{' is already in the result, so an unclosed token drops only the
        // part from the '{' on.
        const qsizetype close = templateText.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break; // an unclosed token ends the template
        const QString token = templateText.mid(open + 1, close - open - 1);
        QString name = token;
        QString format;
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        const qsizetype bracket = token.indexOf(QLatin1Char(']'));
        // A colon wins over a bracket: "{A:b]c}" has name "A" and format "b]c".
        if (colon >= 0) {
            name = token.left(colon);
            format = token.mid(colon + 1);
        } else if (bracket >= 0) {
            const qsizetype start = token.indexOf(QLatin1Char('['));
            // A ']' without an earlier '[' cuts the name at the ']', so "A]b" gives name "A" and
            // format "b"; text between '[' and ']' is dropped.
            name = token.left(start >= 0 && start < bracket ? start : bracket);
            format = token.mid(bracket + 1);
        }
        // The format is applied first and the stripping after it, so path parts that a format
        // produces are removed as well.
        QString value = ApplyValueFormat(format, tokenValue(name, record, tokens));
        if (forFileName)
            value = StripPathParts(value);
        result += value;
        pos = close + 1;
    }
    return result;
}

// Slashes are removed first, so "./." becomes ".." and is then taken out too; the loop ends once
// no ".." remains, e.g. "a/../b" becomes "a..b" and then "ab".
QString StripPathParts(const QString &value)
{
    QString cleaned = value;
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char('\\'));
    while (cleaned.contains(QLatin1String("..")))
        cleaned.replace(QLatin1String(".."), QString());
    return cleaned;
}

// CR LF is replaced first so that it becomes one blank, not two.
QString JoinLineBreaks(const QString &value)
{
    QString joined = value;
    joined.replace(QLatin1String("\r\n"), QLatin1String(" "));
    joined.replace(QLatin1Char('\r'), QLatin1Char(' '));
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return joined;
}

// Each name is compared against the fields kept so far, ignoring case. A name without a template
// (names longer than templates) gets an empty one through value(i), and extra templates are
// ignored. Example: names A, b, a with templates 1, 2, 3 give (A,3) and (b,2).
std::vector<std::pair<QString, QString>> UniqueExportFields(const QStringList &names, const QStringList &templates)
{
    std::vector<std::pair<QString, QString>> fields;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString templateText = templates.value(i);
        const auto same = std::find_if(fields.begin(), fields.end(), [&](const auto &field) {
            return field.first.compare(names[i], Qt::CaseInsensitive) == 0;
        });
        if (same != fields.end())
            same->second = templateText;
        else
            fields.emplace_back(names[i], templateText);
    }
    return fields;
}

// Uses the same merged fields as BuildExportLine, so the names line has one column per item; the
// names are not enclosed in the text separator.
QString ExportNamesLine(const ExportLineSettings &settings)
{
    QStringList names;
    for (const auto &field : UniqueExportFields(settings.names, settings.templates))
        names << field.first;
    return names.join(ExportSeparatorText(settings.separator));
}

// Image file names come first: the photo and signature templates are expanded as file names,
// expanded against the program folder, and listed before any image fields; an empty template adds
// no image.
ExportLine BuildExportLine(const ExportLineSettings &settings, const EventRecord &record,
                           const ExportTokenValues &tokens)
{
    ExportLine line;
    for (const auto &[templateText, photo] :
         {std::pair{settings.photoTemplate, true}, std::pair{settings.signatureTemplate, false}}) {
        if (templateText.isEmpty())
            continue;
        QString path = ExpandExportTemplate(templateText, record, tokens, true);
        // A name without an extension gets ".jpg", e.g. "{Id}" with Id 42 gives "42.jpg"; a name
        // ending in ".bmp" is kept as it is.
        if (ExtractExtNoDot(path).isEmpty())
            path += QStringLiteral(".jpg");
        line.images.push_back({ExpandStoredPath(path), photo});
    }

    const QString separator = ExportSeparatorText(settings.separator);
    QStringList items;
    // Each item has its line breaks turned into blanks, gets "name=" in front when FieldNames is
    // on, and is then enclosed, name included: with names on and the separator '"', Id 42 becomes
    // "Id=42" with the quotes around the whole item.
    const auto add = [&](const QString &name, const QString &value) {
        const QString item = JoinLineBreaks(value);
        items << enclosed(settings.withNames ? name + QLatin1Char('=') + item : item, settings.textSeparator);
    };
    const auto fields = UniqueExportFields(settings.names, settings.templates);
    // Without export fields the line falls back to the event code followed by every record field
    // in record order.
    if (fields.empty()) {
        add(QStringLiteral("Event"), tokens.eventCode);
        for (const EventFieldValue &field : record)
            add(field.name, field.value);
    }
    for (const auto &[name, templateText] : fields) {
        // A field whose name matches the photo or signature field is expanded as a file name and,
        // when not empty, listed as an image; its item still holds the path.
        const bool photo = !settings.photoField.isEmpty() && name.compare(settings.photoField, Qt::CaseInsensitive) == 0;
        const bool signature =
            !settings.signatureField.isEmpty() && name.compare(settings.signatureField, Qt::CaseInsensitive) == 0;
        QString value = ExpandExportTemplate(templateText, record, tokens, photo || signature);
        if (photo || signature) {
            value = ExpandStoredPath(value);
            if (!value.isEmpty())
                line.images.push_back({value, photo});
        }
        add(name, value);
    }
    line.text = items.join(separator);
    return line;
}

// Returns true without writing anything for an empty image or for an extension other than jpg or
// bmp (compared in lower case). The folder is created only when it is missing, and a failed
// creation gives false before anything is written; otherwise the result of SaveGraphicToFile is
// returned.
bool SaveExportImage(const layout::Graphic &image, const QString &path)
{
    const QString file = ExpandStoredPath(path);
    const QString extension = ExtractExtNoDot(file).toLower();
    if (image.isEmpty() || (extension != QLatin1String("jpg") && extension != QLatin1String("bmp")))
        return true;
    const QString folder = GetParentFolder(file);
    if (!folder.isEmpty() && !FolderExists(folder) && !CreateFolder(folder))
        return false;
    return layout::SaveGraphicToFile(image, file, kExportJpegQuality);
}

} // namespace vantix::exchange
