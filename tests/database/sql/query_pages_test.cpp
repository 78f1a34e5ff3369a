#include "database/connection/db_connection.h"
#include "database/sql/query_pages.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

class QueryPagesTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        c = db.open();
        ASSERT_TRUE(c);
        Exec(*c, "CREATE TABLE people (nr INTEGER, name VARCHAR(20))");
        Exec(*c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO people SELECT i, 'P' || i FROM n");
    }

    // The numbers of the rows read, page after page, as a view reads them.
    static QStringList numbers(QueryPages &pages, qint64 first, int rows)
    {
        std::vector<QVariantList> out;
        EXPECT_TRUE(pages.read(first, rows, out));
        QStringList shown;
        for (const QVariantList &row : out)
            shown << row.value(0).toString() + ":" + row.value(1).toString();
        return shown;
    }

    TestDatabase db{GetParam()};
    std::unique_ptr<DbConnection> c;
};

TEST_P(QueryPagesTest, AUsersQueryIsCountedAndReadAPageAtATimeInItsOwnOrder)
{
    SKIP_WITHOUT_DATABASE(db);
    struct Case
    {
        const char *query;
        bool wraps; // the engine takes it as a subquery
        qint64 count;
        qint64 first;
        QStringList page; // three rows from first on
    };
    const std::vector<Case> cases = {
        {"SELECT nr, name FROM people WHERE nr % 100 = 0 ORDER BY nr DESC",
         true,
         10,
         8,
         {"200:P200", "100:P100"}},
        {"SELECT nr, name FROM people ORDER BY nr", true, 1000, 500, {"501:P501", "502:P502", "503:P503"}},
        // A query ending in a comment still wraps.
        {"SELECT nr, name FROM people WHERE nr <= 3 ORDER BY nr -- the first three",
         true,
         3,
         0,
         {"1:P1", "2:P2", "3:P3"}},
        // One the engine will not take as a subquery is stepped through.
        {"SELECT nr, name FROM people WHERE nr > 995 ORDER BY nr;", false, 5, 3, {"999:P999", "1000:P1000"}},
        {"SELECT nr, name FROM people WHERE nr < 0", true, 0, 0, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.query);
        // The database itself counts and pages what it can wrap.
        QSqlQuery wrapped(c->database());
        EXPECT_EQ(wrapped.exec(c->dialect().countRowsOfSql(k.query)) && wrapped.next(), k.wraps);
        if (k.wraps) {
            EXPECT_EQ(wrapped.value(0).toLongLong(), k.count);
            EXPECT_TRUE(wrapped.exec(c->dialect().pageOfRowsSql(k.query, 3, k.first)));
            QStringList page;
            while (wrapped.next())
                page << wrapped.value(0).toString() + ":" + wrapped.value(1).toString();
            EXPECT_EQ(page, k.page);
        }
        QueryPages pages(*c, k.query);
        EXPECT_EQ(pages.count(), k.count);
        EXPECT_EQ(numbers(pages, k.first, 3), k.page);
        // Back to the first row, then on from where the last page ended.
        if (k.count > 1) {
            EXPECT_EQ(numbers(pages, 0, 1).size(), 1);
            EXPECT_EQ(numbers(pages, k.first, 3), k.page);
        }
        pages.release();
    }
}

// A view that shows only the beginning of each value reads no more of it:
// long texts and blobs are cut, by the database where it can wrap the
// query (to characters), as the rows are read where it cannot (to UTF-16
// units: a smiley is two); numbers, short texts and NULL come as they are,
// in the query's own order, whatever its names.
TEST_P(QueryPagesTest, ValuesAreReadOnlyToTheirBeginningWhenAViewAsks)
{
    SKIP_WITHOUT_DATABASE(db);
    const QString smiley = QStringLiteral("\U0001F600");
    Exec(*c, "CREATE TABLE notes (nr INTEGER, note TEXT, pic " + c->dialect().blobType() + ")");
    Exec(*c, "INSERT INTO notes VALUES (?, ?, ?)", {1, smiley.repeated(100000), QByteArray(50000, 'x')});
    Exec(*c, "INSERT INTO notes VALUES (?, ?, ?)",
         {2, QString("kort"), QVariant(QMetaType(QMetaType::QByteArray))});
    Exec(*c, "INSERT INTO notes VALUES (?, ?, ?)",
         {3, QVariant(QMetaType(QMetaType::QString)), QByteArray("ab")});
    const QString rows[] = {"1|int|" + smiley.repeated(10) + "|text|xxxxxxxxxx|blob|1|int",
                            "2|int|kort|text||null|2|int", "3|int||null|ab|blob|3|int",
                            "1|int|" + smiley.repeated(5) + "|text|xxxxxxxxxx|blob|1|int"};
    auto shown = [](const std::vector<QVariantList> &page) {
        QStringList out;
        for (const QVariantList &row : page) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.metaType().id() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray())
                                                                      : v.toString())
                       << (v.isNull()                                   ? "null"
                           : v.metaType().id() == QMetaType::QByteArray ? "blob"
                           : v.metaType().id() == QMetaType::QString    ? "text"
                                                                        : "int");
            out << values.join('|');
        }
        return out;
    };
    // The same column twice, under one name.
    const QString query = "SELECT nr, note, pic, nr FROM notes WHERE nr > 1 OR nr = 1 ORDER BY nr DESC";
    QSqlQuery open(c->database());
    ASSERT_TRUE(open.exec(query));
    QList<QMetaType> types;
    for (int i = 0; i < open.record().count(); ++i)
        types << open.record().field(i).metaType();
    open.finish();

    // The database itself cuts what it wraps.
    QSqlQuery wrapped(c->database());
    ASSERT_TRUE(wrapped.exec(c->dialect().pageOfBeginningsSql(query, types, 10, 2, 1)));
    std::vector<QVariantList> page;
    while (wrapped.next())
        page.push_back({wrapped.value(0), wrapped.value(1), wrapped.value(2), wrapped.value(3)});
    EXPECT_EQ(shown(page), QStringList({rows[1], rows[0]}));
    wrapped.finish();

    // Read through the pages, and stepped through where the text does not wrap.
    for (const QString &text : {query, query + ";"}) {
        SCOPED_TRACE(text.toStdString());
        QueryPages pages(*c, text);
        pages.readBeginnings(10, types);
        ASSERT_TRUE(pages.read(0, 3, page));
        EXPECT_EQ(shown(page), QStringList({rows[2], rows[1], text == query ? rows[0] : rows[3]}));
        pages.release();
    }
}

