#include "foundation/text/placeholders.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

// Formats and placeholders that would build texts of any size or take
// time without bound end quickly with a bounded result.
namespace vantix {
namespace {

TEST(Placeholders, SelfReferenceManyTimesOverEndsQuickly)
{
    QElapsedTimer clock;
    clock.start();
    // A value naming itself 2,000 times: every copy is dropped past the bounds.
    EXPECT_EQ(ExpandPlaceholders("{A}", "A=" + QString("{A}").repeated(2000) + '\t'), "");
    // Each copy brings a wide fill: the characters substituted are bounded.
    const QString wide = ExpandPlaceholders("{A}", "A=" + QString("{A[]99999}").repeated(50) + '\t');
    EXPECT_LE(wide.size(), kPlaceholderMaxSubstitutedLength);
    EXPECT_GT(wide.size(), 99999);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(ValueFormat, WidthsBeyondTheBoundLeaveTheValue)
{
    EXPECT_EQ(ApplyValueFormat("2000000000", "7"), "7");
    EXPECT_EQ(ApplyValueFormat("-2000000000", "7"), "7");
    EXPECT_EQ(ApplyValueFormat("0,2000000000", "7"), "7");
    EXPECT_EQ(ApplyValueFormat(QString::number(kMaxValueFormatWidth + 1), "7"), "7");
    EXPECT_EQ(ExpandPlaceholders("{Nr[]2000000000}", "Nr=7\t"), "7");
    // Up to the bound the fill is made.
    const QString widest = ApplyValueFormat(QString::number(kMaxValueFormatWidth), "7");
    EXPECT_EQ(widest.size(), kMaxValueFormatWidth);
    EXPECT_TRUE(widest.endsWith("007"));
    EXPECT_EQ(ApplyValueFormat("0," + QString::number(kMaxValueFormatWidth), "a").size(), kMaxValueFormatWidth);
}

TEST(ValueFormat, ManyReplacementsTakeOnePass)
{
    QElapsedTimer clock;
    clock.start();
    const QString xs(150000, 'x');
    // The replacement bound holds: the first 100,000 are replaced.
    EXPECT_EQ(ApplyValueFormat("1,0&x,y", xs), QString(100000, 'y') + QString(50000, 'x'));
    // A replacement that makes a new occurrence in front of it is found again.
    EXPECT_EQ(ApplyValueFormat("1,0&ab,a", "a" + QString("b").repeated(5000)), "a");
    EXPECT_EQ(ApplyValueFormat("1,0&ab,b", QString("a").repeated(3) + "bb"), "bb");
    EXPECT_LT(clock.elapsed(), 5000);
}

} // namespace
} // namespace vantix
