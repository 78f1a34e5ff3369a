// The card list's restriction (what the commands on "the cards in the
// list" act on) and its condition (what a re-sort runs again) after a
// search that could not be read: those of the rows the list shows, never
// the refused search's. A list kept through the failure keeps its own; a
// list that shows no rows matches no card.
#include "database/card_list/grid_columns.h"
#include "database/connection/db_connection.h"
#include "tests/database/card_db_fixture.h"

#include <QColor>
#include <QSqlQuery>

#include <functional>
#include <set>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

class ListRestrictionTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        card.showAllRecords = true;
        ASSERT_TRUE(c->database().transaction());
        for (int i = 0; i < 12; ++i)
            addCard({{"PersonID", i + 1}, {"ClientName", i < 3 ? QStringLiteral("Lars Ek") : QStringLiteral("Bo")}});
        ASSERT_TRUE(c->database().commit());
    }
    void TearDown() override
    {
        if (holder)
            Exec(*holder, "ROLLBACK");
    }

    static SqlFragment named(const QString &name) { return {"\"Data\".\"ClientName\" = ?", {name}, {}}; }
    std::set<qint64> shown()
    {
        std::set<qint64> cards;
        for (int row = 0; row < card.cardList().rowCount(); ++row)
            cards.insert(card.cardList().cardIdAt(row));
        return cards;
    }
    // The cards a condition selects, read on a connection of its own.
    std::set<qint64> selected(DbConnection &on, const SqlFragment &condition)
    {
        QSqlQuery q(on.database());
        q.prepare("SELECT \"CardID\" FROM \"Data\"" +
                  (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.text));
        for (const QVariant &v : condition.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        std::set<qint64> cards;
        while (q.next())
            cards.insert(q.value(0).toLongLong());
        return cards;
    }

    std::unique_ptr<DbConnection> holder;
};

