/*
 * Tests LikeNordic and CompareNordic directly. LIKE with the % and _ wildcards ignores case, Å, Ä
 * and Ö included, but A never matches Å. An optional third argument names an escape character.
 * Comparison ignores case, puts Å, Ä and Ö after Z in that order, and sorts a prefix before any
 * longer text it starts.
 */
#include "database/sqlite_nordic/sqlite_nordic.h"

#include <gtest/gtest.h>

using namespace vantix::database;

namespace {

TEST(NordicCollationTest, LikeIgnoresCaseOfEveryLetter)
{
    struct Case
    {
        const char *text, *pattern;
        bool match;
    };
    for (const Case &c : std::vector<Case>{{"Åsa Öberg", "ås%", true},
                                           {"Åsa Öberg", "%ÖBERG", true},
                                           {"ÄRLIG", "ärl_g", true},
                                           {"Asa", "ås%", false},
                                           {"abc", "a%c%", true},
                                           {"abc", "a_", false},
                                           {"", "%", true},
                                           {"x", "", false}}) {
        EXPECT_EQ(LikeNordic(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " LIKE " << c.pattern;
    }
    // With ! as the escape, !% matches a literal percent sign, so 500 does not match.
    EXPECT_TRUE(LikeNordic("50%", "50!%", QChar('!')));
    EXPECT_FALSE(LikeNordic("500", "50!%", QChar('!')));
}

TEST(NordicCollationTest, SwedishOrderAndFolding)
{
    EXPECT_EQ(CompareNordic("åsa", "ÅSA"), 0);
    EXPECT_LT(CompareNordic("Zorn", "Åsa"), 0);
    EXPECT_LT(CompareNordic("Åsa", "Ära"), 0);
    EXPECT_LT(CompareNordic("Ära", "Öst"), 0);
    EXPECT_LT(CompareNordic("ab", "abc"), 0);
    EXPECT_GT(CompareNordic("b", "A"), 0);
}

} // namespace
