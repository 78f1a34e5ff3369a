/*
 * Tests the Fargo chip-station flows against a scripted station that is installed in place of the
 * plug-in. The covered flows are parsing the read-ID reply, judging readiness from status and LCD
 * text, the polling loop and its wait-on question, rejecting a card on an error reply, and feeding
 * and ejecting. They also cover the plug-in library loaded from a folder and PC/SC mode, where the
 * rig's reader reads and writes the card. Each fixture swaps in a stepping wait clock so waits
 * pass without real time, and each teardown closes the status window.
 */
#include "devices/printer_chip/fargo_station.h"

#include "devices/device_wait.h"
#include "devices/printer_chip/fargo_plugin.h"
#include "devices/pcsc/pcsc_reader.h"
#include "tests/devices/chip_layout_fixture.h"
#include "tests/devices/chip_station_fakes.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/trace_log.h"
#include "layout/fields/field_table.h"
#include "platform/plugin_library.h"

namespace vantix::devices {
namespace {

using testing::FakeFargoStation;
using testing::PrinterReaderClock;
using testing::RigTest;
using testing::SteppingClock;

bool statusShown()
{
    // True only when the status dialog exists and is on screen. The tests use it to check that a
    // flow closed its waiting window before returning.
    return StatusDialog() && StatusDialog()->isVisible();
}

TEST(FargoReadId, TheIdentifierIsTakenFromTheReplysParts)
{
    // With 0004 in the middle, only the first part counts. With 0100, the first and third parts
    // join: "4A1B2" and "C3" make seven digits, padded with a leading zero to "04A1B2C3". Any
    // other middle, a reply without colons, or an error text comes back unchanged.
    const struct
    {
        const char *reply;
        const char *uid;
    } cases[] = {
        {"04A1B2C3:0004:00", "04A1B2C3"},    {"4A1B2:0100:C3", "04A1B2C3"},
        {"04A1B2:0100:C3D4", "04A1B2C3D4"},  {"A1B2C3:0004:0", "A1B2C3"},
        {"04A1B2C3:0200:00", "04A1B2C3:0200:00"}, {"04A1B2C3", "04A1B2C3"},
        {"Error: card jam ", "Error: card jam "}, {"ERROR:4A1:0100:C3", "ERROR:4A1:0100:C3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseFargoReadId(c.reply), c.uid) << c.reply;
}

TEST(FargoReadiness, TheStationIsIdleWithoutACardOrWithReadyOnTheDisplay)
{
    // CardNotPresent counts as idle whatever the display says. CardPresent counts only when the
    // LCD text holds "Ready" with that case, so "Printer Ready" passes and "ready" does not.
    // Loading, NotSupported and the unknown code 6 never count.
    const struct
    {
        quint32 code;
        const char *lcd;
        bool ready;
    } cases[] = {
        {FargoCardNotPresent, "", true},      {FargoCardPresent, "Ready", true},
        {FargoCardPresent, "Printer Ready", true}, {FargoCardPresent, "Busy", false},
        {FargoCardPresent, "ready", false},   {FargoCardLoading, "Ready", false},
        {FargoNotSupported, "Ready", false},  {6, "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FargoStationReady(c.code, c.lcd), c.ready) << c.code << " " << c.lcd;
    EXPECT_EQ(FargoStationStatusName(FargoNotSupported), "NotSupported");
    EXPECT_EQ(FargoStationStatusName(FargoCardLoading), "CardLoading");
    // Code 10 is the last named status, so 11 gives an empty name.
    EXPECT_EQ(FargoStationStatusName(10), "ErrorEject");
    EXPECT_EQ(FargoStationStatusName(11), "");
}

TEST(FargoSdk, RegisteringTheSdkHasNoCounterpartAndReportsItMissing)
{
    // -1 is what the registration reports when it finds nothing to register with.
    EXPECT_EQ(RegisterFargoSdk(), -1);
}

// A scripted printer installed as the plug-in, a program folder with the
// trace file, and a clock that runs the one-second waits out at once.
class FargoStationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty trace file at the start means log() sees only this test's lines.
        folder.write(kTraceFileName, {});
        ResetLogLines();
        // The flow must put this caption back after its waiting window; see the caption check in
        // the first fixture test.
        SetStatusCaption("Main");
    }
    void TearDown() override
    {
        // Closing the status window here keeps a window left open by one test from making
        // statusShown() true in the next.
        CloseStatus();
        ResetLogLines();
    }

    // Reads the trace file as Latin-1 text so its lines can be searched with contains().
    QString log() const { return QString::fromLatin1(folder.read(kTraceFileName)); }

    ::vantix::test::TempDir folder;
    ::vantix::test::ProgramFolderGuard programFolder{folder.path()};
    const ScopedWaitClock clock{SteppingClock{250}};
    FakeFargoStation station;
    // Declared after station, so it is destroyed first and the installed station is never left
    // pointing at a destroyed fake.
    const ScopedFargoStation installed{station};
};

TEST_F(FargoStationTest, ThePluginReadsTheIdentifierOnceTheStationIsIdle)
{
    // Two loading answers and then a present card: the flow must poll three times before it reads.
    station.statuses = {FargoCardLoading, FargoCardLoading, FargoCardPresent};
    ScriptedMessages messages;
    QString out;
    // Settings are tab-separated Key=Value pairs. Port and Hopper reach MifareInit together with
    // the printer name, as the first recorded call shows.
    ASSERT_TRUE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM3\tHopper=1", {}));
    EXPECT_EQ(out, "04A1B2C3");
    EXPECT_EQ(station.polls, 3);
    EXPECT_EQ(station.calls.first(), "MifareInit(P1,COM3,1)");
    EXPECT_EQ(station.calls.last(), "MifareReadID");
    // A good read leaves the card where it is, with no move at all.
    EXPECT_TRUE(station.moves().isEmpty());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(StatusCaption, "Main");
    const QString lines = log();
    EXPECT_TRUE(lines.contains("printer: P1 Port: COM3 Hopper: 1"));
    EXPECT_TRUE(lines.contains("Resultat: 1"));
    // Each status is logged as eight hex digits followed by its name. The LCD text is added only
    // for the poll that found the card present.
    EXPECT_TRUE(lines.contains("dll_MifareStationStatus: 0x00000002 (CardLoading)"));
    EXPECT_TRUE(lines.contains("dll_MifareStationStatus: 0x00000001 (CardPresent), LCD: Ready"));
    EXPECT_TRUE(lines.contains("dll_MifareReadID: 04A1B2C3:0004:00"));
    EXPECT_TRUE(lines.contains("MF: 04A1B2C3"));
}

TEST_F(FargoStationTest, AnErrorReplySendsTheCardToTheRejectBin)
{
    // The text after "Error:" comes back trimmed of its spaces, and the card goes to the reject
    // bin with move 1.
    station.readReply = "Error:  card jam ";
    QString out;
    EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}));
    EXPECT_EQ(out, "card jam");
    EXPECT_EQ(station.moves(), QStringList{"MifareMoveCard(1)"});

