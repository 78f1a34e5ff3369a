#include "database/connection/db_connection.h"
#include "foundation/language/language.h"
#include "foundation/numbers/number_format.h"

#include "database/connection/connection_ref.h"
#include "database/connection/postgresql_session.h"

#include "database/sqlite_nordic/sqlite_nordic.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vantix::database {

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("vantix-db-%1").arg(++counter);
}

// The connections alive now, each with a serial number never given twice:
// what a ConnectionRef checks before it hands its connection out.
struct LiveConnections
{
    std::mutex lock;
    std::unordered_map<const DbConnection *, quint64> serials;
    quint64 lastSerial = 0;
};
LiveConnections &Live()
{
    static LiveConnections live;
    return live;
}

quint64 AddLive(const DbConnection *connection)
{
    LiveConnections &live = Live();
    const std::lock_guard guard(live.lock);
    return live.serials[connection] = ++live.lastSerial;
}

void RemoveLive(const DbConnection *connection)
{
    LiveConnections &live = Live();
    const std::lock_guard guard(live.lock);
    live.serials.erase(connection);
}

quint64 LiveSerial(const DbConnection *connection)
{
    LiveConnections &live = Live();
    const std::lock_guard guard(live.lock);
    const auto found = live.serials.find(connection);
    return found == live.serials.end() ? 0 : found->second;
}

} // namespace

// The lock waits one connection made; the engine's hook counts, the
// connection reads.
struct LockWaitCounts
{
    std::atomic<qint64> whole{0};
    std::atomic<qint64> brief{0};
    std::atomic<int> shortened{0}; // ShortLockWaits alive that shortened the wait
    void refused() { ++(shortened > 0 ? brief : whole); }
};

// What the connection's busy handler waited: SQLite's own busy timeout
// says nothing of the wait it made, nor whether it was asked at all.
struct SqliteLockWait
{
    LockWaitCounts *counts = nullptr; // the connection's, which unhooks the handler before it goes
    int limit = 0;
    int statementWaited = 0; // what the running statement waited before the handler gave up
    int waited = 0;          // of the last statement refused for a lock
    std::chrono::steady_clock::time_point start;
};

namespace {

// Sleeps as SQLite's busy timeout does, until limit milliseconds have
// passed since the lock was first met, and notes the wait when it gives up.
int WaitForSqliteLock(void *context, int count)
{
    auto &wait = *static_cast<SqliteLockWait *>(context);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        wait.start = now;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.start).count();
    if (elapsed >= wait.limit) {
        wait.statementWaited = wait.limit;
        if (wait.counts)
            wait.counts->refused();
        return 0;
    }
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int delay = count < int(std::size(kDelays)) ? kDelays[count] : kDelays[std::size(kDelays) - 1];
    sqlite3_sleep(int(std::min<qint64>(delay, wait.limit - elapsed)));
    return 1;
}

// A statement begins: a wait from now on is its own. It ended refused for
// a lock when the handler gave up during it, or, a write, when it stopped
// where it can be stepped again (SQLite leaves a write so only when its lock
// was refused, also without asking the handler; a read left between its
// rows is ended so too): its wait, none in the latter case, is then the
// refused statement's until another is refused. Statements that end
// otherwise (a rollback, a read before the message is made) leave it alone.
int FollowSqliteStatement(unsigned type, void *context, void *statement, void *detail)
{
    auto &wait = *static_cast<SqliteLockWait *>(context);
    if (type == SQLITE_TRACE_STMT) {
        const char *text = static_cast<const char *>(detail);
        // A trigger's program runs inside its statement.
        if (!(text && text[0] == '-' && text[1] == '-'))
            wait.statementWaited = 0;
    } else if (type == SQLITE_TRACE_PROFILE) {
        auto *ended = static_cast<sqlite3_stmt *>(statement);
        if (wait.statementWaited > 0 || (!sqlite3_stmt_readonly(ended) && sqlite3_stmt_busy(ended)))
            wait.waited = wait.statementWaited;
    }
    return 0;
}

} // namespace

DbConnection::DbConnection()
    : m_lockWaits(std::make_shared<LockWaitCounts>())
{
}

