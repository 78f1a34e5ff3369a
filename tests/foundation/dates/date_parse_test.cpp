/*
 * Checks the date reading and writing helpers against fixed locale settings and a fixed current
 * moment. Each block pins FormatSettings and the clock with ScopedFormat, so year completion and
 * CurrentTimeHHNN do not depend on the machine running the tests. Expected values are built with D
 * in the same DateTimeValue form the readers return. Readers that return a plain value use 0 for
 * rejected text, while LocaleStrToDate and LocaleStrToDateTime report failure through ok. Case
 * tables run in loops that stream the input into any failure message.
 */
#include "foundation/dates/date_forms.h"
#include "foundation/dates/date_parse.h"
#include "foundation/format_settings.h"


#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Time parts default to midnight, so each case gives only the fields it checks.
DateTimeValue D(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return ToDateTimeValue(QDate(y, m, d), QTime(h, n, s));
}

// The pinned year 2024 completes dates that have no year, for example "05-17" becomes 2024-05-17,
// and 14:07 is what CurrentTimeHHNN must print.
const QDateTime kToday(QDate(2024, 6, 10), QTime(14, 7, 3));

// Swedish settings with a dot separator and a day-first short format, used to see ParseIsoDateTime
// fall back to locale reading.
FormatSettings German()
{
    FormatSettings fs = FormatSettings::Swedish();
    fs.dateSeparator = '.';
    fs.shortDateFormat = "dd.mm.yyyy";
    fs.localeName = "de_DE";
    return fs;
}

// An expected value of 0 marks text the reader must reject.
struct TextCase
{
    const char *text;
    DateTimeValue expected;
};

} // namespace

