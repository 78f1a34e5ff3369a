/*
 * Exercises the card reader against a pseudo-terminal device. Each test writes a reader definition
 * into a device folder, maps port 3 to the pty's slave side and opens the reader with a callback
 * that collects every handed-over message. It then writes bytes from the master side and spins the
 * event loop until the expected messages arrive. The cases cover messages framed by start and stop
 * markers split across writes, a timed end of message, the open handshake, a device that
 * disappears, open errors, and a callback that closes the reader.
 */
#include "devices/card_reader/card_reader.h"
#include "devices/mag_encoder/encoder_protocol.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/pty_device.h"

#include <gtest/gtest.h>

using namespace vantix::devices;
using namespace vantix::devices::testing;

namespace {

class CardReaderOverPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.isValid());
        // Port 3 is the one that open() and most tests pass to OpenReader.
        folder.mapPort(3, device.slavePath());
    }

    void open(const QString &name, const QStringList &lines)
    {
        folder.writeDefinition("Reader", name, lines);
        // A result of 0 means opened; the open-errors test shows 1 for a missing definition and 2
        // for a port that cannot open.
        ASSERT_EQ(OpenReader(name, 3, [this](const QString &text) { handed << text; }), 0);
    }

    bool waitForMessages(int count)
    {
        return PtyDevice::runUntil([&] { return handed.size() >= count; });
    }

    PtyDevice device;
    DeviceFolder folder;
    QStringList handed;
};

TEST_F(CardReaderOverPty, AStripeMessageInTwoWritesIsHandedOverOnce)
{
    open("Stripe", {"Type=Generic Mag", "Stop=#13", "StartID1=%", "StopID1=?", "StartID=;", "StopID=?"});
    // Track data "%AB?" and ID data ";123?" arrive split across two writes, and "\r" (#13) ends
    // the message: the fields are joined by tabs, with an empty last field.
    device.send({"%AB?;1", "23?\r"});
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(handed, QStringList{"AB\t123\t"});
}

TEST_F(CardReaderOverPty, AStartMarkerSplitAcrossWritesStartsANewMessage)
{
    open("Scanner", {"Type=Bar", "Start=ST", "Stop=#13", "Ignore=#10"});
    // "old" comes before any start marker and is dropped, the "ST" marker still matches when split
    // over two writes, "\n" is ignored, and "\r" ends the message, so "4711" results.
    device.send({"old", "S", "T47\n11\r\n"});
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(handed, QStringList{"4711"});
}

// The pause that ends a message is a hundred times the gap between the two
// writes: a loaded machine that holds the event loop back for a while
// between them still delivers them within it.
TEST_F(CardReaderOverPty, ATimedReaderHandsOverOnceTheDevicePauses)
{
    open("Tag", {"Type=RFID", "Stop=Timer:1000"});
    // The writes are 10 ms apart, against a 1000 ms Timer stop.
    device.send({"12", "34"}, 10);
    ASSERT_TRUE(PtyDevice::runUntil([&] { return !handed.isEmpty(); }, 30000));
    // Spinning 80 ms more shows that no second message follows.
    PtyDevice::runUntil([] { return false; }, 80);
    EXPECT_EQ(handed, QStringList{"1234"});
}

TEST_F(CardReaderOverPty, TheFirstChunkAfterOpenOnlyEndsTheOpenState)
{
    open("Gen", {"Type=Generic", "Open=#27,I", "Stop=#13", "StartID=;", "StopID=?"});
    ASSERT_TRUE(PtyDevice::runUntil([&] { return device.received() == "\x1bI"; }));
    EXPECT_EQ(ReaderReplyState(), ReplyOpen);
    // This first chunk only returns the state to idle; its ";1?" is never handed over.
    device.write(";1?\r");
    ASSERT_TRUE(PtyDevice::runUntil([] { return ReaderReplyState() == ReplyIdle; }));
    device.write(";2?\r");
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(handed, QStringList{"2\t2\t2"});
}

TEST_F(CardReaderOverPty, ADeviceThatGoesAwaySetsTheErrorState)
{
    open("Tag", {"Type=RFID"});
    device.closeMaster();
    EXPECT_TRUE(PtyDevice::runUntil([] { return ReaderReplyState() == ReplyError; }));
}

TEST_F(CardReaderOverPty, OpeningReportsAMissingDefinitionAndAPortThatCannotOpen)
{
    EXPECT_EQ(OpenReader("Nothing", 3, {}), 1);
    folder.writeDefinition("Reader", "Tag", {"Type=RFID"});
    folder.mapPort(4, folder.path() + "/no-such-device");
    EXPECT_EQ(OpenReader("Tag", 4, {}), 2);
    // The definition lookup ignores case: "TAG" finds "Tag".
    EXPECT_EQ(OpenReader("TAG", 3, {}), 0);
}

TEST_F(CardReaderOverPty, TheCallbackMayCloseTheReader)
{
    folder.writeDefinition("Reader", "Tag", {"Type=RFID"});
    ASSERT_EQ(OpenReader("Tag", 3,
                         [this](const QString &text) {
                             handed << text;
                             // Closing from inside the callback must leave the reader idle.
                             CloseReader();
                         }),
              0);
    device.write("1");
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(ReaderReplyState(), ReplyIdle);
    // A second close with nothing open has no effect.
    CloseReader(); // nothing left to close
    device.write("2");
    // Spinning 30 ms shows that "2" is not delivered after the close.
    PtyDevice::runUntil([] { return false; }, 30);
    EXPECT_EQ(handed, QStringList{"1"});
}

} // namespace
