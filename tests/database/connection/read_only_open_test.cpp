#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

// A database opened for reading only refuses a write by its own engine,
// whatever the statement: the SQLite file is opened read-only (an ATTACH
// makes no file either), and every transaction of a PostgreSQL session is
// READ ONLY. The same database opened as a card database stays writable.
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

class ReadOnlyOpen : public testing::TestWithParam<Engine>
{
protected:
    TestDatabase db{GetParam()};
};

TEST_P(ReadOnlyOpen, TheEngineRefusesEveryWriteAndTheDatabaseStaysAsItWas)
{
    SKIP_WITHOUT_DATABASE(db);
    auto writer = db.open();
    ASSERT_TRUE(writer);
    Exec(*writer, "CREATE TABLE t (a INTEGER)");
    Exec(*writer, "INSERT INTO t VALUES (1), (2)");
    const QString rows = vantix::test::TableRows(*writer, "t");
    writer.reset();
    auto bytes = [&] {
        QFile file(db.setting);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = GetParam() == Engine::Sqlite ? bytes() : QByteArray();

    ConnectionSpec opening = BuildConnectionSpec(db.setting, db.user, db.password);
    opening.readOnly = true;
    QString error;
    const auto reader = DbConnection::Open(opening, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    const QString attached = QDir(db.dir().path()).filePath("y.sqlite");
    QStringList writes = {"DELETE FROM t", "INSERT INTO t VALUES (3)", "CREATE TABLE u (b INTEGER)",
                          "DROP TABLE t"};
    if (GetParam() == Engine::Sqlite)
        writes << "ATTACH '" + attached + "' AS y"
               << "PRAGMA user_version = 5";
    for (const QString &sql : writes) {
        SCOPED_TRACE(sql.toStdString());
        QSqlQuery q(reader->database());
        EXPECT_FALSE(q.exec(sql));
    }
    EXPECT_EQ(vantix::test::TableRows(*reader, "t"), rows);
    EXPECT_FALSE(QFile::exists(attached));
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(bytes(), before);
    }

    const auto cards = db.open();
    Exec(*cards, "INSERT INTO t VALUES (3)");
    EXPECT_EQ(vantix::test::CountRows(*cards, "SELECT a FROM t"), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReadOnlyOpen, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
