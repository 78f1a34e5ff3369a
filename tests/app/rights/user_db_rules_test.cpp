/*
 * Turns the "DbRules" rules of a user type's settings into a restriction on the card database and
 * a layout filter, and checks them on each database engine. Rules have the form
 * "Field:operator:value" and are joined with ";". Each test builds the settings, stores the
 * restriction on the card object and reads which cards the card list, the distinct-value lists and
 * type-ahead still show. A rule that fails the check makes the restriction not ok, gives an error
 * text and leaves the list empty.
 */
#include "app/rights/user_db_rules.h"

#include "foundation/text/property_string.h"
#include "tests/database/card_db_fixture.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

#include <set>

namespace vantix::app {
namespace {

// A fixed today keeps "{Dagens datum}" stable: ValidTo >= 2025-03-07 keeps a (03-10) and c (03-07)
// and drops b (03-01) and e (2024-12-31).
const QDate kToday(2025, 3, 7);

// The rules go into the "DbRules" property and, only when given, the variables into "Variables" of
// the same property string.
QString TypeSettings(const QString &rules, const QString &variables = {})
{
    QString settings = SetPropValue(QStringLiteral("DbRules"), rules, QString());
    if (!variables.isEmpty())
        settings = SetPropValue(QStringLiteral("Variables"), variables, settings);
    return settings;
}

// Five cards, each known by its Field1 tag.
class UserDbRulesTest : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        test::CardDbTest::SetUp();
        // No cards are added when the engine is not available or the base set-up has already
        // failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        add("a", "Alfa", 1, QDate(2025, 3, 10), "O'Brien", "Kort.kvb");
        add("b", "alma", 2, QDate(2025, 3, 1), "o'brien", "Kort2.kvb");
        add("c", "Beta", 1, QDate(2025, 3, 7), "Öberg", "Annat.kvb");
        add("e", "Äpple", 3, QDate(2024, 12, 31), "ÅSA", "Kort.kvb");
    }
    void add(const char *tag, const char *group, int status, const QDate &validTo, const char *field2,
             const char *layout)
    {
        // PersonID takes the status, so "PersonID:>:1" selects b (2) and e (3).
        addCard({{QStringLiteral("Field1"), QString::fromUtf8(tag)},
                 {QStringLiteral("Group"), QString::fromUtf8(group)},
                 {QStringLiteral("Status"), status},
                 {QStringLiteral("ValidTo"), validTo},
                 {QStringLiteral("Field2"), QString::fromUtf8(field2)},
                 {QStringLiteral("Layout"), QString::fromUtf8(layout)},
                 {QStringLiteral("PersonID"), status}});
    }
    // The tags the card list shows under the restriction of the settings.
    std::set<std::string> listed(const QString &settings)
    {
        // The restriction is stored on the card object before the query, so the query runs under
        // it.
        const UserDbRules rules = BuildUserDbRules(*c, settings, kToday);
        card.userDbRules = rules.restriction;
        card.RunCardQuery({});
        std::set<std::string> tags;
        const auto &list = card.cardList();
        for (int row = 0; row < list.rowCount(); ++row)
            tags.insert(list.record(row).value(QStringLiteral("Field1")).toString().toStdString());
        return tags;
    }
};

TEST_P(UserDbRulesTest, EachRuleRestrictsTheCardListOnEveryEngine)
{
    // "Group:<>:ALFA" drops only a and "Group:>=:beta" keeps Beta and Äpple, so comparisons other
    // than equality also ignore case.
    const struct
    {
        const char *rules;
        std::set<std::string> tags;
    } cases[] = {
        {"Group:=:A*", {"a", "b"}},                        // LIKE, either case
        {"Group:=:a%", {"a", "b"}},
        {"Group:=:B_ta", {"c"}},                           // "_" makes a LIKE
        {"Status:=:1", {"a", "c"}},                        // a number stays a number
        {"PersonID:>:1", {"b", "e"}},                      // the card list joins a table with PersonID too
        {"ValidTo:>=:{Dagens datum}", {"a", "c"}},         // today, as a date
        {"ValidTo:<:2025-01-01", {"e"}},
        {"Field2:=:O'Brien", {"a", "b"}},                  // the quote is data, in either case
        {"Field2:=:åsa", {"e"}},                           // Nordic letters fold too
        {"Group:<>:ALFA", {"b", "c", "e"}},
        {"Group:>=:beta", {"c", "e"}},
        {"Group:=:Alfa;Status:=:1", {"a"}},                // rules are ANDed
        {"Group:=:x' OR '1'='1", {}},                      // bound, so it widens nothing
        {"Layout:=:Kort%", {"a", "b", "e"}},               // a layout rule is a condition too
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.rules);
        EXPECT_EQ(listed(TypeSettings(QString::fromUtf8(item.rules))), item.tags);
        // Each valid rule leaves the restriction ok and without an error.
        EXPECT_TRUE(card.userDbRules.ok()) << card.userDbRules.error.toStdString();
    }
}

