/*
 * Tracks nested transactions per connection name, so an inner TransactionScope joins the outermost
 * one instead of opening its own. The first scope begins the transaction, with the dialect's begin
 * text or with Qt's transaction() when that text is empty, and sets depth 1; each joined scope
 * adds one. Every commit or rollback lowers the depth, and a rollback marks the whole transaction
 * failed. Only the last scope to end really commits, or rolls back if any scope did.
 */
#include "database/connection/transaction_scope.h"

#include "database/connection/db_connection.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {

struct OpenTransaction
{
    int depth = 0;
    bool failed = false;
};

// Keyed by the connection's name; the program runs its database work on
// the main thread, tests on one thread per connection.
thread_local QHash<QString, OpenTransaction> openTransactions;

QString keyOf(const DbConnection &c)
{
    return c.database().connectionName();
}

bool runInTransaction(DbConnection &c, const QString &sql, QString *error, bool *busy, bool *full)
{
    QSqlQuery q(c.database());
    // On failure, busy and full are set from the dialect's reading of the native code.
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    *busy = c.dialect().isBusyError(q.lastError().nativeErrorCode());
    *full = c.dialect().isFullError(q.lastError().nativeErrorCode());
    return false;
}

} // namespace

bool InTransaction(const DbConnection &connection)
{
    return openTransactions.value(keyOf(connection)).depth > 0;
}

TransactionScope::TransactionScope(DbConnection &connection, bool forWriting)
    : m_connection(connection)
{
    // operator[] inserts an entry at depth 0 when none exists; it is removed below if the begin
    // fails.
    OpenTransaction &open = openTransactions[keyOf(connection)];
    if (open.depth > 0) {
        ++open.depth;
        m_joined = true;
        m_ok = true;
        return;
    }
    const QString begin = connection.dialect().beginTransactionSql(forWriting);
    if (begin.isEmpty()) {
        QSqlDatabase db = connection.database();
        m_ok = db.transaction();
        if (!m_ok)
            m_error = db.lastError().text();
    } else
        m_ok = runInTransaction(connection, begin, &m_error, &m_busy, &m_full);
    if (m_ok)
        open = {1, false};
    else
        openTransactions.remove(keyOf(connection));
}

TransactionScope::~TransactionScope()
{
    // A scope left open rolls back, which marks an enclosing transaction failed.
    if (m_ok && !m_done)
        rollback();
}

bool TransactionScope::commit()
{
    if (!m_ok || m_done)
        return false;
    m_done = true;
    const QString key = keyOf(m_connection);
    OpenTransaction &open = openTransactions[key];
    // An inner commit only reports whether anything has failed so far; the outermost scope
    // commits.
    if (--open.depth > 0)
        return !open.failed;
    const bool failed = open.failed;
    openTransactions.remove(key);
    QSqlDatabase db = m_connection.database();
    if (failed) {
        db.rollback();
        return false;
    }
    const QString commitSql = m_connection.dialect().commitTransactionSql();
    if (!commitSql.isEmpty()) {
        if (runInTransaction(m_connection, commitSql, &m_error, &m_busy, &m_full))
            return true;
    } else {
        if (db.commit())
            return true;
        m_error = db.lastError().text();
        m_busy = m_connection.dialect().isBusyError(db.lastError().nativeErrorCode());
        m_full = m_connection.dialect().isFullError(db.lastError().nativeErrorCode());
    }
    // A failed commit is followed by a rollback, so no transaction stays open on the connection.
    db.rollback();
    return false;
}

void TransactionScope::rollback()
{
    if (!m_ok || m_done)
        return;
    m_done = true;
    const QString key = keyOf(m_connection);
    OpenTransaction &open = openTransactions[key];
    open.failed = true;
    if (--open.depth > 0)
        return;
    openTransactions.remove(key);
    m_connection.database().rollback();
}

} // namespace vantix::database
