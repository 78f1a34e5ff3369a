/*
 * Checks card filtering on both engines: column-filter grammar, search terms and period filters
 * built as SQL fragments, the views over a small sample with an archive group, empty markers,
 * backslash and wildcard handling, and case-blind text ordering. Further tests check that the
 * user's rules restrict every read (the list, type-ahead, distinct values and a person's cards)
 * and how value lists trim, dedupe and order. filtered sets listControls and refreshes, and
 * listedCards returns the listed CardIDs sorted, so comparisons ignore list order. rowsWhere runs
 * a condition straight on "Data", with no list rules.
 */
#include "database/card_list/card_filters.h"
#include "database/main_window_services.h"
#include "tests/database/card_db_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

class CardListTest : public CardDbTest
{
protected:
    // Sorted so a comparison does not depend on the list's sort order.
    QList<qint64> listedCards()
    {
        QList<qint64> ids;
        for (int row = 0; row < card.cardList().rowCount(); ++row)
            ids << card.cardList().record(row).value("CardID").toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QList<qint64> filtered(int view, std::vector<FilterControl> filters = {}, int groupIndex = 0,
                           const QString &groupText = {})
    {
        // Aggregate order: group index, group text, view, then filters.
        card.listControls = {groupIndex, groupText, view, std::move(filters)};
        EXPECT_TRUE(card.RefreshCardList()) << messages.lastText().toStdString();
        return listedCards();
    }

    // Persons 1 (cards a1 a2), 2 (b1 in the archive), 3 (c1, c2 archived).
    void addSample()
    {
        // Groups "Arkiv" and "arkiv" differ only in letter case; a2, c1 and c2 have no ValidTo.
        a1 = addCard({{"PersonID", 1},
                      {"ClientName", "Anna Berg"},
                      {"Status", 1},
                      {"Group", "Stab"},
                      {"ValidTo", QDate(2026, 1, 1)},
                      {"CardNumber", "0001"}});
        a2 = addCard({{"PersonID", 1},
                      {"ClientName", "Anna Berg"},
                      {"Status", 2},
                      {"Group", "Stab"},
                      {"CardNumber", "0002"}});
        b1 = addCard({{"PersonID", 2},
                      {"ClientName", "Örjan Åström"},
                      {"Status", 1},
                      {"Group", "Arkiv"},
                      {"ValidTo", QDate(2024, 1, 1)},
                      {"CardNumber", "0003"}});
        c1 = addCard({{"PersonID", 3},
                      {"ClientName", "Carl_Ek"},
                      {"Status", 5},
                      {"Group", "Drift"},
                      {"CardNumber", "0004"}});
        c2 = addCard({{"PersonID", 3},
                      {"ClientName", "Carl_Ek"},
                      {"Status", 4},
                      {"Group", "arkiv"},
                      {"CardNumber", "0005"}});
    }
    qint64 a1 = 0, a2 = 0, b1 = 0, c1 = 0, c2 = 0;
};

TEST_P(CardListTest, ColumnFilterGrammar)
{
    const SqlNames names = card.dataNames();
    struct Row
    {
        const char *column, *text, *sqlPart;
        QVariantList values;
    };
    // "<>abc" is negated; a quoted text is matched whole without its quotes; "(tomt)" means an
    // empty value; plain "sm" matches a word start as "sm%" or "% sm%". On a number column ">100"
    // compares with the bound "100". On a text column "<=5" reads as "<" followed by "=5", while
    // "=5" is plain search text.
    const Row rows[] = {
        {"ClientName", "<>abc", "NOT (", {"abc"}},
        {"ClientName", "\"Smith\"", "", {"Smith"}},
        {"ClientName", "(tomt)", "", {""}},
        {"ClientName", "sm", "", {"sm%", "% sm%"}},
        {"CardID", ">100", "\"Data\".\"CardID\" > ?", {"100"}},
        {"ClientName", "<=5", " < ", {"=5"}},
        {"ClientName", "=5", "", {"=5%", "% =5%"}},
    };
    for (const Row &r : rows) {
        const SqlFragment f = BuildColumnFilter(names, r.column, r.text);
        ASSERT_TRUE(f.ok()) << r.text;
        EXPECT_TRUE(f.text.contains(r.sqlPart)) << r.text << ": " << f.text.toStdString();
        EXPECT_EQ(f.values, r.values) << r.text;
    }
    // A column outside the table gives a fragment that is not ok.
    EXPECT_FALSE(BuildColumnFilter(names, "NoSuchColumn", "x").ok());
}

TEST_P(CardListTest, SearchTermsAndPeriods)
{
    const SqlNames names = card.dataNames();
    const QStringList columns{"ClientName", "CardID"};
    const SqlFragment two = BuildSearchFilter(names, columns, "anna 12");
    // SQLite matches a term's word starts with one function call over the
    // columns, PostgreSQL with one ILIKE over the columns' texts joined;
    // PostgreSQL keeps two LIKEs per column for a term with a wildcard and
    // for an empty term.
    const bool sqlite = c->dialect().kind() == DialectKind::Sqlite;
    EXPECT_EQ(two.values, (sqlite ? QVariantList{"anna", "12"} : QVariantList{"% anna%", "% 12%"}));
    // Terms are joined with "and", one bracketed group per term.
    EXPECT_TRUE(two.text.contains(") and ("));
    EXPECT_EQ(two.text.count("?"), 2) << two.text.toStdString();
    // A trailing blank adds no term; an empty middle term is one.
    EXPECT_EQ(BuildSearchFilter(names, columns, "anna ").values.size(), 1);
    // "a  b" has three terms: "a", an empty one and "b". On PostgreSQL "a" and "b" bind one
    // pattern each and the empty term binds two LIKEs for each of the two columns, so 1 + 4 + 1 =
    // 6.
    EXPECT_EQ(BuildSearchFilter(names, columns, "a  b").values.size(), sqlite ? 3 : 6);
    EXPECT_EQ(BuildSearchFilter(names, columns, "an%").values,
              (sqlite ? QVariantList{"an%"} : QVariantList{"an%%", "% an%%", "an%%", "% an%%"}));
    EXPECT_TRUE(BuildSearchFilter(names, columns, "").isEmpty());

    // A single date is not a period and adds no condition.
    EXPECT_TRUE(BuildPeriodFilter(names, "Period:ValidTo", "2025-01-01").isEmpty());
    const SqlFragment period = BuildPeriodFilter(names, "Period:ValidTo", "2025-01-01 - 2025-01-31");
    // The end date is bound as the day after, 2025-01-31 becoming 2025-02-01, so the whole last
    // day is included.
    EXPECT_EQ(period.values, (QVariantList{c->dialect().dateValue(QDate(2025, 1, 1)),
                                           c->dialect().dateValue(QDate(2025, 2, 1))}));
    // An open start binds only the end.
    EXPECT_EQ(BuildPeriodFilter(names, "Period:ValidTo", " - 2025-01-31").values.size(), 1);
    // A date that does not exist is told by its field and text, not read as day 0.
    const struct
    {
        const char *period;
        const char *named;
    } impossible[] = {{"2026-13-45 - 2026-99-99", "2026-13-45"},
                      {"2026-01-01 - 2026-02-30", "2026-02-30"},
                      {"igår - 2026-01-01", "igår"},
                      {" - 2026-1-x", "2026-1-x"}};
    // Each impossible date, whether out of range, a named day or broken text, is refused with an
    // error naming the field and that exact text.
    for (const auto &p : impossible) {
        const SqlFragment refused = BuildPeriodFilter(names, "Period:ValidTo", p.period);
        EXPECT_FALSE(refused.ok()) << p.period;
        EXPECT_EQ(refused.error,
                  QStringLiteral("Perioden i fältet ValidTo har \"%1\", som inte är något datum.").arg(p.named));
    }
}

TEST_P(CardListTest, EveryViewOnTheEngine)
{
    addSample();
    card.showAllRecords = false;
    card.archiveGroup.clear();
    // With neither showAllRecords nor an archive group there is no filter, so no card and no
    // person card is listed.
    EXPECT_TRUE(filtered(ViewAll).isEmpty()) << "an unfiltered list starts empty";
    EXPECT_EQ(card.personCards().rowCount(), 0);
    card.archiveGroup = "Arkiv";
    // Once an archive group is set, its exclusion counts as a filter, and a1, a2 and c1 are shown.
    EXPECT_EQ(filtered(ViewAll).size(), 3) << "the archive condition is a filter";
    card.showAllRecords = true;
    // Group index 0 hides the archive group, in any case.
    EXPECT_EQ(filtered(ViewAll), (QList<qint64>{a1, a2, c1}));
    EXPECT_EQ(filtered(ViewClients), (QList<qint64>{a2, c1})) << "latest card outside the archive";
    EXPECT_EQ(filtered(ViewApplications), (QList<qint64>{c1}));
    EXPECT_EQ(filtered(ViewReady), (QList<qint64>{a2}));
    EXPECT_EQ(filtered(ViewActiveValid), (QList<qint64>{a1}));
    EXPECT_EQ(filtered(ViewCancelled), QList<qint64>{});
    // With group index 1, the text in brackets picks the group, so c2 is the only cancelled card.
    EXPECT_EQ(filtered(ViewCancelled, {}, 1, "(Arkiv)"), (QList<qint64>{c2}));
    // "(arkiv)" matches both spellings of the archive group.
    EXPECT_EQ(filtered(ViewAll, {}, 1, "(arkiv)"), (QList<qint64>{b1, c2}));
    EXPECT_EQ(filtered(ViewClients, {}, 1, "Arkiv"), (QList<qint64>{b1, c2}));
}

TEST_P(CardListTest, FiltersSearchAndNordicLetters)
{
    addSample();
    card.showAllRecords = true;
    EXPECT_EQ(filtered(ViewAll, {{"", "anna"}}), (QList<qint64>{a1, a2}));
    // "berg" matches the start of the second word in "Anna Berg".
    EXPECT_EQ(filtered(ViewAll, {{"", "berg"}}), (QList<qint64>{a1, a2})) << "word start";
    // The search runs over integer and date columns too (cast on PostgreSQL).
    EXPECT_EQ(filtered(ViewAll, {{"", "5"}}), (QList<qint64>{c1})) << "Status 5";
    // The search ignores letter case for Å and Ö, and b1 is reached through the archive group.
    EXPECT_EQ(filtered(ViewAll, {{"", "åSTRÖM"}}, 1, "(Arkiv)"), (QList<qint64>{b1}));
    // Both column filters must hold, and the quoted name matches whole.
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "\"anna berg\""}, {"CardNumber", "<>0001"}}),
              (QList<qint64>{a2}));
    // a1 has ValidTo 2026-01-01, so a period ending that day still includes it.
    EXPECT_EQ(filtered(ViewAll, {{"Period:ValidTo", "2025-12-01 - 2026-01-01"}}), (QList<qint64>{a1}));
    // No card has an empty Group.
    EXPECT_EQ(filtered(ViewAll, {{"Group", "(Tomt)"}}), QList<qint64>{});
}

