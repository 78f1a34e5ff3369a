/*
 * Drives the magnetic encoder API end to end over a pseudo-terminal. The fixture maps COM3 to the
 * pty's slave path in the program INI file, writes an encoder definition, and opens the encoder
 * with a callback that collects every handed-on text. PtyDevice records the bytes the encoder
 * sends and answers them with scripted replies, sometimes in pieces, so each test can compare the
 * exact bytes written and the reply state left afterwards. ScopedWaitClock with a SteppingClock
 * lets time limits run out after a few clock reads.
 */
#include "devices/device_wait.h"
#include "devices/mag_encoder/encoder_protocol.h"
#include "devices/mag_encoder/mag_encoder.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/pty_device.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace vantix::devices;
using namespace vantix::devices::testing;

namespace {

// This adds a Reset command to the generic form and uses carriage return as the Stop byte, which
// the read replies below end with.
const QStringList kEncoderGeneric{"Type=Generic", "Stx=#2", "Etx=#3", "OK=OK", "Write=W", "Read=R", "Reset=X",
                           "WriteID1=A", "WriteID2=B", "WriteID3=C", "WriteStop=Z",
                           "Start=#2", "Stop=#13", "StartID1=%", "StopID1=?", "StartID=;", "StopID=?"};
const QByteArray kOk("\x02OK\x03");

class MagEncoderOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.isValid());
        folder.mapPort(3, device.slavePath());
    }

    void open(const QString &name, const QStringList &lines, int port = 3)
    {
        folder.writeDefinition("Encoder", name, lines);
        // The callback collects every text the encoder hands on, so tests can check what reached
        // the caller.
        ASSERT_EQ(OpenMagEncoder(name, port, [this](const QString &text) { handed << text; }), 0);
    }

    // The device is declared first so that it goes last, after the port.
    PtyDevice device;
    DeviceFolder folder;
    QStringList handed;
};

TEST_F(MagEncoderOverPty, WritesTheExactBytesOfEachFormAndAcceptsASplitReply)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        QByteArray sent;
    };
    QStringList raw = kEncoderGeneric;
    raw << "WriteRaw=1";
    const Case cases[] = {
        {"Generic", kEncoderGeneric, QByteArray("\x02WBC123Z\x03")},
        {"Raw", raw,
         QByteArray("\x02WA") + QByteArray(1, '\0') + "B" + QByteArray::fromHex("030b1f04") + "C"
             + QByteArray::fromHex("060b0102131f04") + "Z\x03"},
        {"Other", {"Stx=#2", "Etx=#3", "OK=OK", "Write=W"}, QByteArray("\x02W\x03")},
    };
    for (const Case &c : cases) {
        // Each case opens the encoder again over the same port, and only the bytes received since
        // the previous case are compared.
        open(c.name, c.lines);
        const qsizetype before = device.received().size();
        // The reply comes in two pieces, so the write succeeds only if the pieces are joined
        // before the reply is judged.
        device.reply(c.sent, {"\x02O", "K\x03"});
        EXPECT_TRUE(WriteMagTracks("", " ", "123")) << c.name;
        EXPECT_EQ(device.received().mid(before), c.sent) << c.name;
        EXPECT_EQ(EncoderReplyState(), ReplyIdle) << c.name;
    }
}

TEST_F(MagEncoderOverPty, AnAmcWriteSendsEachTrackAndWaitsForEachAnswer)
{
    open("Amc", {"Type=Amc"});
    // Each step is answered with a one-byte '^', and the final stream below shows the steps in
    // order.
    for (const QByteArray &step : {QByteArray("A"), QByteArray("AB\x04"), QByteArray("C"), QByteArray("9\x04"),
                                   QByteArray("(")})
        device.reply(step, {"^"});
    device.reply("@", {"^", "^"}, 20); // the step's answer, then the final answer
    EXPECT_TRUE(WriteMagTracks("AB", "", "9"));
    // This waits until the last byte has arrived before the whole stream is compared.
    ASSERT_TRUE(PtyDevice::runUntil([&] { return device.received().endsWith("\x1b"); }));
    EXPECT_EQ(device.received(), QByteArray("AAB\x04" "C9\x04(@lm\x1b"));
}

