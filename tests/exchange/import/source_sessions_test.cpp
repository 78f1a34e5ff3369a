#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import_sources/import_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/user_odbc_ini.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

// What a source's query leaves behind on the session that ran it and on
// the source itself: an ODBC source's file byte for byte as it was, a
// PostgreSQL session's advisory locks let go, and page 1 running the query
// no more than to count its rows and read them.
using namespace vantix;
using namespace vantix::exchange;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace source_sessions {

QString noRowsText(const QString &query)
{
    return "Frågan ger inga poster. En import kör bara frågor som läser poster, och den här kördes "
           "inte:\r\n" +
           query;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OdbcSource : public testing::Test
{
protected:
    void SetUp() override
    {
        vantix::test::UserOdbcIni();
        path = vantix::test::UserOdbcSourceDatabase();
        QFile::remove(path);
        {
            QString error;
            auto c = DbConnection::Open(BuildConnectionSpec(path, {}, {}), &error);
            ASSERT_TRUE(c) << error.toStdString();
            Exec(*c, "CREATE TABLE t (a INTEGER)");
            Exec(*c, "INSERT INTO t VALUES (1), (2), (3)");
        }
        before = bytesOf(path);
        beside = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    }
    void TearDown() override { FreeImportDataWizard(); }

    QString settings(const QString &sql) const
    {
        return "Database=VantixSource\r\nTable=t\r\nSQL=" + StoredSqlText(sql) +
               "\r\nFieldDefinitions=ClientNumber={a}\r\n";
    }

    QString path;
    QByteArray before;
    QStringList beside;
    ScriptedMessages messages;
};

// Each query on page 1 of the wizard and as the import runs it, through the
// SQLite ODBC driver: a statement the driver describes as giving no rows is
// refused naming it, one that gives rows while it writes is rolled back.
TEST_F(OdbcSource, NoQueryChangesTheSourceFile)
{
    struct Case
    {
        QString query;
        int rows; // -1: refused as giving no rows, -2: by the driver
    };
    const std::vector<Case> cases = {
        {"DROP TABLE t", -1},
        {"DELETE FROM t", -1},
        {"INSERT INTO t VALUES (9)", -1},
        {"PRAGMA user_version=5", -1},
        // The driver tells no columns of a change before it runs, rows or not.
        {"INSERT INTO t VALUES (9) RETURNING a", -1},
        {"DELETE FROM t RETURNING a", -1},
        {"SELECT a FROM t; DELETE FROM t", -2},
        {"SELECT a FROM t ORDER BY a", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        {
            ImportDataWizardDialog form;
            form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings(c.query));
            const std::size_t shown = messages.shown().size();
            form.next();
            ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect) << messages.lastText().toStdString();
            if (c.rows < 0) {
                ASSERT_EQ(messages.shown().size(), shown + 1);
                if (c.rows == -1) {
                    EXPECT_EQ(messages.lastText(), noRowsText(c.query));
                } else {
                    EXPECT_TRUE(messages.lastText().contains("only one SQL statement"))
                        << messages.lastText().toStdString();
                }
                EXPECT_FALSE(form.nextButton()->isEnabled());
            } else {
                EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
                EXPECT_EQ(form.statusBar()->text(), QString::number(c.rows) + " Poster");
            }
        }
        SourceError error;
        const auto run = ImportSource::Connect("VantixSource", {}, {}, {}, &error);
        ASSERT_TRUE(run) << error.text.toStdString();
        const bool ran = run->openQuery(c.query, &error);
        EXPECT_EQ(ran, c.rows >= 0) << error.text.toStdString();
        if (ran) {
            int rows = 0;
            while (run->query()->next())
                ++rows;
            EXPECT_EQ(rows, c.rows);
            run->closeQuery();
        } else {
            EXPECT_EQ(error.fromDriver, c.rows == -2);
            if (c.rows == -1) {
                EXPECT_EQ(error.text, noRowsText(c.query));
            }
        }
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), beside);
    }
}

// The ODBC driver manager's trace of this process, switched on and off
// through a connection of its own (the trace is the process's).
void traceOdbc(const QString &file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "odbc-trace");
        db.setDatabaseName("VantixSource");
        db.setConnectOptions(file.isEmpty() ? QString("SQL_ATTR_TRACE=SQL_OPT_TRACE_OFF")
                                            : "SQL_ATTR_TRACE=SQL_OPT_TRACE_ON;SQL_ATTR_TRACEFILE=" + file);
        EXPECT_TRUE(db.open());
        db.close();
    }
    QSqlDatabase::removeDatabase("odbc-trace");
}

