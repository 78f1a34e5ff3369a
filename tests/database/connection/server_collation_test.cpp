#include "database/card_database.h"
#include "database/card_list/card_list_model.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "database/tables/table_copy.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

// The card lists sort texts by ICU's Swedish collation on PostgreSQL: a
// card database on a server without it is refused when it is opened, by
// name, rather than failing every sorted list later. A database that sorts
// nothing for the program (the table copy's target) opens all the same.
// The lists sort by the database's case-free collation where the
// connection finds or may make it, else by texts folded under ICU's: one
// order either way.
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

// Names that a register holds and that order differently by character
// code, by case or by another language's rules: case twins, å ä ö in both
// cases, ü and é (with y and e in Swedish), blanks, digits, the empty text
// and none.
const char *const kTrickyNames[] = {
    "anna",      "Anna",    "ANNA",   "Åsa",  "åsa",   "ÅSA",   "äpple", "Äpple", "Öst", "öst",     "ÖSTEN",
    "Zorn",      "zorn",    "Über",   "über", "Uber",  "Yngve", "Ydre",  "éva",   "Eva", "EVA",     "Évian",
    "Ev a",      "Eva ",    " Eva",   "",     nullptr, "10",    "9",     "2a",    "A1",  "a 1",     "a-b",
    "ab",        "Ærø",     "Ørsted", "Aa",   "aa",    "Å",     "ä",     "Ä",     "ö",   "Ö",       "w",
    "v",         "W",       "y",      "ü",    "Ü",     "é",     "É",     "e",     "E",   "Lars Ek", "lars ek",
    "Lars-Erik", "O'Brien", "obrien", "Åke",  "Ängel", "angel", nullptr};

// On PostgreSQL only: the fixture's database, made as a new card
// database is, with a card of each name.
class CaseFreeCollationTest : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        card.showAllRecords = true;
        const QVariant none(QMetaType(QMetaType::QString));
        int person = 1;
        for (const char *name : kTrickyNames)
            addCard({{"PersonID", person++}, {"ClientName", name ? QVariant(QString::fromUtf8(name)) : none}});
    }

    // The CardIDs in the order the card list shows, sorted by name.
    QList<qint64> listed(CardDatabase &cards, bool descending)
    {
        cards.fields().sortText = descending ? "ClientName DESC" : "ClientName";
        EXPECT_TRUE(cards.RefreshCardList()) << messages.lastText().toStdString();
        return cards.cardList().keys();
    }

    // The same order as the lists sorted before the case-free collation:
    // the texts folded with lower() under ICU's Swedish collation.
    QList<qint64> foldedOrder(bool descending)
    {
        const auto admin = db.open();
        QSqlQuery q(admin->database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" ORDER BY lower(\"ClientName\" COLLATE "
                                  "\"sv-x-icu\") %1, \"CardID\" %2")
                       .arg(descending ? "DESC NULLS LAST" : "ASC NULLS FIRST", descending ? "DESC" : "ASC")))
            << q.lastError().text().toStdString();
        QList<qint64> ids;
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }

    // Whether the database has the collation, and it ties texts equal but
    // for case.
    bool hasCaseFreeCollation()
    {
        return test::CountRows(*db.open(),
                               "SELECT 1 FROM pg_collation WHERE collname = ? AND NOT collisdeterministic",
                               {QString::fromLatin1(kPostgreSqlCaseFreeCollation)}) == 1;
    }
};

TEST_P(CaseFreeCollationTest, TheListsSortByTheDatabasesCaseFreeCollationInTheOrderOfTheFoldedTexts)
{
    EXPECT_TRUE(hasCaseFreeCollation()) << "made when the card database was opened";
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        const QList<qint64> shown = listed(card, descending);
        ASSERT_EQ(shown.size(), qsizetype(std::size(kTrickyNames)));
        EXPECT_EQ(shown, foldedOrder(descending));
        EXPECT_TRUE(card.cardList().keyedQuery().orderBy.contains(
            QStringLiteral("COLLATE \"%1\"").arg(QLatin1String(kPostgreSqlCaseFreeCollation))))
            << card.cardList().keyedQuery().orderBy.toStdString();
    }
    // A search (ILIKE, which refuses such a collation) in the sorted list.
    card.listControls.filters = {{QString(), QStringLiteral("anna")}};
    EXPECT_EQ(listed(card, false).size(), 3);
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

// A database made before the collation, opened by a login that may not
// create in its schema: the lists fold the texts, in the same order; opened
// by one that may, it gets the collation.
TEST_P(CaseFreeCollationTest, WithoutTheRightToMakeItTheListsFoldTheTextsInTheSameOrder)
{
    card.CloseCardDatabase();
    test::Exec(*db.open(),
               QStringLiteral("DROP COLLATION \"%1\"").arg(QLatin1String(kPostgreSqlCaseFreeCollation)));
    const QString role =
        QStringLiteral("vx_clerk_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    {
        const auto admin = db.open();
        test::Exec(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk'").arg(role));
        test::Exec(*admin,
                   QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                       .arg(role));
        test::Exec(*admin, QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
    }
    {
        CardDatabase clerk;
        clerk.databaseName = db.setting;
        clerk.databaseUserId = role;
        clerk.databasePassword = QStringLiteral("clerk");
        clerk.showAllRecords = true;
        ASSERT_TRUE(clerk.OpenCardDatabase(false)) << messages.lastText().toStdString();
        EXPECT_FALSE(hasCaseFreeCollation());
        for (const bool descending : {false, true})
            EXPECT_EQ(listed(clerk, descending), foldedOrder(descending))
                << (descending ? "descending" : "ascending");
        EXPECT_TRUE(clerk.cardList().keyedQuery().orderBy.startsWith(QStringLiteral("lower(")))
            << clerk.cardList().keyedQuery().orderBy.toStdString();
    }
    {
        const auto admin = db.open();
        test::Exec(*admin, QStringLiteral("DROP OWNED BY %1").arg(role));
        test::Exec(*admin, QStringLiteral("DROP ROLE %1").arg(role));
    }
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    EXPECT_TRUE(hasCaseFreeCollation());
    EXPECT_EQ(listed(card, false), foldedOrder(false));
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PostgreSql, CaseFreeCollationTest, testing::Values(Engine::PostgreSql), test::EngineName);

} // namespace