std::unique_ptr<DbConnection> DbConnection::Open(const ConnectionSpec &details, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<DbConnection>();
    };
    if (!details.canOpen())
        return fail(details.error.isEmpty() ? TranslateText(QStringLiteral("The data source cannot be opened."),
                                                         QStringLiteral("Datakällan kan inte öppnas."))
                                         : details.error);
    if (!QSqlDatabase::isDriverAvailable(details.driver))
        return fail(TranslateText(QStringLiteral("The database driver %1 is missing."),
                                  QStringLiteral("Databasdrivrutinen %1 saknas."))
                        .arg(details.driver));

    std::unique_ptr<DbConnection> c(new DbConnection);
    AddLive(c.get());
    c->m_name = nextConnectionName();
    c->m_spec = details;
    c->m_dialect = MakeDialect(details.dialect.value_or(DialectKind::SqlServer));
    QSqlDatabase db = QSqlDatabase::addDatabase(details.driver, c->m_name);
    if (details.driver == QLatin1String("QODBC")) {
        // Credentials as ODBC brace-quoted values: a ";" in them cannot add items.
        QString text = details.databaseName;
        if (!details.userName.isEmpty())
            text += QStringLiteral("UID=%1;").arg(OdbcQuote(details.userName));
        if (!details.password.isEmpty())
            text += QStringLiteral("PWD=%1;").arg(OdbcQuote(details.password));
        // Qt's driver puts "DSN=" before every text that names no DRIVER or
        // SERVER, so a data source name goes to it without its own key.
        if (text.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive) &&
            !text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) &&
            !text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
            text.remove(0, 4);
        db.setDatabaseName(text);
        if (details.readOnly)
            db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    } else {
        db.setDatabaseName(details.databaseName);
        if (!details.host.isEmpty())
            db.setHostName(details.host);
        if (details.port > 0)
            db.setPort(details.port);
        if (!details.userName.isEmpty())
            db.setUserName(details.userName);
        if (!details.password.isEmpty())
            db.setPassword(details.password);
        // A file opened read-only refuses every write, and an ATTACH opens
        // no file it would have to make.
        if (details.driver == QLatin1String("QSQLITE"))
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMilliseconds) +
                                 (details.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    }
    if (!db.open()) {
        const QString text = db.lastError().text();
        return fail(TranslateText(QStringLiteral("Could not open the database %1.\r\n%2"),
                                  QStringLiteral("Kunde inte öppna databasen %1.\r\n%2"))
                        .arg(details.databaseName, text));
    }
    if (details.driver == QLatin1String("QSQLITE")) {
        c->m_lockWait = kLockWaitMilliseconds;
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData())) {
                // The connection's own handler in place of SQLite's timeout,
                // so that a refusal can say the wait it made.
                c->m_sqliteWait = std::make_unique<SqliteLockWait>();
                c->m_sqliteWait->counts = c->m_lockWaits.get();
                c->m_sqliteWait->limit = kLockWaitMilliseconds;
                sqlite3_busy_handler(sqlite, WaitForSqliteLock, c->m_sqliteWait.get());
                sqlite3_trace_v2(sqlite, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, FollowSqliteStatement,
                                 c->m_sqliteWait.get());
            }
        }
    }
    if (c->m_dialect->kind() == DialectKind::PostgreSql) {
        QSqlQuery session(db);
        // Dates read as text the same on every connection: the search's check
        // casts them as the card search's index did when it was written.
        if (!session.exec(QStringLiteral("SET DateStyle = ISO")))
            return fail(session.lastError().text());
        // A statement that meets another workstation's lock (an import, a
        // save) is told so after the same wait as on SQLite, not left frozen.
        if (!session.exec(QStringLiteral("SET lock_timeout = %1").arg(kLockWaitMilliseconds)))
            return fail(session.lastError().text());
        c->m_lockWait = kLockWaitMilliseconds;
        FollowPostgreSqlLockWaits(*c, [counts = c->m_lockWaits] { counts->refused(); });
        // A source read only: what runs outside the READ ONLY transaction
        // of each query (the driver's table list) changes nothing either.
        if (details.readOnly &&
            !session.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))
            return fail(session.lastError().text());
    }
    if (c->m_dialect->kind() == DialectKind::Sqlite && !RegisterNordicFunctions(db))
        return fail(TranslateText(QStringLiteral("Could not register the collation for SQLite."),
                                  QStringLiteral("Kunde inte registrera sorteringsordningen för SQLite.")));
    return c;
}

std::unique_ptr<DbConnection> DbConnection::OpenForCards(const ConnectionSpec &details, QString *error)
{
    auto c = Open(details, error);
    if (!c)
        return c;
    if (const QString missing = MissingSortCollation(*c); !missing.isEmpty()) {
        if (error)
            *error = missing;
        return nullptr;
    }
    if (c->m_dialect->kind() == DialectKind::PostgreSql && HasCaseFreeCollation(*c))
        c->m_dialect->setCaseFreeCollation(QLatin1String(kPostgreSqlCaseFreeCollation));
    return c;
}