    // Clearing the calls makes the second run's recorded calls its own.
    station.calls.clear();
    station.failingMoves = {FargoRejectBin};
    EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}));
    // When the reject bin refuses the card, that reason follows the reply's reason after a tab.
    EXPECT_EQ(out, "card jam\tKunde inte skicka kortet till reject");
}

TEST_F(FargoStationTest, CancelEndsTheFlowWithNothingToShow)
{
    station.statuses = {FargoCardLoading};
    // The poll hook stands for the user pressing Cancel while the second poll is under way.
    station.onPoll = [](int poll) {
        if (poll == 2)
            StatusAborted = true;
    };
    QString out = "stale";
    // Out starts as "stale" to show that the flow clears it on cancel rather than leaving it.
    EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}));
    EXPECT_EQ(out, "");
    // Cancel stops the loop at once: no third poll and no read.
    EXPECT_EQ(station.polls, 2);
    EXPECT_FALSE(station.calls.contains("MifareReadID"));
    EXPECT_FALSE(statusShown());
}

TEST_F(FargoStationTest, AfterAHundredPollsTheUserDecidesWhetherToWaitOn)
{
    // Each one-second wait runs out at its first look at the clock.
    const ScopedWaitClock fast{SteppingClock{1000}};
    // A hundred loading answers, then no card. A card that is not present counts as idle, so the
    // 101st poll lets the read go ahead.
    station.statuses = QList<quint32>(100, FargoCardLoading) << FargoCardNotPresent;
    {
        // The inner scope ends this Yes-answering script before the second run installs one that
        // answers No.
        ScriptedMessages messages({IdYes});
        QString out;
        EXPECT_TRUE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.lastText(), "Skrivaren har fortfarande inte svarat, fortsätt vänta?");
        EXPECT_EQ(station.polls, 101);
    }
    // Only the counters are reset. The scripted statuses stay as they are, and the second run's No
    // ends it after exactly 100 polls.
    station.polls = 0;
    station.calls.clear();
    ScriptedMessages messages({IdNo});
    QString out = "stale";
    EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}));
    EXPECT_EQ(out, "");
    EXPECT_EQ(station.polls, 100);
    EXPECT_FALSE(station.calls.contains("MifareReadID"));
}