TEST_P(UserDbRulesTest, ARuleThatFailsTheCheckLeavesNoCardsAndSaysWhy)
{
    // These fail through an unknown operator, a non-number for a number field, an unknown field, a
    // bad operator in the second of two rules, a value that is not a date, and a number followed
    // by extra text.
    for (const char *rules : {"Status:like:1", "Status:=:abc", "Nope:=:1", "Group:=:Alfa;Group:~:x",
                              "ValidTo:>:tomorrow", "Status:=:1 OR 1=1"}) {
        SCOPED_TRACE(rules);
        const UserDbRules result = BuildUserDbRules(*c, TypeSettings(QString::fromUtf8(rules)), kToday);
        EXPECT_FALSE(result.restriction.ok());
        EXPECT_FALSE(result.restriction.error.isEmpty());
        // A failed check shows no cards at all rather than an unrestricted list.
        EXPECT_TRUE(listed(TypeSettings(QString::fromUtf8(rules))).empty());
    }
}

TEST_P(UserDbRulesTest, TheRestrictionHoldsInDistinctListsAndTypeAhead)
{
    card.userDbRules = BuildUserDbRules(*c, TypeSettings(QStringLiteral("Group:=:A*")), kToday).restriction;
    // Only the groups of allowed cards appear, so "Be" finds nothing although Beta is in the
    // table.
    EXPECT_EQ(card.GetDistinctValues(QStringLiteral("Group"), {}, true).lines(), QStringLiteral("Alfa\r\nalma"));
    EXPECT_EQ(card.FindFirstMatch(QStringLiteral("Group"), QStringLiteral("al")), QStringLiteral("Alfa"));
    EXPECT_EQ(card.FindFirstMatch(QStringLiteral("Group"), QStringLiteral("Be")), QString());

    // "x" is no number for Status, so the check fails and the distinct list and type-ahead both
    // come back empty.
    card.userDbRules = BuildUserDbRules(*c, TypeSettings(QStringLiteral("Status:<>:x")), kToday).restriction;
    EXPECT_EQ(card.GetDistinctValues(QStringLiteral("Group"), {}, true).lines(), QString());
    EXPECT_EQ(card.FindFirstMatch(QStringLiteral("Group"), QStringLiteral("A")), QString());
}

TEST_P(UserDbRulesTest, LayoutRulesAndTheVariableMakeTheLayoutFilter)
{
    const QString withoutRules = TypeSettings(QString());
    const UserDbRules none = BuildUserDbRules(*c, withoutRules, kToday);
    EXPECT_TRUE(none.restriction.ok());
    // No rules give an ok but empty restriction and no layout filter.
    EXPECT_TRUE(none.restriction.isEmpty());
    EXPECT_EQ(none.layoutFilter, QString());

    // A layout rule also makes the filter, its "%" becoming "*" with ".kvb" added.
    EXPECT_EQ(BuildUserDbRules(*c, TypeSettings(QStringLiteral("Layout:=:Kort%")), kToday).layoutFilter,
              QStringLiteral("Kort*.kvb"));
    // A LayoutFilter variable takes precedence over the filter built from the layout rule.
    EXPECT_EQ(BuildUserDbRules(*c,
                               TypeSettings(QStringLiteral("Layout:=:Kort%"),
                                            QStringLiteral("Other=1;LayoutFilter=Pass*.kvb")),
                               kToday)
                  .layoutFilter,
              QStringLiteral("Pass*.kvb"));
}

INSTANTIATE_ON_ENGINES(UserDbRulesTest);

} // namespace
} // namespace vantix::app