bool HasCaseFreeCollation(DbConnection &connection)
{
    const QString collation = QLatin1String(kPostgreSqlCaseFreeCollation);
    QSqlQuery found(connection.database());
    // As MissingSortCollation looks: visible on the search path; and
    // whether the connection may make it: a server that knows
    // nondeterministic collations, the right to create in the schema that
    // CREATE would make it in, and a connection that writes.
    found.prepare(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_collation WHERE collname = ? AND collencoding "
                       "IN (-1, pg_char_to_encoding(getdatabaseencoding())) AND "
                       "pg_collation_is_visible(oid)), "
                       "current_setting('server_version_num')::int >= 120000 AND "
                       "COALESCE(has_schema_privilege(current_schema(), 'CREATE'), false)"));
    found.addBindValue(collation);
    if (!found.exec() || !found.next())
        return false;
    if (found.value(0).toBool())
        return true;
    if (!found.value(1).toBool() || connection.details().readOnly)
        return false;
    // Made once for every workstation; one made meanwhile by another is kept.
    QSqlQuery make(connection.database());
    return make.exec(
        QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = '%2', "
                       "deterministic = false)")
            .arg(connection.dialect().quoteIdentifier(collation), QLatin1String(kPostgreSqlCaseFreeLocale)));
}

QString MissingSortCollation(DbConnection &connection)
{
    if (connection.dialect().kind() != DialectKind::PostgreSql)
        return {};
    const QString collation = QLatin1String(kPostgreSqlTextCollation);
    QSqlQuery found(connection.database());
    // Looked up as COLLATE looks it up: by name, for the database's
    // encoding, on the search path.
    found.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_collation WHERE collname = ? AND collencoding "
                                 "IN (-1, pg_char_to_encoding(getdatabaseencoding())) AND "
                                 "pg_collation_is_visible(oid))"));
    found.addBindValue(collation);
    if (!found.exec() || !found.next())
        return found.lastError().text();
    if (found.value(0).toBool())
        return {};
    return TranslateText(QStringLiteral("The PostgreSQL server lacks the ICU collation \"%1\" that "
                                        "sorted lists need."),
                         QStringLiteral("PostgreSQL-servern saknar ICU-sorteringsordningen \"%1\", som "
                                        "programmets sorterade listor behöver. Servern måste vara byggd "
                                        "med ICU."))
        .arg(collation);
}

DbConnection::~DbConnection()
{
    RemoveLive(this);
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // A copy of the connection kept elsewhere outlives the handler's figures.
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (m_sqliteWait && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData())) {
                sqlite3_busy_handler(sqlite, nullptr, nullptr);
                sqlite3_trace_v2(sqlite, 0, nullptr, nullptr);
            }
        }
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool DbConnection::lost()
{
    if (m_lost || m_dialect->kind() != DialectKind::PostgreSql)
        return m_lost;
    QSqlQuery probe(database());
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false;
    // A transaction that failed refuses statements until it ends, but its
    // connection is alive.
    m_lost = probe.lastError().nativeErrorCode() != QLatin1String("25P02");
    return m_lost;
}

ShortLockWait::ShortLockWait(DbConnection &connection, int milliseconds)
    : m_connection(connection)
{
    QSqlQuery q(connection.database());
    switch (connection.dialect().kind()) {
    case DialectKind::Sqlite:
        if (connection.m_sqliteWait && !connection.sqliteTimeoutInForce()) {
            const int before = connection.m_sqliteWait->limit;
            // 0 waits not at all: nothing shorter.
            const int wait = std::min(before, milliseconds);
            connection.m_sqliteWait->limit = wait;
            m_before = QString::number(before);
            m_lockWaitBefore = std::exchange(connection.m_lockWait, wait);
        } else if (q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next()) {
            const int before = q.value(0).toInt();
            const int wait = std::min(before, milliseconds);
            if (q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait))) {
                m_before = QString::number(before);
                m_lockWaitBefore = std::exchange(connection.m_lockWait, wait);
                m_pragma = true;
            }
        }
        break;
    case DialectKind::PostgreSql:
        // In milliseconds; 0 waits for ever. Read and set in one statement,
        // not prepared: a wait shortened beside every read costs two.
        if (q.exec(QStringLiteral("SELECT setting, set_config('lock_timeout', CASE WHEN setting::int > 0 AND "
                                  "setting::int < %1 THEN setting ELSE '%1' END, false) FROM pg_settings "
                                  "WHERE name = 'lock_timeout'")
                       .arg(milliseconds)) &&
            q.next()) {
            const QString before = q.value(0).toString();
            const int wait = before.toInt() > 0 ? std::min(before.toInt(), milliseconds) : milliseconds;
            m_before = QString::number(before.toInt());
            m_lockWaitBefore = std::exchange(connection.m_lockWait, wait);
        }
        break;
    default:
        break;
    }
    if (!m_before.isEmpty()) {
        m_counted = true;
        ++connection.m_lockWaits->shortened;
    }
}

