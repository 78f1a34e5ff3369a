/*
 * Checks how report filter rules become SQL comparisons and which cards a report query then
 * selects. A plain table test feeds ReadRuleValue operator and value pairs against a fixed date.
 * The ReportRulesTest fixture runs on each database engine and turns rule text into a
 * ReportQueryRequest through ReadFilterRules and OpenReportQuery. Its selected helper sorts by
 * CardID so that expected key lists compare in order, while failure expects the query to be
 * refused and returns the error text. Further cases cover empty text against NULL, quotes and SQL
 * text inside values, unknown or bracketed column names, user restrictions, the current card list
 * flag, a closed database and the layout of the result's columns.
 */
#include "exchange/reports/report_query.h"
#include "exchange/reports/rule_filter.h"
#include "tests/exchange/report_fixture.h"

#include <algorithm>

using namespace vantix::exchange;
using vantix::database::FilterRule;
using vantix::database::ReadFilterRules;
using vantix::test::ReportDbTest;

namespace {

// A `*` turns `=` into LIKE with `%` in its place, but any other operator keeps the star as plain
// text. An underscore alone also gives LIKE and leaves the value as written. Quotes around a value
// are dropped without stopping the wildcard, and a quoted empty text stays an `=` comparison.
TEST(ReportRuleValues, QuotesWildcardsAndDateTokensBecomeTheComparison)
{
    // The date is fixed so that the date tokens expand to the same text on any day the test runs.
    const QDate today(2025, 3, 31);
    struct Row
    {
        const char *op, *value, *wantOp, *wantValue;
    };
    // Date tokens are matched without regard to case and become a LIKE prefix, shifted by a signed
    // number after them. With today at 2025-03-31, {Dagens datum}+30 gives 2025-04-30%, {denna
    // månad}-1 gives 2025-02-%, and {Detta år}-7 gives 2018-%. Trailing text that is not a signed
    // number, such as `x` or a bare `+`, leaves the date unshifted.
    const Row rows[] = {
        {"=", "ANDERS*", "LIKE", "ANDERS%"},
        {"=", "AB_C", "LIKE", "AB_C"},
        {">", "AB*", ">", "AB*"},
        {"=", "\"\"", "=", ""},
        {"=", "\"A*\"", "LIKE", "A%"},
        {"=", "{Dagens datum}", "LIKE", "2025-03-31%"},
        {"<=", "{Dagens datum}+30", "<=", "2025-04-30%"},
        {"=", "{denna månad}-1", "LIKE", "2025-02-%"},
        {"=", "{Detta år}", "LIKE", "2025-%"},
        {">=", "{Detta år}-7", ">=", "2018-%"},
        {"=", "{Dagens datum}x", "LIKE", "2025-03-31%"},
        {"=", "{Dagens datum}+", "LIKE", "2025-03-31%"},
    };
    for (const Row &r : rows) {
        const RuleComparison c = ReadRuleValue(QString::fromUtf8(r.op), QString::fromUtf8(r.value), today);
        // The raw value is streamed with each expectation so that a failing row names itself.
        EXPECT_EQ(c.op, QString::fromUtf8(r.wantOp)) << r.value;
        EXPECT_EQ(c.value, QString::fromUtf8(r.wantValue)) << r.value;
    }
}

class ReportRulesTest : public ReportDbTest
{
protected:
    // Returns the CardID of every selected row, in key order because of the fixed sorting on
    // [CardID].
    QList<qint64> selected(const QString &rules)
    {
        ReportQueryRequest request;
        request.rules = ReadFilterRules(rules, QLatin1Char(';'));
        request.sorting = {QStringLiteral("[CardID]")};
        QString error;
        const auto data = OpenReportQuery(request, &error);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A refused query therefore records a failure and yields an empty list.
        EXPECT_TRUE(data.has_value()) << error.toStdString();
        QList<qint64> ids;
        if (data)
            for (int row = 0; row < data->rowCount(); ++row)
                ids << data->text(row, QStringLiteral("CardID")).toLongLong();
        return ids;
    }
    // Expects the query to be refused and returns its error text, so callers can check that the
    // error is not empty.
    QString failure(const QString &rules)
    {
        ReportQueryRequest request;
        request.rules = ReadFilterRules(rules, QLatin1Char(';'));
        QString error;
        EXPECT_FALSE(OpenReportQuery(request, &error).has_value()) << rules.toStdString();
        return error;
    }
};

TEST_P(ReportRulesTest, EachRuleSelectsTheCardsItDescribes)
{
    addSample();
    struct Row
    {
        const char *rules;
        QList<qint64> want;
    };
    // Matching ignores case, `+=` joins alternatives, and a quoted alternative still matches
    // without regard to case. A `?` is not a wildcard, so C_RL?EK matches nothing. An empty rule
    // text selects every card, and a rule with no field name does not narrow the selection, as the
    // last row shows.
    const Row rows[] = {
        {"", {anna, orjan, carl, bo}},
        {"Field1:=:ANDERS*", {anna, orjan}},
        {"Field1:=:anders*;Status:=:1;Group:=:Umeå+=Luleå", {orjan}},
        {"Group:=:umeå+=\"LULEÅ\"", {orjan, carl}},
        {"Group:=:", {bo}},
        {"Group:=:\"\"", {bo}},
        {"Group:<>:", {anna, orjan, carl}},
        {"ClientName:=:CARL_EK", {carl}},
        {"ClientName:=:C_RL?EK", {}},
        {"Group:<>:Stab+=Umeå", {anna, orjan, carl}},
        {"Status:>=:5", {carl}},
        {"ValidTo:=:{Dagens datum}", {anna}},
        {"ValidTo:=:{Denna månad}-1", {orjan}},
        {"ValidTo:<:{Detta år}", {carl}},
        {"ValidTo:>=:{Dagens datum}", {bo}},
        {":=:x;Status:=:10", {bo}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(selected(QString::fromUtf8(r.rules)), r.want) << r.rules;
}

// An empty text and NULL look the same in the card list, so "equal to
// empty" finds both and "not empty" neither, on every engine.
TEST_P(ReportRulesTest, AnEmptyValueFindsEmptyTextAndNullAlike)
{
    addSample();
    // The new card has empty texts for ClientName and Group and no ValidTo, so it sits beside the
    // sample card whose Group is NULL.
    const qint64 blank = addCard({{"PersonID", 5}, {"ClientName", ""}, {"Status", 2}, {"Group", ""}});
    struct Row
    {
        const char *rules;
        QList<qint64> want;
    };
    // Stab+= matches Stab or empty. An empty value combined with another rule still narrows the
    // result, so only the card with Status 10 is left.
    const Row rows[] = {
        {"Group:=:", {bo, blank}},
        {"Group:=:\"\"", {bo, blank}},
        {"Group:<>:", {anna, orjan, carl}},
        {"Group:<>:\"\"", {anna, orjan, carl}},
        {"Group:=:Stab+=", {anna, bo, blank}},
        {"Group:=:Stab", {anna}},
        {"ClientName:=:", {blank}},
        {"ClientName:<>:", {anna, orjan, carl, bo}},
        {"ValidTo:=:", {blank}},
        {"Group:=:;Status:=:10", {bo}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(selected(QString::fromUtf8(r.rules)), r.want) << r.rules;
}

TEST_P(ReportRulesTest, ValuesAreBoundSoQuotesAndSqlInThemAreJustText)
{
    addSample();
    const qint64 odd = addCard({{"PersonID", 9}, {"ClientName", "O'Brien') OR 1=1 --"}});
    // The rule value is given in lower case with the same quote and SQL text, and it matches only
    // the stored name, compared as text.
    EXPECT_EQ(selected(QStringLiteral("ClientName:=:o'brien') or 1=1 --")), QList<qint64>{odd});
    // Four sample cards plus the odd one: the count shows that no row was removed or added.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\""), 5);
}

TEST_P(ReportRulesTest, AnEmptyValueWithAnOrderingOperatorFailsTheReport)
{
    // An ordering operator has nothing to compare against an empty value, whether it is written
    // bare or quoted.
    for (const char *rules : {"Group:>:", "Group:<=:\"\""})
        EXPECT_FALSE(failure(QString::fromUtf8(rules)).isEmpty()) << rules;
}

TEST_P(ReportRulesTest, HostileNamesInRulesAndSortingFailTheReportInsteadOfReachingSql)
{
    addSample();
    // A column name carrying SQL text or brackets, or naming a column the table lacks, is refused
    // before any query runs.
    for (const char *rules : {"Status] = 1 OR 1=1 --:=:1", "NoSuchColumn:=:x", "[Status]];DROP:=:1"})
        EXPECT_FALSE(failure(QString::fromUtf8(rules)).isEmpty()) << rules;

    ReportQueryRequest request;
    // A sorting entry is checked as a column name as well, so the appended statement makes the
    // request fail.
    request.sorting = {QStringLiteral("[Status]; DELETE FROM Data")};
    QString error;
    EXPECT_FALSE(OpenReportQuery(request, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // The four sample cards are all still there after the refused requests.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\""), 4);
}

TEST_P(ReportRulesTest, BracketedNamesAreCheckedWithoutTheirBrackets)
{
    addSample();
    // The brackets are stripped before the name is looked up, so [Status] is accepted as Status.
    EXPECT_EQ(selected(QStringLiteral("[Status]:=:10")), QList<qint64>{bo});
}

TEST_P(ReportRulesTest, ARestrictedUserSeesOnlyTheCardsOfTheRestriction)
{
    addSample();
    // The restriction is an SQL condition with one placeholder, the list of values bound to it,
    // and an empty third member.
    card.userDbRules = {c->dialect().quoteIdentifier(QStringLiteral("Group")) + QStringLiteral(" = ?"),
                        {QStringLiteral("Stab")},
                        {}};
    // The main window's list of every card the user may see.
    card.showAllRecords = true;
    ASSERT_TRUE(card.RefreshCardList());
    // The context is set only after the card list has been refreshed under the restriction.
    setContext();
    // The restriction applies even when there are no rules and when a rule would match more cards.
    EXPECT_EQ(selected({}), QList<qint64>{anna});
    EXPECT_EQ(selected(QStringLiteral("Status:=:1")), QList<qint64>{anna});

    // Taking the main window's list cannot widen it either.
    ReportQueryRequest request;
    // currentDataset asks for the main window's card list instead of the rules.
    request.currentDataset = true;
    const auto data = OpenReportQuery(request);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->rowCount(), 1);
}

TEST_P(ReportRulesTest, TheListFlagTakesTheCardListConditionInsteadOfTheRules)
{
    addSample();
    // This view changes the card list's condition, so the list differs from what the rule would
    // select.
    card.listControls.view = vantix::database::ViewApplications;
    ASSERT_TRUE(card.RefreshCardList());
    setContext();
    ReportQueryRequest request;
    request.rules = ReadFilterRules(QStringLiteral("Status:=:1"), QLatin1Char(';'));
    request.currentDataset = true;
    const auto data = OpenReportQuery(request);
    ASSERT_TRUE(data.has_value());
    // Status:=:1 alone matches two cards, as the end of this test shows; with the flag only the
    // single card of the list is returned.
    ASSERT_EQ(data->rowCount(), 1);
    EXPECT_EQ(data->text(0, QStringLiteral("CardID")).toLongLong(), carl);

    // Without the offer the rules hold.
    ReportListFilterOffered() = false;
    EXPECT_EQ(OpenReportQuery(request)->rowCount(), 2);
}

// The context outlives the database it was set from (another project, the
// same one reopened): a report then fails instead of reaching the old
// connection, and the next context reads the reopened database.
TEST_P(ReportRulesTest, AContextOfAClosedDatabaseFailsTheReportUntilItIsSetAgain)
{
    addSample();
    card.CloseCardDatabase();
    QString error;
    EXPECT_FALSE(OpenReportQuery({}, &error).has_value());
    // The closed database is reported with this fixed message, not a driver error.
    EXPECT_EQ(error, QStringLiteral("Ingen databas är öppen."));

    ASSERT_TRUE(card.OpenCardDatabase(false));
    // Reopening is not enough: the old context still fails until setContext runs again.
    EXPECT_FALSE(OpenReportQuery({}).has_value());
    setContext();
    const auto data = OpenReportQuery({});
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->rowCount(), 4);
}

TEST_P(ReportRulesTest, TheQueryShowsTheChosenFieldsInOrderAndCarriesTheKeys)
{
    addSample();
    ReportQueryRequest request;
    request.fields = {QStringLiteral("Group"), QStringLiteral("ClientName")};
    request.rules = ReadFilterRules(QStringLiteral("Group:<>:"), QLatin1Char(';'));
    request.sorting = {QStringLiteral("[Group]"), QStringLiteral("[ClientName]")};
    const auto data = OpenReportQuery(request);
    ASSERT_TRUE(data.has_value());
    QStringList shown;
    // visible holds indexes into columns, in the order the fields were requested.
    for (int index : data->visible)
        shown << data->columns[index];
    EXPECT_EQ(shown, (QStringList{"Group", "ClientName"}));
    // The key columns are carried in the result even though the request did not ask for them.
    EXPECT_GE(data->columnIndex(QStringLiteral("CardID")), 0);
    EXPECT_GE(data->columnIndex(QStringLiteral("PersonID")), 0);
    // Empty groups are excluded and rows are sorted by Group, so the last row belongs to the group
    // that sorts last.
    EXPECT_EQ(data->text(data->rowCount() - 1, QStringLiteral("Group")), QStringLiteral("Umeå"));
}

// Instantiates every TEST_P of the fixture once for each database engine.
INSTANTIATE_ON_ENGINES(ReportRulesTest);

} // namespace
