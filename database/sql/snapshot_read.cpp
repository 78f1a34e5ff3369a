/*
 * Chooses the opening statement for a snapshot read by dialect kind: only PostgreSQL gets one, and
 * every other kind falls through to an empty text.
 */
#include "database/sql/snapshot_read.h"

#include "database/sql/sql_dialect.h"

namespace vantix::database {

QString SnapshotTransactionSql(const SqlDialect &dialect)
{
    switch (dialect.kind()) {
    case DialectKind::PostgreSql:
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    case DialectKind::Sqlite:
    case DialectKind::SqlServer:
    case DialectKind::MdbTools:
        break;
    }
    return {};
}

} // namespace vantix::database
