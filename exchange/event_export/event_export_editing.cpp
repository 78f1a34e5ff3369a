/*
 * Turns an event-export layout, a header line of properties followed by one "name=template //
 * comment" line per field, into an editor state and back. On the way, {field} tokens are converted
 * between stored field names and shown labels through a TAB field list. The file also maps the
 * application and separator choices to their stored values, builds the editor's field list, and
 * finds a client file next to a layout. It returns translated refusal texts for input that would
 * break the line format. ReadEexLines and WriteEexLines form a pair: writing sets every header
 * property it knows and keeps the old header only when it has a Version property.
 */
#include "exchange/event_export/event_export_editing.h"

#include "exchange/event_export/event_export_layouts.h"
#include "foundation/system/client_info.h"
#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QHash>

namespace vantix::exchange {

namespace {

// A token may carry "[DB]" after its field name; only the part before the marker is converted, and
// the marker and everything after it are copied unchanged.
const QString kMarker = QStringLiteral("[DB]");

// name -> label (or the reverse) of the field list; the first item wins.
QHash<QString, QString> tokenMap(const QString &fieldList, bool toLabels)
{
    QHash<QString, QString> map;
    for (const QString &item : fieldList.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        // An item without '=' maps to itself: in "Event=Händelse\tTime", Event gives Händelse and
        // Time gives Time.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        const QString label = eq < 0 ? item : item.mid(eq + 1);
        const QString &from = toLabels ? name : label;
        if (!map.contains(from))
            map.insert(from, toLabels ? label : name);
    }
    return map;
}

// Scans for '{' and the next '}'; the text between is a token and the braces are kept. An
// unmatched '{' ends the scan with the rest copied as it is, and names not in the map are copied
// unchanged.
QString convertTokens(const QString &text, const QHash<QString, QString> &map)
{
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            result += text.mid(pos);
            return result;
        }
        // Copies the text up to and including the '{'.
        result += text.mid(pos, open + 1 - pos);
        const QString token = text.mid(open + 1, close - open - 1);
        const qsizetype marker = token.indexOf(kMarker);
        const QString name = marker >= 0 ? token.left(marker) : token;
        const auto found = map.constFind(name);
        // With Event mapped to Händelse, "{Event[DB]x}" becomes "{Händelse[DB]x}", since only the
        // name part is swapped and token.mid(name.size()) keeps the rest.
        result += found != map.constEnd() ? *found + token.mid(name.size()) : token;
        result += QLatin1Char('}');
        pos = close + 1;
    }
}

// Used so that the ';'-separated key=code items of the Events property can be looked up with
// GetPropValue and HasProp.
QString semicolonsToTabs(QString text)
{
    return text.replace(QLatin1Char(';'), QLatin1Char('\t'));
}