// The card ids a condition on "Data" lists, sorted.
QList<qint64> rowsWhere(DbConnection &c, const SqlFragment &where)
{
    // The fragment must be ok, and its values are bound in order.
    EXPECT_TRUE(where.ok()) << where.error.toStdString();
    QSqlQuery q(c.database());
    q.prepare("SELECT \"CardID\" FROM \"Data\" WHERE " + where.text);
    for (const QVariant &v : where.values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
}

class CardFilterRows : public CardListTest
{
protected:
    void SetUp() override
    {
        CardListTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        card.showAllRecords = true;
        // Extra is "" for path and upperB, "   " for lowerB, text for joined and under, and NULL
        // for slash and nordic.
        path = addCard({{"PersonID", 1}, {"ClientName", "C:\\temp\\x"}, {"Extra", ""}});
        joined = addCard({{"PersonID", 2}, {"ClientName", "C:temp"}, {"Extra", "x"}});
        slash = addCard({{"PersonID", 3}, {"ClientName", "\\"}});
        lowerB = addCard({{"PersonID", 4}, {"ClientName", "b"}, {"Extra", "   "}});
        upperB = addCard({{"PersonID", 5}, {"ClientName", "B"}, {"Extra", ""}});
        under = addCard({{"PersonID", 6}, {"ClientName", "a_c"}, {"Extra", "y"}});
        nordic = addCard({{"PersonID", 7}, {"ClientName", "Åsa"}});
    }
    qint64 path = 0, joined = 0, slash = 0, lowerB = 0, upperB = 0, under = 0, nordic = 0;
};

TEST_P(CardFilterRows, EmptyMarkersListCardsWithAnEmptyValue)
{
    // The empty marker in any spelling matches only empty text, not NULL or blanks; its negation
    // drops the NULLs as well.
    EXPECT_EQ(filtered(ViewAll, {{"Extra", "(Tomt)"}}), (QList<qint64>{path, upperB}));
    EXPECT_EQ(filtered(ViewAll, {{"Extra", "(empty)"}}), (QList<qint64>{path, upperB}));
    EXPECT_EQ(filtered(ViewAll, {{"Extra", "<>(Tomt)"}}), (QList<qint64>{joined, lowerB, under}));
    EXPECT_EQ(filtered(ViewAll, {{"Extra", "\"\""}}), (QList<qint64>{path, upperB}));
    // Column name and marker both match in any letter case.
    EXPECT_EQ(rowsWhere(*c, BuildColumnFilter(card.dataNames(), "extra", "(TOMT)")), (QList<qint64>{path, upperB}));
}

TEST_P(CardFilterRows, BackslashIsAnOrdinaryCharacterInEverySearch)
{
    const SqlNames names = card.dataNames();
    // In the C++ strings "\\" is one backslash, so "C:\temp" matches only path, and "C:t" matches
    // "C:temp" but not "C:\temp".
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "C:\\temp"}}), QList<qint64>{path});
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "\\"}}), QList<qint64>{slash});
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "C:t"}}), QList<qint64>{joined});
    EXPECT_EQ(filtered(ViewAll, {{"", "\\"}}), QList<qint64>{slash});
    EXPECT_EQ(filtered(ViewAll, {{"", "c:\\TEMP\\"}}), QList<qint64>{path});
    EXPECT_EQ(rowsWhere(*c, BuildValueCondition(names, "ClientName", "C:\\t", true)), QList<qint64>{path});
    EXPECT_EQ(rowsWhere(*c, BuildValueCondition(names, "ClientName", "\\", true)), QList<qint64>{slash});
    EXPECT_EQ(rowsWhere(*c, BuildWordSearchCondition(names, "\\", "ClientName", true)), QList<qint64>{slash});
    // The first matching value is returned whole, found by a case-blind prefix.
    EXPECT_EQ(card.FindFirstMatch("ClientName", "c:\\"), "C:\\temp\\x");
    EXPECT_EQ(card.FindFirstMatch("ClientName", "\\"), "\\");
    // "%" and "_" typed by the user stay wildcards.
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "a_"}}), QList<qint64>{under});
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "C:%x"}}), QList<qint64>{path});
}

