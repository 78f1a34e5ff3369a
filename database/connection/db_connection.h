#pragma once

#include "database/sql/column_catalogue.h"
#include "database/connection/data_source.h"
#include "database/sql/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>
#include <optional>

// One open connection with its dialect and column catalogue.
namespace vantix::database {

// How long a statement waits for another connection's lock before it
// fails as busy: SQLite's busy timeout, PostgreSQL's lock_timeout.
inline constexpr int kLockWaitMilliseconds = 5000;
// A wait that an ordinary save outlasts (it holds its rows well under
// 100 ms): for the statements of one run after the first that waited the
// whole lock time, so that rows held meanwhile cost no more than this each.
inline constexpr int kShortLockWaitMilliseconds = 250;

struct SqliteLockWait; // what a SQLite connection's busy handler waited
struct LockWaitCounts; // the lock waits a connection made, shared with its engine's hooks

// The statements another connection's lock refused on one connection, each
// after the wait it made: the connection's whole lock wait, or the wait of
// a ShortLockWait alive then.
struct LockWaitsMade
{
    qint64 whole = 0;
    qint64 brief = 0;
};

class DbConnection
{
public:
    // Opens the described source; nullptr with the reason in *error.
    static std::unique_ptr<DbConnection> Open(const ConnectionSpec &details, QString *error);
    // Opens a card database, whose lists sort: as Open, and refused by the
    // collation's name when MissingSortCollation finds it missing. Import
    // sources and copy targets sort nothing and open with Open.
    static std::unique_ptr<DbConnection> OpenForCards(const ConnectionSpec &details, QString *error);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    const SqlDialect &dialect() const { return *m_dialect; }
    const ConnectionSpec &details() const { return m_spec; }
    bool isOpen() const { return database().isOpen(); }
    // True once the connection to the database server broke (the server
    // restarted, the session was ended): asked after a failure, it tries
    // the connection once. Nothing reconnects; reopening the project makes
    // a new connection. Always false for a database file.
    bool lost();
    // The wait, in milliseconds, a statement here makes for another
    // connection's lock as the program set it: the lock wait once open,
    // shorter while a ShortLockWait lives; 0 where the program set none.
    int lockWait() const { return m_lockWait; }
    // The wait the last statement refused for a lock really made, in
    // milliseconds: on SQLite what the connection's own busy handler waited
    // before it gave up, 0 where SQLite refused without asking it (a read
    // transaction that wants to write beside another's write lock); the lock
    // wait in force where that handler was replaced by SQLite's own timeout
    // and on other engines.
    int lockWaitMade();
    // The lock waits made here since the connection opened, counted as each
    // statement is refused (SQLite: the connection's busy handler gives up;
    // PostgreSQL: the server ends the statement for its lock_timeout). A
    // wait SQLite's own timeout made, once a PRAGMA replaced the handler, is
    // not counted.
    LockWaitsMade lockWaitsMade() const;
    // The whole lock wait from now on, in milliseconds (the program keeps
    // kLockWaitMilliseconds; tests shorten it so that a lock runs out soon),
    // SQLite's busy handler kept. False when it could not be set.
    bool setLockWait(int milliseconds);

    // Read on first use; refreshed after every schema change. A read that
    // fails is not kept: the catalogue is then empty (so every name is
    // unknown), catalogueError() says why, and the next use reads again.
    const ColumnCatalogue &catalogue();
    void refreshCatalogue() { m_catalogue.reset(); }
    // Reads the catalogue again and holds it; where that read fails the one
    // held stays (none if none was) and *error says why.
    bool readCatalogueAgain(QString *error);
    bool catalogueHeld() const { return m_catalogue.has_value(); }
    const QString &catalogueError() const { return m_catalogueError; }

