#include "database/bulk_changes/row_import.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import_sources/import_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <sqlite3.h>

#include <iostream>

// A source whose rows fail partway, a damaged SQLite file or a value its
// engine cannot compute, is told as such on page 1 and when the import
// reads it, never taken for a shorter table: nothing of it is stored.
using namespace vantix;
using namespace vantix::exchange;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace failing_source {

// A SQLite file of persons (the benchmark's has 20,000), one page in the middle of its table
// overwritten with the same byte: SQLite finds it when it reaches it.
QString damagedFile(const vantix::test::TempDir &dir, int rows)
{
    const QString path = dir.filePath("personer.sqlite");
    sqlite3 *db = nullptr;
    const QByteArray made = "CREATE TABLE t (nr INTEGER PRIMARY KEY, name TEXT); WITH RECURSIVE n(i) AS "
                            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            QByteArray::number(rows) +
                            ") INSERT INTO t SELECT i, printf('Person %05d with a longer name', i) FROM n";
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, made.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    const qint64 pages = file.size() / page;
    EXPECT_GT(pages, 10);
    EXPECT_TRUE(file.seek(page * (pages / 2)));
    EXPECT_EQ(file.write(QByteArray(page, char(0xA5))), page);
    return path;
}

// A small SQLite file whose table's one page (its first) is overwritten:
// its first row already fails.
QString damagedFirstPage(const vantix::test::TempDir &dir)
{
    const QString path = dir.filePath("forsta.sqlite");
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 4096; CREATE TABLE t (nr INTEGER PRIMARY KEY, name TEXT); "
                           "INSERT INTO t VALUES (1, 'Anna'), (2, 'Bo')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_EQ(file.size(), 2 * 4096);
    EXPECT_TRUE(file.seek(4096));
    EXPECT_EQ(file.write(QByteArray(4096, char(0xA5))), 4096);
    return path;
}

// The database of a PostgreSQL setting as the user names it: "server/database".
QString serverAndDatabase(const QString &setting)
{
    QString server = qEnvironmentVariable("PGHOST");
    if (!qEnvironmentVariableIsEmpty("PGPORT"))
        server += QLatin1Char(':') + qEnvironmentVariable("PGPORT");
    return server + "/" + setting.section("PgDatabase=", 1).section(';', 0, 0);
}

QString damagedText(const QString &path)
{
    return "Datakällan " + path +
           " kunde inte läsas till slut: filen är skadad (database disk image is malformed).";
}

class FailingSource : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        target = cards.open();
        ASSERT_TRUE(target);
        ASSERT_TRUE(EnsureCardSchema(*target, &error)) << error.toStdString();
    }
    void TearDown() override { FreeImportDataWizard(); }

    static QString settings(const QString &database, const QString &sql, const QString &login = {})
    {
        return "Database=" + database + "\r\n" + login + "Table=t\r\nSQL=" + sql +
               "\r\nFieldDefinitions=ClientNumber={nr}\tField1={name}\r\n";
    }

    // Page 1 of the wizard over the settings: told once, no rows, no way on.
    void expectPageOneRefuses(const QString &settings, const QString &told)
    {
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer\tField1=Namn", {}, false, {}, settings);
        const std::size_t shown = messages.shown().size();
        form.next();
        ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect);
        ASSERT_EQ(messages.shown().size(), shown + 1) << messages.lastText().toStdString();
        EXPECT_EQ(messages.lastText(), told);
        EXPECT_EQ(form.statusBar()->text(), QString());
        EXPECT_FALSE(form.nextButton()->isEnabled());
        EXPECT_EQ(form.grid()->model(), nullptr);
    }

    // The import of the source's query into the card database, as the
    // main window runs it; the cards then stored.
    QString import(const QString &setting, const QString &user, const QString &password, const QString &sql,
                   const QString &key, ImportResult &result)
    {
        SourceError error;
        const auto source = ImportSource::Connect(setting, user, password, {}, &error);
        EXPECT_TRUE(source) << error.text.toStdString();
        if (!source)
            return {};
        if (!source->openQuery(sql, &error)) {
            ADD_FAILURE() << error.text.toStdString();
            return {};
        }
        result = ImportRowsIntoData("ClientNumber={nr}\tField1={name}", *source->query(), key, {}, *target,
                                    DirectImportServices(*target), -1, SourceName(setting));
        return vantix::test::TableRows(*target, "Data");
    }

    ScriptedMessages messages;
    TestDatabase cards{Engine::Sqlite};
    std::unique_ptr<DbConnection> target;
    vantix::test::TempDir dir;
};