TEST_P(CardFilterRows, OrderingComparesTextsIgnoringCase)
{
    const SqlNames names = card.dataNames();
    // Ordering ignores case: "\" and "a_c" come before "b", and "B" counts as equal, not less.
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "<b"}}), (QList<qint64>{slash, under}));
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", "<B"}}), (QList<qint64>{slash, under}));
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", ">b"}}), (QList<qint64>{path, joined, nordic}));
    // "Åsa" sorts after "z", so it is above both "b" and "z".
    EXPECT_EQ(filtered(ViewAll, {{"ClientName", ">z"}}), QList<qint64>{nordic});
    EXPECT_EQ(rowsWhere(*c, BuildValueCondition(names, "ClientName", "<b", true)), (QList<qint64>{slash, under}));
    EXPECT_EQ(rowsWhere(*c, BuildValueCondition(names, "ClientName", ">B", true)),
              (QList<qint64>{path, joined, nordic}));
    // Number columns still compare as numbers.
    EXPECT_EQ(filtered(ViewAll, {{"PersonID", ">5"}}), (QList<qint64>{under, nordic}));
    EXPECT_EQ(filtered(ViewAll, {{"CardID", "<" + QString::number(joined + 1)}}), (QList<qint64>{path, joined}));
    // An empty marker orders a number column against nothing: no card, no
    // error (SQLite orders every number before an empty text).
    EXPECT_EQ(filtered(ViewAll, {{"PersonID", "<(Tomt)"}}), QList<qint64>{});
    EXPECT_EQ(filtered(ViewAll, {{"PersonID", ">(Empty)"}}), QList<qint64>{});
}