TEST_P(ListRestrictionTest, TheRestrictionAndTheConditionStayThoseOfTheRowsShown)
{
    const bool server = GetParam() == Engine::PostgreSql;
    const struct
    {
        const char *name;
        bool serverOnly;
        std::function<void(std::unique_ptr<DbConnection> &)> take;
    } refusals[] = {
        {"another connection's lock", false,
         [this, server](std::unique_ptr<DbConnection> &holding) {
             holding = db.open();
             ASSERT_TRUE(holding);
             if (server) {
                 Exec(*holding, "BEGIN");
                 Exec(*holding, "LOCK TABLE \"Data\", \"Images\" IN ACCESS EXCLUSIVE MODE");
             } else {
                 Exec(*holding, "BEGIN EXCLUSIVE");
                 Exec(*holding, "UPDATE \"Data\" SET \"Group\" = 'held'");
             }
             Exec(*c, server ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
         }},
        {"a lost server", true,
         [this](std::unique_ptr<DbConnection> &) {
             QSqlQuery pid(c->database());
             ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
             auto other = db.open();
             ASSERT_TRUE(other);
             Exec(*other, "SELECT pg_terminate_backend(?)", {pid.value(0)});
         }},
    };
    const struct
    {
        const char *shown;
        QString first; // the search whose rows show when the next is refused
        int cards;
    } lists[] = {
        {"three cards shown", QStringLiteral("Lars Ek"), 3},
        {"no card shown", QStringLiteral("Nobody"), 0},
    };
    for (const auto &refusal : refusals) {
        if (refusal.serverOnly && !server)
            continue;
        for (const auto &list : lists) {
            SCOPED_TRACE(std::string(refusal.name) + ", " + list.shown);
            if (!card.isOpen() || card.connection()->lost()) {
                ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
                c = card.connection();
            }
            ASSERT_TRUE(card.RunCardQuery(named(list.first)));
            const std::set<qint64> before = shown();
            ASSERT_EQ(int(before.size()), list.cards);

            ASSERT_NO_FATAL_FAILURE(refusal.take(holder));
            EXPECT_FALSE(card.RunCardQuery(named(QStringLiteral("Bo"))));
            const SqlFragment restriction = card.cardQueryRestriction();
            if (holder) {
                Exec(*holder, "ROLLBACK");
                holder.reset();
            }
            ASSERT_EQ(shown(), before) << "the list keeps what it showed";
            auto reader = db.open();
            ASSERT_TRUE(reader);
            EXPECT_EQ(selected(*reader, restriction), before) << restriction.text.toStdString();
            // A re-sort reads the cards shown again, in the new order.
            if (!card.connection()->lost()) {
                card.SortCardList("ClientName DESC");
                EXPECT_EQ(shown(), before);
            }
        }
    }
}

// A new order that the lock refuses leaves the rows in the earlier one, and
// the order kept for the next search and shown by the list is that one too.
TEST_P(ListRestrictionTest, ASortThatCannotBeReadKeepsTheEarlierOrder)
{
    const bool server = GetParam() == Engine::PostgreSql;
    card.fields().sortText = "CardID";
    ASSERT_TRUE(card.RunCardQuery({}));
    ASSERT_EQ(card.cardList().rowCount(), 12);
    const qint64 first = card.cardList().cardIdAt(0);
    holder = db.open();
    ASSERT_TRUE(holder);
    if (server) {
        Exec(*holder, "BEGIN");
        Exec(*holder, "LOCK TABLE \"Data\", \"Images\" IN ACCESS EXCLUSIVE MODE");
    } else {
        Exec(*holder, "BEGIN EXCLUSIVE");
        Exec(*holder, "UPDATE \"Data\" SET \"Group\" = 'held'");
    }
    Exec(*c, server ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
    // Asked as a click on a column title asks it, through the grid's model.
    GridDataModel grid;
    grid.setSourceModel(&card.cardList());
    grid.setSortText("ClientName DESC");
    Exec(*holder, "ROLLBACK");
    holder.reset();
    EXPECT_EQ(card.cardList().cardIdAt(0), first);
    EXPECT_EQ(card.fields().sortText, "CardID");
    EXPECT_EQ(card.cardList().sortText(), "CardID");
    EXPECT_EQ(grid.sortText(), "CardID") << "the title marked is that of the order shown";
    const int name = grid.fieldColumn("ClientName");
    ASSERT_GE(name, 0);
    EXPECT_EQ(grid.headerData(name, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    ASSERT_TRUE(card.RunCardQuery({}));
    EXPECT_EQ(card.cardList().cardIdAt(0), first) << "the next search reads the earlier order";
}

// With no filter and "Visa alla poster när inget filter är aktivt" off the
// list is empty, and so are the cards its commands act on.
TEST_P(ListRestrictionTest, AnEmptyUnfilteredListGivesItsCommandsNoCard)
{
    card.showAllRecords = false;
    ASSERT_TRUE(card.RunCardQuery({}));
    ASSERT_EQ(card.cardList().rowCount(), 0);
    EXPECT_EQ(selected(*c, card.cardQueryRestriction()), std::set<qint64>());
    card.showAllRecords = true;
    ASSERT_TRUE(card.RunCardQuery({}));
    EXPECT_EQ(selected(*c, card.cardQueryRestriction()).size(), 12u);
}

// A list read under other rules than the logged-in user's (the user before
// a change of user) gives its commands no card, kept or not; a list read
// under the rules now gives them its cards.
TEST_P(ListRestrictionTest, AListReadUnderOtherRulesGivesItsCommandsNoCard)
{
    const SqlFragment none;
    const SqlFragment larsOnly{"(\"Data\".\"ClientName\" = ?)", {QStringLiteral("Lars Ek")}, {}};
    const SqlFragment boOnly{"(\"Data\".\"ClientName\" = ?)", {QStringLiteral("Bo")}, {}};
    const struct
    {
        const char *name;
        SqlFragment before;
        SqlFragment now;
        std::size_t cardsNow;
    } changes[] = {
        {"every card, then a rule", none, larsOnly, 3},
        {"a rule, then every card", larsOnly, none, 12},
        {"a rule, then another value", larsOnly, boOnly, 9},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        card.userDbRules = change.before;
        ASSERT_TRUE(card.RunCardQuery({}));
        ASSERT_GT(card.cardList().rowCount(), 0);
        ASSERT_EQ(selected(*c, card.cardQueryRestriction()), shown());
        card.userDbRules = change.now;
        EXPECT_EQ(selected(*c, card.cardQueryRestriction()), std::set<qint64>());
        ASSERT_TRUE(card.RunCardQuery({}));
        EXPECT_EQ(selected(*c, card.cardQueryRestriction()).size(), change.cardsNow);
        EXPECT_EQ(selected(*c, card.cardQueryRestriction()), shown());
    }
}

INSTANTIATE_ON_ENGINES(ListRestrictionTest);

} // namespace
