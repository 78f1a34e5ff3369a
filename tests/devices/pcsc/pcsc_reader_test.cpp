/*
 * Drives the reader layer's free functions against FakePcscApi, which returns scripted responses
 * and result codes and records each command, protocol and control call, so each test can check
 * both what the layer returns and exactly what it sent. The FakeReader fixture installs the fake,
 * establishes a context and connects before every test, then disconnects afterwards. The two
 * FakeReaderContext tests build their own fake to check context handling. Responses in
 * fake.responses are used one per transmitted command, in order, and PcscState() and
 * PcscLastError() expose what the layer kept from the last exchange.
 */
#include "devices/pcsc/pcsc_reader.h"

#include "devices/pcsc/external_mifare_unit.h"

#include "devices/pcsc/pcsc_api.h"
#include "tests/devices/fake_pcsc_api.h"

#include "foundation/messages/message_sink.h"

#include <gtest/gtest.h>

namespace vantix::devices {
namespace {

using testing::FakePcscApi;

// Turns hex text into raw bytes, the form the fake hands back as card responses and ATRs.
QByteArray readerBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The reader layer on the fake calls, connected to a card.
class FakeReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp stops the test before its body runs, so no test body works on
        // a fake without a connected card.
        ASSERT_TRUE(pcscEstablishContext());
        ASSERT_TRUE(pcscConnect("Reader A", kShareShared, kProtocolT0 | kProtocolT1));
    }
    void TearDown() override
    {
        // Disconnects before releasing the context the card handle was opened in.
        pcscDisconnect(kLeaveCard);
        pcscReleaseContext();
    }

    FakePcscApi fake;
    // Declared after fake, so it is constructed after and destroyed before the object it refers
    // to; while it lives the layer's PC/SC calls reach the fake.
    ScopedPcscApi scope{fake};
};

TEST_F(FakeReader, AResponseOfOnlyNinetyZeroIsTrueWithEmptyData)
{
    fake.responses = {readerBytes("9000")};
    // A stale value shows the call overwrites the data argument even when the response carries no
    // data.
    QString data = "stale";
    EXPECT_TRUE(TransmitBin(readerBytes("FFCA000000"), data));
    EXPECT_EQ(data, "");
    EXPECT_EQ(PcscState().lastSW1, 0x90);
    EXPECT_EQ(PcscState().lastSW2, 0x00);
}

TEST_F(FakeReader, AOneByteResponseIsFalseWithBothStatusBytesZero)
{
    // One byte is shorter than the two status bytes, so no status can be taken from it.
    fake.responses = {readerBytes("90")};
    QString data;
    EXPECT_FALSE(TransmitBin(readerBytes("FFCA000000"), data));
    EXPECT_EQ(PcscState().lastSW1, 0);
    EXPECT_EQ(PcscState().lastSW2, 0);
}

TEST_F(FakeReader, DataComesOnlyWithNinetyZeroAndRefusalsKeepTheirStatusBytes)
{
    // The second response has data but ends in 6A 81, so its data is discarded.
    fake.responses = {readerBytes("04a1b2c39000"), readerBytes("01026A81")};
    QString data;
    // Spaces in the text command are dropped before sending, as the two identical entries in
    // fake.sent show, and the data comes back as upper-case hex.
    EXPECT_TRUE(SendApduGetData("FF CA 00 00 00", data));
    EXPECT_EQ(data, "04A1B2C3");
    EXPECT_FALSE(SendApduGetData("FFCA000000", data));
    EXPECT_EQ(data, "");
    EXPECT_EQ(PcscState().lastSW1, 0x6A);
    EXPECT_EQ(PcscState().lastSW2, 0x81);
    EXPECT_EQ(fake.sent, (QStringList{"FFCA000000", "FFCA000000"}));
}

TEST_F(FakeReader, ACommandLongerThanTheReceiveBufferIsNotSent)
{
    QString data;
    // 261 bytes is one more than the largest command sent; 260 checks the boundary from the other
    // side.
    EXPECT_FALSE(TransmitBin(QByteArray(261, '\0'), data));
    EXPECT_TRUE(fake.sent.isEmpty());
    EXPECT_FALSE(PcscLastError().isEmpty());
    EXPECT_TRUE(TransmitBin(QByteArray(260, '\0'), data));
    EXPECT_EQ(fake.sent.size(), 1);
}

TEST_F(FakeReader, ATransmitFailureNamesItsCodeAsThirtyTwoBits)
{
    fake.transmitResult = PcscResult(qint32(0x80100069)); // sign-extended to 64 bits
    QString data;
    EXPECT_FALSE(TransmitBin(readerBytes("FFCA000000"), data));
    // Only the low 32 bits appear, both in the message and in lastResult, whatever the sign
    // extension put above them.
    EXPECT_EQ(PcscLastError(), "TransmitBin: 80100069");
    EXPECT_EQ(PcscState().lastResult, 0x80100069u);
}

