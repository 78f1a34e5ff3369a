#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/tables/card_schema.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <optional>

// Two update imports keyed on the client number on one PostgreSQL database,
// each on a connection of its own: while the first holds its transaction,
// the second reads no row; it is refused in the program's words once its
// lock wait runs out, and finds the first's cards when run again.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace keyed_import_lock {

class KeyedImportLock : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        first = db.open();
        second = db.open();
        ASSERT_TRUE(first && second);
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*first, &error)) << error.toStdString();
        second->refreshCatalogue();
        source = sourceDb.open();
        Exec(*source, "CREATE TABLE people (nr INTEGER, first TEXT)");
        Exec(*source, "BEGIN");
        for (int nr = 0; nr < 30; ++nr)
            Exec(*source, "INSERT INTO people VALUES (?, ?)", {nr, QStringLiteral("K%1").arg(nr)});
        Exec(*source, "COMMIT");
        // Client numbers 0-9 stand on cards already.
        QSqlQuery rows = people(0, 9);
        ASSERT_EQ(importKeyed(*first, rows).imported, 10);
    }

    QSqlQuery people(int from, int to)
    {
        QSqlQuery rows(source->database());
        EXPECT_TRUE(
            rows.prepare(QStringLiteral("SELECT first FROM people WHERE nr BETWEEN ? AND ? ORDER BY nr")));
        rows.addBindValue(from);
        rows.addBindValue(to);
        EXPECT_TRUE(rows.exec());
        return rows;
    }
    static ImportResult importKeyed(DbConnection &c, QSqlQuery &rows)
    {
        return ImportRowsIntoData(QStringLiteral("ClientNumber={first}\tField1={first}"), rows,
                                  QStringLiteral("ClientNumber"), {}, c, DirectImportServices(c));
    }
    // Each stored client number with the number of cards it stands on.
    QStringList clientNumbers()
    {
        const auto reader = db.open();
        QSqlQuery q(reader->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"ClientNumber\", COUNT(*) FROM \"Data\" GROUP BY "
                                          "\"ClientNumber\" ORDER BY \"ClientNumber\"")));
        QStringList numbers;
        while (q.next())
            numbers << q.value(0).toString() + QStringLiteral(" x") + q.value(1).toString();
        return numbers;
    }
    static QStringList eachOnce(int from, int to)
    {
        QStringList numbers;
        for (int nr = from; nr <= to; ++nr)
            numbers << QStringLiteral("K%1 x1").arg(nr);
        numbers.sort();
        return numbers;
    }

    ScriptedMessages messages;
    TestDatabase db{Engine::PostgreSql};
    TestDatabase sourceDb{Engine::Sqlite};
    std::unique_ptr<DbConnection> first;
    std::unique_ptr<DbConnection> second;
    std::unique_ptr<DbConnection> source;
};

TEST_F(KeyedImportLock, ASecondKeyedImportIsRefusedBeforeItsFirstRowAndFindsTheFirstsCardsWhenRunAgain)
{
    std::optional<TransactionScope> held(std::in_place, *first);
    QSqlQuery a = people(0, 19);
    const ImportResult r1 = importKeyed(*first, a);
    ASSERT_EQ(r1.imported, 20);

    Exec(*second, "SET lock_timeout = 300");
    QSqlQuery b = people(10, 29);
    const std::size_t shown = messages.shown().size();
    const ImportResult r2 = importKeyed(*second, b);
    EXPECT_TRUE(r2.notStarted);
    EXPECT_EQ(r2.processed, 0);
    EXPECT_EQ(r2.errors, QStringList{LockWaitText()});
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Inget importerades.\r\n") + LockWaitText());
    // Its first row is still to be read.
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.value(0).toString(), QStringLiteral("K10"));

    ASSERT_TRUE(held->commit());
    EXPECT_EQ(clientNumbers(), eachOnce(0, 19));
    QSqlQuery again = people(10, 29);
    const ImportResult r3 = importKeyed(*second, again);
    EXPECT_EQ(r3.imported, 20);
    EXPECT_EQ(clientNumbers(), eachOnce(0, 29));
}

// The lock keeps keyed imports apart only: an import without a key beside
// a keyed one held open is stored at once.
TEST_F(KeyedImportLock, AnImportWithoutAKeyIsNotHeldByAKeyedOne)
{
    std::optional<TransactionScope> held(std::in_place, *first);
    QSqlQuery a = people(0, 19);
    ASSERT_EQ(importKeyed(*first, a).imported, 20);

    Exec(*second, "SET lock_timeout = 300");
    QSqlQuery b = people(20, 24);
    const ImportResult plain = ImportRowsIntoData(QStringLiteral("Field1={first}"), b, {}, {}, *second,
                                                  DirectImportServices(*second));
    EXPECT_EQ(plain.imported, 5);
    EXPECT_EQ(messages.shown().size(), 0u) << messages.lastText().toStdString();
    EXPECT_EQ(test::CountRows(*second, "SELECT 1 FROM \"Data\" WHERE \"ClientNumber\" IS NULL OR "
                                       "\"ClientNumber\" = ''"),
              5);
    ASSERT_TRUE(held->commit());
}

} // namespace keyed_import_lock
