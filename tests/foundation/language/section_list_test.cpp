/*
 * Checks helpers that read and write "name=value" lines grouped under "[section]" headers in a
 * string list, matching names without regard to case.
 */
#include "foundation/language/section_list.h"

#include <gtest/gtest.h>

using namespace vantix;

TEST(SectionList, ReadsSectionText)
{
    const QStringList list{"[A]", "x=1", "", "y=2", "[B]", "z=3"};
    // Without the flags, the header and the empty line are left out of the text.
    EXPECT_EQ(GetSectionText("A", list, false, false), "x=1\r\ny=2");
    EXPECT_EQ(GetSectionText("a", list, true, true), "[A]\r\nx=1\r\n\r\ny=2");
    EXPECT_EQ(GetSectionText("C", list, true, true), "");
    EXPECT_TRUE(HasSection("b", list));
    EXPECT_TRUE(HasListName("Z", list));
    EXPECT_EQ(GetListValue("y", list), "2");
    EXPECT_EQ(GetListValue("q", list), "");
}

TEST(SectionList, WritesIntoTheRightSection)
{
    QStringList list{"[A]", "x=1", "[B]"};
    // The new entry goes after the section's last line, before the next header, and its index is
    // returned.
    EXPECT_EQ(SetSectionValue("A", "y", "2", list), 2);
    EXPECT_EQ(list, (QStringList{"[A]", "x=1", "y=2", "[B]"}));
    // The name part keeps the spelling it was written with.
    EXPECT_EQ(SetSectionValue("a", "X", "9", list), 1);
    EXPECT_EQ(list[1], "x=9");

    QStringList last{"[Q]", "a=1", "[A]"};
    EXPECT_EQ(SetSectionValue("A", "y", "2", last), 3);
    EXPECT_EQ(last.last(), "y=2");

    QStringList fresh{"k=v"};
    EXPECT_EQ(SetSectionValue("N", "n", "1", fresh), 3);
    EXPECT_EQ(fresh, (QStringList{"k=v", "", "[N]", "n=1"}));
}