TEST_F(FakeReader, CommandsGoWithTheProtocolTheConnectChose)
{
    // SetUp offered T0 or T1 and the fake's connect chose T1; the transmit must use that active
    // protocol, not the offered set.
    ASSERT_TRUE(SendApdu("FFCA000000"));
    EXPECT_EQ(fake.sentProtocols, (QList<quint32>{kProtocolT1}));
    EXPECT_EQ(PcscState().activeProtocol, 2);
}

TEST_F(FakeReader, PupiSendsPcscLitesControlCodeWithOnOrOff)
{
    EXPECT_TRUE(pcscSetPUPI(true));
    EXPECT_EQ(fake.controlCode, 0x42000000u + 3500u);
    // The second input byte follows the flag: 01 for on, 00 for off.
    EXPECT_EQ(fake.controlInput, readerBytes("9B01"));
    EXPECT_TRUE(pcscSetPUPI(false));
    EXPECT_EQ(fake.controlInput, readerBytes("9B00"));
    // A failing control result makes the call false and puts the code in PcscLastError.
    fake.controlResult = 0x80100016;
    EXPECT_FALSE(pcscSetPUPI(true));
    EXPECT_EQ(PcscLastError(), "SetPUPI: 80100016");
}

TEST_F(FakeReader, StatusTakesTheUidFromTheAtrAndNamesAFailure)
{
    // The expected UID is the ATR's last four bytes, 11 22 33 44, in reverse order.
    fake.atr = readerBytes("3B8F8001804F0CA000000306030411223344");
    EXPECT_TRUE(pcscReadStatus());
    EXPECT_EQ(PcscState().statusUid, "44332211");
    fake.statusResult = 0x80100069;
    EXPECT_FALSE(pcscReadStatus());
    EXPECT_EQ(PcscLastError(), "Status: 80100069");
}

TEST_F(FakeReader, KeysLoadInTheFirstDialectTheReaderAccepts)
{
    // Dialects 2 and 3 refuse, 4 accepts key A; key B is tried from 2 again.
    fake.responses = {readerBytes("6A81"), readerBytes("6A81"), readerBytes("9000"), readerBytes("6A81"), readerBytes("9000")};
    // Each response answers the next command, so the five responses pair with the five commands
    // expected in fake.sent: three forms for key A, two for key B.
    EXPECT_TRUE(LoadKeys("FFFFFFFFFFFF", "A0A1A2A3A4A5"));
    EXPECT_EQ(PcscState().dialect, 3);
    EXPECT_EQ(fake.sent, (QStringList{"FF82006006FFFFFFFFFFFF", "FF82201A06FFFFFFFFFFFF", "FF82000006FFFFFFFFFFFF",
                                      "FF82006106A0A1A2A3A4A5", "FF82201B06A0A1A2A3A4A5"}));
}

TEST_F(FakeReader, AReaderRefusingEveryLoadKeepsNoDialect)
{
    // Four refusals cover every form tried for key A; key B is empty, so nothing more is sent.
    fake.responses = QList<QByteArray>(4, readerBytes("6D00"));
    EXPECT_FALSE(LoadKeys("FFFFFFFFFFFF", {}));
    EXPECT_EQ(PcscState().dialect, 0);
    EXPECT_EQ(PcscLastError(), "Load key A");
    EXPECT_EQ(fake.sent.size(), 4);
    // The fourth and last form tried starts with FC instead of FF.
    EXPECT_TRUE(fake.sent.last().startsWith("FC20600006"));

    fake.sent.clear();
    // With both keys empty the call fails without sending anything.
    EXPECT_FALSE(LoadKeys({}, {}));
    EXPECT_TRUE(fake.sent.isEmpty());
}

TEST_F(FakeReader, AKeyThatIsNotTwelveHexDigitsIsNeverSent)
{
    // A non-hex digit and a short key are both refused before sending, with the same error text as
    // a refused load.
    EXPECT_FALSE(LoadKeys("FFFFFFFFFFFG", {}));
    EXPECT_FALSE(LoadKeys("FFFF", {}));
    EXPECT_TRUE(fake.sent.isEmpty());
    EXPECT_EQ(PcscLastError(), "Load key A");
}

TEST_F(FakeReader, ATrailerWithBrokenAccessBitsIsRefusedBeforeAnythingIsSent)
{
    // The first trailer has all-zero access bytes and the second is only 30 hex digits; both the
    // single-block and the sector write refuse them before any command goes out.
    EXPECT_FALSE(WriteBlock(7, "FFFFFFFFFFFF000000000000FFFFFFFF"));
    EXPECT_FALSE(pcscWriteSector(1, {}, {}, {}, {}, {}, "FFFFFFFFFFFFFF078069FFFFFFFFFF"));
    EXPECT_TRUE(fake.sent.isEmpty());
    EXPECT_FALSE(PcscLastError().isEmpty());
}

