/*
 * Interprets a layout's header values. The Events item maps events 1 to 6 to output codes, the
 * Separator item gives the text between items, the Rules item filters the record, and the Replace
 * item rewrites the record's field values. The functions keep no state; the key and default-code
 * tables are function-local statics built on first use.
 */
#include "exchange/event_export/event_export_rules.h"

#include "database/card_list/filter_rule.h"
#include "foundation/text/property_string.h"

namespace vantix::exchange {

namespace {

// The Events value is ';'-separated, while the property functions read TAB-separated items like
// those of the layout header, so the semicolons are swapped first.
QString rulesSemicolonsToTabs(QString text)
{
    return text.replace(QLatin1Char(';'), QLatin1Char('\t'));
}

// A trailing '*' or '%' cuts the field value to the length of the alternative, which turns the
// test into a prefix test: "Sm*" against "Smith" compares "Sm" with "Sm". The ordering operators
// compare by UTF-16 code units, so "b" > "B"; an unknown operator never matches.
bool alternativeMatches(const QString &op, const QString &fieldValue, QString alternative)
{
    QString value = fieldValue;
    if (alternative.endsWith(QLatin1Char('*')) || alternative.endsWith(QLatin1Char('%'))) {
        alternative.chop(1);
        value = value.left(alternative.size());
    }
    if (op == QLatin1String("="))
        return value.compare(alternative, Qt::CaseInsensitive) == 0;
    if (op == QLatin1String("<>"))
        return value.compare(alternative, Qt::CaseInsensitive) != 0;
    const int order = value.compare(alternative, Qt::CaseSensitive);
    if (op == QLatin1String(">"))
        return order > 0;
    if (op == QLatin1String("<"))
        return order < 0;
    if (op == QLatin1String(">="))
        return order >= 0;
    if (op == QLatin1String("<="))
        return order <= 0;
    return false;
}

} // namespace

// The index is the event number minus one.
const QStringList &EventExportKeys()
{
    static const QStringList keys{QStringLiteral("NewP"), QStringLiteral("NewC"), QStringLiteral("Edit"),
                                  QStringLiteral("DelC"), QStringLiteral("DelP"), QStringLiteral("Print")};
    return keys;
}

// Event 6 (printed) defaults to code 3, the same code as a change.
const QStringList &DefaultEventExportCodes()
{
    static const QStringList codes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("3")};
    return codes;
}

// Gives "NewP=1;NewC=2;Edit=3;DelC=4;DelP=5;Print=3".
QString DefaultEventsValue()
{
    QStringList items;
    for (int i = 0; i < EventExportKeys().size(); ++i)
        items << EventExportKeys()[i] + QLatin1Char('=') + DefaultEventExportCodes()[i];
    return items.join(QLatin1Char(';'));
}

// An event outside 1 to 6 gives an empty code, which the runner treats as a skip. A key that
// HasProp does not find falls back to its default code; otherwise the stored value is returned as
// it is, and an empty one makes the runner skip the event.
QString EventExportCode(int event, const QString &eventsValue)
{
    if (event < 1 || event > EventExportKeys().size())
        return {};
    const QString &key = EventExportKeys()[event - 1];
    const QString events = rulesSemicolonsToTabs(eventsValue);
    if (!HasProp(key, events))
        return DefaultEventExportCodes()[event - 1];
    return GetPropValue(key, events);
}

// Matching ignores case, but any other separator is returned in its original case: "{SEMI}" gives
// ";" and "|" stays "|".
QString ExportSeparatorText(const QString &separator)
{
    const QString key = separator.toLower();
    if (key == QLatin1String("{lf}"))
        return QStringLiteral("\r\n");
    if (key.isEmpty() || key == QLatin1String("{tab}"))
        return QStringLiteral("\t");
    if (key == QLatin1String("{semi}"))
        return QStringLiteral(";");
    if (key == QLatin1String("{comma}"))
        return QStringLiteral(",");
    return separator;
}

// Every rule must hold, and within a rule one matching alternative is enough. A field missing from
// the record compares as an empty text. Since empty parts are not skipped, an empty value list
// gives one empty alternative, so "=" then matches an empty field. Example: "Kind:=:X,Y*" passes
// for Kind "yes".
bool EventRulesMatch(const QString &rules, const EventRecord &record)
{
    for (const database::FilterRule &rule : database::ReadFilterRules(rules, QLatin1Char(';'))) {
        const EventFieldValue *field = FindEventField(record, rule.column);
        const QString value = field ? field->value : QString();
        bool holds = false;
        for (const QString &alternative : rule.value.split(QLatin1Char(',')))
            if (alternativeMatches(rule.op, value, alternative)) {
                holds = true;
                break;
            }
        if (!holds)
            return false;
    }
    return true;
}

// Flags are written in the fixed order cs, wv, pv; a rule without flags gives an empty text, which
// still fills the fourth part in WriteReplaceRule.
QString ReplaceRuleFlags(const ReplaceRule &rule)
{
    QStringList flags;
    if (rule.matchCase)
        flags << QStringLiteral("cs");
    if (rule.wholeValue)
        flags << QStringLiteral("wv");
    if (rule.matchingOnly)
        flags << QStringLiteral("pv");
    return flags.join(QLatin1Char(','));
}

// Missing parts become empty through value(), so "Town:x" gives find "x", an empty replacement and
// no flags. Flags are matched ignoring case, and unknown flags are ignored.
ReplaceRule ReadReplaceRule(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    ReplaceRule rule;
    rule.field = parts.value(0);
    rule.find = parts.value(1);
    rule.replacement = parts.value(2);
    const QStringList flags = parts.value(3).split(QLatin1Char(','));
    rule.matchCase = flags.contains(QStringLiteral("cs"), Qt::CaseInsensitive);
    rule.wholeValue = flags.contains(QStringLiteral("wv"), Qt::CaseInsensitive);
    rule.matchingOnly = flags.contains(QStringLiteral("pv"), Qt::CaseInsensitive);
    return rule;
}

QString WriteReplaceRule(const ReplaceRule &rule)
{
    return QStringList{rule.field, rule.find, rule.replacement, ReplaceRuleFlags(rule)}.join(QLatin1Char(':'));
}

// Empty items between ';' are skipped.
std::vector<ReplaceRule> ReadReplaceRules(const QString &list)
{
    std::vector<ReplaceRule> rules;
    for (const QString &item : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        rules.push_back(ReadReplaceRule(item));
    return rules;
}

// The modes are checked in this order: whole value replaces only on a full match (so an empty find
// replaces an empty value); otherwise an empty find changes nothing; pv replaces each occurrence;
// plain replaces the whole value when it occurs anywhere. With find "ab" and replacement "X" on
// "cabd", pv gives "cXd", plain gives "X", and wv leaves "cabd".
QString ApplyReplaceRule(const ReplaceRule &rule, const QString &value)
{
    const Qt::CaseSensitivity cs = rule.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (rule.wholeValue)
        return value.compare(rule.find, cs) == 0 ? rule.replacement : value;
    if (rule.find.isEmpty())
        return value;
    if (rule.matchingOnly) {
        QString result = value;
        return result.replace(rule.find, rule.replacement, cs);
    }
    return value.contains(rule.find, cs) ? rule.replacement : value;
}

// Later rules see the results of earlier ones, and only the first field of a name is changed.
void ApplyReplaceRules(const QString &rules, EventRecord &record)
{
    for (const ReplaceRule &rule : ReadReplaceRules(rules))
        if (EventFieldValue *field = FindEventField(record, rule.field))
            field->value = ApplyReplaceRule(rule, field->value);
}

} // namespace vantix::exchange
