/*
 * Tests value formatting, field-token expansion and the calendar helpers. ApplyFieldFormat reads a
 * format string as a width, a slice with a replacement, or a "Date|" pattern, and leaves the value
 * as it is when the format is unreadable. ExpandFieldTokens reads values from tab-separated
 * Name=Value pairs and applies each token's format through the same rules. Tokens can also be
 * renamed and taken apart into name and format. The calendar tests count weeks from the first
 * Monday of the year and add months or days to a numeric DateTimeValue.
 */
#include "database/dates/calendar.h"
#include "database/field_tokens/field_tokens.h"
#include "foundation/format_settings.h"
#include "foundation/text/placeholders.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace vantix;
using namespace vantix::database;

namespace {

struct FormatCase
{
    const char *format;
    const char *value;
    const char *expected;
};

// Lets gtest name each parameter case by its format and value in failure output.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << '"' << c.format << "\" on \"" << c.value << '"';
}

class FieldFormatTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FieldFormatTest, FormatsTheValue)
{
    const ScopedFormat swedish(FormatSettings::Swedish());
    const FormatCase &c = GetParam();
    EXPECT_EQ(ApplyFieldFormat(QString::fromUtf8(c.format), QString::fromUtf8(c.value)),
              QString::fromUtf8(c.expected))
        << c.format << " on " << c.value;
}

// A positive width keeps the leftmost characters and a negative one the rightmost. A shorter
// numeric value is zero-padded and text is space-padded on the left. With "0,5&  ,-" the five
// padding spaces lose each pair of two spaces to "-", giving "-- ". Capitalisation of the date
// pattern picks the case of the month and day names, and a value that is no date gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Formats, FieldFormatTest,
    testing::Values(FormatCase{"", "ABC", "ABC"}, FormatCase{"4", "ABCDEFG", "ABCD"},
                    FormatCase{"-4", "ABCDEFG", "DEFG"}, FormatCase{"6", "123", "000123"},
                    FormatCase{"6", "AB", "    AB"}, FormatCase{"6", "", "      "},
                    // An integer beyond 32 bits is not padded; a lone sign or a width
                    // beyond 32 bits leaves the value as it is.
                    FormatCase{"14", "9999999999", "9999999999"}, FormatCase{"-", "ABC", "ABC"},
                    FormatCase{"99999999999", "ABC", "ABC"}, FormatCase{"2,3", "ABCDEFG", "BCD"},
                    FormatCase{"-1,4", "ABCDEFG", "DEFG"}, FormatCase{"-3,0", "ABCDEFG", "ABCDE"},
                    FormatCase{"0,3", "ABCDEFG", "EFG"}, FormatCase{"0,5", "", "     "},
                    FormatCase{"0,5&  ,-", "", "-- "}, FormatCase{"1,0&-,", "2024-05-01", "20240501"},
                    FormatCase{"*,*&-,", "2024-05-01", "2024-05-01"}, FormatCase{"x,3", "ABCDEFG", "ABCDEFG"},
                    // A run of the old text collapses; a new text holding the old one ends.
                    FormatCase{"1,0&aa,a", "aaaa", "a"}, FormatCase{"1,0&a,aa", "aba", "aabaa"},
                    FormatCase{"Date|YYYY-MM-DD", "2024-05-01 13:45", "2024-05-01"},
                    FormatCase{"date|D Mmmm YYYY", "2024-05-01", "1 Maj 2024"},
                    FormatCase{"Date|d MMMM yyyy", "2024-05-01", "1 MAJ 2024"},
                    FormatCase{"Date|Dddd", "2024-05-01", "Onsdag"},
                    FormatCase{"Date|yyyy", "not a date", ""}, FormatCase{"other", "ABC", "ABC"}));

// Names match regardless of case, and "[DB]" separates a format like ":". Braces in a value come
// out as brackets, a missing name gives empty text, and stray braces stay as written. Empty values
// leave the text untouched, and other delimiters can be given.
TEST(FieldTokens, ExpandsTokensAgainstValues)
{
    const QString values = QStringLiteral("CardNumber=00012345\tName={x}\tBorn=2024-05-01");
    EXPECT_EQ(ExpandFieldTokens("Nr {CardNumber:-4}", values), "Nr 2345");
    EXPECT_EQ(ExpandFieldTokens("Nr {cardnumber[DB]3}", values), "Nr 000");
    EXPECT_EQ(ExpandFieldTokens("[{Name}]", values), "[[x]]");
    EXPECT_EQ(ExpandFieldTokens("<{Missing}>", values), "<>");
    EXPECT_EQ(ExpandFieldTokens("a} {Name}", values), "a} [x]");
    EXPECT_EQ(ExpandFieldTokens("{Name} {x", values), "[x] {x");
    EXPECT_EQ(ExpandFieldTokens("{Name}", QString()), "{Name}");
    EXPECT_EQ(ExpandFieldTokens("<<Born:Date|yyyy>>", values, "<<", ">>"), "2024");
}

