/*
 * Tests the pure helpers behind the PC/SC reader, none of which touch a reader. They cover
 * building load-key, authenticate, read and write APDUs for each reader dialect, turning hex text
 * into bytes, and splitting responses into data and status words. They also cover taking a UID out
 * of an ATR, mapping PC/SC result codes and card states to codes and texts, and formatting card
 * identifiers. Every expectation compares against fixed hex or text.
 */
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/pcsc/pcsc_api.h"

#include <gtest/gtest.h>

namespace vantix::devices {
namespace {

// Gives upper-case hex without separators, the same form FakePcscApi records.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

const QByteArray kKey = QByteArray::fromHex("A0A1A2A3A4A5");

TEST(PcscCommands, EachDialectBuildsItsOwnCommandsForBlockNine)
{
    struct Case
    {
        int dialect;
        const char *loadA, *loadB, *authA, *authB, *read, *write;
    };
    // Dialect 1 puts the block number in the third byte of its read and write commands, while the
    // others put it in the fourth. Only dialect 3 puts a non-zero last byte in its authenticate
    // command.
    const Case cases[] = {
        {1, "FC20600006", "FC20610006", "FF8800096000", "FF8800096100", "FCB0090000", "FCD0090010"},
        {2, "FF82006006", "FF82006106", "FF8800096000", "FF8800096100", "FFB0000900", "FFD6000910"},
        {3, "FF82201A06", "FF82201B06", "FF880009601A", "FF880009611B", "FFB0000910", "FFD6000910"},
        {4, "FF82000006", "FF82000106", "FF8800096000", "FF8800096100", "FFB0000910", "FFD6000910"},
    };
    const QByteArray data(16, '\x11');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialect);
        // Each load command is the header shown in the table followed by the six key bytes.
        EXPECT_EQ(hex(LoadKeyCommand(c.dialect, false, kKey)), QString(c.loadA) + "A0A1A2A3A4A5");
        EXPECT_EQ(hex(LoadKeyCommand(c.dialect, true, kKey)), QString(c.loadB) + "A0A1A2A3A4A5");
        EXPECT_EQ(hex(AuthenticateCommand(c.dialect, 9, false)), c.authA);
        EXPECT_EQ(hex(AuthenticateCommand(c.dialect, 9, true)), c.authB);
        EXPECT_EQ(hex(ReadBlockCommand(c.dialect, 9)), c.read);
        // The write command ends with the 16 data bytes, which appear as 32 hex digits.
        EXPECT_EQ(hex(WriteBlockCommand(c.dialect, 9, data)), QString(c.write) + QString(32, '1'));
    }
}

TEST(PcscCommands, NoDialectYetLoadsNothingAndReadsAndWritesLikeTheFirst)
{
    // Dialect 0 builds no load command, but its authenticate, read and write follow dialect 1's
    // form; block 63 appears as 3F.
    EXPECT_TRUE(LoadKeyCommand(0, false, kKey).isEmpty());
    EXPECT_EQ(hex(AuthenticateCommand(0, 63, false)), "FF88003F6000");
    EXPECT_EQ(hex(ReadBlockCommand(0, 63)), "FCB03F0000");
    EXPECT_EQ(hex(WriteBlockCommand(0, 4, QByteArray(16, '\0'))), "FCD0040010" + QString(32, '0'));
}

TEST(PcscCommands, ApduTextSkipsOtherCharsAndTakesALoneLastDigitAsAByte)
{
    EXPECT_EQ(hex(ApduHexToBytes("FF CA 00 00 00")), "FFCA000000");
    EXPECT_EQ(hex(ApduHexToBytes("ff:ca-0")), "FFCA00");
    // With an odd number of hex digits, the lone last digit becomes a byte of its own, so "ABC"
    // gives AB 0C.
    EXPECT_EQ(hex(ApduHexToBytes("ABC")), "AB0C");
    // Text with no hex digits at all gives an empty result.
    EXPECT_TRUE(ApduHexToBytes("xyz").isEmpty());
}

TEST(PcscResponses, StatusBytesAreTheLastTwoAndOnlyNinetyZeroSucceeds)
{
    // The last two bytes are sw1 and sw2 and everything before them is the data. Success means sw1
    // 0x90 with sw2 0x00.
    const ApduResponse data = SplitResponse(QByteArray::fromHex("04a1b2c39000"));
    EXPECT_EQ(data.dataHex, "04A1B2C3");
    EXPECT_TRUE(data.succeeded());

    const ApduResponse bare = SplitResponse(QByteArray::fromHex("9000"));
    EXPECT_TRUE(bare.succeeded());
    EXPECT_TRUE(bare.dataHex.isEmpty());

    const ApduResponse refused = SplitResponse(QByteArray::fromHex("6A81"));
    EXPECT_FALSE(refused.succeeded());
    EXPECT_EQ(refused.sw1, 0x6A);
    EXPECT_EQ(refused.sw2, 0x81);

    // A response shorter than two bytes gives zero status words and does not succeed.
    const ApduResponse shortOne = SplitResponse(QByteArray::fromHex("90"));
    EXPECT_FALSE(shortOne.succeeded());
    EXPECT_EQ(shortOne.sw1, 0);
    EXPECT_EQ(shortOne.sw2, 0);
}

