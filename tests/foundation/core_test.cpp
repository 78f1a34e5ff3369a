/*
 * Pins the behaviour of small foundation helpers with gtest cases. It covers three separate case
 * rules, collated comparison under a pinned Swedish format, strict text-to-number conversion, a
 * scoped clock and format, scripted message boxes, Windows colour integers, and the mapping
 * between backslash stored paths and native paths with case-insensitive lookup on disk.
 * ScopedFormat and ScriptedMessages are used as scope guards, so some tests check both the effect
 * inside the scope and that it is gone after.
 */
#include "foundation/numbers/conversion.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"
#include "foundation/graphics/win_color.h"
#include "tests/common/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantix;

TEST(CaseRules, ThreeRulesStayApart)
{
    // The mix of ASCII, Nordic and accented letters shows each rule's reach. LowerAZ touches only
    // A to Z. The Nordic rule also folds Å, Ä and Ö but leaves É. The locale rule folds them all.
    const QString mixed = QStringLiteral("AÅÄÖÉz");
    EXPECT_EQ(LowerAZ(mixed), QStringLiteral("aÅÄÖÉz"));
    EXPECT_EQ(LowerCaseNordic(mixed), QStringLiteral("aåäöÉz"));
    EXPECT_EQ(LowerLocale(mixed), QStringLiteral("aåäöéz"));
    // The Nordic upper rule mirrors the lower one: é stays as it is, while å, ä, ö and the ASCII
    // letters are raised.
    EXPECT_EQ(UpperCaseNordic(QStringLiteral("aåäöéz")), QStringLiteral("AÅÄÖéZ"));
    EXPECT_EQ(UpperAZ(QStringLiteral("aå")), QStringLiteral("Aå"));
    EXPECT_TRUE(SameTextCI(QStringLiteral("Éva"), QStringLiteral("éVA")));
}

TEST(CaseRules, SwedishCollationPutsÅÄÖAfterZ)
{
    // Collation follows the current format, so it is pinned to Swedish for this scope. Under it, z
    // sorts before å, å before ä and ä before Ö, and letter case does not count.
    ScopedFormat pin(FormatSettings::Swedish());
    EXPECT_LT(CompareTextCollated("z", QStringLiteral("å")), 0);
    EXPECT_LT(CompareTextCollated(QStringLiteral("å"), QStringLiteral("ä")), 0);
    EXPECT_LT(CompareTextCollated(QStringLiteral("ä"), QStringLiteral("Ö")), 0);
    EXPECT_EQ(CompareTextCollated("abc", "ABC"), 0);
}

TEST(Conversion, IntegersAndDecimals)
{
    // Results test false on failure, and valueOr supplies the fallback. Surrounding blanks are
    // accepted, and so is the full signed range. One past the maximum fails instead of wrapping.
    EXPECT_EQ(ToInt32(" 42 ").valueOr(0), 42);
    EXPECT_EQ(ToInt32("-2147483648").valueOr(0), INT32_MIN);
    EXPECT_FALSE(ToInt32("2147483648"));
    EXPECT_EQ(ToInt64("9223372036854775807").valueOr(0), INT64_MAX);
    EXPECT_EQ(ToInt64("-9223372036854775808").valueOr(0), INT64_MIN);
    EXPECT_FALSE(ToInt64("9223372036854775808"));
    // A leading $ marks hexadecimal, so "$ff" gives 255. A lone sign or trailing junk fails.
    EXPECT_EQ(ToInt32("$ff").valueOr(0), 255);
    EXPECT_FALSE(ToInt32("+"));
    EXPECT_FALSE(ToInt32("1x"));
    // Both comma and point are read as the decimal separator. A non-finite word and empty input
    // both fail.
    EXPECT_DOUBLE_EQ(ToDouble("2,5").valueOr(0), 2.5);
    EXPECT_DOUBLE_EQ(ToDouble("2.5").valueOr(0), 2.5);
    EXPECT_FALSE(ToDouble("inf"));
    EXPECT_FALSE(ToDouble(""));
}

TEST(Clock, PinnedNowAndFormat)
{
    // The second ScopedFormat argument pins Now and Today to this moment. After the inner block
    // closes the real clock is back, which the last check relies on.
    const QDateTime fixed(QDate(2026, 1, 31), QTime(9, 30));
    {
        ScopedFormat pin(FormatSettings::EnglishUS(), fixed);
        EXPECT_EQ(Now(), fixed);
        EXPECT_EQ(Today(), QDate(2026, 1, 31));
        EXPECT_EQ(CurrentFormat().decimalSeparator, '.');
    }
    EXPECT_NE(Now(), fixed);
}