INSTANTIATE_ON_ENGINES(CardFilterRows);

TEST_P(CardListTest, HostileTextsNeverWidenTheRestriction)
{
    addSample();
    card.showAllRecords = true;
    // The rule limits every read to group Stab, ignoring letter case, which leaves only a1 and a2.
    card.userDbRules = {c->dialect().equalsIgnoringCase("\"Group\""), {"Stab"}, {}};
    const QString hostile[] = {"') OR 1=1 --",    "x' OR 'a'='a",  "%",         "_",
                               "#2025#) or (1=1", "\" OR \"\"=\"", "a) OR (1=1"};
    for (const QString &text : hostile) {
        for (const QString &hint :
             {QString(), QStringLiteral("ClientName"), QStringLiteral("Period:ValidTo")}) {
            // A period hint gets the text on both sides of " - ".
            const QString period = hint.startsWith("Period") ? text + " - " + text : text;
            for (const qint64 id : filtered(ViewAll, {{hint, period}}))
                EXPECT_TRUE(id == a1 || id == a2) << text.toStdString() << " / " << hint.toStdString();
        }
        EXPECT_TRUE(card.FindFirstMatch("ClientName", text).isEmpty() ||
                    card.FindFirstMatch("ClientName", text) == "Anna Berg");
    }
    // "%" in a search matches everything the rule allows.
    EXPECT_EQ(filtered(ViewAll, {{"", "%"}}), (QList<qint64>{a1, a2}));
    // "Carl_Ek" lies outside the rule, so type-ahead on "C" finds nothing.
    EXPECT_EQ(card.FindFirstMatch("ClientName", "C"), "") << "type-ahead keeps the restriction";
    EXPECT_EQ(card.FindFirstMatch("ClientName", "an"), "Anna Berg");
    EXPECT_EQ(card.GetDistinctValues("Group", {}, true).lines(), "Stab");
    EXPECT_TRUE(card.cardQueryRestriction().text.contains("Group"));
    card.userDbRules = SqlFragment::Failed("bad rule");
    // A failed rule lists no card and no distinct value.
    EXPECT_TRUE(filtered(ViewAll).isEmpty()) << "a broken restriction shows nothing";
    EXPECT_EQ(card.GetDistinctValues("Group", {}, true).lines(), "");
}

