// A table of SQLite made wider in one step, and tables renamed and widened
// together, as the import's private store widens and names its tables.
#include "database/connection/db_connection.h"
#include "database/connection/sqlite_tables.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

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

// Tables redefined together take their new names and columns at once,
// even one the name of another had, and keep their rows; the schema is
// changed once for all of them.
TEST(SqliteTables, TablesTradeNamesAndTakeTheirColumnsInOneRewrite)
{
    TestDatabase db(Engine::Sqlite);
    ASSERT_TRUE(db.skipReason().isEmpty()) << db.skipReason().toStdString();
    const auto c = db.open();
    ASSERT_TRUE(c);
    test::Exec(*c, "CREATE TABLE \"A\" (c1)");
    test::Exec(*c, "INSERT INTO \"A\" VALUES ('a')");
    test::Exec(*c, "CREATE TABLE \"B\" (c1, c2)");
    test::Exec(*c, "INSERT INTO \"B\" VALUES ('b', 'bb')");
    auto schemaVersion = [&] {
        QSqlQuery q(c->database());
        return q.exec("PRAGMA schema_version") && q.next() ? q.value(0).toLongLong() : -1;
    };
    const qint64 before = schemaVersion();
    QString error;
    {
        SqliteSchemaRewrite rewrite(*c);
        ASSERT_TRUE(rewrite.redefine("A", "B", {"Namn", "Ort"}, &error)) << error.toStdString();
        ASSERT_TRUE(rewrite.redefine("B", "A", {"Nr", "Text"}, &error)) << error.toStdString();
        EXPECT_FALSE(rewrite.redefine("C", "D", {"x"}, &error));
        EXPECT_TRUE(error.contains("hittades inte")) << error.toStdString();
        ASSERT_TRUE(rewrite.finish(&error)) << error.toStdString();
    }
    EXPECT_EQ(schemaVersion(), before + 1);
    auto read = [&](const char *table) {
        QSqlQuery q(c->database());
        QStringList out;
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            return QStringList{q.lastError().text()};
        for (int i = 0; i < q.record().count(); ++i)
            out << q.record().fieldName(i);
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << (q.isNull(i) ? "-" : q.value(i).toString());
        return out;
    };
    EXPECT_EQ(read("B"), QStringList({"Namn", "Ort", "a", "-"}));
    EXPECT_EQ(read("A"), QStringList({"Nr", "Text", "b", "bb"}));
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
    EXPECT_EQ(q.value(0).toString(), "ok");
}

// SQLite's text ends at a NUL, and it keeps half of a UTF-16 pair as
// another character; a whole pair and every other character are names.
TEST(SqliteTables, NamesHoldingANulOrHalfAPairAreFound)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const struct
    {
        QString name;
        qsizetype at;
    } cases[] = {
        {"Namn", -1},
        {QString("Na") + QChar(0) + "mn", 2},
        {QString(QChar(0)), 0},
        {QString("E-post ") + high + low + " \"x\" [y]\t\r\n", -1},
        {QString("A") + high, 1},
        {QString("A") + high + "B", 1},
        {QString(low) + "B", 0},
        {QString(high) + high + low, 0},
        {QString(high) + low + low, 2},
        {"", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqliteUnnamableAt(c.name), c.at) << c.name.toStdString();
}

// A name SQLite cannot keep is not written into the table's definition,
// which would leave a schema that no later statement reads.
TEST(SqliteTables, ANameSqliteCannotKeepLeavesTheTableAsItWas)
{
    TestDatabase db(Engine::Sqlite);
    ASSERT_TRUE(db.skipReason().isEmpty()) << db.skipReason().toStdString();
    const auto c = db.open();
    ASSERT_TRUE(c);
    test::Exec(*c, "CREATE TABLE \"Blad\" (\"Nr\")");
    test::Exec(*c, "INSERT INTO \"Blad\" VALUES (1)");
    QString error;
    for (const QString &name : {QString("E") + QChar(0) + "post", QString("E") + QChar(0xD800)}) {
        EXPECT_FALSE(WidenSqliteTable(*c, "Blad", {"Nr", "Namn", name}, &error));
        EXPECT_TRUE(error.contains("kolumnnamn")) << error.toStdString();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec("SELECT * FROM \"Blad\"")) << q.lastError().text().toStdString();
        EXPECT_EQ(q.record().count(), 1);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        q.finish();
        ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
        EXPECT_EQ(q.value(0).toString(), "ok");
    }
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
