/*
 * Checks the byte helpers behind chip layouts, each a free function checked on its own, mostly
 * through case tables: hex and Windows-1252 conversions, placing bytes in a block, length-prefixed
 * records, integer hex, brace and function-call replacement, and the checks on a sector trailer's
 * keys and access bytes.
 */
#include "devices/chip_layout/chip_hex.h"
#include "devices/chip_layout/layout_tokens.h"
#include "devices/chip_layout/sector_trailer.h"

#include <gtest/gtest.h>

namespace vantix::devices {
namespace {

TEST(ChipHex, LenientConversionTurnsBadPairsIntoZeroAndDropsAnOddDigit)
{
    struct Case
    {
        const char *hex;
        QByteArray bytes;
    };
    // A pair that is not hex becomes a zero byte, a trailing odd digit is dropped, and lower-case
    // digits are read too.
    const Case cases[] = {
        {"0A0b", QByteArray("\x0A\x0B", 2)},
        {"0AZZ0B", QByteArray("\x0A\x00\x0B", 3)},
        {"0A0", QByteArray("\x0A", 1)},
        {"", QByteArray()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexToBytes(c.hex), c.bytes) << c.hex;
    // Output is upper-case, two digits per byte.
    EXPECT_EQ(BytesToHex(QByteArray("\x0A\xFF", 2)), "0AFF");
}

TEST(ChipHex, StrictConversionRefusesAnythingButWholeHex)
{
    EXPECT_EQ(StrictHexToBytes("0a0B").value_or("?"), QByteArray("\x0A\x0B", 2));
    // Odd length, digits that are not hex, spaces and a 0x prefix all give no value.
    for (const char *bad : {"0A0", "0AZZ", "0A 0B", "0x0A"})
        EXPECT_FALSE(StrictHexToBytes(bad).has_value()) << bad;
}

TEST(ChipHex, TextBecomesItsWindows1252Bytes)
{
    // Each character maps to its single Windows-1252 byte. Ł has none there, so the whole
    // conversion fails.
    EXPECT_EQ(TextToHex(QStringLiteral("Å€a")).value_or("?"), "C58061");
    EXPECT_FALSE(TextToHex(QStringLiteral("Ł")).has_value());
    EXPECT_EQ(BytesToChars(QByteArray("\xC5\x80", 2)), QStringLiteral("Å€"));
}

TEST(ChipHex, PlaceBytesPadsCutsAndStaysInsideTheTarget)
{
    QByteArray target(8, '\x11');
    // Two bytes placed at offset 2 with length 3 are padded with one zero byte, and the rest of
    // the target keeps its 11 bytes.
    PlaceBytes(target, 2, QByteArray("\xAA\xBB", 2), 3);
    EXPECT_EQ(BytesToHex(target), "1111AABB0011"
                                  "1111");
    // Four bytes at offset 6 with length 4 would pass the end of the 8-byte target, so only the
    // first two are written and the target keeps its size.
    PlaceBytes(target, 6, QByteArray("\x01\x02\x03\x04", 4), 4);
    EXPECT_EQ(BytesToHex(target), "1111AABB00110102");
}

TEST(ChipHex, LengthPrefixedRecordsMarkTheirKindInTheLengthByte)
{
    // The length byte holds the kind in its top two bits and, below them, the data bytes plus a
    // trailing 00. Kind 1 with two bytes is 0x40 plus 3, so 43. Kind 3 with one byte is 0xC0 plus
    // 2, so C2. Kind 0 with no data is 01.
    EXPECT_EQ(MakeLengthPrefixedRecord(1, "4142"), "43414200");
    EXPECT_EQ(MakeLengthPrefixedRecord(2, "4142"), "83414200");
    EXPECT_EQ(MakeLengthPrefixedRecord(3, "41"), "C24100");
    EXPECT_EQ(MakeLengthPrefixedRecord(0, ""), "0100");
}

TEST(ChipHex, IntegersBecomeAtLeastTwoDigitsPerByteAndAlwaysWholeBytes)
{
    struct Case
    {
        qint32 number;
        int bytes;
        const char *hex;
    };
    const Case cases[] = {
        {123, 3, "00007B"},
        {123, 1, "7B"},
        {300, 1, "012C"}, // wider than one byte: whole bytes, not 12C
        {255, 1, "FF"},
        {256, 1, "0100"},
        {0x12345, 1, "012345"},
        {0x12345, 3, "012345"},
        {0x12345, 4, "00012345"},
        {0, 0, "00"},
        {5, -1, "05"},
        {-1, 2, "FFFFFFFF"},
        {0x7FFFFFFF, 1, "7FFFFFFF"},
    };
    for (const Case &c : cases) {
        const QString hex = IntToHexBytes(c.number, c.bytes);
        EXPECT_EQ(hex, c.hex) << c.number << " in " << c.bytes;
        // The digit count is checked to be even in every case.
        EXPECT_EQ(hex.size() % 2, 0) << c.number;
    }
}

TEST(LayoutTokens, ReplacementsAreNeverScannedAgainAndAnOpenEndStays)
{
    // Replacement text is not scanned again, so a callback returning the token unchanged cannot
    // loop, and an unclosed { stays as text.
    const auto same = [](const QString &inside) { return std::optional<QString>("{" + inside + "}"); };
    EXPECT_EQ(ReplaceBraceTokens("a{x}b{y", same).value_or("?"), "a{x}b{y");
    // An empty pair of braces is listed as an empty name, while the unclosed {b is not listed.
    EXPECT_EQ(BraceTokenNames("{a:1}x{}{b"), (QStringList{"a:1", ""}));
    const auto upper = [](const QString &inside) { return std::optional<QString>(inside.toUpper()); };
    // The function name is matched regardless of case, and the callback gets the text inside the
    // parentheses. An unclosed call stays as it is.
    EXPECT_EQ(ReplaceFunctionCalls("HEX(ab)x hex(cd", "hex(", upper).value_or("?"), "ABx hex(cd");
    const auto fail = [](const QString &) { return std::optional<QString>(); };
    // One failing callback makes the whole replacement fail.
    EXPECT_FALSE(ReplaceFunctionCalls("hex(1)", "hex(", fail).has_value());
}

TEST(SectorTrailer, AccessBytesMustCarryEveryBitPlainAndInverted)
{
    struct Case
    {
        const char *access;
        bool valid;
    };
    const Case cases[] = {
        {"FF078069", true},                       // transport
        {"7F078869", true},                       // data by key B
        {"FF0F0000", true},                       // general-purpose byte is free
        {"00000000", false},                      // all zero locks the sector
        {"FFFFFFFF", false}, {"FF078169", false}, // one bit flipped
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccessBytesValid(HexToBytes(c.access)), c.valid) << c.access;
    // Two bytes are too few to be valid.
    EXPECT_FALSE(AccessBytesValid(QByteArray("\xFF\x07", 2)));
}

TEST(SectorTrailer, TrailerTextsAreCheckedForPresenceLengthHexAndAccessBits)
{
    const QString key = QStringLiteral("A0A1A2A3A4A5");
    struct Case
    {
        QString keyA, access, keyB;
        TrailerFault fault;
    };
    // Keys must be 12 hex digits and access 8, in either case. Ten or fourteen digits or a G make
    // a key bad, and six access digits make the access bad. Well-formed access whose bits do not
    // match gives AccessBits.
    const Case cases[] = {
        {key, "FF078069", key, TrailerFault::None},
        {key, "ff078069", "d3f7d3f7d3f7", TrailerFault::None},
        {"", "FF078069", key, TrailerFault::MissingKeyA},
        {key, "", key, TrailerFault::MissingAccess},
        {key, "FF078069", "", TrailerFault::MissingKeyB},
        {"A0A1A2A3A4", "FF078069", key, TrailerFault::BadKeyA},
        {"A0A1A2A3A4A5A6", "FF078069", key, TrailerFault::BadKeyA},
        {key, "FF078069", "A0A1A2A3A4AG", TrailerFault::BadKeyB},
        {key, "FF0780", key, TrailerFault::BadAccess},
        {key, "00000000", key, TrailerFault::AccessBits},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckTrailerTexts(c.keyA, c.access, c.keyB), c.fault)
            << c.keyA.toStdString() << " " << c.access.toStdString() << " " << c.keyB.toStdString();
}

TEST(SectorTrailer, BlockChecksCoverSizeAndAccessBits)
{
    // A block is 32 hex digits for key A, access and key B together. Thirty digits, a G or empty
    // text make a bad block.
    EXPECT_EQ(CheckTrailerHex(kTransportTrailer), TrailerFault::None);
    EXPECT_EQ(CheckTrailerHex("FFFFFFFFFFFF00000000FFFFFFFFFFFF"), TrailerFault::AccessBits);
    EXPECT_EQ(CheckTrailerHex("FFFFFFFFFFFFFF078069FFFFFFFFFF"), TrailerFault::BadBlock);
    EXPECT_EQ(CheckTrailerHex("FFFFFFFFFFFFFF078069FFFFFFFFFFFG"), TrailerFault::BadBlock);
    EXPECT_EQ(CheckTrailerHex(""), TrailerFault::BadBlock);
    // The fault text includes the sector text it is given, and None has no text.
    EXPECT_TRUE(TrailerFaultText(TrailerFault::AccessBits, "3").contains("3"));
    EXPECT_TRUE(TrailerFaultText(TrailerFault::None, "3").isEmpty());
}

} // namespace
} // namespace vantix::devices
