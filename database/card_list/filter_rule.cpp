/*
 * Stores and reads filter rules as "column:op:value" items joined by a separator, and maps the six
 * comparison operators to and from their Swedish display texts. Values have their ';' replaced by
 * kStoredSemicolon when written and restored when read.
 */
#include "database/card_list/filter_rule.h"

namespace vantix::database {

namespace {

constexpr QChar kStoredSemicolon{0x00FE};

} // namespace

const QStringList &FilterRuleOperators()
{
    // FilterRuleOperators and OperatorDisplayTexts are kept in the same order; OperatorDisplayText
    // maps one to the other by index.
    static const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
                                       QStringLiteral("<"),  QStringLiteral(">="), QStringLiteral("<=")};
    return operators;
}

bool IsFilterRuleOperator(const QString &op)
{
    return FilterRuleOperators().contains(op);
}

QString EncodeRuleValue(const QString &value)
{
    QString stored = value;
    return stored.replace(QLatin1Char(';'), kStoredSemicolon);
}

QString DecodeRuleValue(const QString &stored)
{
    QString value = stored;
    return value.replace(kStoredSemicolon, QLatin1Char(';'));
}

FilterRule ReadFilterRule(const QString &text)
{
    FilterRule rule;
    // Only the first two colons split the item, so the value may hold colons: "Group:=:A:B" reads
    // as column "Group", op "=", value "A:B". An item with no colon is a column alone, and one
    // with one colon has no value.
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    if (first < 0) {
        rule.column = text;
        return rule;
    }
    rule.column = text.left(first);
    const qsizetype second = text.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0) {
        rule.op = text.mid(first + 1);
        return rule;
    }
    rule.op = text.mid(first + 1, second - first - 1);
    rule.value = DecodeRuleValue(text.mid(second + 1));
    return rule;
}

QString WriteFilterRule(const FilterRule &rule)
{
    // Both colons are always written, so an empty operator or value still reads back into the same
    // field.
    return rule.column + QLatin1Char(':') + rule.op + QLatin1Char(':') + EncodeRuleValue(rule.value);
}

std::vector<FilterRule> ReadFilterRules(const QString &list, QChar separator)
{
    std::vector<FilterRule> rules;
    // Empty items, such as from a doubled or trailing separator, are skipped rather than read as
    // rules with empty columns.
    for (const QString &item : list.split(separator, Qt::SkipEmptyParts))
        rules.push_back(ReadFilterRule(item));
    return rules;
}

QString WriteFilterRules(const std::vector<FilterRule> &rules, QChar separator)
{
    QStringList items;
    for (const FilterRule &rule : rules)
        items << WriteFilterRule(rule);
    return items.join(separator);
}

const QStringList &OperatorDisplayTexts()
{
    static const QStringList texts{QStringLiteral("= (lika med)"),
                                   QStringLiteral("<> (skilt från)"),
                                   QStringLiteral("> (större än)"),
                                   QStringLiteral("< (mindre än)"),
                                   QStringLiteral(">= (större eller lika med)"),
                                   QStringLiteral("<= (mindre eller lika med)")};
    return texts;
}

QString OperatorDisplayText(const QString &op)
{
    // Whole operators only: a stored "=>" must not be shown, and then
    // written back, as "=".
    const qsizetype index = FilterRuleOperators().indexOf(op);
    return index < 0 ? op : OperatorDisplayTexts().at(index);
}

QString OperatorOfDisplayText(const QString &text)
{
    const qsizetype bracket = text.indexOf(QLatin1String(" ("));
    // The operator is the text before " (": "<> (skilt från)" gives "<>". A text without it comes
    // back whole, so an unknown operator shown raw is written back unchanged.
    return bracket < 0 ? text : text.left(bracket);
}

} // namespace vantix::database
