/*
 * Checks small text and number helpers: digit tests, reading floats with either decimal separator,
 * padding and quoting, hex parsing with and without a status, colours, mod-10 check digits, text
 * pieces, code page 850 conversion, encoding of field names into control names and scaling to fit
 * a box.
 */
#include "foundation/numbers/check_digits.h"
#include "foundation/format_settings.h"
#include "foundation/graphics/hex_color.h"
#include "foundation/numbers/number_text.h"
#include "foundation/graphics/scale_to_fit.h"
#include "foundation/text/text_conversions.h"


#include <gtest/gtest.h>

#include <limits>

using namespace vantix;

TEST(NumberText, DigitTests)
{
    // Empty text counts as digits only, and only ASCII digits count.
    EXPECT_TRUE(IsDigitsOnly(""));
    EXPECT_TRUE(IsDigitsOnly("0123"));
    EXPECT_FALSE(IsDigitsOnly("12a"));
    EXPECT_FALSE(IsDigitsOnly("-12"));
    EXPECT_FALSE(IsDigitsOnly(QString::fromUtf8("١٢"))); // digits of another script
    EXPECT_EQ(DigitsOnly("COM3"), "3");
    EXPECT_EQ(DigitsOnly("a1-b2 c3"), "123");
    EXPECT_EQ(DigitsOnly("abc"), "");
}

TEST(NumberText, FloatsWithEitherSeparator)
{
    for (const auto &settings : {FormatSettings::Swedish(), FormatSettings::EnglishUS()}) {
        // Pins each format in turn; the results must not depend on the locale's own separator.
        ScopedFormat pin(settings);
        SCOPED_TRACE(settings.localeName.toStdString());
        EXPECT_DOUBLE_EQ(StrToFloatAny("3.5"), 3.5);
        EXPECT_DOUBLE_EQ(StrToFloatAny("3,5"), 3.5);
        EXPECT_DOUBLE_EQ(StrToFloatAny(" -2,25 "), -2.25);
        // A text with both separators is not read as grouped thousands but gives 0.
        EXPECT_DOUBLE_EQ(StrToFloatAny("1.234,5"), 0);
        EXPECT_DOUBLE_EQ(StrToFloatAny("1,234.5"), 0);
        EXPECT_DOUBLE_EQ(StrToFloatAny(""), 0);
        EXPECT_DOUBLE_EQ(StrToFloatAny("abc"), 0);
        EXPECT_DOUBLE_EQ(StrToFloatAny("12"), 12);
    }
}

TEST(NumberText, Padding)
{
    // Truncation keeps the leftmost characters, as in "ab" from "abcd".
    EXPECT_EQ(PadLeft(4, "ab", false, '*'), "**ab");
    EXPECT_EQ(PadLeft(2, "abcd", false, '*'), "abcd");
    EXPECT_EQ(PadLeft(2, "abcd", true, '*'), "ab");
    EXPECT_EQ(PadLeft(0, "abcd", true, '*'), "");
    EXPECT_EQ(ZeroPad(5, 42, false), "00042");
    EXPECT_EQ(ZeroPad(2, 12345, true), "12");
    EXPECT_EQ(ZeroPad(2, 12345, false), "12345");
    // The sign is part of the padded text, so the zeros land before it.
    EXPECT_EQ(ZeroPad(5, -42, false), "00-42");
    // Inner single quotes are doubled before wrapping.
    EXPECT_EQ(QuoteIf("O'Brien", true), "'O''Brien'");
    EXPECT_EQ(QuoteIf("", true), "''");
    EXPECT_EQ(QuoteIf("O'Brien", false), "O'Brien");
}