// A driver may run a statement to describe it: the query is described, as
// it is run, only inside the transaction that is rolled back after it, on
// page 1 and when the import runs it. Each time the trace shows the text
// handed to the driver, its session's autocommit was last switched off.
TEST_F(OdbcSource, AQueryIsDescribedAndRunOnlyInsideItsTransaction)
{
    const QString query = "SELECT a FROM t /* traced */";
    vantix::test::TempDir dir;
    const QString trace = dir.filePath("odbc.log");
    traceOdbc(trace);
    {
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings(query));
        form.next();
        EXPECT_EQ(form.statusBar()->text(), "3 Poster") << messages.lastText().toStdString();
    }
    FreeImportDataWizard();
    {
        SourceError error;
        const auto run = ImportSource::Connect("VantixSource", {}, {}, {}, &error);
        ASSERT_TRUE(run) << error.text.toStdString();
        ASSERT_TRUE(run->describeQuery(query, &error)) << error.text.toStdString();
        ASSERT_TRUE(run->rewind(&error)) << error.text.toStdString();
        int rows = 0;
        while (run->query()->next())
            ++rows;
        EXPECT_EQ(rows, 3);
    }
    traceOdbc({});
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    bool inTransaction = false;
    QString call;
    int prepared = 0;
    int handed = 0;
    QString attribute;
    for (const QByteArray &raw : log.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith("[ODBC]"))
            call = line.section('[', 4, 4).section(']', 0, 0);
        else if (line.startsWith("Attribute = "))
            attribute = line.mid(12);
        else if (line.startsWith("Value = ") && attribute == "SQL_ATTR_AUTOCOMMIT" &&
                 call.startsWith("SQLSetConnectAttr"))
            inTransaction = line == "Value = (nil)";
        else if (line.startsWith("SQL = [") && line.contains("/* traced */")) {
            SCOPED_TRACE((call + ": " + line).toStdString());
            EXPECT_TRUE(inTransaction);
            ++handed;
            if (call.startsWith("SQLPrepare"))
                ++prepared;
        }
    }
    // Described on page 1 and by the run; run there and then.
    EXPECT_GE(prepared, 2);
    EXPECT_GT(handed, prepared);
    EXPECT_EQ(bytesOf(path), before);
}

class PostgreSqlSession : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(source);
        admin = source.open();
        ASSERT_TRUE(admin);
        Exec(*admin, "CREATE TABLE t (a INTEGER)");
        Exec(*admin, "INSERT INTO t VALUES (1), (2), (3)");
    }
    void TearDown() override { FreeImportDataWizard(); }

    QString settings(const QString &sql) const
    {
        return "Database=" + source.setting + "\r\nUserID=" + source.user +
               "\r\nPassword=" + source.password + "\r\nTable=t\r\nSQL=" + StoredSqlText(sql) +
               "\r\nFieldDefinitions=ClientNumber={a}\r\n";
    }

    int advisoryLocks() const
    {
        // Other tests' databases share the cluster and take advisory locks of their own.
        return vantix::test::CountRows(*admin, "SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND database = "
                                               "(SELECT oid FROM pg_database WHERE datname = current_database())");
    }

    // Waits until no other session is on the database: a session's counts
    // reach the statistics when it ends, at the latest.
    bool othersGone() const
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (vantix::test::CountRows(*admin,
                                        "SELECT 1 FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND pid <> pg_backend_pid()") == 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    TestDatabase source{Engine::PostgreSql};
    std::unique_ptr<DbConnection> admin;
    ScriptedMessages messages;
};

// A session's advisory lock taken by a query on page 1 is let go with its
// run: the same query from another workstation is not held, and neither
// session keeps a lock while the wizard stays open.
TEST_F(PostgreSqlSession, AnAdvisoryLockIsLetGoWithItsRun)
{
    SKIP_WITHOUT_DATABASE(source);
    const QString query = "SELECT pg_advisory_lock(1) AS a";
    ImportDataWizardDialog first;
    first.prepare("ClientNumber=Kundnummer", {}, false, {}, settings(query));
    first.next();
    ASSERT_EQ(first.statusBar()->text(), "1 Poster") << messages.lastText().toStdString();
    EXPECT_EQ(advisoryLocks(), 0);

    SourceError error;
    const auto other = ImportSource::Connect(source.setting, source.user, source.password, {}, &error);
    ASSERT_TRUE(other) << error.text.toStdString();
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(other->openQuery(query, &error)) << error.text.toStdString();
    EXPECT_TRUE(other->query()->next());
    EXPECT_LT(took.elapsed(), 4000);
    other->closeQuery();
    EXPECT_EQ(advisoryLocks(), 0);

    ImportDataWizardDialog second;
    second.prepare("ClientNumber=Kundnummer", {}, false, {}, settings(query));
    second.next();
    EXPECT_EQ(second.statusBar()->text(), "1 Poster") << messages.lastText().toStdString();
    EXPECT_EQ(advisoryLocks(), 0);
}

// Page 1 runs the query to count its rows and to read them, and no more:
// its columns are told by the server without running it. The runs are
// counted by the server's statistics of the function the query calls.
TEST_F(PostgreSqlSession, PageOneRunsTheQueryOnlyToCountAndReadIt)
{
    SKIP_WITHOUT_DATABASE(source);
    Exec(*admin, "CREATE FUNCTION counted() RETURNS SETOF t LANGUAGE plpgsql AS "
                 "$$ BEGIN RETURN QUERY SELECT * FROM t ORDER BY a; END $$");
    QSqlQuery name(admin->database());
    ASSERT_TRUE(name.exec("SELECT current_database()") && name.next());
    Exec(*admin, "ALTER DATABASE \"" + name.value(0).toString() + "\" SET track_functions = 'pl'");
    {
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer", {}, false, {}, settings("select a from counted()"));
        form.next();
        ASSERT_EQ(form.statusBar()->text(), "3 Poster") << messages.lastText().toStdString();
        EXPECT_EQ(form.sourceColumns(), QStringList{"a"});
    }
    FreeImportDataWizard();
    ASSERT_TRUE(othersGone());
    Exec(*admin, "SELECT pg_stat_clear_snapshot()");
    QSqlQuery calls(admin->database());
    ASSERT_TRUE(calls.exec("SELECT calls FROM pg_stat_user_functions WHERE funcname = 'counted'") &&
                calls.next());
    EXPECT_EQ(calls.value(0).toInt(), 2);
}

} // namespace source_sessions
