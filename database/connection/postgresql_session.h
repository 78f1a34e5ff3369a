#pragma once

#include <QSqlError>
#include <QSqlRecord>
#include <QString>

#include <functional>

// What PostgreSQL itself says of a text before any of it runs, and the
// transaction a statement of a source the program only reads runs in. Qt's
// driver sends a text whole, as one message that the server runs statement
// by statement; only the server's parser, asked through the protocol that
// takes one statement, can tell what the text holds without running it.
namespace vantix::database {

class DbConnection;

struct PostgreSqlStatement
{
    enum Kind {
        Rows,    // one statement that gives rows
        NoRows,  // one statement that gives none (a change, SET, BEGIN, ...)
        Empty,   // no statement: comments and ";" only
        Several, // more than one statement
        Failed,  // the server refused it: error says why
    };
    Kind kind = Failed;
    QSqlError error;
    // Rows: the columns as Qt's driver gives them from a run (names, types,
    // tables).
    QSqlRecord columns;
};

// Parses the text on the connection's own session (its tables, its search
// path) and runs nothing of it; columns: the columns told too. Failed on
// other engines.
PostgreSqlStatement DescribePostgreSqlStatement(DbConnection &connection, const QString &sql,
                                                bool columns = false);

// Ends what the session still has open: the rest of a statement's rows are
// let go and an open transaction is rolled back, undoing whatever it
// changed, settings of the session included. Nothing on other engines.
void RollBackPostgreSql(DbConnection &connection);

// Calls refused each time the server ends a statement of the connection's
// session for its lock_timeout, for as long as the session lives. False on
// other engines or when the session would not take it.
bool FollowPostgreSqlLockWaits(DbConnection &connection, std::function<void()> refused);

// Lets go of every advisory lock the session holds: a lock taken for the
// session outlives the transaction that took it.
void LetGoOfPostgreSqlAdvisoryLocks(DbConnection &connection);

// Rolls back what is open, then begins a transaction that lets no statement
// change the database. False with the server's error.
bool BeginReadOnlyPostgreSql(DbConnection &connection, QSqlError *error);

} // namespace vantix::database
