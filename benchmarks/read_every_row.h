#pragma once

#include "database/connection/db_connection.h"
#include "database/sql/sql_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace vantix::bench {

// Runs a statement and steps through every row, as the bare cost of a
// list; the rows read, or -1 (told on stderr) when the statement fails.
inline int ReadEveryRow(database::DbConnection &c, const database::SqlFragment &sql)
{
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    q.prepare(sql.text);
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    if (!q.exec()) {
        std::fprintf(stderr, "query: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

} // namespace vantix::bench
