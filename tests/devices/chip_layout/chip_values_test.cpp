/*
 * Checks how the values written to a chip are prepared. NormalizeChipValues turns each
 * tab-separated name=value item into hex. PrepareChipValues adds the layout's key lines expanded
 * from the card values and refuses values the open layout uses but cannot write. GetChipValue
 * reads one value back by name. The field table and MifareLayoutKeys() are shared between tests.
 */
#include "devices/chip_layout/chip_values.h"

#include "devices/chip_layout/chip_hex.h"
#include "layout/fields/field_table.h"
#include "tests/devices/chip_layout_fixture.h"

namespace vantix::devices {
namespace {

using test::ChipLayoutTest;
using test::TransportSector;

class ChipValues : public ChipLayoutTest
{
protected:
    void TearDown() override
    {
        // The field table is cleared before the base tear-down so values one test adds do not
        // reach the next.
        layout::ClearFieldTable();
        ChipLayoutTest::TearDown();
    }
};

TEST_F(ChipValues, NormalisingTurnsTextIntoWindows1252HexAndKeepsKeysAndHexValues)
{
    struct Case
    {
        QString item;
        QString expected; // the item after normalising, "" when dropped
    };
    // The hex: and raw: prefixes keep the value as written, case included. raw(...) inside text
    // stays hex while the text around it is encoded, so x raw(41)y gives 78 20 41 79. A Key_A
    // value is cut to 12 digits and key B text is kept as written. An empty name, value or hex
    // drops the item.
    const Case cases[] = {
        {"Name=AB", "Name=4142"},
        {"Name=Å", "Name=C5"},
        {"Name=hex:0A0B", "Name=0A0B"},
        {"Name=RAW:0a0b", "Name=0a0b"},
        {"Name=raw(0A0B)", "Name=0A0B"},
        {"Name=x raw(41)y", "Name=78204179"},
        {"Key_A=A0A1A2A3A4A5A6", "Key_A=A0A1A2A3A4A5"},
        {"key B=short", "key B=short"},
        {"Name=", ""},
        {"=AB", ""},
        {"Name=hex:", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeChipValues(c.item), c.expected.isEmpty() ? QString() : c.expected + '\t')
            << c.item.toStdString();
}

TEST_F(ChipValues, ValuesThatCannotBeWrittenAreSetApartByName)
{
    QString unusable;
    // Only the usable item is kept, and the names of the others are collected tab-separated. Ł has
    // no Windows-1252 byte, 0G is not hex and raw 0A0 has an odd digit.
    EXPECT_EQ(NormalizeChipValues("A=Ł\tB=hex:0G\tC=ok\tD=raw:0A0", &unusable), "C=6F6B\t");
    EXPECT_EQ(unusable, "A\tB\tD");
}

TEST_F(ChipValues, PreparingAddsTheKeyLinesExpandedFromTheCardValues)
{
    openLayout(TransportSector("1", "<Object>{Card}{Name}</Object>"));
    MifareLayoutKeys() = "Key_A1=A0A1A2A3A4A5FF\tCard={Nr:6}-{Name}\tName=hex:0A0B\tEmpty=\tBare";
    QString chip, failure;
    // {Nr:6} pads the card value 42 to 000042, so Card is the hex of 000042-Bo. The Name lookup
    // returns the key line's 0A0B, and Nr comes back as the hex of its text.
    ASSERT_TRUE(PrepareChipValues("Nr=42\tName=Bo", chip, failure));
    EXPECT_EQ(GetChipValue("Key_A1", chip, false), "A0A1A2A3A4A5");
    EXPECT_EQ(GetChipValue("Card", chip, false), TextToHex("000042-Bo").value_or("?"));
    EXPECT_EQ(GetChipValue("Name", chip, false), "0A0B");
    EXPECT_EQ(GetChipValue("Nr", chip, false), "3432");
    EXPECT_EQ(GetChipValue("Empty", chip, false), "");
    EXPECT_TRUE(failure.isEmpty());
}

TEST_F(ChipValues, WithoutValuesThePrintEnginesFieldTableIsUsed)
{
    // With no values given, PrepareChipValues reads the field table, joined as name=value lines.
    layout::ClearFieldTable();
    layout::AddFieldValue("Name", QStringLiteral("Åsa"));
    layout::AddFieldValue("Nr", "7");
    EXPECT_EQ(GetPrintDataValues(), QStringLiteral("Name=Åsa\tNr=7"));
    openLayout(TransportSector("1"));
    QString chip, failure;
    ASSERT_TRUE(PrepareChipValues({}, chip, failure));
    EXPECT_EQ(GetChipValue("Name", chip, false), "C57361");
}

TEST_F(ChipValues, AValueTheLayoutUsesFailsThePlanNamingTheField)
{
    openLayout(TransportSector("1", "<Object>{City:4}</Object>") +
               QStringLiteral("<Sector Num=\"2\" KeyA=\"{Key_A2}\"/>"));
    QString chip, failure;
    // Unused fields may hold anything.
    EXPECT_TRUE(PrepareChipValues("Note=✓\tOther=hex:zz\tCity=Lund", chip, failure));
    // The layout uses City, so its value with no Windows-1252 bytes fails and the failure names
    // it; Note and Other are not used and pass.
    EXPECT_FALSE(PrepareChipValues("City=Łódź", chip, failure));
    EXPECT_TRUE(failure.contains("City"));
    MifareLayoutKeys() = "Key_A2=hex:A0A1";
    EXPECT_TRUE(PrepareChipValues("City=Lund", chip, failure)); // a key keeps its text as written
    // A key line for a used field is checked too, even when the card values do not hold that
    // field.
    MifareLayoutKeys() = "City=hex:0A0";
    EXPECT_FALSE(PrepareChipValues("Nr=1", chip, failure));
    EXPECT_TRUE(failure.contains("City"));
    // Through a fallback name too.
    MifareLayoutKeys().clear();
    // A value under the fallback-prefixed name fails just as a plain City value would.
    EXPECT_FALSE(PrepareChipValues("RuduvuDarado.Kundinfo City=Łódź", chip, failure));
}

TEST_F(ChipValues, LookupFallsBackToTheCustomerNamesOnlyWhenAsked)
{
    const QString values = "RuduvuDarado.Kundinfo Extra Tel=31\tRuduvuDarado.Kundinfo Tel=32\tOwn=33";
    // With fallback on, Tel finds the entry named by the prefix followed by Tel, not the one with
    // Extra. Without fallback nothing matches.
    EXPECT_EQ(GetChipValue("Tel", values, true), "32");
    EXPECT_EQ(GetChipValue("Tel", values, false), "");
    EXPECT_EQ(GetChipValue("Own", values, true), "33");
    // The prefix is found regardless of case.
    EXPECT_TRUE(UsesFallbackNames("x=1\truduvudarado.a=2"));
    EXPECT_FALSE(UsesFallbackNames("x=1"));
}

} // namespace
} // namespace vantix::devices