TEST(HexColor, HexTexts)
{
    // A leading "$" is optional and case does not matter; any other character, a space included,
    // gives 0.
    EXPECT_EQ(HexToInt64("$1F"), 31);
    EXPECT_EQ(HexToInt64("1f"), 31);
    EXPECT_EQ(HexToInt64("F"), 15);
    EXPECT_EQ(HexToInt64("xyz"), 0);
    EXPECT_EQ(HexToInt64(""), 0);
    EXPECT_EQ(HexToInt64("$"), 0);
    EXPECT_EQ(HexToInt64("1 F"), 0);
    EXPECT_EQ(HexToInt64("7FFFFFFFFFFFFFFF"), std::numeric_limits<std::int64_t>::max());
    // Sixteen digits wrap to the signed range, and a seventeenth significant digit gives 0.
    EXPECT_EQ(HexToInt64("FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(HexToInt64("10000000000000000"), 0);
    EXPECT_EQ(HexToDecStr("$1F"), "31");
    EXPECT_EQ(HexToDecStr("xyz"), "0");
}

TEST(HexColor, CheckedHexTellsFailureFromZero)
{
    // Unlike HexToInt64, the status tells a real zero from unreadable or overflowing text.
    const HexValue zero = ReadHexInt64("00");
    EXPECT_EQ(zero.status, HexStatus::Ok);
    EXPECT_EQ(zero.value, 0);
    EXPECT_EQ(ReadHexInt64("xyz").status, HexStatus::Unreadable);
    EXPECT_EQ(ReadHexInt64("").status, HexStatus::Unreadable);
    EXPECT_EQ(ReadHexInt64("10000000000000000").status, HexStatus::Overflow);
    // Leading zeros do not count toward the overflow, so more than sixteen digits still read as
    // 31.
    const HexValue padded = ReadHexInt64("$00000000000000000001F");
    EXPECT_TRUE(padded.ok());
    EXPECT_EQ(padded.value, 31);
    const HexValue uid = ReadHexInt64("04A1B2C3D4E5F6");
    EXPECT_TRUE(uid.ok());
    EXPECT_EQ(uid.value, 0x04A1B2C3D4E5F6);
}

TEST(HexColor, Colours)
{
    // The text is red, green, blue from the left, while the integer holds red in its lowest byte:
    // "12ab3C" gives 0x3CAB12.
    EXPECT_EQ(HexToColor("FF0000"), 255);
    EXPECT_EQ(HexToColor("$0000FF"), 0xFF0000);
    EXPECT_EQ(HexToColor("12ab3C"), 0x3CAB12);
    EXPECT_EQ(HexToColor("GGGGGG"), -1);
    // Anything but six hex digits gives -1.
    EXPECT_EQ(HexToColor("FFF"), -1);
    EXPECT_EQ(HexToColor(""), -1);
    EXPECT_EQ(ColorToHex(255), "FF0000");
    EXPECT_EQ(ColorToHex(0x3CAB12), "12AB3C");
    EXPECT_EQ(ColorToHex(0), "000000");
    int r = -1;
    int g = -1;
    int b = -1;
    EXPECT_TRUE(SplitHexColor("$12AB3c", r, g, b));
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0xAB);
    EXPECT_EQ(b, 0x3C);
    r = g = b = -1;
    // On failure the outputs are left as they were.
    EXPECT_FALSE(SplitHexColor("zz0000", r, g, b));
    EXPECT_FALSE(SplitHexColor("1234567", r, g, b));
    EXPECT_EQ(r, -1);
}

TEST(CheckDigits, KnownVectors)
{
    struct Case
    {
        const char *digits;
        int weighting;
        const char *expected;
    };
    // Weighting 1 doubles every second digit from the right and sums the digits of each product:
    // for "79", 9 gives 18, counted as 9, plus 7 is 16, so the check digit is 4. Weighting 2 uses
    // weights 3 and 1 from the right: 27 + 7 is 34, giving 6. Weighting 0 gives the same as 1
    // here, and any non-digit or empty input gives an empty result.
    const Case cases[] = {
        {"79", 1, "4"},
        {"79", 2, "6"},
        {"79", 3, "5"}, // 2,1 weights without the 9 step: 18 + 7
        {"79", 0, "4"},
        {"1a", 1, ""},
        {"", 1, ""},
        {"7992739871", 1, "3"},     // Luhn
        {"49015420323751", 1, "8"}, // IMEI 490154203237518
        {"0", 1, "0"},
        {"400638133393", 2, "1"}, // EAN-13 4006381333931
        {"590123412345", 2, "7"}, // EAN-13 5901234123457
        {"978030640615", 2, "7"}, // ISBN-13 9780306406157
        {"9638507", 2, "4"},      // EAN-8 96385074
    };
    for (const auto &c : cases)
        EXPECT_EQ(Mod10CheckDigit(c.digits, c.weighting), c.expected) << c.digits << " / " << c.weighting;
    EXPECT_EQ(LuhnCheckDigit("7992739871"), "3");
    EXPECT_EQ(LuhnCheckDigit("1a"), "");
}

TEST(TextConversions, Pieces)
{
    EXPECT_EQ(ReverseText("abc"), "cba");
    EXPECT_EQ(ReverseText(""), "");
    EXPECT_EQ(RightText("abc", 2), "bc");
    EXPECT_EQ(RightText("abc", 5), "abc");
    EXPECT_EQ(RightText("abc", 0), "");
    EXPECT_EQ(LastChar("abc"), QChar('c'));
    EXPECT_EQ(LastChar(""), QChar(0));
    // LastPos counts from 1 and is case-sensitive, with 0 for no match; an empty needle gives the
    // length.
    EXPECT_EQ(LastPos("a", "banana"), 6);
    EXPECT_EQ(LastPos("an", "banana"), 4);
    EXPECT_EQ(LastPos("A", "banana"), 0);
    EXPECT_EQ(LastPos("", "abc"), 3);
    EXPECT_EQ(TextBeforeBlank("ab cd"), "ab");
    EXPECT_EQ(TextBeforeBlank("abc"), "abc");
    EXPECT_EQ(TextAfterBlank("ab cd ef"), "cd ef");
    // With no blank, TextAfterBlank returns the text "-1".
    EXPECT_EQ(TextAfterBlank("abc"), "-1");
}

TEST(TextConversions, OemText)
{
    // Bytes 0x94, 0x86, 0x8E, 0x81 (Windows-1252 ” † Ž and the unused 0x81)
    // are ö å Ä ü in code page 850.
    const QString ansi = QString::fromUtf8("K\u201Dk \u2020r \u017D ") + QChar(0x81);
    EXPECT_EQ(OemToAnsiText(ansi), QString::fromUtf8("Kök år Ä ü"));
    EXPECT_EQ(OemToAnsiText("plain ASCII"), "plain ASCII");
    EXPECT_EQ(OemToAnsiText(""), "");
}

TEST(TextConversions, ControlNamesFromFieldNames)
{
    // Spaces, the listed punctuation and letters such as ö become their code in hex between double
    // underscores; other letters, "_" and "/" stay.
    EXPECT_EQ(EncodeSpecialChars("Post nr."), "Post__20__nr__2E__");
    EXPECT_EQ(EncodeSpecialChars(QString::fromUtf8("Födelse-datum")), "F__F6__delse__2D__datum");
    EXPECT_EQ(EncodeSpecialChars(QString::fromUtf8("ÅÄÖÜåäöü")),
              "__E5____E4____F6____FC____E5____E4____F6____FC__");
    EXPECT_EQ(EncodeSpecialChars("#$%&()+,.-:=?@^"),
              "__23____24____25____26____28____29____2B____2C____2E____2D____3A____3D____3F____40____5E__");
    EXPECT_EQ(EncodeSpecialChars(QString::fromUtf8("Éa_b/c")), QString::fromUtf8("Éa_b/c"));
}

TEST(ScaleToFit, FitsKeepingTheRatio)
{
    struct Case
    {
        int w, h, maxW, maxH, outW, outH;
    };
    // Both shrinking and enlarging keep the ratio, and a half is rounded to the even number.
    const Case cases[] = {
        {400, 300, 200, 200, 200, 150}, {300, 400, 200, 200, 150, 200}, {100, 50, 400, 400, 400, 200},
        {200, 200, 100, 50, 50, 50},    {400, 100, 10, 10, 10, 2}, // 2.5 to the even 2
        {400, 100, 14, 14, 14, 4},                                 // 3.5 to the even 4
        {100, 400, 10, 10, 2, 10},
    };
    for (const auto &c : cases) {
        int w = c.w;
        int h = c.h;
        EXPECT_TRUE(ScaleToFit(w, h, c.maxW, c.maxH));
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
    int w = 0;
    int h = 5;
    // A zero size or limit returns false and leaves the values untouched.
    EXPECT_FALSE(ScaleToFit(w, h, 10, 10));
    w = 5;
    EXPECT_FALSE(ScaleToFit(w, h, 10, 0));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 5);
}
