#pragma once

#include <QString>

namespace vantix::database {

class SqlDialect;

// The statement that makes a transaction's statements all see the data as
// its first one did, run first in it: PostgreSQL's repeatable read. Empty
// elsewhere (a SQLite reader holds the file as it was until it ends).
QString SnapshotTransactionSql(const SqlDialect &dialect);

} // namespace vantix::database
