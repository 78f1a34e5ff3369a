#pragma once

#include "exchange/event_export/event_export_record.h"

#include <QString>
#include <QStringList>

#include <vector>

// What a layout decides from its header alone: the code an event is
// written with, the separator, the filter rules and the value replacements.
namespace vantix::exchange {

// The keys of the header's "Events" item for the events 1 to 6, and the
// codes written when a key is absent.
const QStringList &EventExportKeys();
const QStringList &DefaultEventExportCodes();
// The "Events" value of a layout that writes every event with its default code.
QString DefaultEventsValue();

// The code a layout writes for the event; empty when the layout skips it.
QString EventExportCode(int event, const QString &eventsValue);

// "{lf}" CR LF, "{tab}" or empty TAB, "{semi}" ";", "{comma}" ","
// (ignoring case); any other text is the separator itself.
QString ExportSeparatorText(const QString &separator);

// The record passes every rule of the list (";" between rules, each
// "field:operator:values"). Values are "," alternatives; a trailing "*" or
// "%" makes an alternative a prefix. "=" and "<>" ignore case, the other
// operators compare the texts by character codes.
bool EventRulesMatch(const QString &rules, const EventRecord &record);

// One value replacement: "field:find:replacement:flags", flags a comma
// list of "cs" (match case), "wv" (whole value), "pv" (only the matching
// characters).
struct ReplaceRule
{
    QString field;
    QString find;
    QString replacement;
    bool matchCase = false;
    bool wholeValue = false;
    bool matchingOnly = false;

    bool operator==(const ReplaceRule &) const = default;
};
QString ReplaceRuleFlags(const ReplaceRule &rule);
ReplaceRule ReadReplaceRule(const QString &text);
QString WriteReplaceRule(const ReplaceRule &rule);
std::vector<ReplaceRule> ReadReplaceRules(const QString &list);

// The value after one rule.
QString ApplyReplaceRule(const ReplaceRule &rule, const QString &value);
// Applies the list (";" between rules) in order, each to the record's
// field of its name; rules for fields the record lacks change nothing.
void ApplyReplaceRules(const QString &rules, EventRecord &record);

} // namespace vantix::exchange
