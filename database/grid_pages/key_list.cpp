/*
 * Builds the keyed grid's statements as text with positional values, runs them forward only, and
 * reads the ordered key list. ReadKeyList asks the dialect for an expression that joins every key
 * in order into one comma-separated text. When there is one, each result text is parsed by
 * AppendKeyList; otherwise the statement gets its ORDER BY and yields one key per row.
 */
#include "database/grid_pages/key_list.h"

#include "database/connection/db_connection.h"
#include "database/sql/sql_dialect.h"

#include <QSqlQuery>

namespace vantix::database {

SqlFragment KeyedQuery::select(const QString &what, const SqlFragment &extra) const
{
    SqlFragment sql{QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + from, {}, {}};
    SqlFragment condition = where;
    // With both conditions, each is parenthesised and they are ANDed, with where's values ahead of
    // extra's to follow their placeholders' order in the text.
    if (!extra.isEmpty())
        condition = where.isEmpty() ? extra
                                    : SqlFragment{QLatin1Char('(') + where.text + QStringLiteral(") AND (") +
                                                      extra.text + QLatin1Char(')'),
                                                  where.values + extra.values,
                                                  {}};
    if (!condition.isEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + condition.text;
        sql.values = condition.values;
    }
    return sql;
}

SqlFragment KeyedQuery::statement() const
{
    SqlFragment sql = select(columns);
    // orderBy is appended as it stands, so it must not be empty.
    sql.text += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

bool RunForward(QSqlQuery &q, const SqlFragment &sql)
{
    q.setForwardOnly(true);
    // Nothing to bind: run as it stands. The PostgreSQL driver would
    // otherwise prepare, run and free it, three statements for one read.
    if (sql.values.isEmpty())
        return q.exec(sql.text);
    if (!q.prepare(sql.text))
        return false;
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    return q.exec();
}

bool AppendKeyList(const QString &text, QList<qint64> &keys)
{
    if (text.isEmpty())
        return true;
    // Read in place, into room made for exactly the keys given.
    keys.reserve(keys.size() + text.count(QLatin1Char(',')) + 1);
    bool number = true;
    // The loop runs until from passes the end, so the piece after the last comma is read too.
    // "1,2" yields 1 and 2. "1," leaves an empty last piece, which is no number: it is still
    // appended as 0 and false is returned.
    for (qsizetype from = 0; number && from <= text.size();) {
        qsizetype comma = text.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            comma = text.size();
        keys.push_back(QStringView(text).mid(from, comma - from).toLongLong(&number));
        from = comma + 1;
    }
    return number;
}

bool ReadKeyList(DbConnection &connection, const KeyedQuery &query, QList<qint64> &keys, QSqlError &error)
{
    // An empty text from the dialect selects the plain per-row read below.
    const QString list = connection.dialect().orderedNumberList(query.key, query.orderBy);
    SqlFragment sql = query.select(list.isEmpty() ? query.key : list);
    if (list.isEmpty())
        sql.text += QStringLiteral(" ORDER BY ") + query.orderBy;
    QSqlQuery q(connection.database());
    if (!RunForward(q, sql)) {
        error = q.lastError();
        return false;
    }
    bool numbers = true;
    // Stops at the first value that is no number, leaving the keys read before it in the list.
    while (numbers && q.next()) {
        if (list.isEmpty())
            keys.push_back(q.value(0).toLongLong(&numbers));
        else
            numbers = AppendKeyList(q.value(0).toString(), keys);
    }
    if (!numbers) {
        error = QSqlError(QStringLiteral("The key %1 is not a number").arg(query.keyField));
        return false;
    }
    // A read that stops on an error (a damaged page) is no end of the list.
    if (q.lastError().isValid()) {
        error = q.lastError();
        return false;
    }
    // Gives back room reserved beyond the keys actually read.
    keys.squeeze();
    return true;
}

} // namespace vantix::database
