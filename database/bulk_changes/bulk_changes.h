#pragma once

#include "database/connection/transaction_scope.h"

#include <QString>

#include <optional>

// One transaction (joining the caller's) around a bulk change, with a savepoint per row so that a
// failing row is undone alone and the rest go on (PostgreSQL would abort
// the whole transaction at its first error otherwise).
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

    bool active() const { return m_active; }
    // Marks the start of one row.
    void beginRow();
    // Keeps the row's changes, or undoes them when ok is false.
    void endRow(bool ok);
    bool commit();
    void rollback();

private:
    void exec(const QString &sql);
    DbConnection &m_connection;
    std::optional<TransactionScope> m_scope;
    bool m_active = false;
    bool m_inRow = false;
};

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
