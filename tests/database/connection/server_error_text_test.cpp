#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "database/sql/source_gate.h"
#include "tests/database/test_databases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

// A PostgreSQL server's words inside the program's sentences: libpq puts
// two spaces after the severity that begins each line ("ERROR:  ..."),
// which the sentences hold spaced once, whichever way the text is told.
namespace vantix::test {
namespace {

using namespace vantix::database;

TEST(ServerErrorText, TheSeverityIsSpacedOnceInEveryWayItIsTold)
{
    TestDatabase db{Engine::PostgreSql};
    SKIP_WITHOUT_DATABASE(db);
    const auto c = db.open();
    ASSERT_TRUE(c);
    QSqlQuery q(c->database());
    ASSERT_FALSE(q.exec(QStringLiteral("SELECT 1 / 0")));
    const QSqlError error = q.lastError();
    ASSERT_TRUE(error.text().contains(QStringLiteral("ERROR:  division by zero")))
        << error.text().toStdString();
    const struct
    {
        const char *way;
        std::function<QString()> told;
    } ways[] = {
        {"a failed step's reason", [&] { return DbFailureReason(*c, error, error.text()); }},
        {"a failed read", [&] { return ReadFailureText(*c, QStringLiteral("Kunde inte läsa."), error); }},
        {"a query's error lines", [&] { return QueryErrorText(error, QStringLiteral("Vantix"), {}, false); }},
        {"a source read to its end", [&] { return ReadFailureCause(error, false); }},
    };
    for (const auto &w : ways) {
        const QString told = w.told();
        EXPECT_TRUE(told.contains(QStringLiteral("ERROR: division by zero")))
            << w.way << ": " << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral(":  "))) << w.way << ": " << told.toStdString();
    }
}

} // namespace
} // namespace vantix::test
