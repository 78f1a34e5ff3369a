#pragma once

#include <QSqlRecord>
#include <QString>

#include <optional>

// What an ODBC driver says of a text it has prepared but not run: the
// number of columns its run would give, and those columns as Qt's driver
// reads them from a run. Drivers that prepare on the server describe a
// statement without running it; the README names those relied on.
namespace vantix::database {

class DbConnection;

struct OdbcStatement
{
    // -1: the driver did not prepare or describe it.
    int columns = -1;
    // The columns, where columns > 0 and each was described.
    std::optional<QSqlRecord> record;
};

// Prepares the text on a statement of its own on the connection's ODBC
// session, and runs nothing of it. columns -1 on other drivers.
OdbcStatement DescribeOdbcStatement(DbConnection &connection, const QString &sql);

// The session can roll a statement back: its driver tells transactions.
bool OdbcTransactions(DbConnection &connection);

} // namespace vantix::database
