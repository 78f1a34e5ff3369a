/*
 * Tests the parsing of interface definition files. It covers decoding values made of #codes and
 * literal items, case-insensitive key lookup, and serial port settings with their defaults. It
 * also covers per-track markers and flags, timer stops, reader markers, and finding and listing
 * definition files in a folder.
 */
#include "devices/serial/ifc_definition.h"
#include "tests/devices/device_fixture.h"

#include <gtest/gtest.h>

using namespace vantix::devices;
using vantix::devices::testing::DeviceFolder;

namespace {

struct DecodeCase
{
    const char *value;
    std::optional<QString> decoded;
};

TEST(IfcValue, DecodesCodesAndLiteralItems)
{
    const QString longTail = QStringLiteral("A,") + QString(300, 'b');
    // Items are split at commas. "#n" gives the character for n, from 0 to 255, and other items
    // stay literal; empty items drop out. A "#" with no number, or "#256", makes the whole value
    // fail.
    const DecodeCase cases[] = {
        {"#2,R,#3", QStringLiteral("\x02R\x03")},
        {"plain text", QStringLiteral("plain text")},
        {"#13,#10,", QStringLiteral("\r\n")},
        {"a,,b", QStringLiteral("ab")},
        {"#44", QStringLiteral(",")},
        {"x#", QStringLiteral("x#")},
        {"#255", QString(QChar(0xFF))},
        {"#x", std::nullopt},
        {"#", std::nullopt},
        {"#256", std::nullopt},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(DecodeIfcValue(QString::fromLatin1(c.value)), c.decoded) << c.value;
    // Only the first item and the 255 characters after the first comma count.
    EXPECT_EQ(DecodeIfcValue(longTail), QStringLiteral("A") + QString(255, 'b'));
}

TEST(IfcValue, ACodeStandsForItsByteInTheSerialCodePage)
{
    // 0x80 is the euro sign in Windows-1252; it goes out as the byte 0x80.
    EXPECT_EQ(DecodeIfcValue(QStringLiteral("#128")), QString(QChar(0x20AC)));
}

TEST(IfcDefinition, KeysIgnoreCaseAndTheFirstLineCounts)
{
    const QStringList lines{"type=Generic", "TYPE=Bar", "Stx=#2", "Unknown"};
    // The lowercase "type" line is first and wins over "TYPE=Bar". A missing key gives an empty
    // string, and a line without "=" is ignored.
    EXPECT_EQ(IfcKeyValue(lines, QStringLiteral("Type")), QStringLiteral("Generic"));
    EXPECT_EQ(IfcKeyValue(lines, QStringLiteral("Etx")), QString());
}

TEST(IfcDefinition, PortSettingsFallBackToNineThousandSixHundredEightNoneOne)
{
    // Each unusable value falls back on its own: baud to 9600, Mark parity to None, 9 bits to 8,
    // and 3 stop bits to One.
    const SerialSettings defaults = IfcSerialSettings({"Baud=abc", "Parity=Mark", "Bits=9", "StopBits=3"});
    EXPECT_EQ(defaults.baud, 9600);
    EXPECT_EQ(defaults.parity, SerialParity::None);
    EXPECT_EQ(defaults.dataBits, 8);
    EXPECT_EQ(defaults.stopBits, SerialStopBits::One);
    // Parity ignores case, and stop bits accept both "1,5" and "1.5".
    const SerialSettings given = IfcSerialSettings({"Baud=115200", "Parity=odd", "Bits=7", "StopBits=1,5"});
    EXPECT_EQ(given.baud, 115200);
    EXPECT_EQ(given.parity, SerialParity::Odd);
    EXPECT_EQ(given.dataBits, 7);
    EXPECT_EQ(given.stopBits, SerialStopBits::OneAndHalf);
    EXPECT_EQ(IfcSerialSettings({"StopBits=1.5"}).stopBits, SerialStopBits::OneAndHalf);
    EXPECT_EQ(IfcSerialSettings({"StopBits=2", "Parity=EVEN"}).stopBits, SerialStopBits::Two);
}

TEST(IfcDefinition, TrackMarkersFallBackToTrackTwosAndFlagsFollowTheMarkers)
{
    // The unnumbered StartID and StopID are track two's. A track without its own markers takes
    // them, so track three gets ";" and track one's stop gets "?".
    const auto d = ParseIfcDefinition(QStringLiteral("x"), {"StartID=;", "StopID=?", "StartID1=%", "CanTr3=1"});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->startId[0], QStringLiteral("%"));
    EXPECT_EQ(d->stopId[0], QStringLiteral("?"));
    EXPECT_EQ(d->startId[2], QStringLiteral(";"));
    EXPECT_EQ(d->stopId[2], QStringLiteral("?"));
    // Track one is on through its own start marker, track two by default, and track three through
    // CanTr3.
    EXPECT_EQ(d->canTrack, (std::array<bool, 3>{true, true, true}));

    const auto off = ParseIfcDefinition(QStringLiteral("x"), {"StartID1=%", "CanTr1=0", "CanTr2=0", "CanTr3=0"});
    ASSERT_TRUE(off);
    // A CanTr value of 0 turns a track off even when it has a marker.
    EXPECT_EQ(off->canTrack, (std::array<bool, 3>{false, false, false}));
    const auto plain = ParseIfcDefinition(QStringLiteral("x"), {});
    ASSERT_TRUE(plain);
    // With nothing given, only track two is on.
    EXPECT_EQ(plain->canTrack, (std::array<bool, 3>{false, true, false}));
}

TEST(IfcDefinition, ATimerStopGivesItsIntervalOrTwoHundred)
{
    EXPECT_EQ(ParseIfcDefinition("x", {"Stop=Timer:300"})->timerInterval(), 300);
    // A timer stop without a number gives 200; a stop that is not a timer gives no interval.
    EXPECT_EQ(ParseIfcDefinition("x", {"Stop=Timer:"})->timerInterval(), 200);
    EXPECT_EQ(ParseIfcDefinition("x", {"Stop=#3"})->timerInterval(), std::nullopt);
}

TEST(IfcDefinition, AnUndecodableCodeFailsTheDefinition)
{
    EXPECT_FALSE(ParseIfcDefinition("x", {"Stx=#two"}));
}

TEST(IfcDefinition, ReaderMarkersNamedNullOrNotUsedCountAsEmptyExceptTrackTwosStop)
{
    const auto d = ParseIfcDefinition("x", {"StartID=NULL", "StopID=not used", "StartID3=#59", "StopID3=Not Used"});
    ASSERT_TRUE(d);
    // "NULL" and "not used" count as empty whatever their case. The exception is track two's stop,
    // which keeps its text.
    const IfcDefinition reader = WithReaderMarkers(*d);
    EXPECT_EQ(reader.startId[0], QString()); // took "NULL" from StartID
    EXPECT_EQ(reader.startId[1], QString());
    EXPECT_EQ(reader.stopId[1], QStringLiteral("not used"));
    // "#59" decodes to ";", so track three's start stays set.
    EXPECT_EQ(reader.startId[2], QStringLiteral(";"));
    EXPECT_EQ(reader.stopId[2], QString());
}

TEST(IfcDefinition, FilesAreFoundIgnoringCaseAndListedByNameUpToTheFirstDot)
{
    DeviceFolder folder;
    // The "Mid" definition has an undecodable value: it is still listed by name, but it loads as
    // Invalid.
    folder.writeDefinition("Encoder", "Zeta", {"Type=Generic"});
    folder.writeDefinition("Encoder", "alpha.v2", {"Type=Bar"});
    folder.writeDefinition("Encoder", "Mid", {"Stx=#x"});
    // The folder is found with a lowercase name although it was created as "Encoder".
    const QString encoders = DefinitionFolder(QStringLiteral("encoder"));
    // Names are cut at the first dot and sorted ignoring case.
    EXPECT_EQ(ListIfcNames(encoders), (QStringList{"alpha", "Mid", "Zeta"}));

    const LoadedIfc zeta = LoadIfcDefinition(encoders, QStringLiteral("ZETA"));
    EXPECT_EQ(zeta.status, IfcLoad::Loaded);
    EXPECT_TRUE(zeta.definition.isType("generic"));
    EXPECT_EQ(LoadIfcDefinition(encoders, QStringLiteral("missing")).status, IfcLoad::Missing);
    EXPECT_EQ(LoadIfcDefinition(encoders, QStringLiteral("Mid")).status, IfcLoad::Invalid);
}

} // namespace