ShortLockWait::~ShortLockWait()
{
    if (m_counted)
        --m_connection.m_lockWaits->shortened;
    if (m_before.isEmpty())
        return;
    m_connection.m_lockWait = m_lockWaitBefore;
    if (m_connection.dialect().kind() == DialectKind::Sqlite && !m_pragma) {
        if (m_connection.m_sqliteWait)
            m_connection.m_sqliteWait->limit = m_before.toInt();
        return;
    }
    QSqlQuery q(m_connection.database());
    if (m_connection.dialect().kind() == DialectKind::Sqlite)
        q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_before.toInt()));
    else
        q.exec(QStringLiteral("SELECT set_config('lock_timeout', '%1', false)").arg(m_before.toInt()));
}

bool TakeTransactionLock(DbConnection &connection, const QString &name, QSqlError *error)
{
    if (connection.dialect().kind() != DialectKind::PostgreSql)
        return true;
    // Not a prepared statement: one that failed cannot be freed until the
    // transaction it aborted ends.
    QSqlQuery q(connection.database());
    QString literal = name;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))").arg(literal)))
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

QString ConnectionLostText()
{
    return TranslateText(
        QStringLiteral("The connection to the database server was lost."),
        QStringLiteral("Anslutningen till databasservern bröts (servern kan ha startats om). "
                       "Inget som redan sparats har gått förlorat. Anslut igen med "
                       "Arkiv > Arbeta med... eller starta om programmet."));
}

QString LockWaitText(int waitedMilliseconds)
{
    if (waitedMilliseconds <= 0)
        return TranslateText(
            QStringLiteral("Another workstation held the data locked (during an import, for "
                           "example). Try again in a while."),
            QStringLiteral("En annan arbetsstation höll uppgifterna låsta (till exempel under en "
                           "import). Försök igen om en stund."));
    return TranslateFmt(QStringLiteral("Another workstation held the data locked for more than %s seconds "
                                       "(during an import, for example). Try again in a while."),
                        QStringLiteral("En annan arbetsstation höll uppgifterna låsta i mer än %s sekunder "
                                       "(till exempel under en import). Försök igen om en stund."),
                        {FloatToStr(waitedMilliseconds / 1000.0)});
}

QString DbFailureReason(DbConnection &connection, bool lockWait, const QString &reason)
{
    if (connection.lost())
        return ConnectionLostText();
    if (lockWait)
        return LockWaitText(connection.lockWaitMade());
    return DriverErrorText(reason);
}

QString DriverErrorText(const QString &text)
{
    // libpq's "<severity>:  <message>", the severity in the server's
    // language; the lines after the first ("DETAIL:  ", "HINT:  ") alike.
    static const QRegularExpression severity(QStringLiteral("^([^\\s:]+):  "),
                                             QRegularExpression::MultilineOption);
    if (!text.contains(QLatin1String(":  ")))
        return text;
    QString plain = text;
    plain.replace(severity, QStringLiteral("\\1: "));
    return plain;
}

QString DbFailureReason(DbConnection &connection, const QSqlError &error, const QString &reason)
{
    return DbFailureReason(connection, error.nativeErrorCode(), reason);
}

QString DbFailureReason(DbConnection &connection, const QString &nativeErrorCode, const QString &reason)
{
    if (!connection.lost() && connection.dialect().isFullError(nativeErrorCode))
        return DatabaseFullText(connection);
    if (!connection.lost() && connection.dialect().isRightsError(nativeErrorCode))
        return RightsRefusedText(connection, reason);
    return DbFailureReason(connection, connection.dialect().isBusyError(nativeErrorCode), reason);
}

QString LoginName(DbConnection &connection)
{
    const QString given = connection.database().userName();
    if (!given.isEmpty())
        return given;
    QSqlQuery q(connection.database());
    return q.exec(QStringLiteral("SELECT current_user")) && q.next() ? q.value(0).toString()
                                                                      : connection.details().userName;
}