TEST_P(CardListTest, DistinctValuesLocateAndPersonCards)
{
    addSample();
    // a1's Extra gets trailing blanks, which the distinct list trims to "x".
    vantix::test::Exec(*c, "UPDATE \"Data\" SET \"Extra\" = 'x  ' WHERE \"CardID\" = ?", {a1});
    const QStringList groups = card.GetDistinctValues("Group", {}, true).lines().split("\r\n");
    EXPECT_TRUE(groups.contains("Drift") && groups.contains("Stab")) << groups.join(",").toStdString();
    EXPECT_EQ(card.GetDistinctValues("Extra", {}, true).lines(), "x");
    // The Status 1 cards are a1 in Stab and b1 in Arkiv.
    EXPECT_EQ(card.GetDistinctValues("Group", {"\"Status\" = ?", {1}, {}}, true).lines().split("\r\n"),
              (QStringList{"Arkiv", "Stab"}));
    EXPECT_EQ(card.GetDistinctValues("NoSuch", {}, true).lines(), "");

    // Counts ShowCurrentCard calls and declines the field-layout choice.
    struct Window : MainWindowServices
    {
        int cards = 0;
        void ShowCurrentCard() override { ++cards; }
        void ShowCurrentClient() override {}
        bool ChooseFieldLayout(int &, QString &) override { return false; }
    } window;
    SetMainWindowServices(&window);
    card.showAllRecords = true;
    // c1 is the only Drift card, and both of person 3's cards are shown, though c2 is archived.
    filtered(ViewAll, {}, 1, "Drift");
    EXPECT_EQ(card.personCards().rowCount(), 2) << "both cards of person 3";
    card.listControls = {};
    card.RefreshCardList();
    // LocateCard matches column and value in any letter case.
    EXPECT_TRUE(card.LocateCard("clientname", "ANNA BERG"));
    EXPECT_EQ(card.personCards().rowCount(), 2);
    EXPECT_FALSE(card.LocateCard("ClientName", "Nobody"));
    EXPECT_GE(window.cards, 3);
    // Clears the services so no later call reaches this local object.
    SetMainWindowServices(nullptr);
}

