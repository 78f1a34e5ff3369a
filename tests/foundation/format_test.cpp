/*
 * Tests the date-value conversions, date and number pattern formatting, checked printf-style
 * formatting, the two rounding helpers, and format settings taken from the system locale. Most
 * tests build Swedish and US FormatSettings, run a table of patterns through the formatter and
 * stream the pattern on failure so the broken case is named. The last test reads and changes the
 * shared language state, so it resets that state before and after.
 */
#include "foundation/dates/date_time_format.h"
#include "foundation/dates/date_time_value.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/rounding.h"
#include "tests/common/temp_dir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

using namespace vantix;

TEST(DateTimeValue, EpochAndConversions)
{
    // Day zero is 1899-12-30, so 1900-01-01 lies two days later and gives 2.0.
    EXPECT_EQ(ToDateTimeValue(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(ToDateTimeValue(QDate(1900, 1, 1)), 2.0);
    // 2024-02-29 is day 45351 and 18:00 is 18/24 = 0.75 of a day, giving 45351.75.
    EXPECT_DOUBLE_EQ(ToDateTimeValue(QDate(2024, 2, 29), QTime(18, 0)), 45351.75);
    EXPECT_EQ(FromDateTimeValue(45351.75), QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
    // Before the epoch the fraction counts forward from midnight.
    EXPECT_DOUBLE_EQ(ToDateTimeValue(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    // Converting back from the negative value must rebuild the same moment, so the forward-counted
    // fraction survives the round trip.
    EXPECT_EQ(FromDateTimeValue(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // An invalid QDateTime maps to the kNoDate value rather than to a day number.
    EXPECT_EQ(ToDateTimeValue(QDateTime()), kNoDate);
    EXPECT_FALSE(HasTimePart(45351.0));
    EXPECT_TRUE(HasTimePart(45351.5));
    // A value far past any representable date gives an invalid QDateTime instead of a wrapped
    // date.
    EXPECT_FALSE(FromDateTimeValue(1e300).isValid());
}

TEST(DateTimeFormat, TokensUnderSwedishAndUsSettings)
{
    const auto sv = FormatSettings::Swedish();
    const auto us = FormatSettings::EnglishUS();
    // The 45 milliseconds are what the z and zzz cases print, unpadded and padded to three digits.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    struct Case
    {
        const char *pattern;
        const FormatSettings *fs;
        const char *expected;
    };
    // Slashes and colons in a pattern stand for the settings' separators, which is why "yy/m/d"
    // gives 24-3-5 in Swedish but 24/3/5 in US. "mm" after an hour token means minutes, quoted
    // text is copied literally, an empty pattern acts as "c", and an unknown letter passes
    // through.
    const Case cases[] = {
        {"yyyy-mm-dd", &sv, "2024-03-05"},
        {"yy/m/d", &sv, "24-3-5"},
        {"yy/m/d", &us, "24/3/5"},
        {"hh:mm:ss", &sv, "14:07:09"},
        {"h:m", &sv, "14:7"},
        {"hh:nn", &sv, "14:07"},
        {"mmm mmmm", &sv, "mar mars"},
        {"ddd dddd", &us, "Tue Tuesday"},
        {"ddddd", &sv, "2024-03-05"},
        {"ddddd", &us, "3/5/2024"},
        {"dddddd", &sv, "den 5 mars 2024"},
        {"h:nn am/pm", &us, "2:07 pm"},
        {"h:nn AM/PM", &us, "2:07 PM"},
        {"h a/p", &us, "2 p"},
        {"t", &us, "2:07 PM"},
        {"tt", &sv, "14:07:09"},
        {"z zzz", &sv, "45 045"},
        {"'mm'\"dd\" mm", &sv, "mmdd 03"},
        {"c", &sv, "2024-03-05 14:07:09"},
        {"", &sv, "2024-03-05 14:07:09"},
        {"YYYY MM DD", &sv, "2024 03 05"},
        {"x", &sv, "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), t, *c.fs), QString::fromUtf8(c.expected))
            << c.pattern;
    // With no time part, "c" prints only the date.
    EXPECT_EQ(FormatDateTime("c", ToDateTimeValue(QDate(2024, 3, 5)), sv), "2024-03-05");
    // Half past midnight in twelve-hour form shows the hour as 12, not 0.
    EXPECT_EQ(FormatDateTime("h AMPM", QDateTime(QDate(2024, 1, 1), QTime(0, 30)), us), "12 AM");
}

TEST(NumberFormat, PatternsRoundHalvesAwayFromZero)
{
    const auto sv = FormatSettings::Swedish();
    const auto us = FormatSettings::EnglishUS();
    struct Case
    {
        const char *pattern;
        double value;
        const FormatSettings *fs;
        const char *expected;
    };
    // 2.675 has no exact binary form, yet it must still print as 2.68, so the pattern rounds the
    // decimal half away from zero. A pattern with three sections picks positive, negative or zero
    // text, and "#" prints nothing for zero.
    const Case cases[] = {
        {"0.00", 2.675, &us, "2.68"},
        {"0.00", 2.675, &sv, "2,68"},
        {"0.00", -2.675, &us, "-2.68"},
        {"0", 2.5, &us, "3"},
        {"0", -0.4, &us, "0"},
        {"#,##0", 1234567.5, &us, "1,234,568"},
        {"#,##0", 999, &us, "999"},
        {"#,##0.##", 1234.5, &us, "1,234.5"},
        {"0.0#", 3, &us, "3.0"},
        {"000", 7, &us, "007"},
        {"#", 0, &us, ""},
        {"0.00;(0.00);zero", -1.5, &us, "(1.50)"},
        {"0.00;(0.00);zero", 0, &us, "zero"},
        {"'kr '0", 12, &us, "kr 12"},
        {"0.00E+00", 12345, &us, "1.23E+04"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value, *c.fs), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
    // The Swedish thousands separator is a no-break space, U+00A0, not an ordinary space.
    EXPECT_EQ(FormatFloat("#,##0", 1234, sv), QString("1") + QChar(0xA0) + "234");
    EXPECT_EQ(FloatToStr(0.1, sv), "0,1");
    // FloatToStr gives fifteen significant digits for a value with no short decimal form.
    EXPECT_EQ(FloatToStr(1.0 / 3, us), "0.333333333333333");
}

TEST(CheckedFormat, MatchingArgumentsFormat)
{
    const auto us = FormatSettings::EnglishUS();
    bool ok = false;
    // ok is set to true when every specifier matches its argument.
    EXPECT_EQ(FormatChecked("%d of %s", {3, QString("ten")}, &ok, us), "3 of ten");
    EXPECT_TRUE(ok);
    // Width pads with spaces on the left, "-" pads on the right, and a precision on %d pads with
    // zeros (7 becomes 007).
    EXPECT_EQ(FormatChecked("[%5d|%-4s|%.3d]", {42, QString("ab"), 7}, &ok, us), "[   42|ab  |007]");
    // An index prefix picks an argument by position, so arguments can be used out of order.
    EXPECT_EQ(FormatChecked("%1:s %0:s", {QString("a"), QString("b")}, &ok, us), "b a");
    // 12.25 rounds to 12.3 (half away from zero), and %% prints one percent sign.
    EXPECT_EQ(FormatChecked("%.1f%%", {12.25}, &ok, us), "12.3%");
    EXPECT_EQ(FormatChecked("%x", {255}, &ok, us), "FF");
    // %n uses the settings' grouping and two decimals by default.
    EXPECT_EQ(FormatChecked("%n", {1234.5}, &ok, us), "1,234.50");
    // The most negative 64-bit value must print in full without overflowing on negation.
    EXPECT_EQ(FormatChecked("%d", {std::numeric_limits<qlonglong>::min()}, &ok, us), "-9223372036854775808");
    EXPECT_TRUE(ok);
}

TEST(CheckedFormat, MismatchGivesTheRawText)
{
    const auto us = FormatSettings::EnglishUS();
    struct Case
    {
        const char *format;
        QVariantList args;
    };
    // Each case breaks the format a different way: too few arguments, wrong type, a "*" width, an
    // unknown conversion, a lone trailing %, or an index beyond the list.
    const Case cases[] = {
        {"%s and %s", {QString("one")}},
        {"%d", {QString("x")}},
        {"%s", {5}},
        {"%*d", {5, 5}},
        {"%q", {5}},
        {"trailing %", {}},
        {"%5:s", {QString("a")}},
        // An index too large for any argument list, also one past 32 bits.
        {"%1001:s", {QString("a")}},
        {"%99999999999999999999:s", {QString("a")}},
    };
    for (const auto &c : cases) {
        // ok starts true so the check proves the call cleared it.
        bool ok = true;
        // On any mismatch the format text itself comes back unchanged.
        EXPECT_EQ(FormatChecked(c.format, c.args, &ok, us), QString(c.format));
        EXPECT_FALSE(ok) << c.format;
    }
}

TEST(Rounding, HalvesToEvenAndAway)
{
    // RoundHalfEven sends exact halves to the even neighbour (0.5 to 0, 2.5 to 2), while
    // RoundHalfAway sends them away from zero.
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(0.49), 0);
}

// A locale of no language (C, POSIX, as on a fresh machine) takes the
// interface language's formats: Swedish without a language file.
TEST(FormatSettingsFromSystem, ALocaleOfNoLanguageTakesTheInterfacesFormats)
{
    // Only a C or POSIX system locale exercises this path, so the test skips everywhere else.
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "the system locale has a language: " << QLocale::system().name().toStdString();
    // With no language file loaded the interface speaks Swedish, so FromSystem must give Swedish
    // formats.
    ResetLanguageState();
    const FormatSettings swedish = FormatSettings::FromSystem();
    EXPECT_EQ(swedish.shortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(swedish.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(FormatDateTime(swedish.shortDateFormat, QDateTime(QDate(2020, 8, 15), QTime(10, 51, 39)), swedish),
              "2020-08-15");
    EXPECT_EQ(FormatDateTime(swedish.longTimeFormat, QDateTime(QDate(2020, 8, 15), QTime(10, 51, 39)), swedish),
              "10:51:39");

    test::TempDir folder;
    // A language file with only an empty section still switches the interface to English, and
    // FromSystem then follows with US formats.
    folder.write("English.lng", "[Texts]\r\n");
    ASSERT_TRUE(LoadLanguageFile(folder.filePath("English.lng")));
    EXPECT_EQ(FormatSettings::FromSystem().shortDateFormat, FormatSettings::EnglishUS().shortDateFormat);
    // Reset again so the English state does not leak into later tests.
    ResetLanguageState();
}
