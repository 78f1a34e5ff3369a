#pragma once

#include "database/sql/sql_conditions.h"
#include "database/sql/sql_query.h"

#include <QStringList>

#include <functional>
#include <vector>

// The card list's WHERE from the main window's filter controls: column
// filters, the free-text search, periods, the view (what cbShow chooses)
// and the group. Every value is bound; the user type's restriction is ANDed
// around the whole, so no typed text can widen it.
namespace vantix::database {

// cbShow's item index.
enum CardListView : int {
    ViewAll = 0,
    ViewClients = 1, // the latest card of each person
    ViewApplications = 2,
    ViewNotReady = 3,
    ViewReady = 4,
    ViewActiveValid = 5,
    ViewRejected = 6,
    ViewBlocked = 7,
    ViewCancelled = 8,
};

// One filter combo: its text and the Hint naming a column, "Period:" +
// column, or nothing (search over the visible columns).
using FilterControl = SearchControl;

// "<>", "<", ">" as operators, "..." exact, "(Tomt)"/"(Empty)" empty,
// else starts-with at the start of the column or of any word in it.
SqlFragment BuildColumnFilter(const SqlNames &names, const QString &column, const QString &text);
// Every blank-separated term must match some visible column.
SqlFragment BuildSearchFilter(const SqlNames &names, const QStringList &visibleColumns, const QString &text);
// "from - to" on the column after "Period:"; the to day is included whole.
// A text without " - " gives no condition; a side that is no date (an
// impossible one such as 2026-13-45) fails, naming the field by its title
// (the column's name when none is given) and the text.
SqlFragment BuildPeriodFilter(const SqlNames &names, const QString &hint, const QString &text,
                              const QString &title = {});
// The condition of one view; view 1 takes the latest card among those the
// group condition admits.
SqlFragment BuildViewCondition(const SqlNames &names, int view, const SqlFragment &group);
// The group combo: index 0 is every group but the archive group; another
// item is that group ("(Arkiv)" stands for the archive group).
SqlFragment BuildGroupCondition(const SqlNames &names, int groupIndex, const QString &groupText,
                                const QString &archiveGroup);
// A column's title as the user sees it, for the words of a refused filter.
using ColumnTitle = std::function<QString(const QString &column)>;
// The view, the non-empty filters in order and the group condition, ANDed.
SqlFragment BuildCardFilter(const SqlNames &names, const QStringList &visibleColumns,
                            const std::vector<FilterControl> &filters, const SqlFragment &group, int view,
                            const ColumnTitle &titleOf = {});
// where AND the user type's restriction.
SqlFragment AddUserRuleFilter(const SqlFragment &where, const SqlFragment &userDbRules);
// The AND of the filters except the one at exceptIndex (-1: all), plus the
// restriction: the values the other filters leave for one combo's list.
SqlFragment BuildFilterComboWhere(const SqlNames &names, const QStringList &visibleColumns,
                                  const std::vector<FilterControl> &filters, int exceptIndex,
                                  const SqlFragment &userDbRules);

} // namespace vantix::database
