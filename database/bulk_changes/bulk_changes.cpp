/*
 * Wraps one TransactionScope for a bulk change. The constructor begins it, beginRow and endRow
 * set, undo and release one savepoint around each row, and commit or rollback ends it. Each of
 * those clears m_active, so the transaction ends once, and the destructor rolls back only if
 * neither was called. readRows reads with the dialect's row-lock suffix and keeps its error for
 * readFailureText.
 */
#include "database/bulk_changes/bulk_changes.h"

#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {
// One savepoint name serves every row; endRow releases it before the next beginRow sets it again.
const QString kRowSavepoint = QStringLiteral("vantix_row");
}

BulkChange::BulkChange(DbConnection &connection)
    : m_connection(connection)
{
    m_scope.emplace(connection, true);
    // m_began keeps the outcome of the start; m_active is cleared later by commit or rollback.
    m_began = m_scope->ok();
    m_active = m_began;
}

BulkChange::~BulkChange()
{
    if (m_active)
        rollback();
}

void BulkChange::exec(const QString &sql)
{
    // An empty statement is skipped rather than run.
    if (sql.isEmpty())
        return;
    QSqlQuery q(m_connection.database());
    q.exec(sql);
}

void BulkChange::beginRow()
{
    if (!m_active)
        return;
    exec(m_connection.dialect().savepointSql(kRowSavepoint));
    m_inRow = true;
}

void BulkChange::endRow(bool ok)
{
    // An endRow without a matching beginRow, or after the change ended, does nothing.
    if (!m_active || !m_inRow)
        return;
    m_inRow = false;
    // A failed row is rolled back to its savepoint; either way the savepoint is then released.
    if (!ok)
        exec(m_connection.dialect().rollbackToSavepointSql(kRowSavepoint));
    exec(m_connection.dialect().releaseSavepointSql(kRowSavepoint));
}

bool BulkChange::commit()
{
    if (!m_active)
        return false;
    // Cleared before committing, so a failed commit is not rolled back again by the destructor.
    m_active = false;
    return m_scope->commit();
}

void BulkChange::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_scope->rollback();
}

QString BulkChange::failureText() const
{
    const bool busy = m_scope && m_scope->busy();
    return DbFailureReason(m_connection, busy,
                           m_scope && !m_scope->error().isEmpty() ? m_scope->error()
                                                                  : m_connection.database().lastError().text());
}

bool BulkChange::readRows(const SqlFragment &select, std::vector<QSqlRecord> &rows)
{
    // Reset so that readFailureText tells only this read.
    m_readError = QSqlError();
    m_readReason.clear();
    if (!m_active) {
        m_readReason = failureText();
        return false;
    }
    if (!select.ok()) {
        m_readReason = select.error;
        return false;
    }
    QSqlQuery q(m_connection.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(select.text + m_connection.dialect().lockRowsSuffix());
    for (const QVariant &v : select.values)
        q.addBindValue(v);
    ok = ok && q.exec();
    while (ok && q.next())
        rows.push_back(q.record());
    // A row the driver could not fetch ends the loop as the last row does.
    if (ok && !q.lastError().isValid())
        return true;
    m_readError = q.lastError();
    m_readReason = GetQueryErrorText(q, true);
    // On failure the whole vector is emptied, including rows the caller passed in.
    rows.clear();
    return false;
}

QString BulkChange::readFailureText(bool otherReasons) const
{
    const QString told = DbFailureReason(m_connection, m_readError, m_readReason);
    // With otherReasons false, text comes back only when DbFailureReason replaced the query's own
    // error text.
    return otherReasons || told != m_readReason ? told : QString();
}

QString StatementFailureText(DbConnection &connection, const QSqlQuery &statement)
{
    return DbFailureReason(connection, statement.lastError(), GetQueryErrorText(statement, true));
}

} // namespace vantix::database