TEST(DateParse, IsoReaderBySwedishLocale)
{
    ScopedFormat pin(FormatSettings::Swedish(), kToday);
    // The ISO reader accepts '-' or '/' between fields, surrounding spaces, and a space or 'T'
    // before the time, but needs two-digit month and day. So "2024-5-7" fails here, while
    // LocaleStrToDate accepts it below.
    const TextCase cases[] = {
        {"2024-05-17", D(2024, 5, 17)},
        {"2024/05/17", D(2024, 5, 17)},
        {"  2024-05-17 ", D(2024, 5, 17)},
        {"2024-05-17 08:30", D(2024, 5, 17, 8, 30)},
        {"2024-05-17T08:30:15", D(2024, 5, 17, 8, 30, 15)},
        {"2024-13-01", 0},
        {"2024-02-30", 0},
        {"2024-5-7", 0},
        {"2024-05-17 25:00", 0},
        {"2024-05-17 xx:30", 0},
        {"17.05.2024", 0}, // not the Swedish form
        {"", 0},
        {"not a date", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ParseIsoDateTime(c.text), c.expected) << c.text;
}

// When the ISO form fails, the text is read by the active locale's short format, day-first with
// dots under German and month-first with a time under EnglishUS.
TEST(DateParse, IsoReaderFallsBackToLocaleConversion)
{
    {
        ScopedFormat pin(German(), kToday);
        EXPECT_DOUBLE_EQ(ParseIsoDateTime("17.05.2024"), D(2024, 5, 17));
    }
    {
        ScopedFormat pin(FormatSettings::EnglishUS(), kToday);
        EXPECT_DOUBLE_EQ(ParseIsoDateTime("05/17/2024 08:30"), D(2024, 5, 17, 8, 30));
    }
}

// valueOr(-1) turns a failed conversion into -1, which no expected date equals.
TEST(DateParse, LocaleConversion)
{
    {
        ScopedFormat pin(FormatSettings::Swedish(), kToday);
        EXPECT_DOUBLE_EQ(LocaleStrToDate("2024-5-7").valueOr(-1), D(2024, 5, 7));
        EXPECT_DOUBLE_EQ(LocaleStrToDate("05-17").valueOr(-1), D(2024, 5, 17)); // current year
        // Date-only conversion rejects a trailing time part, so the date-and-time variant is
        // needed for it.
        EXPECT_FALSE(LocaleStrToDate("2024-05-17 08:30").ok);
        EXPECT_DOUBLE_EQ(LocaleStrToDateTime("2024-05-17 08:30").valueOr(-1), D(2024, 5, 17, 8, 30));
        // A time with no date is placed on 1899-12-30.
        EXPECT_DOUBLE_EQ(LocaleStrToDateTime("08:30").valueOr(-1), D(1899, 12, 30, 8, 30));
        EXPECT_FALSE(LocaleStrToDateTime("12").ok);
        EXPECT_FALSE(LocaleStrToDate("2024/05/17").ok);
        EXPECT_FALSE(LocaleStrToDate("2024-05-17x").ok);
    }
    {
        ScopedFormat pin(FormatSettings::EnglishUS(), kToday);
        EXPECT_DOUBLE_EQ(LocaleStrToDate("5/17/2024").valueOr(-1), D(2024, 5, 17));
        // Two-digit years pivot between 49 and 50: "49" becomes 2049 and "50" becomes 1950.
        EXPECT_DOUBLE_EQ(LocaleStrToDate("5/17/49").valueOr(-1), D(2049, 5, 17));
        EXPECT_DOUBLE_EQ(LocaleStrToDate("5/17/50").valueOr(-1), D(1950, 5, 17));
        // AM and PM are read without regard to case, 12 AM gives hour 0, and hour 13 with PM is
        // rejected.
        EXPECT_DOUBLE_EQ(LocaleStrToDateTime("5/17/2024 1:30 PM").valueOr(-1), D(2024, 5, 17, 13, 30));
        EXPECT_DOUBLE_EQ(LocaleStrToDateTime("5/17/2024 12:05 am").valueOr(-1), D(2024, 5, 17, 0, 5));
        EXPECT_FALSE(LocaleStrToDateTime("5/17/2024 13:30 PM").ok);
        EXPECT_FALSE(LocaleStrToDate("17/5/2024").ok);
    }
}

// Pattern letters may be upper or lower case. MMM and MMMM match Swedish month names and DDD and
// DDDD match weekday names, in any letter case. AMPM and AP read 12-hour suffixes.
TEST(DateParse, PatternReader)
{
    ScopedFormat pin(FormatSettings::Swedish(), kToday);
    struct Case
    {
        const char *pattern;
        const char *text;
        DateTimeValue expected;
    };
    // "5/7/2024" shows DD and MM also take single digits. A time-only pattern lands on 0001-01-01,
    // unlike the 1899-12-30 that locale conversion gives.
    const Case cases[] = {
        {"DD/MM/YYYY", "17/05/2024", D(2024, 5, 17)},
        {"MM/DD/YYYY", "05/17/2024", D(2024, 5, 17)},
        {"dd/mm/yyyy", "17/05/2024", D(2024, 5, 17)},
        {"DD.MM.YY", "17.05.49", D(2049, 5, 17)},
        {"DD.MM.YY", "17.05.50", D(1950, 5, 17)},
        {"DD MMM YYYY", "17 MAJ 2024", D(2024, 5, 17)},
        {"DD MMM YYYY", "17 maj 2024", D(2024, 5, 17)},
        {"DDDD DD MMMM YYYY", "fredag 17 maj 2024", D(2024, 5, 17)},
        {"DDDD DD MMMM YYYY", "söndag 19 maj 2024", D(2024, 5, 19)},
        {"DDD DD/MM/YYYY", "fre 17/05/2024", D(2024, 5, 17)},
        {"YYYY-MM-DD HH:NN AMPM", "2024-05-17 12:30 PM", D(2024, 5, 17, 12, 30)},
        {"YYYY-MM-DD HH:NN AMPM", "2024-05-17 12:30 AM", D(2024, 5, 17, 0, 30)},
        {"YYYY-MM-DD HH:NN AMPM", "2024-05-17 01:30 PM", D(2024, 5, 17, 13, 30)},
        {"YYYY-MM-DD HH:NN:SS", "2024-05-17 08:30:15", D(2024, 5, 17, 8, 30, 15)},
        {"HH:NN AP", "09:15 P", D(1, 1, 1, 21, 15)},
        {"DD/MM/YYYY", "5/7/2024", D(2024, 7, 5)},
        {"DD/MM/YYYY", "32/01/2024", 0},
        {"DD/MM/YYYY", "31/02/2024", 0},
        {"DD/MM/YYYY", "xx/yy/zzzz", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(DecodeDateByPattern(c.pattern, c.text), c.expected) << c.pattern << " " << c.text;

    // An empty pattern falls back to reading the ISO form.
    EXPECT_DOUBLE_EQ(ParseDateByPattern("2024-05-17", ""), D(2024, 5, 17));
    EXPECT_DOUBLE_EQ(ParseDateByPattern("17/05/2024", "DD/MM/YYYY"), D(2024, 5, 17));
    // MatchesDatePattern also rejects dates that do not exist, such as 31 February.
    EXPECT_TRUE(MatchesDatePattern("17/05/2024", "DD/MM/YYYY"));
    EXPECT_FALSE(MatchesDatePattern("31/02/2024", "DD/MM/YYYY"));
    // Before 1899-12-30 is no date for the test.
    EXPECT_FALSE(MatchesDatePattern("01/01/1800", "DD/MM/YYYY"));
}

// The last argument lets TryParseDateTime retry day-first after a month-first reading fails. On
// failure the target keeps its old value, 42.
TEST(DateParse, TolerantReading)
{
    ScopedFormat pin(FormatSettings::Swedish(), kToday);
    DateTimeValue v = 42;
    // Month 13 makes the month-first reading fail, so this text is only accepted when the retry is
    // allowed.
    EXPECT_FALSE(TryParseDateTime("13/05/2024", v, false));
    EXPECT_DOUBLE_EQ(v, 42); // untouched
    EXPECT_TRUE(TryParseDateTime("13/05/2024", v, true));
    EXPECT_DOUBLE_EQ(v, D(2024, 5, 13)); // day-first after month-first failed
    EXPECT_TRUE(TryParseDateTime("05/06/2024", v, true));
    EXPECT_DOUBLE_EQ(v, D(2024, 5, 6)); // ambiguous: month first
    EXPECT_TRUE(TryParseDateTime("2024-05-17 08:30", v, false));
    EXPECT_DOUBLE_EQ(v, D(2024, 5, 17, 8, 30));
    v = 42;
    EXPECT_FALSE(TryParseDateTime("rubbish", v, true));
    EXPECT_DOUBLE_EQ(v, 42);
}

// IsValidDate compares the text with the shape of the short date format. Padded Swedish needs
// two-digit fields and '-'. Unpadded EnglishUS takes one or two digits, but not three, with '/'
// and a four-digit year.
TEST(DateParse, IsValidDateFollowsTheShortDateShape)
{
    {
        ScopedFormat pin(FormatSettings::Swedish(), kToday);
        EXPECT_TRUE(IsValidDate("2024-05-17"));
        EXPECT_FALSE(IsValidDate("2024-5-17"));
        EXPECT_FALSE(IsValidDate("2024/05/17"));
        EXPECT_FALSE(IsValidDate("2024-02-30"));
        EXPECT_FALSE(IsValidDate("2024-0a-17"));
        EXPECT_FALSE(IsValidDate(""));
    }
    // An unpadded format gives the same answers whatever day it is.
    for (const QDate today : {QDate(2024, 1, 5), QDate(2024, 12, 25)}) {
        ScopedFormat pin(FormatSettings::EnglishUS(), QDateTime(today, QTime(9, 0)));
        EXPECT_TRUE(IsValidDate("5/17/2024")) << today.toString().toStdString();
        EXPECT_TRUE(IsValidDate("12/1/2024")) << today.toString().toStdString();
        EXPECT_TRUE(IsValidDate("05/17/2024")) << today.toString().toStdString();
        EXPECT_FALSE(IsValidDate("5-17-2024"));
        EXPECT_FALSE(IsValidDate("5/17/24"));
        EXPECT_FALSE(IsValidDate("123/1/2024"));
    }
}

// NormalizeDateSeparator turns '/' and '-' into the locale separator. ParseDateOrZero normalizes
// first, then reads in locale order and gives 0 on failure.
TEST(DateParse, SeparatorsAndDateOrZero)
{
    {
        ScopedFormat pin(FormatSettings::Swedish(), kToday);
        EXPECT_EQ(NormalizeDateSeparator("2024/05-17"), "2024-05-17");
        EXPECT_DOUBLE_EQ(ParseDateOrZero("2024/05/17"), D(2024, 5, 17));
        EXPECT_DOUBLE_EQ(ParseDateOrZero("17/05/2024"), 0);
        EXPECT_DOUBLE_EQ(ParseDateOrZero("2024-02-30"), 0);
    }
    {
        ScopedFormat pin(FormatSettings::EnglishUS(), kToday);
        EXPECT_EQ(NormalizeDateSeparator("5-17-2024"), "5/17/2024");
        EXPECT_DOUBLE_EQ(ParseDateOrZero("5-17-2024"), D(2024, 5, 17));
    }
}

// After the target, the optional arguments run milliseconds, seconds, minutes, hours, as the 500,
// 15, 30, 8 call shows. Only years 1 to 9999 are accepted, and every failure leaves v at 7.
TEST(DateParse, EncodeDateTime)
{
    DateTimeValue v = 7;
    EXPECT_TRUE(TryEncodeDateTime(2024, 2, 29, v));
    EXPECT_DOUBLE_EQ(v, D(2024, 2, 29));
    EXPECT_TRUE(TryEncodeDateTime(2024, 5, 17, v, 500, 15, 30, 8));
    EXPECT_DOUBLE_EQ(v, ToDateTimeValue(QDate(2024, 5, 17), QTime(8, 30, 15, 500)));
    v = 7;
    EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, v));
    EXPECT_FALSE(TryEncodeDateTime(2024, 5, 17, v, 0, 0, 0, 24));
    EXPECT_FALSE(TryEncodeDateTime(2024, 5, 17, v, 1000));
    EXPECT_FALSE(TryEncodeDateTime(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDateTime(10000, 1, 1, v));
    EXPECT_DOUBLE_EQ(v, 7);
}

// ISO dates ignore the locale, but the short time part follows the locale's time format, so
// EnglishUS gives "8:05 AM".
TEST(DateForms, FixedOutputForms)
{
    const DateTimeValue v = D(2024, 5, 17, 8, 5, 9);
    {
        ScopedFormat pin(FormatSettings::Swedish(), kToday);
        EXPECT_EQ(FormatIsoDate(v), "2024-05-17");
        EXPECT_EQ(FormatIsoDateTime(v), "2024-05-17 08:05:09");
        EXPECT_EQ(FormatIsoDateShortTime(v), "2024-05-17 08:05");
        EXPECT_EQ(CurrentTimeHHNN(), "14:07");
    }
    {
        ScopedFormat pin(FormatSettings::EnglishUS(), kToday);
        EXPECT_EQ(FormatIsoDate(v), "2024-05-17");
        EXPECT_EQ(FormatIsoDateShortTime(v), "2024-05-17 8:05 AM");
    }
    EXPECT_EQ(YearOfDate(v), 2024);
    // DateTimeValue 0 falls in 1899.
    EXPECT_EQ(YearOfDate(0), 1899);
}
