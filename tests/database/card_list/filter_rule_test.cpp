/*
 * Checks the text form of a filter rule, which is a field, an operator and a value joined by
 * colons. Reading splits at the first two colons only, so a time keeps its own colons in the
 * value. Semicolons inside a value are stored as the character U+00FE, so a list of rules joined
 * by a separator still splits correctly. The tests also cover which operators are recognised and
 * how each operator maps to its display text and back.
 */
#include "database/card_list/filter_rule.h"

#include <gtest/gtest.h>

using namespace vantix::database;

namespace {

// Stands in for a semicolon inside a stored value, because a literal one would split a rule list
// there.
const QChar kFE{0x00FE};

TEST(FilterRuleText, SplitsAtTheFirstTwoColonsOnly)
{
    struct Case
    {
        QString text;
        FilterRule rule;
    };
    // Each case pairs stored text with the rule it must read as. Colons after the second stay in
    // the value, so "12:30:15" is kept whole. Missing parts read as empty, so "Name" gives an
    // empty operator and an empty value.
    const std::vector<Case> cases{
        {"Status:=:3", {"Status", "=", "3"}},
        {"Changed:>=:2024-05-01 12:30", {"Changed", ">=", "2024-05-01 12:30"}},
        {"Changed:>=:2024-05-01 12:30:15", {"Changed", ">=", "2024-05-01 12:30:15"}},
        {"ValidTo:<:{Dagens datum}", {"ValidTo", "<", "{Dagens datum}"}},
        {"Name:=:", {"Name", "=", ""}},
        {"Name:=", {"Name", "=", ""}},
        {"Name", {"Name", "", ""}},
        {"Name::x", {"Name", "", "x"}},
        // An old file whose time was cut at its colon reads the same as before.
        {"Changed:>=:2024-05-01 12", {"Changed", ">=", "2024-05-01 12"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadFilterRule(c.text), c.rule) << qPrintable(c.text);
}

TEST(FilterRuleText, SemicolonsInValuesTravelAsFE)
{
    const FilterRule rule{"Note", "<>", "a;b;c"};
    const QString stored = WriteFilterRule(rule);
    // "a;b;c" is stored as a, FE, b, FE, c, and reading turns each FE back into a semicolon.
    EXPECT_EQ(stored, QString("Note:<>:a") + kFE + "b" + kFE + "c");
    EXPECT_EQ(ReadFilterRule(stored), rule);
}

TEST(FilterRuleText, ListsRoundTripWithTimesSemicolonsAndUnknownOperators)
{
    const std::vector<FilterRule> rules{{"Status", "=", "3"},
                                        {"Changed", ">=", "2024-05-01 12:30"},
                                        {"Note", "=", "x;y"},
                                        {"Group", "LIKE", "A%"}};
    // Four rules must give exactly three separators with either separator, so neither the time's
    // colons nor the value's semicolon adds one.
    for (const QChar separator : {QChar(';'), QChar('\t')}) {
        const QString list = WriteFilterRules(rules, separator);
        EXPECT_EQ(list.count(separator), 3);
        EXPECT_EQ(ReadFilterRules(list, separator), rules);
    }
    // With no separator given, rules are joined with a semicolon.
    EXPECT_EQ(WriteFilterRules(rules), "Status:=:3;Changed:>=:2024-05-01 12:30;Note:=:x" + QString(kFE) +
                                           "y;Group:LIKE:A%");
    EXPECT_TRUE(ReadFilterRules({}).empty());
    // "Status:=:1;;" reads as one rule, because the empty entries after the trailing separators
    // are dropped.
    EXPECT_EQ(ReadFilterRules("Status:=:1;;").size(), 1u);
}

TEST(FilterRuleText, OnlyTheSixOperatorsAreKnown)
{
    for (const QString op : {"=", "<>", ">", "<", ">=", "<="})
        EXPECT_TRUE(IsFilterRuleOperator(op)) << qPrintable(op);
    // Matching is exact, so a leading space, "==" or "=>" is refused.
    for (const QString op : {"", "LIKE", "=>", "==", " =", "!="})
        EXPECT_FALSE(IsFilterRuleOperator(op)) << qPrintable(op);
}

TEST(FilterRuleText, ConditionTextsAndBack)
{
    EXPECT_EQ(OperatorDisplayText("="), "= (lika med)");
    EXPECT_EQ(OperatorDisplayText("<>"), "<> (skilt från)");
    EXPECT_EQ(OperatorDisplayText(">="), ">= (större eller lika med)");
    EXPECT_EQ(OperatorDisplayText("<="), "<= (mindre eller lika med)");
    // Anything else is shown as itself, so it is written back unchanged.
    EXPECT_EQ(OperatorDisplayText("=>"), "=>");
    EXPECT_EQ(OperatorDisplayText("LIKE"), "LIKE");
    // Every offered display text maps to an operator whose display text is that same text, so a
    // choice survives being stored.
    for (const QString &text : OperatorDisplayTexts())
        EXPECT_EQ(OperatorDisplayText(OperatorOfDisplayText(text)), text);
    // Text that is not a display text passes through unchanged as the operator, including empty
    // text.
    EXPECT_EQ(OperatorOfDisplayText("LIKE"), "LIKE");
    EXPECT_EQ(OperatorOfDisplayText(""), "");
}

} // namespace