// A width past the bound leaves the value alone, while kMaxValueFormatWidth itself still pads to
// its full length.
TEST(FieldTokens, WidthsBeyondTheBoundLeaveTheValue)
{
    EXPECT_EQ(ApplyFieldFormat("2000000000", "7"), "7");
    EXPECT_EQ(ApplyFieldFormat("0,2000000000", ""), "");
    EXPECT_EQ(ExpandFieldTokens("<{Nr:2000000000}>", "Nr=7\t"), "<7>");
    EXPECT_EQ(ApplyFieldFormat(QString::number(kMaxValueFormatWidth), "").size(), kMaxValueFormatWidth);
}

// A hundred thousand tokens must expand correctly in one call.
TEST(FieldTokens, ManyTokensReadInOnePass)
{
    const QString text = QString("{a}.").repeated(100000);
    EXPECT_EQ(ExpandFieldTokens(text, "a=1\t"), QString("1.").repeated(100000));
}

// Renaming ignores case and keeps each token's format, and "Names" is not taken for "Name". With
// "a=b\tb=c" the token {a} ends as {c}.
TEST(FieldTokens, RenamesTokensIgnoringCase)
{
    EXPECT_EQ(RenameFieldTokens("{name} {Name:3} {NAME[DB]long} {Names}", "Name=FullName"),
              "{FullName} {FullName:3} {FullName[DB]long} {Names}");
    EXPECT_EQ(RenameFieldTokens("{a} {b}", "a=b\tb=c"), "{c} {c}");
    EXPECT_EQ(RenameFieldTokens("{a}", "nothing"), "{a}");
}

TEST(FieldTokens, TakesATokenApart)
{
    EXPECT_EQ(GetFieldTokenName("{Born[DB]Date|long}"), "Born");
    EXPECT_EQ(GetFieldTokenFormat("{Born[DB]Date|long}"), "Date|long");
    EXPECT_EQ(GetFieldTokenName("{Born:Date|long}"), "Born");
    EXPECT_EQ(GetFieldTokenFormat("{Born:Date|long}"), "Date|long");
    EXPECT_EQ(GetFieldTokenName("{Born}"), "Born");
    EXPECT_EQ(GetFieldTokenFormat("{Born}"), "");
}

DateTimeValue day(int y, int m, int d)
{
    return ToDateTimeValue(QDate(y, m, d));
}

// 2025's first Monday is January 6, so January 1 still counts in the previous year's week 53.
TEST(Calendar, WeeksFromTheFirstMonday)
{
    EXPECT_EQ(WeeksInYear(2024), 53);
    EXPECT_EQ(WeeksInYear(2020), 52);
    EXPECT_EQ(WeeksInYear(2012), 53);
    EXPECT_EQ(WeekNumber(day(2025, 1, 1)), 53);
    EXPECT_EQ(WeekNumber(day(2025, 1, 6)), 1);
    EXPECT_EQ(WeekNumber(day(2025, 1, 12)), 1);
    EXPECT_EQ(WeekNumber(day(2025, 1, 13)), 2);
    // An afternoon counts towards the next day.
    EXPECT_EQ(WeekNumber(day(2025, 1, 12) + 0.75), 2);
    EXPECT_EQ(WeekStartDate(2025, 1), day(2025, 1, 6));
    EXPECT_EQ(WeekStartDate(2025, 2), day(2025, 1, 13));
}

// Checks WeeksInYear against a brute-force count of Mondays over two centuries.
TEST(Calendar, WeeksInYearCountsMondays)
{
    for (int year = 1900; year <= 2100; ++year) {
        int mondays = 0;
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
            mondays += d.dayOfWeek() == 1;
        EXPECT_EQ(WeeksInYear(year), mondays) << year;
    }
}

// Adding months clips the day to the target month's length. Calls without a date start from the
// held today, 2024-03-15.
TEST(Calendar, MonthsAndDaysAdded)
{
    const ScopedFormat swedish(FormatSettings::Swedish(), QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    EXPECT_EQ(AddMonthsToDateText(12, day(2024, 2, 29)), "2025-02-28");
    EXPECT_EQ(AddMonthsToDateText(1, day(2024, 3, 15)), "2024-04-15");
    EXPECT_EQ(AddMonthsToDateText(1, day(2025, 1, 31)), "2025-02-28");
    EXPECT_EQ(AddMonthsToDateText(13, day(2024, 12, 31)), "2026-01-31");
    EXPECT_EQ(AddMonthsToDateText(-1, day(2024, 3, 31)), "2024-02-29");
    EXPECT_EQ(AddMonthsToDateText(1), "2024-04-15");
    EXPECT_EQ(AddDaysToDateText(30, day(2024, 12, 15)), "2025-01-14");
    EXPECT_EQ(AddDaysToDateText(10), "2024-03-25");
    EXPECT_EQ(IsLeapYear(1900), false);
    EXPECT_EQ(IsLeapYear(2000), true);
    EXPECT_EQ(DaysInMonthOfDate(day(2023, 2, 3)), 28);
    EXPECT_EQ(GetDateMonth(day(2023, 2, 3)), 2);
}

} // namespace
