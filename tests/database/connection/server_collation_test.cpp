#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "database/tables/table_copy.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

// The card lists sort texts by ICU's Swedish collation on PostgreSQL: a
// card database on a server without it is refused when it is opened, by
// name, rather than failing every sorted list later. A database that sorts
// nothing for the program (the table copy's target) opens all the same.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// A server built without ICU has no ICU collation in any database. Here the
// one the lists need is dropped from the test database's own catalogue,
// which is what such a server's catalogue lacks.
void DropSortCollation(const TestDatabase &db)
{
    const auto admin = db.open();
    ASSERT_TRUE(admin);
    test::Exec(*admin, "DROP COLLATION pg_catalog.\"sv-x-icu\"");
}

const char kMissing[] = "PostgreSQL-servern saknar ICU-sorteringsordningen \"sv-x-icu\", som programmets sorterade "
                        "listor behöver. Servern måste vara byggd med ICU.";

TEST(ServerCollation, ADatabaseWithoutTheSwedishIcuCollationIsRefusedByItsName)
{
    TestDatabase db(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(db);
    ScriptedMessages messages;
    CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    ASSERT_TRUE(card.OpenCardDatabase(true)) << messages.lastText().toStdString();
    card.CloseCardDatabase();
    DropSortCollation(db);
    {
        // What every sorted list would meet without the check.
        const auto admin = db.open();
        ASSERT_TRUE(admin);
        QSqlQuery sorted(admin->database());
        EXPECT_FALSE(sorted.exec("SELECT \"ClientName\" FROM \"Data\" ORDER BY \"ClientName\" COLLATE \"sv-x-icu\""));
        EXPECT_TRUE(sorted.lastError().text().contains("sv-x-icu")) << sorted.lastError().text().toStdString();
    }

    const std::size_t before = messages.shown().size();
    EXPECT_FALSE(card.OpenCardDatabase(true));
    EXPECT_FALSE(card.isOpen());
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Kunde inte öppna databasen\r\n\r\n") + kMissing);

    // The card database's second connection (the card numbers of an
    // import) is opened as the first one is.
    QString error;
    EXPECT_FALSE(DbConnection::OpenForCards(BuildConnectionSpec(db.setting, db.user, db.password), &error));
    EXPECT_EQ(error, kMissing);
}

// "Skapa tabeller" on a database of such a server: its tables are made
// and its rows copied, since nothing there is sorted for the program.
TEST(ServerCollation, TheTableCopysTargetOpensWithoutIt)
{
    TestDatabase source(Engine::Sqlite);
    TestDatabase target(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(target);
    DropSortCollation(target);
    const auto from = source.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*from, &error)) << error.toStdString();
    test::Exec(*from, "INSERT INTO \"Data\" (\"PersonID\", \"ClientName\") VALUES (1, 'Åsa'), (2, 'Bo')");
    ScriptedMessages messages;

    EXPECT_TRUE(CreateMissingTables(*from, target.setting, target.user, target.password,
                                    [](CreateTablesChoice &, const QString &) { return true; }));
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    const auto to = target.open();
    ASSERT_TRUE(to);
    EXPECT_EQ(test::TableRows(*to, "Data"), test::TableRows(*from, "Data"));
}

} // namespace