TEST_F(MagEncoderOverPty, ANegativeReplyFailsTheWrite)
{
    open("Generic", kEncoderGeneric);
    device.reply("\x02W" "B7Z\x03", {"\x02NO\x03"});
    // The frame carries only track 2, and the NO reply fails the write and leaves ReplyError.
    EXPECT_FALSE(WriteMagTracks("", "7", ""));
    EXPECT_EQ(EncoderReplyState(), ReplyError);
}

TEST_F(MagEncoderOverPty, ATrackThatCannotBeEncodedRawIsNotSent)
{
    QStringList raw = kEncoderGeneric;
    raw << "WriteRaw=1";
    open("Raw", raw);
    // Letters cannot be encoded on track 2, so the raw block fails and the write is refused.
    EXPECT_FALSE(WriteMagTracks("", "12AB", ""));
    // The event loop runs for a while with a predicate that never holds, giving any stray bytes
    // time to arrive.
    PtyDevice::runUntil([] { return false; }, 30);
    EXPECT_TRUE(device.received().isEmpty());
}

TEST_F(MagEncoderOverPty, AWriteWithEjectWaitsThePauseAndEjects)
{
    QStringList lines = kEncoderGeneric;
    lines << "Eject=E" << "Pause=10";
    open("Generic", lines);
    // Both the write and the eject are answered with OK, and the received bytes show that the
    // eject frame follows the write frame.
    device.reply("Z\x03", {kOk});
    device.reply("\x02" "E\x03", {kOk});
    EXPECT_TRUE(WriteMagTracks("", "1", ""));
    EXPECT_EQ(device.received(), QByteArray("\x02WB1Z\x03\x02" "E\x03"));
    EXPECT_EQ(EncoderReplyState(), ReplyIdle);
}

TEST_F(MagEncoderOverPty, AGenericReadReturnsTheTracksOfTheMessage)
{
    open("Generic", kEncoderGeneric);
    // The reply is Stx OK Etx followed by the tracks, split across two pieces. ReadMagTracks
    // returns the result with the "x" prefix, while the callback gets the tracks alone.
    device.reply("\x02R\x03", {"\x02OK\x03%A", "B?;123?\r"});
    EXPECT_EQ(ReadMagTracks(), QStringLiteral("x\tAB\t123\t123"));
    EXPECT_EQ(handed, QStringList{"AB\t123\t123"});
}

TEST_F(MagEncoderOverPty, AnotherEncodersReadCollectsUntilEtx)
{
    open("Other", {"Stx=#2", "Etx=#3", "Read=R", "StartID=;", "StopID=?"});
    device.reply("\x02R\x03", {"\x02;12", "34?\x03"});
    // Track 2's digits arrive in two pieces and are joined into one track.
    EXPECT_EQ(ReadMagTracks(), QStringLiteral("x\t\t1234\t"));
}

TEST_F(MagEncoderOverPty, ASilentDeviceRunsIntoTheTimeLimit)
{
    open("Generic", kEncoderGeneric);
    // Each clock read moves on 5000 ms, so both the write and the read run out without any reply.
    const ScopedWaitClock fast(SteppingClock{5000});
    EXPECT_FALSE(WriteMagTracks("", "1", ""));
    // A read that times out gives "-1", and the later ReplyIdle shows that the state is reset
    // afterwards.
    EXPECT_EQ(ReadMagTracks(), QStringLiteral("-1"));
    ASSERT_TRUE(PtyDevice::runUntil([&] { return device.received().endsWith("\x02R\x03"); }));
    EXPECT_EQ(device.received(), QByteArray("\x02WB1Z\x03\x02R\x03"));
    EXPECT_EQ(EncoderReplyState(), ReplyIdle);
}

TEST_F(MagEncoderOverPty, TheTimeLimitComesFromTheProgramSettings)
{
    folder.setIniValue("WaitSeconds", "600");
    open("Generic", kEncoderGeneric);
    const SteppingClock clock{60000};
    const ScopedWaitClock fast(clock);
    EXPECT_EQ(ReadMagTracks(), QStringLiteral("-1"));
    // WaitSeconds=600 gives a limit of 600000 ms, so with 60000 ms steps the clock must pass it
    // before the read gives up.
    EXPECT_GE(*clock.now, 600000);
}