// The question whether to wait on comes once a card, however many series
// of polls and attempts the card takes: a Yes holds for all of them.
TEST_F(FargoStationTest, TheQuestionComesOnceACardAndItsYesHoldsForTheCardsLaterWaits)
{
    const ScopedWaitClock fast{SteppingClock{1000}};
    // Two answers are queued: Yes for the first card's question and No for the next card's.
    ScriptedMessages messages({IdYes, IdNo});
    printing::FargoCardWait card;
    // 250 polls span more than two series of a hundred, yet the check after the second card's run
    // finds only one question shown.
    station.statuses = QList<quint32>(250, FargoCardLoading) << FargoCardNotPresent;
    QString out;
    // The card's wait object is passed on every attempt, so the Yes recorded in it carries over to
    // later calls.
    EXPECT_TRUE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}, &card));
    EXPECT_EQ(station.polls, 251);
    // The card's next attempt waits again, unasked.
    station.polls = 0;
    station.statuses = QList<quint32>(150, FargoCardLoading) << FargoCardNotPresent;
    EXPECT_TRUE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}, &card));
    EXPECT_EQ(station.polls, 151);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "Skrivaren har fortfarande inte svarat, fortsätt vänta?");
    // asked records that the question has been put for this card; ended stays false because the
    // card was never given up.
    EXPECT_TRUE(card.asked);
    EXPECT_FALSE(card.ended);

    // Another card is asked anew.
    station.polls = 0;
    printing::FargoCardWait next;
    // A fresh wait object has not been asked, so the question comes again; its No marks the card
    // ended and fails the read.
    EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}, &next));
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(next.ended);
}

// A No to the question, or Cancel in the waiting window, ends the card's
// attempts: the card's wait says so, and nothing was read.
TEST_F(FargoStationTest, ANoOrCancelEndsTheCardsAttempts)
{
    const ScopedWaitClock fast{SteppingClock{1000}};
    station.statuses = {FargoCardLoading};
    const struct
    {
        const char *what;
        std::vector<int> answers;
        std::function<void(int)> onPoll;
        int polls;
        std::size_t asked;
    } cases[] = {
        {"No", {IdNo}, {}, 100, 1},
        {"Cancel", {}, [](int poll) { StatusAborted = poll == 30; }, 30, 0},
    };
    for (const auto &c : cases) {
        // Labels any failure with the case name, since both cases share one body.
        SCOPED_TRACE(c.what);
        station.polls = 0;
        station.calls.clear();
        // Each case installs its own hook, so the Cancel hook never runs during the No case.
        station.onPoll = c.onPoll;
        ScriptedMessages messages(c.answers);
        printing::FargoCardWait card;
        QString out = "stale";
        EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}, &card));
        EXPECT_TRUE(card.ended);
        EXPECT_EQ(out, "");
        EXPECT_EQ(station.polls, c.polls);
        EXPECT_EQ(messages.shown().size(), c.asked);
        EXPECT_FALSE(station.calls.contains("MifareReadID"));
        // Neither ending moves the card, so nothing goes to the reject bin.
        EXPECT_TRUE(station.moves().isEmpty());
    }
}

