#include "database/bulk_changes/bulk_changes.h"

#include "database/connection/db_connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {
const QString kRowSavepoint = QStringLiteral("vantix_row");
}

BulkChange::BulkChange(DbConnection &connection)
    : m_connection(connection)
{
    m_scope.emplace(connection, true);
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
    if (!m_active || !m_inRow)
        return;
    m_inRow = false;
    if (!ok)
        exec(m_connection.dialect().rollbackToSavepointSql(kRowSavepoint));
    exec(m_connection.dialect().releaseSavepointSql(kRowSavepoint));
}

bool BulkChange::commit()
{
    if (!m_active)
        return false;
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
    if (m_connection.lost())
        return ConnectionLostText();
    if (m_scope && m_scope->busy())
        return LockWaitText();
    if (m_scope && !m_scope->error().isEmpty())
        return m_scope->error();
    return m_connection.database().lastError().text();
}

} // namespace vantix::database