TEST_F(FailingSource, ADamagedSqliteFileIsRefusedOnPageOneAndByTheImportWhichStoresNothing)
{
    const QString path = damagedFile(dir, 2000);
    expectPageOneRefuses(settings(path, "select nr, name from t"), damagedText(path));

    // Keyed or not: a card the source would have updated stays as it was.
    Exec(*target,
         "INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\") VALUES (1, '3', 'kvar')");
    const QString before = vantix::test::TableRows(*target, "Data");
    for (const QString &key : {QString(), QStringLiteral("ClientNumber")}) {
        SCOPED_TRACE(key.toStdString());
        const std::size_t shown = messages.shown().size();
        ImportResult result;
        EXPECT_EQ(import(path, {}, {}, "select nr, name from t order by nr", key, result), before);
        EXPECT_TRUE(result.unread);
        EXPECT_EQ(result.imported, 0);
        ASSERT_EQ(messages.shown().size(), shown + 1);
        EXPECT_EQ(messages.lastText(), "Inget importerades.\r\n" + damagedText(path));
    }
}

// The count of a PostgreSQL query does not compute its columns: one that
// fails on a row's value is told when page 1 reads the rows it shows, once,
// with its number once; the import of it stores nothing.
TEST_F(FailingSource, APostgreSqlQueryFailingOnARowsValueIsToldOnPageOneOnce)
{
    TestDatabase source{Engine::PostgreSql};
    SKIP_WITHOUT_DATABASE(source);
    {
        const auto admin = source.open();
        ASSERT_TRUE(admin);
        Exec(*admin, "CREATE TABLE t (a INTEGER)");
        Exec(*admin, "INSERT INTO t VALUES (1), (2), (3)");
    }
    const QString login = "UserID=" + source.user + "\r\nPassword=" + source.password + "\r\n";
    const QString partway = "Datakällan " + serverAndDatabase(source.setting) +
                            " kunde inte läsas till slut: ERROR: division by zero (22012).";
    expectPageOneRefuses(settings(source.setting, "SELECT a AS nr, 1/(a-2) AS name FROM t", login), partway);

    // A page past the first, read when the grid comes to it, is told once
    // the grid has drawn, and the page left without rows.
    {
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer\tField1=Namn", {}, false, {},
                     settings(source.setting,
                              "SELECT a AS nr, 1/(a-900) AS name FROM generate_series(1, 1000) AS a", login));
        form.next();
        ASSERT_EQ(form.statusBar()->text(), "1000 Poster") << messages.lastText().toStdString();
        const std::size_t shown = messages.shown().size();
        const QAbstractItemModel *grid = form.grid()->model();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->index(0, 0).data().toString(), "1");
        EXPECT_EQ(grid->index(950, 1).data().toString(), QString());
        EXPECT_EQ(grid->index(951, 1).data().toString(), QString());
        EXPECT_EQ(messages.shown().size(), shown) << "told from inside the grid's drawing";
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.shown().size(), shown + 1);
        EXPECT_EQ(messages.lastText(), partway);
        EXPECT_EQ(form.grid()->model(), nullptr);
        EXPECT_FALSE(form.nextButton()->isEnabled());
    }

    const std::size_t shown = messages.shown().size();
    ImportResult result;
    EXPECT_EQ(import(source.setting, source.user, source.password, "SELECT a AS nr, 1/(a-2) AS name FROM t", {},
                     result),
              QString());
    EXPECT_TRUE(result.unread);
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_EQ(messages.lastText(), "Inget importerades.\r\n" + partway);
}