// Returns the list's own spelling of a case-insensitive match, so a stored "{tab}" shows as
// "{Tab}"; returns empty when nothing matches.
QString matchingEntry(const QString &value, const QStringList &entries)
{
    for (const QString &entry : entries)
        if (entry.compare(value, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

QString refusal(const char *key, const QString &swedish)
{
    return TranslateText(QString::fromUtf8(key), swedish);
}

} // namespace

// The first three entries follow the indices of ApplicationIndexOf and ApplicationValueOf: 0, 1
// and 2.
const QStringList &EventExportApplications()
{
    static const QStringList entries{QStringLiteral("KV Vantix/Net"), QStringLiteral("KV Quillet"),
                                     QStringLiteral("KV Brannic"), QStringLiteral("ZE VI")};
    return entries;
}

// Matches without case; an empty or unknown value gives 0.
int ApplicationIndexOf(const QString &value)
{
    if (value.compare(QLatin1String("kvquillet6"), Qt::CaseInsensitive) == 0)
        return 1;
    if (value.compare(QLatin1String("kvbrannic"), Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

// Any index other than 1 or 2 writes "kvvantix".
QString ApplicationValueOf(int index)
{
    if (index == 1)
        return QStringLiteral("kvquillet6");
    if (index == 2)
        return QStringLiteral("kvbrannic");
    return QStringLiteral("kvvantix");
}

const QStringList &TextSeparatorEntries()
{
    static const QStringList entries{QStringLiteral("{ingen}"), QStringLiteral("\""), QStringLiteral("'")};
    return entries;
}

const QStringList &SeparatorEntries()
{
    static const QStringList entries{QStringLiteral("{Tab}"), QStringLiteral("{Semi}"), QStringLiteral("{Comma}"),
                                     QStringLiteral("{LF}")};
    return entries;
}

// A host list that is only a TAB after AddTrailingTab is dropped so the result does not begin with
// an empty item. The three event fields come last, so a host field of the same name wins in
// tokenMap, where the first item wins.
QString EditorFieldList(const QString &hostFieldList)
{
    QString list = AddTrailingTab(hostFieldList);
    if (list == QLatin1String("\t"))
        list.clear();
    return list + QStringLiteral("Event=Händelse\tTime=Klockslag\tUser=Användare\t");
}

QString StoredToDisplayTokens(const QString &text, const QString &fieldList)
{
    return convertTokens(text, tokenMap(fieldList, true));
}

QString DisplayToStoredTokens(const QString &text, const QString &fieldList)
{
    return convertTokens(text, tokenMap(fieldList, false));
}

// The number is padded to two digits: 7 gives "07: Name", while 123 stays "123".
QString EexFieldCaption(const EexField &field)
{
    return QString::number(field.number).rightJustified(2, QLatin1Char('0')) + QStringLiteral(": ") + field.name;
}

EexEditorState ReadEexLines(const QStringList &lines, const QString &fieldList)
{
    EexEditorState state;
    const QString header = lines.value(0);
    const auto prop = [&header](const char *name) { return GetPropValue(QString::fromLatin1(name), header); };
    state.header = header;
    state.client = prop("Client");
    state.application = ApplicationIndexOf(prop("Application"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const EventExportFieldLine line = ReadEventExportFieldLine(lines[i]);
        state.fields.push_back(
            {line.name, StoredToDisplayTokens(line.templateText, fieldList), line.comment, int(i)});
    }
    state.folder = prop("FileDir");
    state.fileName = prop("FileName");
    // An empty FileName means numbered file naming, and only then are the numbered parts read;
    // FileNumLength defaults to 8.
    state.numbered = state.fileName.isEmpty();
    if (state.numbered) {
        state.extension = prop("FileExt");
        state.prefix = prop("FilePrefix");
        state.suffix = prop("FileSuffix");
        state.digits = GetPropInt(QStringLiteral("FileNumLength"), header, 8);
    }
    const QString separator = prop("Separator");
    const QString separatorEntry = matchingEntry(separator, SeparatorEntries());
    // An empty separator becomes {Tab}, a listed one takes the list's spelling, and any other text
    // is kept as typed.
    state.separator = separator.isEmpty() ? QStringLiteral("{Tab}") : separatorEntry.isEmpty() ? separator : separatorEntry;
    const QString textSeparator = matchingEntry(prop("TextSeparator"), TextSeparatorEntries());
    // An empty or unlisted text separator becomes the first entry, "{ingen}".
    state.textSeparator = textSeparator.isEmpty() ? TextSeparatorEntries().first() : textSeparator;
    state.withNames = prop("FieldNames") == QLatin1String("1");
    // Keeps an image field name only when one of the read fields has that name; otherwise it is
    // empty.
    const auto exportField = [&state](const QString &name) {
        for (const EexField &field : state.fields)
            if (!name.isEmpty() && field.name == name)
                return name;
        return QString();
    };
    state.photoField = exportField(prop("ImagePhoto"));
    state.signatureField = exportField(prop("ImageSign"));
    // Active is on unless it is exactly "0", while ExportButton is on only when it is exactly "1".
    state.autoExport = prop("Active") != QLatin1String("0");
    state.exportButton = prop("ExportButton") == QLatin1String("1");
    state.photoTemplate = StoredToDisplayTokens(prop("FormatPhoto"), fieldList);
    state.signatureTemplate = StoredToDisplayTokens(prop("FormatSign"), fieldList);
    state.rules = database::ReadFilterRules(prop("Rules"), QLatin1Char(';'));
    state.replacements = ReadReplaceRules(prop("Replace"));
    const QString events = semicolonsToTabs(prop("Events"));
    // With no Events property, all six events are on with their default codes. Otherwise an event
    // is on only when its key has a non-empty code, so "K=" or a missing key turns event K off.
    for (int i = 0; i < 6; ++i) {
        const QString &key = EventExportKeys()[i];
        const QString code = GetPropValue(key, events);
        state.events[std::size_t(i)] = events.isEmpty() || !code.isEmpty();
        state.eventCodes[std::size_t(i)] =
            state.events[std::size_t(i)] && HasProp(key, events) ? code : DefaultEventExportCodes()[i];
    }
    return state;
}

// An off event is written as "key=", an on event as "key=code", and an on event with an empty code
// adds no item.
QString EventsValueOf(const EexEditorState &state)
{
    QStringList items;
    for (int i = 0; i < 6; ++i) {
        const QString &key = EventExportKeys()[i];
        if (!state.events[std::size_t(i)])
            items << key + QLatin1Char('=');
        else if (!state.eventCodes[std::size_t(i)].isEmpty())
            items << key + QLatin1Char('=') + state.eventCodes[std::size_t(i)];
    }
    const QString value = items.join(QLatin1Char(';'));
    // A value equal to the defaults is stored empty, which ReadEexLines reads back as all events
    // on with default codes.
    return value == DefaultEventsValue() ? QString() : value;
}

QStringList WriteEexLines(const EexEditorState &state, const QString &fieldList)
{
    // The old header is reused only when it has a Version property, so its unknown properties
    // survive; each set below then overwrites one property.
    QString header = HasProp(QStringLiteral("Version"), state.header) ? state.header : QString();
    const auto set = [&header](const char *name, const QString &value) {
        header = SetPropValue(QString::fromLatin1(name), value, header);
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    set("Version", QStringLiteral("1.0"));
    set("Application", ApplicationValueOf(state.application));
    set("FileDir", MakeStoredPath(state.folder));
    set("FileName", state.numbered ? QString() : state.fileName);
    set("FileExt", state.numbered ? state.extension : QString());
    set("FilePrefix", state.numbered ? state.prefix : QString());
    set("FileSuffix", state.numbered ? state.suffix : QString());
    set("FileNumLength", state.numbered ? QString::number(state.digits) : QString());
    set("Separator", state.separator);
    set("TextSeparator", state.textSeparator == TextSeparatorEntries().first() ? QString() : state.textSeparator);
    set("FieldNames", flag(state.withNames));
    set("ImagePhoto", state.photoField);
    set("ImageSign", state.signatureField);
    set("Client", state.client);
    set("Active", flag(state.autoExport));
    set("ExportButton", flag(state.exportButton));
    set("FormatPhoto", DisplayToStoredTokens(state.photoTemplate, fieldList));
    set("FormatSign", DisplayToStoredTokens(state.signatureTemplate, fieldList));
    set("Rules", database::WriteFilterRules(state.rules, QLatin1Char(';')));
    // Rules are joined with ';', a character ReplaceTextRefusal refuses in replace texts.
    QStringList replacements;
    for (const ReplaceRule &rule : state.replacements)
        replacements << WriteReplaceRule(rule);
    set("Replace", replacements.join(QLatin1Char(';')));
    set("Events", EventsValueOf(state));

    QStringList lines{header};
    for (const EexField &field : state.fields) {
        QString line = field.name + QLatin1Char('=') + DisplayToStoredTokens(field.templateText, fieldList);
        // The comment follows " // " on the same line, which is why TemplateRefusal refuses " // "
        // and line breaks, and FieldNameRefusal refuses '=', which separates name from template.
        if (!field.comment.isEmpty())
            line += QStringLiteral(" // ") + field.comment;
        lines << line;
    }
    return lines;
}

// The client folder is the layout's grandparent folder plus "client/". With no client name,
// exactly one matching file must exist; with a name, the first file found for "<client> *.clt" is
// read through FoundFiles after ListFiles.
bool LoadEditorClientInfo(const QString &layoutPath, const QString &client, TClientInfo &details)
{
    const QString folder = AddTrailingBackslash(ParentFolderOf(ParentFolderOf(layoutPath))) + QStringLiteral("client/");
    const int found = client.isEmpty() ? ListFiles(folder, QStringLiteral("*.clt;client*.enc"))
                                       : ListFiles(folder, client + QStringLiteral(" *.clt"));
    if (found == 0 || (client.isEmpty() && found != 1))
        return false;
    return ReadClientInfo(folder + FoundFiles().first(), details);
}

// Each refusal function returns an empty text when the input is accepted, and otherwise a message
// translated by its key.
QString RuleValueRefusal(const QString &values)
{
    if (values.contains(QLatin1Char(':')) || values.contains(QLatin1Char(';')))
        return refusal("A rule value cannot hold \":\" or \";\".",
                       QStringLiteral("Ett regelvärde får inte innehålla \":\" eller \";\"."));
    return {};
}

QString ReplaceTextRefusal(const QString &text)
{
    if (text.contains(QLatin1Char(':')) || text.contains(QLatin1Char(';')))
        return refusal("A replace value cannot hold \":\" or \";\".",
                       QStringLiteral("Ett ersättningsvärde får inte innehålla \":\" eller \";\"."));
    return {};
}

QString TemplateRefusal(const QString &templateText)
{
    if (templateText.contains(QLatin1String(" // ")))
        return refusal("The data cannot hold \" // \".", QStringLiteral("Data får inte innehålla \" // \"."));
    if (templateText.contains(QLatin1Char('\n')) || templateText.contains(QLatin1Char('\r')))
        return refusal("The data must fit on one line.", QStringLiteral("Data måste rymmas på en rad."));
    return {};
}

QString FieldNameRefusal(const QString &name)
{
    if (name.contains(QLatin1Char('=')))
        return refusal("A field name cannot hold \"=\".", QStringLiteral("Ett fältnamn får inte innehålla \"=\"."));
    return {};
}

// Refuses path separators and "..", so a layout name cannot point into another folder.
QString LayoutNameRefusal(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return refusal("A layout name cannot hold \"/\", \"\\\" or \"..\".",
                       QStringLiteral("Ett layoutnamn får inte innehålla \"/\", \"\\\" eller \"..\"."));
    return {};
}

} // namespace vantix::exchange