TEST_F(MagEncoderOverPty, AResetEndsAWaitingRead)
{
    open("Generic", kEncoderGeneric);
    // The reset comes from a timer while the read is still waiting, so ResetMagEncoder runs inside
    // the read's event loop.
    device.onReceive("\x02R\x03", [] { QTimer::singleShot(10, [] { EXPECT_TRUE(ResetMagEncoder()); }); });
    EXPECT_EQ(ReadMagTracks(), QStringLiteral("-1"));
    // The six bytes are the read frame and the reset frame, three each.
    ASSERT_TRUE(PtyDevice::runUntil([&] { return device.received().size() >= 6; }));
    EXPECT_EQ(device.received(), QByteArray("\x02R\x03\x02X\x03"));
    EXPECT_EQ(EncoderReplyState(), ReplyIdle);
}

TEST_F(MagEncoderOverPty, ADeviceThatGoesAwayEndsARead)
{
    open("Generic", kEncoderGeneric);
    // Closing the master side during the read ends it with ReplyError, and later writes then fail.
    device.onReceive("\x02R\x03", [this] { QTimer::singleShot(10, [this] { device.closeMaster(); }); });
    EXPECT_EQ(ReadMagTracks(), QStringLiteral("-1"));
    EXPECT_EQ(EncoderReplyState(), ReplyError);
    EXPECT_FALSE(WriteMagTracks("", "1", ""));
}

TEST_F(MagEncoderOverPty, OpeningReportsAMissingDefinitionAndAPortThatCannotOpen)
{
    // The return code is 1 for a missing definition, 2 for a port that cannot be opened and 0 for
    // success. The definition name is matched without regard to case.
    EXPECT_EQ(OpenMagEncoder("Nothing", 3, {}), 1);
    EXPECT_TRUE(EncoderTerminalOpen);
    folder.writeDefinition("Encoder", "Generic", kEncoderGeneric);
    folder.mapPort(5, folder.path() + "/no-such-device");
    EXPECT_EQ(OpenMagEncoder("Generic", 5, {}), 2);
    EXPECT_EQ(OpenMagEncoder("generic", 3, {}), 0);
}

TEST_F(MagEncoderOverPty, PortTwelveOpensComTwelveAndSendsTheOpenCommand)
{
    folder.mapPort(12, device.slavePath());
    // COM3 points nowhere, so the open can succeed only if port 12 is taken from the COM12 entry.
    folder.mapPort(3, folder.path() + "/no-such-device");
    QStringList lines = kEncoderGeneric;
    // Open=#27,O reaches the device as ESC followed by 'O', and the state stays ReplyOpen until
    // the device answers.
    lines << "Open=#27,O";
    open("Generic", lines, 12);
    ASSERT_TRUE(PtyDevice::runUntil([&] { return device.received() == "\x1bO"; }));
    EXPECT_EQ(EncoderReplyState(), ReplyOpen);
    device.write("\x02OK\x03%A?\r");
    ASSERT_TRUE(PtyDevice::runUntil([] { return EncoderReplyState() == ReplyIdle; }));
    EXPECT_TRUE(handed.isEmpty()); // the open reply is no message
}

TEST_F(MagEncoderOverPty, PrinterPrefixesComeFromPrinterDefinitionsOnly)
{
    folder.writeDefinition("Encoder", "Printer", {"Printer=1", "Start1=~1", "Start2=~2", "Start3=#3", "Stop=!"});
    folder.writeDefinition("Encoder", "Desk", {"Type=Generic"});
    // The result is the definition's Start1 to Start3 and Stop, joined by tabs. A definition
    // without Printer=1 gives an empty string, and an unknown name gives "-1".
    EXPECT_EQ(GetEncoderPrinterPrefixes("printer"), QStringLiteral("~1\t~2\t#3\t!"));
    EXPECT_EQ(GetEncoderPrinterPrefixes("Desk"), QString());
    EXPECT_EQ(GetEncoderPrinterPrefixes("Gone"), QStringLiteral("-1"));
}

} // namespace