TEST_F(FargoStationTest, FeedingForTheReaderNeedsADriver)
{
    // Settings without a driver fail before any call reaches the station.
    EXPECT_FALSE(FeedFargoCardToChipStation("P1", "Type=Fargo\tPort=COM1"));
    EXPECT_TRUE(station.calls.isEmpty());

    station.statuses = {FargoCardPresent};
    station.lcd = "Busy";
    // The LCD reads "Busy" until the second poll, so the feed must keep polling until the display
    // says Ready.
    station.onPoll = [this](int poll) {
        if (poll == 2)
            station.lcd = "Ready";
    };
    EXPECT_TRUE(FeedFargoCardToChipStation("P1", "Type=Fargo PCSC\tDriver=Reader 1\tHopper=2"));
    // In PC/SC mode the Driver value takes the port's place in MifareInit.
    EXPECT_EQ(station.calls.first(), "MifareInit(P1,Reader 1,2)");
    EXPECT_EQ(station.moves(), QStringList{"MifareMoveCard(5)"});
    // The feed flow logs the LCD text right after the status name, unlike the read flow's ", LCD:"
    // form.
    EXPECT_TRUE(log().contains("dll_MifareStationStatus: 0x00000001 (CardPresent) Ready"));

    station.failingMoves = {FargoToChipStation};
    // A refused move to the chip station fails the feed.
    EXPECT_FALSE(FeedFargoCardToChipStation("P1", "Type=Fargo PCSC\tDriver=Reader 1"));
}

TEST_F(FargoStationTest, EjectingWithoutAPrinterPreparesThePluginFirst)
{
    ScriptedMessages messages;
    EXPECT_TRUE(EjectFargoCard({}));
    // With no printer named, the plug-in is first initialised with an empty name, port -1 and
    // hopper -9, and then the card is moved with move 0.
    EXPECT_EQ(station.calls, (QStringList{"MifareInit(,-1,-9)", "MifareMoveCard(0)"}));
    station.calls.clear();
    EXPECT_TRUE(EjectFargoCard("P1"));
    // With a printer named, only the move is made.
    EXPECT_EQ(station.calls, QStringList{"MifareMoveCard(0)"});
    EXPECT_TRUE(messages.shown().empty());

    station.failingMoves = {FargoEjectCard};
    EXPECT_FALSE(EjectFargoCard("P1"));
    // A failed eject is shown to the user, unlike the read flow's failures, which come back in
    // out.
    EXPECT_EQ(messages.lastText(), "Kunde inte mata ut kortet");
}

// The plug-in as a library in a plug-in folder.
class FargoPluginTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Unloading and clearing the folder make the next test's load start from nothing.
        UnloadFargoMifarePluginDll();
        FargoPluginFolder.clear();
        CloseStatus();
    }

    // Sends a command to the loaded plug-in's generic entry.
    static QString params(int command, const QString &text)
    {
        // The cast fails when the current station is not the loaded library. EXPECT_NE reports
        // that, and the empty return avoids a null dereference.
        auto *plugin = dynamic_cast<FargoMifarePluginDll *>(CurrentFargoStation());
        EXPECT_NE(plugin, nullptr);
        if (!plugin)
            return {};
        QString data = text;
        // The text goes in through the generic params entry, and the plug-in's answer comes back
        // in the same string.
        platform::InvokeDllParamsW(plugin->library().entryAs<VantixDllParamsW>(platform::kDllParamsW),
                                   plugin->library().entryAs<VantixDllFreeW>(platform::kDllFreeW), command, data);
        return data;
    }

    const ScopedWaitClock clock{SteppingClock{250}};
};