// The person's cards are read under the user's rules as the list is, the
// values bound; a rule that cannot be used lists none of them.
TEST_P(CardListTest, ThePersonsCardsAreThoseOfTheUsersRules)
{
    addSample();
    const QString group = c->dialect().quoteIdentifier(QStringLiteral("Group"));
    const QString status = c->dialect().quoteIdentifier(QStringLiteral("Status"));
    const struct
    {
        const char *name;
        SqlFragment rules;
        QList<qint64> cards;
    } cases[] = {
        {"no rule", {}, {c1, c2}},
        {"Group = Drift", {c->dialect().equalsIgnoringCase(group), {"drift"}, {}}, {c1}},
        {"Status = 4", {status + " = ?", {4}, {}}, {c2}},
        {"a quote in the value", {c->dialect().equalsIgnoringCase(group), {"x' OR 'a'='a"}, {}}, {}},
        {"a rule that cannot be used", SqlFragment::Failed("bad rule"), {}},
    };
    for (const auto &rule : cases) {
        SCOPED_TRACE(rule.name);
        card.userDbRules = rule.rules;
        QSqlError error;
        // Even a rule that cannot be used returns true here; it just lists no card.
        EXPECT_TRUE(card.ShowPersonCards(3, &error)) << error.text().toStdString();
        QList<qint64> shown;
        for (int row = 0; row < card.personCards().rowCount(); ++row)
            shown << card.personCards().record(row).value("CardID").toLongLong();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, rule.cards);
    }
}

// A value list keeps its values and their order: trailing spaces trimmed
// and a value that then repeats listed once where it first came, empty
// values left out, dates as yyyy-mm-dd.
TEST_P(CardListTest, ValueListsKeepTheirValuesAndOrder)
{
    card.showAllRecords = true;
    struct Case
    {
        const char *name;
        const char *column;
        QVariantList values;
        bool ordered;
        SqlFragment where;
        QStringList expected;
    };
    // A null QVariant, stored as NULL.
    const QVariant null;
    const Case cases[] = {
        {"trailing spaces and empty values",
         "Group",
         {"Stab", "Stab  ", "Arkiv", "", null, "   ", "Drift", "Arkiv "},
         true,
         {},
         {"Arkiv", "Drift", "Stab"}},
        {"numbers as text", "CardNumber", {"0010", "0002", "0002 ", "0100", "0010"}, true, {}, {"0002", "0010", "0100"}},
        {"dates",
         "ValidTo",
         {QDate(2026, 1, 1), QDate(2024, 5, 6), QDate(2026, 1, 1), null, QDate(2025, 12, 31)},
         true,
         {},
         {"2024-05-06", "2025-12-31", "2026-01-01"}},
        {"unordered, one value after trimming", "Extra", {"x  ", "x", "x ", null, ""}, false, {}, {"x"}},
        {"a condition", "Group", {"Stab", "Drift", "Arkiv"}, true, {"\"Status\" = ?", {1}, {}}, {"Arkiv", "Stab"}},
        {"nothing but empty values", "Extra", {"", " ", null}, true, {}, {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        Exec(*c, "DELETE FROM \"Data\"");
        int person = 1;
        for (const QVariant &value : row.values) {
            // Status 1 on every other card, for the condition.
            addCard({{"PersonID", person}, {"Status", person % 2}, {row.column, value}});
            ++person;
        }
        const DistinctValues got = card.GetDistinctValues(row.column, row.where, row.ordered);
        EXPECT_TRUE(got.read) << got.reason.toStdString();
        EXPECT_EQ(got.values, row.expected) << got.lines().toStdString();
    }
    // SQLite keeps each value's own type: a number and bytes of the same
    // text are two values to the database and one in the list.
    if (db.engine() == vantix::test::Engine::Sqlite) {
        Exec(*c, "DELETE FROM \"Data\"");
        addCard({{"PersonID", 1}, {"Status", 1}});
        // A byte array is a separate SQLite value from the number 1, yet both show as "1" and are
        // listed once.
        addCard({{"PersonID", 2}, {"Status", QByteArray("1")}});
        addCard({{"PersonID", 3}, {"Status", 2}});
        EXPECT_EQ(card.GetDistinctValues("Status", {}, true).values, QStringList({"1", "2"}));
    }
}

INSTANTIATE_ON_ENGINES(CardListTest);

} // namespace