// The columns learnt without reading the rows are those a run of the text
// gives: names, types and tables, for declared columns, expressions (on
// SQLite typed by their first row), a query of no rows and names holding
// quotes; SQLite compiles the text, PostgreSQL's server describes it. A
// text that would write, takes parameters or does not run tells none and
// writes nothing.
TEST_P(QueryPagesTest, ColumnsAreThoseOfARunOfTheText)
{
    SKIP_WITHOUT_DATABASE(db);
    const bool sqlite = GetParam() == Engine::Sqlite;
    QStringList queries = {
        "SELECT * FROM typed",
        "SELECT i, t FROM typed WHERE i < 0",
        "SELECT nr + 1 AS next, name || '!' AS \"Sagt \"\"namn\"\"\", 2.5 AS half, NULL AS none FROM people "
        "ORDER BY nr",
        "SELECT p.nr, t.t FROM people p JOIN typed t ON t.i = p.nr",
        "SELECT nr + 1 AS next, name || '!' AS shout FROM people WHERE nr < 0",
        "SELECT * FROM people ORDER BY nr;",
    };
    if (sqlite) {
        Exec(*c, "CREATE TABLE typed (i INTEGER, r REAL, t TEXT, b BLOB, n NUMERIC(10,2), f BOOLEAN, v "
                 "VARCHAR(9))");
        Exec(*c, "INSERT INTO typed VALUES (1, 1.5, 'x', NULL, 2.25, NULL, 'v')");
        Exec(*c, "CREATE TABLE loose (a, b)"); // no declared types: the first row's values decide
        Exec(*c, "INSERT INTO loose VALUES (7, 'sju')");
        // Names the driver reads as U+FFFD.
        Exec(*c, QStringLiteral("CREATE TABLE \"udda\uFFFE\" (\"a\uFFFE\" TEXT, \"b\uFFFF\" INTEGER)"));
        queries << "SELECT * FROM loose"
                << "SELECT a, b, a * 1.5 AS c FROM loose WHERE a > 100"
                << QStringLiteral("SELECT * FROM \"udda\uFFFE\"")
                << QStringLiteral("SELECT \"a\uFFFE\" AS \"c\uFFFF\" FROM \"udda\uFFFE\"");
    } else {
        Exec(*c, "CREATE TABLE typed (i INTEGER, r REAL, t TEXT, b BYTEA, n NUMERIC(10,2), f BOOLEAN, v "
                 "VARCHAR(9), d DATE, ts TIMESTAMP, big BIGINT, s SMALLINT, tm TIME)");
        Exec(*c, "INSERT INTO typed VALUES (1, 1.5, 'x', NULL, 2.25, NULL, 'v', '2024-01-02', "
                 "'2024-01-02 03:04:05', 9, 2, '10:11')");
        queries << "SELECT i::oid AS o, now() AS at, 'x'::name AS n, ARRAY[1] AS a, 'now'::regproc AS p, "
                   "'1'::xid AS x, "
                   "'1'::cid AS y FROM typed";
    }
    for (const QString &text : queries) {
        SCOPED_TRACE(text.toStdString());
        QSqlQuery run(c->database());
        ASSERT_TRUE(run.exec(text)) << run.lastError().text().toStdString();
        const QSqlRecord expected = run.record();
        run.finish();
        const std::optional<QSqlRecord> learnt = QueryPages(*c, text).columns();
        ASSERT_TRUE(learnt.has_value());
        ASSERT_EQ(learnt->count(), expected.count());
        for (int i = 0; i < expected.count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(learnt->fieldName(i), expected.fieldName(i));
            EXPECT_STREQ(learnt->field(i).metaType().name(), expected.field(i).metaType().name());
            EXPECT_EQ(learnt->field(i).tableName(), expected.field(i).tableName());
        }
    }
    for (const QString &text :
         {QString("DELETE FROM people"), QString("SELECT nr FROM people WHERE nr = ?"),
          QString("SELECT nothing FROM nowhere"), QString("SELECT 1; DELETE FROM people")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(QueryPages(*c, text).columns().has_value());
    }
    QSqlQuery count(c->database());
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM people") && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1000);
}

// SQLite's driver runs one statement with nothing after it: a query whose
// ";" is followed by comments and empty statements runs as its first
// statement, as PostgreSQL runs it whole; one followed by another statement
// is refused in words that name it. Other engines get the text as it is.
TEST_P(QueryPagesTest, AQueryFollowedOnlyByCommentsRunsAsItsOneStatement)
{
    SKIP_WITHOUT_DATABASE(db);
    const bool sqlite = GetParam() == Engine::Sqlite;
    const QString three = "SELECT nr, name FROM people WHERE nr <= 3 ORDER BY nr DESC";
    const struct
    {
        QString text;
        QString onSqlite; // the text run there; empty when refused
    } cases[] = {
        {three + "; -- the last three", three},
        {three + ";", three},
        {three + " ;\n/* end */ ;;\r\n-- done\n", three + " "},
        {three + " -- no semicolon", three + " -- no semicolon"},
        {"SELECT 'a;b' AS nr, 'c' AS name; -- x", "SELECT 'a;b' AS nr, 'c' AS name"},
        {three + "; SELECT 1", {}},
        {three + "; DELETE FROM people", {}},
        {three + "; and then", {}},
        // The driver tells what is wrong with the first statement.
        {"SELECT * FROM nowhere; -- x", "SELECT * FROM nowhere; -- x"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        QString refusal = "not yet";
        const QString runs = RunnableQueryText(*c, k.text, &refusal);
        if (!sqlite) {
            EXPECT_EQ(runs, k.text);
            EXPECT_EQ(refusal, QString());
            continue;
        }
        if (k.onSqlite.isEmpty()) {
            EXPECT_EQ(refusal,
                      "Frågan får bara innehålla en SQL-sats, och efter den bara kommentarer:\r\n" + k.text);
            EXPECT_EQ(runs, k.text);
            continue;
        }
        EXPECT_EQ(refusal, QString());
        EXPECT_EQ(runs, k.onSqlite);
        if (runs.contains("nowhere"))
            continue;
        QueryPages pages(*c, runs);
        EXPECT_EQ(pages.count(), runs.startsWith(three) ? 3 : 1);
        std::vector<QVariantList> out;
        ASSERT_TRUE(pages.read(0, 3, out));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front().value(1).toString(), runs.startsWith(three) ? "P3" : "c");
    }
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM people"), 1000)
        << "nothing after the first statement ran";
}

// The pages run the text and the program's wraps of it only as the engine
// lets them read: a query that would change the database is counted and
// read as none, on a connection that could write, and changes nothing.
TEST_P(QueryPagesTest, AQueryThatWouldWriteHasNoPagesAndChangesNothing)
{
    SKIP_WITHOUT_DATABASE(db);
    const QString before = vantix::test::TableRows(*c, "people");
    const QStringList writes =
        GetParam() == Engine::Sqlite
            ? QStringList{"DELETE FROM people WHERE nr > 10 RETURNING nr, name",
                          "UPDATE people SET name = 'x' RETURNING nr, name"}
            : QStringList{"WITH d AS (DELETE FROM people WHERE nr > 10 RETURNING nr, name) SELECT * FROM d",
                          "UPDATE people SET name = 'x' RETURNING nr, name",
                          "SELECT nr, name FROM people FOR UPDATE"};
    for (const QString &text : writes) {
        SCOPED_TRACE(text.toStdString());
        QueryPages pages(*c, text);
        EXPECT_EQ(pages.count(), -1);
        std::vector<QVariantList> out;
        EXPECT_FALSE(pages.read(0, 10, out));
        EXPECT_TRUE(out.empty());
        pages.readBeginnings(5, {QMetaType(QMetaType::Int), QMetaType(QMetaType::QString)});
        EXPECT_FALSE(pages.read(3, 10, out));
    }
    EXPECT_EQ(vantix::test::TableRows(*c, "people"), before);
    // The connection is left as it was found: it still writes.
    Exec(*c, "DELETE FROM people WHERE nr > 999");
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM people"), 999);
}

TEST_P(QueryPagesTest, ATextThatDoesNotRunHasNoRows)
{
    SKIP_WITHOUT_DATABASE(db);
    QueryPages pages(*c, "SELECT nothing FROM nowhere");
    EXPECT_EQ(pages.count(), -1);
    std::vector<QVariantList> out;
    EXPECT_FALSE(pages.read(0, 10, out));
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryPagesTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