TEST_F(FakeReader, AFailedReadReportsTheAuthenticationThatCausedIt)
{
    // Collects the message boxes shown while it lives, so their count and text can be checked.
    ScriptedMessages messages;
    // Key A loads in dialect 2, authentication fails, the read is refused.
    fake.responses = {readerBytes("9000"), readerBytes("6300"), readerBytes("6982")};
    QString hex;
    // False lets the failure show a box; its text and lastSW1 come from the refused
    // authentication, not from the read after it.
    EXPECT_FALSE(ReadBlockWithKeys(4, "FFFFFFFFFFFF", {}, false, hex));
    EXPECT_EQ(PcscLastError(), "Authentication key A");
    EXPECT_EQ(PcscState().lastSW1, 0x63);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().front().title, "String");
    EXPECT_EQ(messages.lastText(), "error: Authentication key A - 63 00");

    fake.responses = {readerBytes("9000"), readerBytes("6300"), readerBytes("6982")};
    EXPECT_FALSE(ReadBlockWithKeys(4, "FFFFFFFFFFFF", {}, true, hex));
    EXPECT_EQ(messages.shown().size(), 1u); // quiet: no box
}

TEST_F(FakeReader, WithoutGetDataTheUidComesFromTheAtrThePupiControlPutThere)
{
    // GET DATA is refused, so the UID has to come from the ATR the status query returns.
    fake.responses = {readerBytes("6A81")};
    fake.atr = readerBytes("3B8F8001804F0CA0000003060307" "04A1B2C3D4E5F6");
    QString uid;
    QString failure;
    ASSERT_TRUE(ReadConnectedCardUid("Reader A", uid, failure));
    // The expected UID is the seven bytes at the end of the ATR, reversed.
    EXPECT_EQ(uid, "F6E5D4C3B2A104");
    EXPECT_EQ(fake.controlInput, readerBytes("9B01"));
    // Only the refused GET DATA goes out as an APDU; the PUPI switch goes through the control
    // call.
    EXPECT_EQ(fake.sent, (QStringList{"FFCA000000"}));
}

TEST_F(FakeReader, AFailedStatusQueryEndsTheUidSearch)
{
    fake.responses = {readerBytes("6A81")};
    fake.controlResult = 0x80100016; // PUPI unknown to the reader: not a failure
    fake.statusResult = 0x80100069;
    QString uid;
    QString failure;
    // The status failure ends the search with a failure text and leaves the UID empty.
    EXPECT_FALSE(ReadConnectedCardUid("Reader A", uid, failure));
    EXPECT_EQ(failure, "Failed to read status.");
    EXPECT_EQ(uid, "");
}

TEST(FakeReaderContext, ListingWithoutAContextUsesOneOfItsOwnAndTrimsTheNames)
{
    FakePcscApi fake;
    const ScopedPcscApi scope(fake);
    // The length is given because the literal holds NULs; 24 covers its 23 characters and the
    // terminating NUL. Names are trimmed and the empty entries between double NULs dropped.
    fake.readerNames = QByteArray("  Reader A \0\0Reader B\0\0", 24);
    QStringList list;
    ASSERT_TRUE(ListReaders(list));
    EXPECT_EQ(list, (QStringList{"Reader A", "Reader B"}));
    // With no context open, ListReaders opens and releases one of its own and leaves none behind.
    EXPECT_EQ(fake.established, 1);
    EXPECT_EQ(fake.released, 1);
    EXPECT_FALSE(PcscState().contextEstablished);

    QString tabList;
    fake.listResult = 0x8010002E;
    EXPECT_FALSE(GetReaderNames(tabList));
    EXPECT_EQ(PcscLastError(), "Cannot List Readers: 8010002E");
}

TEST(FakeReaderContext, ConnectFailuresNameTheReaderOrTheReason)
{
    FakePcscApi fake;
    const ScopedPcscApi scope(fake);
    ASSERT_TRUE(pcscEstablishContext());
    // 0x80100009 gets only its code in the message, while 0x80100069 below is given a name.
    fake.connectResult = 0x80100009;
    EXPECT_FALSE(pcscConnect("Nowhere", kShareShared, 3));
    EXPECT_EQ(PcscLastError(), "Unknown reader: 80100009");
    fake.connectResult = PcscResult(qint32(0x80100069));
    EXPECT_FALSE(pcscConnect("Reader A", kShareShared, 3));
    EXPECT_EQ(PcscLastError(), "CardConnect: CardRemoved");
    // The failed connect leaves no card marked connected, and the failed establish below leaves no
    // context.
    EXPECT_FALSE(PcscState().cardConnected);
    fake.establishResult = 0x8010001D;
    EXPECT_FALSE(pcscEstablishContext());
    EXPECT_EQ(PcscLastError(), "Cannot establish connection: 8010001D");
    EXPECT_FALSE(PcscState().contextEstablished);
}

} // namespace
} // namespace vantix::devices
