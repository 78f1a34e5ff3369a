#pragma once

#include "database/card_list/filter_rule.h"
#include "database/sql/sql_query.h"

#include <QDate>
#include <QString>

namespace vantix::database {
class DbConnection;
}

// The logged-in user type's restriction: its database rules ("DbRules" of
// the type's settings) become one condition that every card list,
// distinct-value list and type-ahead adds, and a "Layout" rule or the
// variable "LayoutFilter" limits the layouts the user may choose.
// Columns and operators are checked, values are bound, text compares
// without regard to case. A rule that fails the check makes the whole
// restriction fail, so the user sees no cards rather than too many.
namespace vantix::app {

struct UserDbRules
{
    database::SqlFragment restriction; // empty: no restriction; failed: no cards
    QString layoutFilter;              // file mask, "" for every layout
};

// The condition of one rule on "Data"; failed (error set) when the column
// is not a column of "Data", the operator is not one of the six, or a
// number or date column gets a value that is none.
database::SqlFragment UserRuleCondition(database::DbConnection &connection, const database::FilterRule &rule,
                                        const QDate &today);

// The restriction and layout filter of a user type's settings.
UserDbRules BuildUserDbRules(database::DbConnection &connection, const QString &typeSettings, const QDate &today);

// The layout file mask of the logged-in user; callers pass it to
// ListLayoutNames.
QString &UserLayoutFilter();

} // namespace vantix::app