TEST(PcscAtr, TheUidFollowsItsLengthAtByteThirteenInReverseOrder)
{
    QByteArray atr = QByteArray::fromHex("3B8F8001804F0CA0000003060300");
    // Byte 13 holds the UID length, and the four bytes after it are read in reverse order, so
    // 11223344 gives 44332211.
    atr[13] = 4;
    atr += QByteArray::fromHex("11223344");
    EXPECT_EQ(AtrUid(atr), "44332211");
}

TEST(PcscAtr, ALengthPastTheAtrIsClampedToTheBytesPresent)
{
    QByteArray atr(13, '\x3B');
    // A length of 0x7F with only two bytes after it takes just those two bytes.
    atr.append(char(0x7F)).append(QByteArray::fromHex("AABB"));
    EXPECT_EQ(AtrUid(atr), "BBAA");
    atr[13] = 0;
    EXPECT_EQ(AtrUid(atr), "");
    // Thirteen bytes leave no length byte and give an empty UID. Fourteen bytes with a length of 4
    // but no UID bytes also give an empty UID.
    EXPECT_EQ(AtrUid(QByteArray(13, '\x04')), "");
    EXPECT_EQ(AtrUid(QByteArray(14, '\x04')), "");
}

TEST(PcscCodes, ConnectFailuresHaveTheirTexts)
{
    EXPECT_EQ(ConnectErrorText(8), "Card Unavailable");
    EXPECT_EQ(ConnectErrorText(16), "Empty");
    EXPECT_EQ(ConnectErrorText(0x80100069), "CardRemoved");
    EXPECT_EQ(ConnectErrorText(0x8010000B), "Scard Sharing Violation");
    EXPECT_EQ(ConnectErrorText(0x80100010), "Scard not ready");
    EXPECT_EQ(ConnectErrorText(0x8010000F), "Protocol Mismatch");
    EXPECT_EQ(ConnectErrorText(0x80100011), "Invalid Parameter was passed");
    // A code without a text of its own is shown as ConnectReturnCode followed by the code in eight
    // hex digits.
    EXPECT_EQ(ConnectErrorText(0x8010000C), "ConnectReturnCode : 8010000C");
}

TEST(PcscCodes, CodesAreComparedAsThirtyTwoBitValues)
{
    // pcsc-lite's LONG is 64 bits; a code may come sign-extended.
    EXPECT_EQ(PcscCode(PcscResult(qint32(0x80100069))), 0x80100069u);
    EXPECT_EQ(PcscCode(PcscResult(0x80100069)), 0x80100069u);
    // Hex8 pads the value to eight digits.
    EXPECT_EQ(Hex8(7), "00000007");
}

TEST(PcscCodes, TheVendorControlCodeIsPcscLitesForm)
{
    // The control code is 0x42000000 plus the given number.
    EXPECT_EQ(PcscControlCode(3500), 0x42000000u + 3500u);
}

TEST(PcscCardStates, InUseWinsOverPresentWhichWinsOverEmpty)
{
    struct Case
    {
        quint32 state;
        int code;
        const char *text;
    };
    // A state that matches more than one of in use, present and empty takes the first in that
    // order, and a state matching none of them is unknown (-1).
    const Case cases[] = {
        {0x0122, 2, "Card in use"},   {0x0022, 1, "Card present"},    {0x0012, 0, "No card in reader"},
        {0x0030, 1, "Card present"},  {0x0002, -1, "Status unknown"}, {0x10000, -1, "Status unknown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(CardStateFor(c.state).code, c.code);
        EXPECT_EQ(CardStateFor(c.state).text, c.text);
    }
}

TEST(CardIdentifiers, ReverseByteOrderPadsAnOddLength)
{
    // The hex is taken two digits at a time and the pairs are put in reverse order.
    EXPECT_EQ(ReverseByteOrder("04A1B2C3"), "C3B2A104");
    // An odd length is padded with a leading zero, so "ABC" becomes 0A BC and reverses to BC0A,
    // unlike ApduHexToBytes, which pads the last digit.
    EXPECT_EQ(ReverseByteOrder("ABC"), "BC0A");
    EXPECT_EQ(ReverseByteOrder(""), "");
}

TEST(CardIdentifiers, DecFormatGivesDecimalUnlessTooLongForSixtyFourBits)
{
    // Dec reads the hex as an unsigned number, so C3B2A104 gives 3283263748. The format name is
    // matched without regard to case, and Hex leaves the text as it is.
    EXPECT_EQ(FormatMifareId("C3B2A104", "Dec"), "3283263748");
    EXPECT_EQ(FormatMifareId("C3B2A104", "dec"), "3283263748");
    EXPECT_EQ(FormatMifareId("C3B2A104", "Hex"), "C3B2A104");
    EXPECT_EQ(FormatMifareId("", "Dec"), "");
    // Eighteen hex digits exceed 64 bits, so the text is returned unchanged.
    EXPECT_EQ(FormatMifareId("0102030405060708AA", "Dec"), "0102030405060708AA");
}

} // namespace
} // namespace vantix::devices