TEST_F(FargoPluginTest, ThePluginInItsFolderServesTheFlow)
{
    // The folder comes from a build-time macro that names where the plug-in library was built.
    FargoPluginFolder = QStringLiteral(VANTIX_FARGO_PLUGIN_DIR);
    ASSERT_EQ(LoadFargoMifarePluginDll(), 0);
    EXPECT_TRUE(FargoPluginLoaded());
    // A second load while one is loaded reports 2 instead of loading again.
    EXPECT_EQ(LoadFargoMifarePluginDll(), 2);
    auto *plugin = dynamic_cast<FargoMifarePluginDll *>(CurrentFargoStation());
    ASSERT_NE(plugin, nullptr);
    // Every entry point the wrapper expects must resolve in the built library.
    for (const QString &name : FargoMifarePluginDll::ExportNames())
        EXPECT_NE(plugin->library().entry(name), nullptr) << name.toStdString();

    // Command 1 scripts the plug-in: statuses 2 and then 1, the LCD text, and a reply that parses
    // to "04A1B2C3".
    params(1, "Status=2,1\tLcd=Printer Ready\tReadId=4A1B2:0100:C3");
    QString out;
    ASSERT_TRUE(GetFargoMifareID(out, "Fargo HDP5000", "Type=Fargo\tPort=COM2\tHopper=2", {}));
    EXPECT_EQ(out, "04A1B2C3");
    // Command 2 returns the calls made: two status polls, the LCD read only once the card is
    // present, and then the read.
    EXPECT_EQ(params(2, {}), "Calls=MifareInit(Fargo HDP5000,COM2,2);MifareStationStatus(Fargo HDP5000,5);"
                             "MifareStationStatus(Fargo HDP5000,5);MifareLCDInfoAll(Fargo HDP5000);MifareReadID");

    EXPECT_TRUE(UnloadFargoMifarePluginDll());
    EXPECT_FALSE(FargoPluginLoaded());
    // A second unload finds nothing loaded and reports false.
    EXPECT_FALSE(UnloadFargoMifarePluginDll());
}

TEST_F(FargoPluginTest, WithoutThePluginTheFlowsSayItIsNotAvailable)
{
    const ::vantix::test::TempDir empty;
    // An empty folder name and a folder without the library both count as missing.
    for (const QString &folder : {QString(), empty.path()}) {
        FargoPluginFolder = folder;
        // Load reports 4 when the library is not found.
        EXPECT_EQ(LoadFargoMifarePluginDll(), 4);
        ScriptedMessages messages;
        QString out;
        EXPECT_FALSE(GetFargoMifareID(out, "P1", "Type=Fargo\tPort=COM1", {}));
        EXPECT_EQ(out, "Fargos chip-plugin finns inte.");
        EXPECT_FALSE(FeedFargoCardToChipStation("P1", "Type=Fargo PCSC\tDriver=Reader 1"));
        EXPECT_FALSE(EjectFargoCard({}));
        // Of the three flows, only the eject shows its failure as a message.
        EXPECT_EQ(messages.lastText(), "Kunde inte mata ut kortet");
        EXPECT_FALSE(statusShown());
    }
}

// PC/SC mode: the scripted printer moves the virtual card onto the rig's
// reader, where the flow reads and writes it.
class FargoPcscTest : public RigTest
{
protected:
    void SetUp() override
    {
        RigTest::SetUp();
        // Giving the station the rig lets a move to the chip station place the virtual card on the
        // rig's reader.
        station.rig = &rig;
        layout::ClearFieldTable();
        // One field value, "AB", for the chip layout's "Name" placeholder to write.
        layout::AddFieldValue("Name", "AB");
        chipLayout = testing::WriteChipLayout(folder, "card.xml", "Name");
    }
    void TearDown() override
    {
        layout::ClearFieldTable();
        CloseMifareLayout();
        CloseStatus();
        RigTest::TearDown();
    }

