#include "database/bulk_changes/bulk_changes.h"

#include "database/connection/db_connection.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace vantix::database {

namespace {
const QString kRowSavepoint = QStringLiteral("vantix_row");
}

BulkChange::BulkChange(DbConnection &connection)
    : m_connection(connection)
{
    m_scope.emplace(connection, true);
    m_active = m_scope->ok();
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
        return true; // every statement was committed on its own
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

} // namespace vantix::database
