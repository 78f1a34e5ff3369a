#pragma once

#include <QString>

// One database transaction that nested operations join: DeleteCard inside a
// merge, a merge inside the main window's delete. Only the outermost scope
// commits; any scope that ends without commit() rolls the whole one back.
namespace vantix::database {

class DbConnection;

class TransactionScope
{
public:
    // forWriting takes the write lock at once where the engine has one
    // (SQLite BEGIN IMMEDIATE), so that two writers cannot both read a
    // counter and then both win.
    explicit TransactionScope(DbConnection &connection, bool forWriting = true);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    // False when the transaction could not begin (the reason in error()).
    bool ok() const { return m_ok; }
    bool joined() const { return m_joined; }
    const QString &error() const { return m_error; }
    // True when it could not begin (or commit) because another connection
    // held the database's lock past the wait.
    bool busy() const { return m_busy; }
    // The begin or commit failed for a full disk.
    bool full() const { return m_full; }
    // Commits (outermost scope) or marks this part done; false when the
    // commit failed or a joined part had failed.
    bool commit();
    void rollback();

private:
    DbConnection &m_connection;
    bool m_ok = false;
    bool m_joined = false;
    bool m_done = false;
    bool m_busy = false;
    bool m_full = false;
    QString m_error;
};

// True while a scope is open on the connection.
bool InTransaction(const DbConnection &connection);

} // namespace vantix::database
