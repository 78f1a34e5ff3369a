// A table of SQLite made wider in one step, as the import's private store
// widens its tables, and the name of SQLite's row number.
#include "database/connection/db_connection.h"
#include "database/connection/sqlite_tables.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

TEST(SqliteTables, TheRowNumberIsReachedByANameNoColumnTakes)
{
    EXPECT_EQ(SqliteRowidName({"Nr", "Namn"}), "rowid");
    EXPECT_EQ(SqliteRowidName({"Nr", "ROWID"}), "_rowid_");
    EXPECT_EQ(SqliteRowidName({"RowId", "_Rowid_"}), "oid");
    EXPECT_EQ(SqliteRowidName({"rowid", "OID", "_rowid_", "Nr"}), "");
}

// Rows stored before keep their values and read NULL in the new columns;
// rows stored after fill them. The statement is SQLite's own.
TEST(SqliteTables, AWiderTableKeepsItsRows)
{
    TestDatabase db(Engine::Sqlite);
    ASSERT_TRUE(db.skipReason().isEmpty()) << db.skipReason().toStdString();
    const auto c = db.open();
    ASSERT_TRUE(c);
    test::Exec(*c, "CREATE TABLE \"Blad 1\" (\"Nr\")");
    test::Exec(*c, "INSERT INTO \"Blad 1\" VALUES (1), (2)");
    QString error;
    ASSERT_TRUE(WidenSqliteTable(*c, "Blad 1", {"Nr", "Namn, x", "Ort"}, &error)) << error.toStdString();
    test::Exec(*c, "INSERT INTO \"Blad 1\" VALUES (3, 'Bo', 'Umeå')");
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("SELECT * FROM \"Blad 1\" ORDER BY \"Nr\""));
    ASSERT_EQ(q.record().count(), 3);
    EXPECT_EQ(q.record().fieldName(1), "Namn, x");
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1|%2|%3")
                    .arg(q.value(0).toString(), q.isNull(1) ? "-" : q.value(1).toString(),
                         q.isNull(2) ? "-" : q.value(2).toString());
    EXPECT_EQ(rows, QStringList({"1|-|-", "2|-|-", "3|Bo|Umeå"}));
    q.finish();
    ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
    EXPECT_EQ(q.value(0).toString(), "ok");

    EXPECT_FALSE(WidenSqliteTable(*c, "Saknas", {"a", "b"}, &error));
    EXPECT_TRUE(error.contains("hittades inte")) << error.toStdString();
}

TEST(SqliteTables, ATableOfAnotherEngineIsNotWidened)
{
    TestDatabase db(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(db);
    const auto c = db.open();
    ASSERT_TRUE(c);
    test::Exec(*c, "CREATE TABLE \"Blad\" (\"Nr\" TEXT)");
    QString error;
    EXPECT_FALSE(WidenSqliteTable(*c, "Blad", {"Nr", "Namn"}, &error));
    EXPECT_TRUE(error.contains("SQLite")) << error.toStdString();
    EXPECT_EQ(c->database().record("Blad").count(), 1);
}

} // namespace
