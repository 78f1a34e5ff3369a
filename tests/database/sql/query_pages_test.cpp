#include "database/connection/db_connection.h"
#include "database/sql/query_pages.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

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