// What page 1 tells of a source that cannot be read, each in the program's
// words naming the source as the user knows it, as a warning: nothing was
// read. A source that fails at its first row is told as one that fails
// later; another program's lock taken while page 1 is shown as the lock
// found on opening a file with a hot journal.
TEST_F(FailingSource, PageOneTellsASourceThatCannotBeReadInTheProgramsWordsNamingIt)
{
    TestDatabase pg{Engine::PostgreSql};
    QString pgLogin;
    if (pg.skipReason().isEmpty()) {
        const auto admin = pg.open();
        ASSERT_TRUE(admin);
        Exec(*admin, "CREATE TABLE t (a INTEGER)");
        Exec(*admin, "INSERT INTO t VALUES (1), (2), (3)");
        pgLogin = "UserID=" + pg.user + "\r\nPassword=" + pg.password + "\r\n";
    }
    const QString firstPage = damagedFirstPage(dir);
    const QString locked = dir.filePath("last.sqlite");
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(locked).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (nr INTEGER, name TEXT); INSERT INTO t VALUES (1, 'Anna')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const struct
    {
        const char *name;
        bool postgres;
        QString setting;
        QString sql;
        bool lockedAfterwards; // another program locks the file once page 1 shows its rows
        QString told;
    } cases[] = {
        {"a SQLite file damaged on its first page", false, firstPage, "select nr, name from t", false,
         "Datakällan " + firstPage +
             " kunde inte läsas till slut: filen är skadad (database disk image is malformed)."},
        {"a SQLite file another program locks while page 1 shows", false, locked, "select nr, name from t", true,
         "Datakällan " + locked + " kan inte läsas: en annan anslutning håller den låst."},
        {"a PostgreSQL query whose first row fails", true, pg.setting, "SELECT 1 AS nr, 1/0 AS name", false,
         "Datakällan " + serverAndDatabase(pg.setting) +
             " kunde inte läsas till slut: ERROR: division by zero (22012)."},
        {"a PostgreSQL query whose second row fails", true, pg.setting, "SELECT a AS nr, 1/(a-2) AS name FROM t",
         false,
         "Datakällan " + serverAndDatabase(pg.setting) +
             " kunde inte läsas till slut: ERROR: division by zero (22012)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.postgres && !pg.skipReason().isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << pg.skipReason().toStdString() << std::endl;
            continue;
        }
        ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer\tField1=Namn", {}, false, {},
                     settings(c.setting, c.sql, c.postgres ? pgLogin : QString()));
        std::size_t shown = messages.shown().size();
        form.next();
        ASSERT_EQ(form.page(), ImportDataWizardDialog::PageSelect);
        sqlite3 *other = nullptr;
        if (c.lockedAfterwards) {
            ASSERT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
            ASSERT_EQ(form.statusBar()->text(), "1 Poster");
            ASSERT_EQ(sqlite3_open(QFile::encodeName(c.setting).constData(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_FALSE(QFileInfo::exists(c.setting + "-journal"));
            form.editText = [](const QString &, const QString &, QString &result) {
                result = "select name, nr from t";
            };
            form.editSql();
            sqlite3_close(other);
        }
        ASSERT_EQ(messages.shown().size(), shown + 1) << messages.lastText().toStdString();
        EXPECT_EQ(messages.lastText(), c.told);
        EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
        EXPECT_EQ(form.grid()->model(), nullptr);
        EXPECT_FALSE(form.nextButton()->isEnabled());
    }
}

// A PostgreSQL source is named by its server and database, never by the
// setting that holds them.
TEST(SourceName, APostgreSqlSourceIsNamedByItsServerAndDatabase)
{
    const struct
    {
        const char *setting;
        const char *name;
    } cases[] = {
        {"PgServer=dbhost:5432;PgDatabase=kort;", "dbhost:5432/kort"},
        {"PgServer=dbhost;PgDatabase=kort;", "dbhost/kort"},
        {"/data/personer.sqlite", "/data/personer.sqlite"},
        {"DSN=Personal", "DSN=Personal"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SourceName(QString::fromUtf8(c.setting)), QString::fromUtf8(c.name)) << c.setting;
}

} // namespace failing_source
