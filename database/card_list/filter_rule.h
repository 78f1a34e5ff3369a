#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One condition of a user type's, a report's or an event export's filter:
// column, operator and value stored as "column:operator:value". Only the
// first two ":" separate the parts, so a value keeps its own ":" (a clock
// time). Rule lists join rules by ";" in files (TAB in memory), so a ";"
// inside a value is stored as 0xFE, as variables store it.
namespace vantix::database {

struct FilterRule
{
    QString column;
    QString op; // one of FilterRuleOperators(), or a stored operator kept as it is
    QString value;

    bool operator==(const FilterRule &) const = default;
};

// "=", "<>", ">", "<", ">=", "<=", in the order the rule editors list them.
const QStringList &FilterRuleOperators();
bool IsFilterRuleOperator(const QString &op);

// ";" <-> 0xFE inside one value.
QString EncodeRuleValue(const QString &value);
QString DecodeRuleValue(const QString &stored);

// A text without ":" is a column alone; one ":" gives no value.
FilterRule ReadFilterRule(const QString &text);
QString WriteFilterRule(const FilterRule &rule);

// The rules of a list whose items are separated by `separator` (";" in
// files, TAB in memory); empty items are skipped.
std::vector<FilterRule> ReadFilterRules(const QString &list, QChar separator = QLatin1Char(';'));
QString WriteFilterRules(const std::vector<FilterRule> &rules, QChar separator = QLatin1Char(';'));

// The condition texts of the rule editors: "= (lika med)" and so on. Any
// other operator is shown as itself.
const QStringList &OperatorDisplayTexts();
QString OperatorDisplayText(const QString &op);
// The text before " (", or the whole text when it has none.
QString OperatorOfDisplayText(const QString &text);

} // namespace vantix::database
