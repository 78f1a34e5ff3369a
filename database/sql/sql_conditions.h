#pragma once

#include "database/sql/sql_query.h"

#include <QDate>
#include <QString>

#include <vector>

// WHERE fragments built from what users type into search fields. Typed
// values are always bound; names are resolved through the catalogue.
namespace vantix::database {

// One search value for one field: an optional operator "=", "<>", "<", ">",
// a value in double quotes for an exact match, the empty markers "(Tomt)",
// "(Empty)", "(Null)", "(Nil)", else a starts-with search. With quoteValue
// false the value must be a number.
SqlFragment BuildValueCondition(const SqlNames &names, const QString &fieldName, const QString &valueText,
                                bool quoteValue);

// Every word must start some field (or, with alsoWordStarts, a word inside
// it). The field list holds names or name=value items, ";" or TAB apart.
SqlFragment BuildWordSearchCondition(const SqlNames &names, const QString &words, const QString &fieldList,
                                     bool alsoWordStarts);

// "from - to" (either part may be empty; no " - " means one day).
SqlFragment BuildPeriodCondition(const SqlNames &names, const QString &fieldName, const QString &period);

// A date typed by the user: "-" and "/" are taken as the date separator,
// the order of day, month and year is that of the short date format.
// An unreadable text gives date 0 (1899-12-30), and *readable false.
QDate ParseTypedDate(const QString &text, bool *readable = nullptr);

// One search control: its Hint names the field ("Period:<field>" for a
// period, empty for a word search over fieldList).
struct SearchControl
{
    QString hint;
    QString text;
};

// The AND of the conditions of a row of search controls, leaving out the
// control at exceptIndex (-1 for none). quotedFields is "*" or a TAB list
// of fields whose values are texts.
SqlFragment BuildControlsCondition(const SqlNames &names, const std::vector<SearchControl> &controls,
                                   int exceptIndex, const QString &quotedFields, const QString &fieldList);

} // namespace vantix::database
