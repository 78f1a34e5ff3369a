/*
 * Converts between an event record and its record text. Each field becomes "name=value" followed
 * by a TAB, with the value escaped so that a TAB inside it cannot split the field; reading splits
 * at TABs and unescapes the values. FindEventField looks up fields by name for the rules and the
 * line builder.
 */
#include "exchange/event_export/event_export_record.h"

#include <QStringList>

namespace vantix::exchange {

QString EscapeEventFieldValue(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            text += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            text += QLatin1String("\\t");
        else
            text += c;
    }
    return text;
}

// Pairs are consumed left to right, so backslash, backslash, t reads as a backslash followed by t,
// not as a TAB. A backslash before any other character, or at the end, is kept as it stands.
QString UnescapeEventFieldValue(const QString &text)
{
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            value += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('\\')) {
            value += next;
            ++i;
        } else if (next == QLatin1Char('t')) {
            value += QLatin1Char('\t');
            ++i;
        } else {
            value += c; // not an escape: kept as it stands
        }
    }
    return value;
}

// Every item, the last one included, ends with a TAB; field names are not escaped.
QString EventFieldValuesText(const EventRecord &record)
{
    QString text;
    for (const EventFieldValue &field : record)
        text += field.name + QLatin1Char('=') + EscapeEventFieldValue(field.value) + QLatin1Char('\t');
    return text;
}

// Only the first '=' splits an item, so values may contain '='. Because empty parts are skipped,
// an empty text gives an empty record, and an item "=v" gives a field with an empty name.
EventRecord ReadEventFieldValues(const QString &text)
{
    EventRecord record;
    for (const QString &item : text.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            record.push_back({item, {}});
        else
            record.push_back({item.left(eq), UnescapeEventFieldValue(item.mid(eq + 1))});
    }
    return record;
}

// Linear search; when names repeat (ignoring case), the first field wins.
const EventFieldValue *FindEventField(const EventRecord &record, const QString &name)
{
    for (const EventFieldValue &field : record)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

EventFieldValue *FindEventField(EventRecord &record, const QString &name)
{
    for (EventFieldValue &field : record)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

} // namespace vantix::exchange