QString ServerMessageOf(const QString &reason)
{
    // libpq's "<severity>:  <message>", wherever the driver's text holds it;
    // the SQLSTATE the driver appends and the statement stay out.
    static const QRegularExpression message(
        QStringLiteral("(?:^|\\s)(?!QPSQL:|SQL:)\\p{Lu}+:\\s+([^\\r\\n\\t]+)"));
    const QRegularExpressionMatch found = message.match(reason);
    return found.hasMatch() ? found.captured(1).trimmed() : QString();
}

QString RightsRefusedText(DbConnection &connection, const QString &reason)
{
    QString text = TranslateText(QStringLiteral("The login %1 is not allowed to do this in the database %2."),
                                 QStringLiteral("Inloggningen %1 har inte behörighet till detta i databasen %2."))
                       .arg(LoginName(connection), connection.details().databaseName);
    if (const QString why = ServerMessageOf(reason); !why.isEmpty())
        text += QStringLiteral("\r\n") + why;
    return text;
}

QString DatabaseFullText(DbConnection &connection)
{
    const QString name = connection.details().databaseName;
    if (connection.dialect().kind() != DialectKind::Sqlite)
        return TranslateText(QStringLiteral("The database %1 could not be written: the database server's disk is "
                                            "full."),
                             QStringLiteral("Databasen %1 kunde inte skrivas: databasserverns disk är full."))
            .arg(name);
    const QFileInfo file(name);
    return TranslateText(QStringLiteral("The database %1 could not be written: the folder \"%2\" is full."),
                         QStringLiteral("Databasen %1 kunde inte skrivas: mappen \"%2\" är full."))
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

bool DbConnection::sqliteTimeoutInForce()
{
    // Installing a busy handler sets SQLite's timeout to 0; a PRAGMA that
    // sets it puts SQLite's own handler back.
    QSqlQuery q(database());
    return q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next() && q.value(0).toInt() > 0;
}

LockWaitsMade DbConnection::lockWaitsMade() const
{
    return {m_lockWaits->whole, m_lockWaits->brief};
}

bool DbConnection::setLockWait(int milliseconds)
{
    const int wait = std::max(0, milliseconds);
    if (m_sqliteWait && !sqliteTimeoutInForce()) {
        m_sqliteWait->limit = wait;
        m_lockWait = wait;
        return true;
    }
    if (m_dialect->kind() != DialectKind::PostgreSql)
        return false;
    QSqlQuery q(database());
    // 0 would wait for ever.
    if (wait == 0 || !q.exec(QStringLiteral("SET lock_timeout = %1").arg(wait)))
        return false;
    m_lockWait = wait;
    return true;
}

int DbConnection::lockWaitMade()
{
    if (!m_sqliteWait)
        return m_lockWait;
    const int waited = m_sqliteWait->waited;
    return sqliteTimeoutInForce() ? m_lockWait : waited;
}

const ColumnCatalogue &DbConnection::catalogue()
{
    static const ColumnCatalogue unread;
    if (!m_catalogue) {
        QString error;
        m_catalogue = ColumnCatalogue::Read(database(), *m_dialect, &error);
        m_catalogueError = m_catalogue ? QString() : error;
        if (!m_catalogue)
            return unread;
    }
    return *m_catalogue;
}

bool DbConnection::readCatalogueAgain(QString *error)
{
    QString why;
    std::optional<ColumnCatalogue> read = ColumnCatalogue::Read(database(), *m_dialect, &why);
    if (!read) {
        if (error)
            *error = why;
        return false;
    }
    m_catalogue = std::move(read);
    m_catalogueError.clear();
    return true;
}

std::optional<QString> DbConnection::tableName(const QString &name)
{
    if (const TableInfo *t = catalogue().table(name))
        return t->name;
    return std::nullopt;
}

std::optional<QString> DbConnection::columnName(const QString &table, const QString &column)
{
    if (const ColumnInfo *c = catalogue().column(table, column))
        return c->name;
    return std::nullopt;
}

std::optional<QString> DbConnection::quotedTable(const QString &name)
{
    if (auto t = tableName(name))
        return m_dialect->quoteIdentifier(*t);
    return std::nullopt;
}

std::optional<QString> DbConnection::quotedColumn(const QString &table, const QString &column)
{
    if (auto c = columnName(table, column))
        return m_dialect->quoteIdentifier(*c);
    return std::nullopt;
}

ConnectionRef::ConnectionRef(DbConnection *connection)
    : m_connection(connection), m_serial(connection ? LiveSerial(connection) : 0)
{
}

DbConnection *ConnectionRef::get() const
{
    return m_serial != 0 && LiveSerial(m_connection) == m_serial ? m_connection : nullptr;
}

} // namespace vantix::database
