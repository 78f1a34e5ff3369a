#pragma once

#include "database/connection/transaction_scope.h"
#include "database/sql/sql_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <optional>
#include <vector>

// One transaction (joining the caller's) around a bulk change, with a savepoint per row so that a
// failing row is undone alone and the rest go on (PostgreSQL would abort
// the whole transaction at its first error otherwise). A change whose
// transaction cannot begin must not start: each statement would be
// committed on its own, and others would see it half done.
namespace vantix::database {

class DbConnection;

class BulkChange
{
public:
    explicit BulkChange(DbConnection &connection);
    // Rolls back unless committed.
    ~BulkChange();
    BulkChange(const BulkChange &) = delete;
    BulkChange &operator=(const BulkChange &) = delete;

    // False when the transaction could not begin (another workstation held
    // the database's write lock past the wait): change nothing then.
    bool began() const { return m_began; }
    bool active() const { return m_active; }
    // Marks the start of one row.
    void beginRow();
    // Keeps the row's changes, or undoes them when ok is false.
    void endRow(bool ok);
    // False when the transaction never began, was rolled back or could not
    // commit.
    bool commit();
    void rollback();
    // Why it could not begin or commit, in the program's words: the lock
    // wait's text when another workstation held the data, the lost
    // connection's when the server went away, else the driver's.
    QString failureText() const;

    // Reads the rows the change works on once its lock is taken: on SQLite
    // its transaction holds the file's write lock already, elsewhere the
    // rows are read locked (the dialect's lockRowsSuffix) until it ends. No
    // value is then computed from a row that another workstation changes
    // meanwhile. False when the read failed (readFailureText says why).
    bool readRows(const SqlFragment &select, std::vector<QSqlRecord> &rows);
    // Why the read failed, in the program's words, else its error with its
    // SQL; with otherReasons false only a lost connection or a lock wait is
    // told, anything else gives an empty text.
    QString readFailureText(bool otherReasons = true) const;

private:
    void exec(const QString &sql);
    DbConnection &m_connection;
    std::optional<TransactionScope> m_scope;
    QSqlError m_readError;
    QString m_readReason;
    bool m_began = false;
    bool m_active = false;
    bool m_inRow = false;
};

// A failed statement of a bulk change as the user is told it: the lost
// connection's or the lock wait's text, else its error with its SQL.
QString StatementFailureText(DbConnection &connection, const QSqlQuery &statement);

// The counts of a bulk change: rows read, rows changed and rows refused.
struct BulkCounts
{
    int processed = 0;
    int changed = 0;
    int failed = 0;
    bool cancelled = false;
    QString firstError;
};

} // namespace vantix::database