    QString settings() const
    {
        // NoPreview keeps the flow from opening a preview dialog before it writes.
        return "Type=Fargo PCSC\tDriver=" + rig.readerName() + "\tHopper=1\tEncodeMethod=NoPreview";
    }

    const ScopedWaitClock clock{PrinterReaderClock{SteppingClock{250}, &rig}};
    FakeFargoStation station;
    const ScopedFargoStation installed{station};
    QString chipLayout;
};

TEST_F(FargoPcscTest, TheReaderInThePrinterReadsAndWritesTheCardAtTheStation)
{
    ScriptedMessages messages;
    QString out;
    ASSERT_TRUE(GetFargoMifareID(out, "P1", settings(), chipLayout)) << messages.lastText().toStdString();
    // The identifier comes from the reader, not from the station's read reply.
    EXPECT_EQ(out, "C3B2A104");
    EXPECT_EQ(station.calls.first(), "MifareInit(P1,<none>,1)");
    EXPECT_EQ(station.moves(), QStringList{"MifareMoveCard(5)"});
    EXPECT_FALSE(station.calls.contains("MifareReadID"));
    // "AB" is written as bytes 0x41 0x42 and zero-padded to the 16-byte block.
    EXPECT_EQ(rig.card().block(4), QByteArray::fromHex("4142") + QByteArray(14, '\0'));
    // The flow releases its PC/SC context before it returns.
    EXPECT_FALSE(PcscState().contextEstablished);
    EXPECT_FALSE(statusShown());
}

// What the reader would say of the failed write comes back as the card's
// reasons, for the print job to tell once after its attempts: nothing is
// shown at the attempt.
TEST_F(FargoPcscTest, ACardWhoseChipWasNotWrittenGoesToTheRejectBinWithItsReasonsUnshown)
{
    // The next write to block 4, sector 1's first block, fails.
    rig.card().failBlock(4);
    ScriptedMessages messages;
    QString out;
    EXPECT_FALSE(GetFargoMifareID(out, "P1", settings(), chipLayout));
    // The card is fed with move 5, and after the failed write it is rejected with move 1.
    EXPECT_EQ(station.moves(), (QStringList{"MifareMoveCard(5)", "MifareMoveCard(1)"}));
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    // The reasons are joined with tabs: first the sector failure, then the encoding failure.
    EXPECT_EQ(out, "Misslyckades att skriva sektor 1.\tChipet kunde inte kodas.");
    EXPECT_FALSE(rig.card().connected()); // in the bin
    EXPECT_FALSE(PcscState().cardConnected);
    EXPECT_FALSE(PcscState().contextEstablished);

    // A reject bin that refuses it is said after them.
    rig.card().failBlock(4);
    station.failingMoves = {FargoRejectBin};
    station.calls.clear();
    EXPECT_FALSE(GetFargoMifareID(out, "P1", settings(), chipLayout));
    // The reject bin's refusal comes last, after the write reasons.
    EXPECT_TRUE(out.endsWith("\tChipet kunde inte kodas.\tKunde inte skicka kortet till reject")) << out.toStdString();
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

TEST_F(FargoPcscTest, ACardThatCannotBeFedIsTold)
{
    station.failingMoves = {FargoToChipStation};
    QString out;
    EXPECT_FALSE(GetFargoMifareID(out, "P1", settings(), chipLayout));
    // A refused feed puts its own reason in out and makes no reject move.
    EXPECT_EQ(out, "Kunde inte mata kortet till mifare stationen");
    EXPECT_EQ(station.moves(), QStringList{"MifareMoveCard(5)"});
}

} // namespace
} // namespace vantix::devices
