#pragma once

#include "database/card_list/card_filters.h"
#include "database/sql/sql_query.h"

#include <QStringList>

namespace vantix::test {

// The free-text search as it is scanned without the index: for each term
// "col LIKE 'v%' OR col LIKE '% v%'" over every visible column; what the
// indexed search and its shorter checks must find row for row.
inline database::SqlFragment ScannedSearch(const database::SqlNames &names, const QStringList &visible,
                                           const QString &text)
{
    QStringList items = QString(text).replace(QLatin1Char(' '), QLatin1Char('\t')).split(QLatin1Char('\t'));
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    QList<database::SqlFragment> groups;
    for (const QString &item : items) {
        QList<database::SqlFragment> alternatives;
        for (const QString &column : visible)
            alternatives << database::BuildColumnFilter(names, column, item);
        groups << database::JoinConditions(alternatives, QStringLiteral("or"));
    }
    return database::JoinConditions(groups, QStringLiteral("and"));
}

} // namespace vantix::test
