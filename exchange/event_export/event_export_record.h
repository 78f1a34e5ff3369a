#pragma once

#include <QString>

#include <vector>

// The record an event hands to the export: every field of the card's row in
// the row's order, as the main window's record text carries it. That text
// is a property string (TAB between "name=value" items) whose values have
// "\" written as "\\" and TAB as "\t", so a value holding a TAB cannot shift
// the fields after it; line breaks travel unchanged.
namespace vantix::exchange {

struct EventFieldValue
{
    QString name;
    QString value;

    bool operator==(const EventFieldValue &) const = default;
};
using EventRecord = std::vector<EventFieldValue>;

QString EscapeEventFieldValue(const QString &value);
QString UnescapeEventFieldValue(const QString &text);

// The record text of a record, and the record of a record text (values
// unescaped; an item without "=" is a field with an empty value; empty
// items are skipped).
QString EventFieldValuesText(const EventRecord &record);
EventRecord ReadEventFieldValues(const QString &text);

// The first field of the name (ignoring case), or null.
const EventFieldValue *FindEventField(const EventRecord &record, const QString &name);
EventFieldValue *FindEventField(EventRecord &record, const QString &name);

} // namespace vantix::exchange