    // Names resolved ignoring case to the stored spelling; nullopt when the
    // catalogue has no such table or column.
    std::optional<QString> tableName(const QString &name);
    std::optional<QString> columnName(const QString &table, const QString &column);
    // The same, quoted by the dialect.
    std::optional<QString> quotedTable(const QString &name);
    std::optional<QString> quotedColumn(const QString &table, const QString &column);
    bool tableExists(const QString &name) { return tableName(name).has_value(); }

private:
    friend class ShortLockWait;
    DbConnection();
    // True while SQLite's own busy timeout (set by a PRAGMA) replaces the
    // connection's handler.
    bool sqliteTimeoutInForce();
    QString m_name;
    ConnectionSpec m_spec;
    std::unique_ptr<SqlDialect> m_dialect;
    std::optional<ColumnCatalogue> m_catalogue;
    QString m_catalogueError;
    bool m_lost = false;
    int m_lockWait = 0;
    std::unique_ptr<SqliteLockWait> m_sqliteWait; // null unless the handler is installed
    std::shared_ptr<LockWaitCounts> m_lockWaits;
};

// The connection's lock wait shortened to at most milliseconds while this
// lives, then the wait in force before put back: SQLite's busy timeout,
// PostgreSQL's lock_timeout (made inside a transaction, a rollback of it or
// of a savepoint begun before undoes it early). Nothing on other engines.
class ShortLockWait
{
public:
    explicit ShortLockWait(DbConnection &connection, int milliseconds = kShortLockWaitMilliseconds);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;

private:
    DbConnection &m_connection;
    QString m_before; // the wait to put back; empty when none was changed
    int m_lockWaitBefore = 0;
    bool m_pragma = false; // SQLite's own timeout was shortened, not the handler's
    bool m_counted = false; // refusals meanwhile count as short waits
};

// Takes the lock of this name for the connection's open transaction: on
// PostgreSQL a transaction-level advisory lock, let go when the transaction
// ends and taken again at once by the same one. Another connection holding
// it is waited for at most the lock wait in force. Nothing is taken on other
// engines. False with the statement's error when the wait ran out or the
// statement failed.
bool TakeTransactionLock(DbConnection &connection, const QString &name, QSqlError *error = nullptr);

// Every sorted card list orders by ICU's Swedish collation on PostgreSQL;
// a server built without ICU lacks it, and each list would fail with an
// SQL error. Empty when it is there (or the engine is another), else why.
QString MissingSortCollation(DbConnection &connection);
// Whether a PostgreSQL database has the collation that orders as the lists
// sort without folding case in each row (kPostgreSqlCaseFreeCollation):
// found, or made now where the connection may. False leaves the lists on
// the folding expression, in the same order. OpenForCards asks it.
bool HasCaseFreeCollation(DbConnection &connection);

// In the program's words: the connection to the server broke, and how to
// get it back; another workstation held what a statement needed past the
// wait it made (waitedMilliseconds, named in seconds; 0 or less names none).
QString ConnectionLostText();
QString LockWaitText(int waitedMilliseconds = kLockWaitMilliseconds);

// What the user is told of a failed database step: the lost connection's
// text when the server went away, the lock wait's when another workstation
// held the data past the wait (lockWait: the step failed with the engine's
// busy error; the wait named is lockWaitMade()), else the reason given.
// Never the driver's words, a statement or an error code for those two:
// every such choice is made here.
QString DbFailureReason(DbConnection &connection, bool lockWait, const QString &reason);
// The same for a failed statement, its error deciding whether it was the
// wait, or a full disk (DatabaseFullText).
QString DbFailureReason(DbConnection &connection, const QSqlError &error, const QString &reason);
// The same from an engine's error code (empty: none known).
QString DbFailureReason(DbConnection &connection, const QString &nativeErrorCode, const QString &reason);
// A driver's error text as the program's sentences hold it: PostgreSQL
// puts two spaces after the severity that begins each of its lines
// ("ERROR:  division by zero"), which become one.
QString DriverErrorText(const QString &text);

// The login the connection was made with: as given, else as the server
// knows it (libpq takes it from the environment).
QString LoginName(DbConnection &connection);
// A statement the login has no rights to: "Inloggningen <login> har inte
// behörighet till detta i databasen <db>.", then the server's message on a
// line of its own (without its severity and SQLSTATE) when the reason
// holds one. Never the statement.
QString RightsRefusedText(DbConnection &connection, const QString &reason);
// The server's message in a driver's error text ("permission denied for
// table Data" of "ERROR:  permission denied for table Data\n(42501)");
// empty when it holds none.
QString ServerMessageOf(const QString &reason);

// A write the database's disk had no room for, naming the database file
// and its folder (SQLite) or the database (a server).
QString DatabaseFullText(DbConnection &connection);

} // namespace vantix::database
