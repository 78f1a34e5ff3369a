#include "devices/pcsc/external_mifare_unit.h"

#include "devices/device_wait.h"
#include "devices/pcsc/pcsc_reader.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace vantix::devices {
namespace {

using testing::RigTest;
using testing::SteppingClock;

// A wait clock that stands still while the status thread's news is due
// (before its first report, and while it reports no card although the
// card is on the rig's reader), then moves on by step each time it is
// read: the news always comes within the waits, however busy the machine.
struct ClockAfterFirstReport
{
    SteppingClock clock;
    const testing::PcscRig *rig = nullptr;
    qint64 operator()() const
    {
        const int code = ChipStatusCode();
        const bool newsDue = code < 0 || (code == 0 && rig && rig->card().connected());
        return newsDue ? *clock.now : clock();
    }
};

class ExternalMifareUnit : public RigTest
{
protected:
    void TearDown() override
    {
        DisconnectExternalMifareUnit();
        RigTest::TearDown();
    }

    QString settings(const QString &more = {}) const { return "Type=PCSC\tDriver=" + rig.readerName() + more; }

    static bool statusShown() { return StatusDialog() && StatusDialog()->isVisible(); }

    // Nothing of the reader is held any more.
    static void expectReleased()
    {
        EXPECT_FALSE(PcscStatusRunning());
        EXPECT_FALSE(PcscState().cardConnected);
        EXPECT_FALSE(PcscState().contextEstablished);
        EXPECT_FALSE(statusShown());
    }
};

TEST_F(ExternalMifareUnit, ACardOnTheReaderIsConnectedWithoutWaitingForIt)
{
    ASSERT_TRUE(rig.insert());
    // The flow's waits, counted on the wait clock: a one-second wait for the
    // card would move it on by a second, however busy the machine.
    const SteppingClock waited{10};
    const ScopedWaitClock clock(ClockAfterFirstReport{waited, &rig});
    ScriptedMessages messages;
    QString uid;
    ASSERT_TRUE(ConnectExternalMifareUnit(uid, settings())) << messages.lastText().toStdString();
    EXPECT_LT(*waited.now, 1000);
    EXPECT_EQ(uid, "C3B2A104");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(PcscState().cardConnected);
    EXPECT_TRUE(PcscState().contextEstablished);
    EXPECT_FALSE(PcscStatusRunning());
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(rig.card().commands().first(), "FFCA000000");

    EXPECT_TRUE(DisconnectExternalMifareUnit());
    expectReleased();
}

TEST_F(ExternalMifareUnit, TheDecFormatGivesTheUidInDecimal)
{
    ASSERT_TRUE(rig.insert());
    QString uid;
    ASSERT_TRUE(ConnectExternalMifareUnit(uid, settings("\tMifareIDFormat=dec")));
    EXPECT_EQ(uid, "3283263748");
}

TEST_F(ExternalMifareUnit, ACardInsertedWhileWaitingIsFound)
{
    const ScopedWaitClock clock(ClockAfterFirstReport{SteppingClock{50}, &rig});
    // The card goes in once the unit told of none.
    QTimer insertion;
    QObject::connect(&insertion, &QTimer::timeout, [&] {
        if (ChipStatusCode() == 0 && !rig.card().connected())
            rig.insert(false);
    });
    insertion.start(1);
    ScriptedMessages messages;
    QString uid;
    ASSERT_TRUE(ConnectExternalMifareUnit(uid, settings())) << messages.lastText().toStdString();
    EXPECT_EQ(uid, "C3B2A104");
}

TEST_F(ExternalMifareUnit, NoCardWithinTheWaitReleasesEverything)
{
    const ScopedWaitClock clock(ClockAfterFirstReport{SteppingClock{100}});
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (StatusDialog() && (shown.isEmpty() || shown.last() != StatusDialog()->lStat->text()))
            shown.append(StatusDialog()->lStat->text());
    });
    watch.start(1);
    ScriptedMessages messages;
    QString uid = "stale";
    EXPECT_FALSE(ConnectExternalMifareUnit(uid, settings()));
    EXPECT_EQ(messages.lastText(), "Unit not ready. error");
    // It asked for the card until the last second.
    EXPECT_TRUE(shown.contains("Sätt i kortet i läsaren... 20"));
    EXPECT_TRUE(shown.contains("Sätt i kortet i läsaren... 1"));
    EXPECT_EQ(uid, "");
    expectReleased();
}

TEST_F(ExternalMifareUnit, CancelEndsTheWaitSilentlyAndReleasesEverything)
{
    QTimer::singleShot(100, [] { StatusAborted = true; });
    ScriptedMessages messages;
    QString uid;
    EXPECT_FALSE(ConnectExternalMifareUnit(uid, settings()));
    EXPECT_TRUE(messages.shown().empty());
    expectReleased();
}

TEST_F(ExternalMifareUnit, AReaderThatIsNotConnectedIsNamed)
{
    ScriptedMessages messages;
    QString uid;
    EXPECT_FALSE(ConnectExternalMifareUnit(uid, "Driver=Nowhere 00 00"));
    EXPECT_EQ(messages.lastText(), "Kan inte hitta enhet Nowhere 00 00.");
    expectReleased();
    EXPECT_FALSE(ConnectExternalMifareUnit(uid, "Type=PCSC"));
    EXPECT_EQ(messages.lastText(), "Kan inte hitta enhet .");
    // The reader's name is compared without regard to case.
    ASSERT_TRUE(rig.insert());
    EXPECT_TRUE(ConnectExternalMifareUnit(uid, "Driver=" + rig.readerName().toLower()));
}

TEST_F(ExternalMifareUnit, ACardRefusingGetDataGivesItsUidThroughTheAtr)
{
    rig.card().setAnswersGetData(false);
    rig.card().setUid(QByteArray::fromHex("11223344"));
    ASSERT_TRUE(rig.insert());
    QString uid;
    ASSERT_TRUE(ConnectExternalMifareUnit(uid, settings()));
    EXPECT_EQ(uid, "44332211");
    // No block was read: the ATR gave it.
    EXPECT_TRUE(rig.card().commands().filter("FFB0").isEmpty());
}

TEST_F(ExternalMifareUnit, WithoutGetDataAndAtrTheUidComesFromBlockZero)
{
    rig.card().setAnswersGetData(false);
    QByteArray atr = testing::VirtualMifareCard::AtrForUid({});
    rig.card().setAtr(atr);
    ASSERT_TRUE(rig.insert());
    ScriptedMessages messages;
    QString uid;
    ASSERT_TRUE(ConnectExternalMifareUnit(uid, settings())) << messages.lastText().toStdString();
    EXPECT_EQ(uid, "C3B2A104");
    EXPECT_FALSE(rig.card().commands().filter(QRegularExpression("^FFB00000|^FCB00000")).isEmpty());
}

} // namespace
} // namespace vantix::devices
