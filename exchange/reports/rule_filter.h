#pragma once

#include "database/card_list/filter_rule.h"
#include "database/sql/sql_query.h"

#include <QDate>
#include <QString>

#include <vector>

// The SQL condition of a report's rules. Every comparison is made on the
// column's text in upper case, so dates compare by their yyyy-mm-dd text.
// Values are bound; a rule's column must be a column of the table.
namespace vantix::exchange {

// The value of a single rule after its quotes, wildcards and date tokens
// are read: the operator to use ("LIKE" included) and the value.
struct RuleComparison
{
    QString op;
    QString value;
};
RuleComparison ReadRuleValue(const QString &op, const QString &value, const QDate &today);

// The AND of the rules' conditions; rules with an empty column are left
// out. Fails (error set) for a column the table lacks and for an empty
// value with an operator other than "=" and "<>".
database::SqlFragment BuildRuleFilter(const database::SqlNames &names,
                                      const std::vector<database::FilterRule> &rules, const QDate &today);

} // namespace vantix::exchange