TEST(MessageSink, ScriptedAnswersAndCautiousDefault)
{
    {
        // Scripted answers are used in order. The second call, with the script used up, gets
        // Cancel. The script also records each message shown, with its icon and text.
        ScriptedMessages script({IdYes});
        EXPECT_EQ(ShowMessage({"Vantix", "Delete?", MbYesNo | MbIconQuestion}), IdYes);
        EXPECT_EQ(ShowMessage({"Vantix", "Again?", MbYesNoCancel}), IdCancel);
        ASSERT_EQ(script.shown().size(), 2u);
        EXPECT_EQ(script.shown()[0].icon(), MbIconQuestion);
        EXPECT_EQ(script.lastText(), "Again?");
    }
    // CautiousAnswer picks the least committing button: No for Yes/No, Cancel when it is offered,
    // and Ok when Ok is the only button. Icon bits do not change the choice.
    EXPECT_EQ(CautiousAnswer(MbYesNo), IdNo);
    EXPECT_EQ(CautiousAnswer(MbOk | MbIconError), IdOk);
    EXPECT_EQ(CautiousAnswer(MbOkCancel), IdCancel);
}

TEST(WinColor, StoredIntegersAndSystemColours)
{
    // Stored colour integers hold red in the low byte, so 0x0000FF is pure red and QColor(1, 2, 3)
    // is stored as 0x030201.
    EXPECT_EQ(ColorFromWin(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromWin(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(WinFromColor(QColor(1, 2, 3)), 0x030201);
    // Values with the sign bit set are system colour indexes, not RGB, and resolve to a fixed
    // colour.
    EXPECT_EQ(ColorFromWin(-2147483643), QColor(255, 255, 255)); // window
    EXPECT_EQ(ColorFromWin(-2147483640), QColor(0, 0, 0));       // window text
    EXPECT_TRUE(IsSystemColor(kColorBtnFace));
    // Large positive values outside the 24-bit RGB range give an invalid QColor. An invalid QColor
    // in turn stores as kColorNone.
    EXPECT_FALSE(ColorFromWin(536870911).isValid());
    EXPECT_FALSE(ColorFromWin(536870912).isValid());
    EXPECT_EQ(WinFromColor(QColor()), kColorNone);
}

TEST(StoredPath, WindowsFormsAndCaseInsensitiveLookup)
{
    // Conversion only swaps separators. Relative parts and the double leading slash of a share
    // path stay, and NativeToStored keeps a trailing separator.
    EXPECT_EQ(StoredToNative(R"(..\Logos\a.bmp)"), "../Logos/a.bmp");
    EXPECT_EQ(StoredToNative(R"(\\server\share\x)"), "//server/share/x");
    EXPECT_EQ(NativeToStored("Sys/New Project/"), R"(Sys\New Project\)");
    // A drive letter or a leading double backslash makes a stored path absolute. A plain relative
    // path is not.
    EXPECT_TRUE(IsAbsoluteStoredPath(R"(C:\x)"));
    EXPECT_TRUE(IsAbsoluteStoredPath(R"(\\s\x)"));
    EXPECT_FALSE(IsAbsoluteStoredPath(R"(Sys\x)"));

    test::TempDir dir;
    dir.write("Layouts/Front.KVB", "x");
    // FindPathIgnoringCase walks the real folders and returns the spelling found on disk.
    // JoinStoredPath only converts separators and keeps the given case.
    EXPECT_EQ(FindPathIgnoringCase(dir.path() + R"(\layouts\front.kvb)"), dir.path() + "/Layouts/Front.KVB");
    EXPECT_EQ(JoinStoredPath(dir.path(), R"(LAYOUTS\front.kvb)"), dir.path() + "/LAYOUTS/front.kvb");
    EXPECT_EQ(ResolvePathIgnoringCase(JoinStoredPath(dir.path(), R"(LAYOUTS\front.kvb)")),
              dir.path() + "/Layouts/Front.KVB");
    EXPECT_EQ(FindPathIgnoringCase(dir.path() + "/layouts/missing"), QString());
    // A missing part gives FindPathIgnoringCase an empty result. ResolvePathIgnoringCase instead
    // falls back to the path as given, so a file still to be made keeps its name.
    EXPECT_EQ(ResolvePathIgnoringCase(dir.path() + "/new/file"), dir.path() + "/new/file");
}
