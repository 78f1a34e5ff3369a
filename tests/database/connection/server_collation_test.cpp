#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

// The card lists sort texts by ICU's Swedish collation on PostgreSQL: a
// server without it is refused when its database is opened, by name,
// rather than failing every sorted list later.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// A server built without ICU has no ICU collation in any database. Here the
// one the lists need is dropped from the test database's own catalogue,
// which is what such a server's catalogue lacks.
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
    {
        const auto admin = db.open();
        ASSERT_TRUE(admin);
        test::Exec(*admin, "DROP COLLATION pg_catalog.\"sv-x-icu\"");
        // What every sorted list would meet without the check.
        QSqlQuery sorted(admin->database());
        EXPECT_FALSE(sorted.exec("SELECT \"ClientName\" FROM \"Data\" ORDER BY \"ClientName\" COLLATE \"sv-x-icu\""));
        EXPECT_TRUE(sorted.lastError().text().contains("sv-x-icu")) << sorted.lastError().text().toStdString();
    }

    const std::size_t before = messages.shown().size();
    EXPECT_FALSE(card.OpenCardDatabase(true));
    EXPECT_FALSE(card.isOpen());
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(),
              "Kunde inte öppna databasen\r\n\r\nPostgreSQL-servern saknar ICU-sorteringsordningen \"sv-x-icu\", "
              "som programmets sorterade listor behöver. Servern måste vara byggd med ICU.");

    // Every other way into the database (an import source, the table copy)
    // opens through the same door.
    QString error;
    EXPECT_FALSE(DbConnection::Open(BuildConnectionSpec(db.setting, db.user, db.password), &error));
    EXPECT_TRUE(error.contains("\"sv-x-icu\"")) << error.toStdString();
}

} // namespace
