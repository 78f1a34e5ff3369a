/*
 * Builds a throwaway card database for one test and tears it down again. For SQLite it is an empty
 * file in the test's temp folder. For PostgreSQL it is a uniquely named database, created and
 * later dropped through an administrative connection to the cluster that the PG* environment
 * variables name. When PostgreSQL cannot be reached or the database cannot be made, the
 * constructor records a skip reason instead of failing. open() turns setting, user and password
 * into a connection, and Exec, CountRows and TableRows run SQL on it, reporting errors as test
 * failures.
 */
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vantix::test {

namespace {

// An administrative connection to the cluster named by the PG* variables.
class AdminConnection
{
public:
    AdminConnection()
    {
        // A random 64-bit suffix keeps each admin connection's name distinct in Qt's registry of
        // named connections, so the constructor's and the destructor's connections never collide.
        m_name = QStringLiteral("vantix-test-admin-%1").arg(QRandomGenerator::global()->generate64());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(qEnvironmentVariable("PGHOST"));
        // The value is 0 when PGPORT is unset or not a number, and then the driver's default port
        // stays.
        if (const int port = qEnvironmentVariableIntValue("PGPORT"))
            db.setPort(port);
        db.setUserName(qEnvironmentVariable("PGUSER"));
        db.setPassword(qEnvironmentVariable("PGPASSWORD"));
        // Without PGDATABASE it connects to "postgres", because CREATE DATABASE must run from some
        // other database than the one it creates.
        db.setDatabaseName(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~AdminConnection()
    {
        {
            // The inner scope destroys the handle returned by database() before removeDatabase
            // runs, since Qt warns about a connection that is removed while a handle to it is
            // still alive.
            QSqlDatabase::database(m_name, false).close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QString exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // An empty string means success, the same convention as error().
        return q.exec(sql) ? QString() : q.lastError().text();
    }
    const QString &error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

} // namespace

std::string EngineName(const testing::TestParamInfo<Engine> &info)
{
    // Gives the names of the parameterized test instances, one for each of the two engines.
    return info.param == Engine::Sqlite ? "Sqlite" : "PostgreSql";
}

TestDatabase::TestDatabase(Engine engine, const QString &ctype)
    : m_engine(engine)
{
    // SQLite needs no server: the setting is what the temp folder's write returns for the new
    // empty file.
    if (engine == Engine::Sqlite) {
        // An empty file is a new SQLite database.
        setting = m_dir.write(QStringLiteral("db.sqlite"), {});
        return;
    }
    // Each early return leaves setting empty and sets m_skip, which SKIP_WITHOUT_DATABASE turns
    // into a skipped test.
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        m_skip = "PostgreSQL is not available here: PGHOST is not set (scripts/test.sh runs the tests inside "
                 "pg_virtualenv when postgresql-common is installed)";
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_skip = "PostgreSQL is not available here: Qt's QPSQL driver is missing";
        return;
    }
    AdminConnection admin;
    if (!admin.error().isEmpty()) {
        m_skip = "PostgreSQL is not available here: " + admin.error();
        return;
    }
    // "vx_" plus 16 zero-padded hex digits, for example 0x1f gives vx_000000000000001f. Only
    // lowercase letters, digits and underscore occur, so the name can go into SQL unquoted and
    // PostgreSQL keeps it as written.
    m_pgName =
        QStringLiteral("vx_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // UTF8 with a ctype that folds Å Ä Ö, as the card database needs.
    const QString error = admin.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE '%2' "
                                                    "LC_CTYPE '%2' TEMPLATE template0")
                                         .arg(m_pgName, ctype));
    if (!error.isEmpty()) {
        m_skip = "Could not create a PostgreSQL test database: " + error;
        // Clearing the name keeps the destructor from dropping a database that was never made.
        m_pgName.clear();
        return;
    }
    // Host and port become "host:port", for example PGHOST=localhost with PGPORT=5433 gives
    // localhost:5433.
    QString server = qEnvironmentVariable("PGHOST");
    if (!qEnvironmentVariableIsEmpty("PGPORT"))
        server += QLatin1Char(':') + qEnvironmentVariable("PGPORT");
    setting = QStringLiteral("PgServer=%1;PgDatabase=%2;").arg(server, m_pgName);
    user = qEnvironmentVariable("PGUSER");
    password = qEnvironmentVariable("PGPASSWORD");
}

TestDatabase::~TestDatabase()
{
    // Empty for SQLite and for every skipped case, so no admin connection is opened then.
    if (m_pgName.isEmpty())
        return;
    AdminConnection admin;
    // WITH (FORCE) ends sessions still connected to the database so the drop can proceed; the
    // returned error is not checked.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
}

std::unique_ptr<database::DbConnection> TestDatabase::open() const
{
    QString error;
    auto c = database::DbConnection::Open(database::BuildConnectionSpec(setting, user, password), &error);
    // EXPECT rather than ASSERT, because this function returns a value; on failure the returned
    // pointer is null.
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

void Exec(database::DbConnection &c, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(c.database());
    // With no values the SQL runs directly. Otherwise it is prepared and the values are bound
    // positionally, in list order.
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (!values.isEmpty() && ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    ASSERT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

int CountRows(database::DbConnection &c, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(c.database());
    // Always prepared, even without values; a failed prepare shows up as the exec error below.
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        // A result of -1 tells a failed query apart from one that returns zero rows.
        return -1;
    }
    int n = 0;
    // Rows are counted by stepping through them, since QSqlQuery::size() is -1 on drivers that
    // cannot report it.
    while (q.next())
        ++n;
    return n;
}

QString TableRows(database::DbConnection &c, const QString &table)
{
    QSqlQuery q(c.database());
    // The name is double-quoted so its case is kept, and ORDER BY 1 sorts on the first column.
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table)));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace vantix::test
