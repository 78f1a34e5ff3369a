#include "exchange/event_log/event_log_model.h"

#include "database/connection/db_connection.h"

#include <QSqlQuery>

#include <algorithm>

namespace vantix::exchange {

EventLogModel::EventLogModel(QObject *parent)
    : database::PagedTableModel(parent)
{}

bool EventLogModel::open(database::DbConnection &connection)
{
    beginResetModel();
    resetRows(&connection, 0);
    setColumns({});
    m_lastId = 0;
    const database::SqlDialect &dialect = connection.dialect();
    const auto table = connection.tableName(QStringLiteral("Log"));
    const auto id = table ? connection.columnName(*table, QStringLiteral("LogID")) : std::nullopt;
    // A database without the table still runs the query, so its error is shown.
    const QString from = dialect.quoteIdentifier(table.value_or(QStringLiteral("Log")));
    const QString key = dialect.quoteIdentifier(id.value_or(QStringLiteral("LogID")));
    // The count and the bound in one statement, so that they agree. Only
    // once they are read is anything else asked: a lock held elsewhere
    // costs one wait.
    QSqlQuery counted(connection.database());
    const bool ok = counted.exec(QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2").arg(key, from)) && counted.next();
    if (ok) {
        resetRows(&connection, int(std::min<qint64>(counted.value(0).toLongLong(), INT_MAX)));
        m_lastId = counted.value(1).toLongLong();
        counted.finish();
        QSqlQuery names(connection.database());
        if (names.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(from)))
            setColumns(names.record());
    } else {
        setError(counted.lastError().isValid() ? counted.lastError()
                                               : QSqlError(QStringLiteral("The log could not be read"), QString(),
                                                           QSqlError::UnknownError));
    }
    m_select = QStringLiteral("SELECT * FROM %1 WHERE %2 <= ? ORDER BY %2 DESC").arg(from, key);
    endResetModel();
    return ok;
}

bool EventLogModel::readRows(qint64 first, int, QVector<database::GridRow> &rows, QSqlError &error) const
{
    QSqlQuery q(connection()->database());
    // Forward only, so that the PostgreSQL driver hands over the page's
    // rows as they come.
    q.setForwardOnly(true);
    if (!q.prepare(m_select + connection()->dialect().pageSuffix(pageSize(), first))) {
        error = q.lastError();
        return false;
    }
    q.addBindValue(m_lastId);
    if (!q.exec()) {
        error = q.lastError();
        return false;
    }
    const int columns = q.record().count();
    while (q.next()) {
        database::GridRow row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        rows << row;
    }
    // A read that stops on an error is no end of the page.
    if (q.lastError().isValid()) {
        error = q.lastError();
        return false;
    }
    return true;
}

} // namespace vantix::exchange
