/*
 * Exercises writing, reading, clearing and showing a chip layout against a rig with a virtual
 * card, checking both the card's blocks and the messages and dialogs along the way. The
 * ChipOperations fixture closes any open layout and empties MifareLayoutKeys both before and after
 * each test, because both persist from one test to the next. Helpers build layout XML from sector
 * and object elements, and encodeCard puts the card in the state a finished write leaves.
 * ScriptedMessages records each message box and answers questions from its list in order, while
 * OnNextModal handles the next preview or result dialog.
 */
#include "devices/chip_operations/chip_operations.h"

#include "devices/chip_operations/chip_data_display.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/pcsc/pcsc_reader.h"
#include "devices/chip_layout/sector_images.h"
#include "tests/database/modal_runner.h"
#include "tests/devices/chip_layout_fixture.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"

#include <QPushButton>

namespace vantix::devices {
namespace {

using ::vantix::test::OnNextModal;
using testing::RigTest;

const QString kKeyA = "A0A1A2A3A4A5"; // the second built-in key
const QString kKeyB = "B0B1B2B3B4B5";
const QString kOwnAccess = "7F078869"; // not the transport access bits
// The trailer of a sector the layout never touches. Block 15, the trailer of sector 3, is expected
// to keep it.
const QString kTransport = "FFFFFFFFFFFFFF078069FFFFFFFFFFFF";

// Turns hex text into bytes, so card contents can be written the same way as the layout's values.
QByteArray bytes(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1());
}

// An empty keyB yields KeyB="", which one test uses to make the write refuse the layout.
QString sector(int num, const QString &keyA, const QString &access, const QString &keyB, const QString &body = {})
{
    return QStringLiteral("<Sector Num=\"%1\" KeyA=\"%2\" AC=\"%3\" KeyB=\"%4\">%5</Sector>")
        .arg(QString::number(num), keyA, access, keyB, body);
}

// Places text at byte 0 of the given block, where the block is counted within its sector.
QString object(int block, const QString &text)
{
    return QStringLiteral("<Object Block=\"%1\" Byte=\"0\">%2</Object>").arg(block).arg(text);
}

// "Name" = "AB" at the start of a block: 41 42 and zeros.
const QString kNameBlock = "4142" + QString(28, '0');

class ChipOperations : public RigTest
{
protected:
    void SetUp() override
    {
        RigTest::SetUp();
        // The layout and keys are cleared before each test as well as after it, so nothing left by
        // an earlier failed test can leak in.
        CloseMifareLayout();
        MifareLayoutKeys().clear();
    }
    void TearDown() override
    {
        CloseMifareLayout();
        RigTest::TearDown();
    }

    static void openLayout(const QString &body)
    {
        ASSERT_TRUE(OpenMifareLayout({}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mifarelayout>" + body
                                             + "</mifarelayout>"));
    }

    // Sectors 0, 1 and 2 with the name in their first data block, encoded
    // with the layout's own keys.
    static void openThreeSectors(const QString &access = kOwnAccess)
    {
        // Sector 0 puts the name in block 1 rather than block 0, and the write test checks that
        // block 0 comes through unchanged.
        openLayout(sector(0, kKeyA, access, kKeyB, object(1, "{Name}"))
                   + sector(1, kKeyA, access, kKeyB, object(0, "{Name}"))
                   + sector(2, kKeyA, access, kKeyB, object(0, "{Name}")));
    }

    // The card as a write of the layout leaves it.
    void encodeCard(int sectors, const QString &access = kOwnAccess)
    {
        for (int s = 0; s < sectors; ++s) {
            // The card block number is s * 4 plus the offset: sector 0 gives block 1, sector 1
            // block 4 and sector 2 block 8.
            rig.card().setBlock(s * 4 + (s == 0 ? 1 : 0), bytes(kNameBlock));
            // Puts the layout's keys and access bits into the sector's trailer, as a write of the
            // layout would.
            rig.card().setSectorKeys(s, bytes(kKeyA), bytes(access), bytes(kKeyB));
        }
    }

    // Reads one named item from a tab-separated record.
    static QString item(const QString &name, const QString &record) { return GetPropValue(name, record); }
};

TEST_F(ChipOperations, AWriteEncodesATransportCardFromTheLayout)
{
    openThreeSectors();
    connectCard();
    const QByteArray block0 = rig.card().block(0);
    ScriptedMessages messages;
    ASSERT_TRUE(Chip_Write("Name=AB", {}, false, false)) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.shown().empty());
    // Block 0 is compared with its state before the write, which shows the write left it alone.
    EXPECT_EQ(rig.card().block(0), block0);
    EXPECT_EQ(rig.card().block(1), bytes(kNameBlock));
    EXPECT_EQ(rig.card().block(4), bytes(kNameBlock));
    EXPECT_EQ(rig.card().block(8), bytes(kNameBlock));
    // Blocks 3, 7 and 11 are the trailers of sectors 0 to 2 (s * 4 + 3).
    for (const int trailer : {3, 7, 11})
        EXPECT_EQ(rig.card().block(trailer), bytes(kKeyA + kOwnAccess + kKeyB));
    EXPECT_EQ(rig.card().block(15), bytes(kTransport)); // not in the layout
    EXPECT_FALSE(dlgProgress() && dlgProgress()->isVisible());
}

TEST_F(ChipOperations, AFailingSectorAsksWhetherToGoOnAndTheWriteStillFails)
{
    openThreeSectors();
    // Block 4 is the first block of sector 1, so the middle sector fails and a later sector
    // remains to ask about.
    rig.card().failBlock(4);
    connectCard();
    // The scripted Yes answers the question, so sector 2 is still written, yet the whole write
    // still reports failure.
    ScriptedMessages messages({IdYes});
    EXPECT_FALSE(Chip_Write("Name=AB", {}, false, false));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(),
              "Misslyckades att skriva sektor 1. Vill du försöka att skriva nästa sektor?");
    EXPECT_EQ(rig.card().block(8), bytes(kNameBlock)); // sector 2 was written
}

TEST_F(ChipOperations, AnsweringNoStopsTheWriteAndClosesTheProgress)
{
    openThreeSectors();
    rig.card().failBlock(4);
    connectCard();
    ScriptedMessages messages({IdNo});
    EXPECT_FALSE(Chip_Write("Name=AB", {}, false, false));
    EXPECT_EQ(messages.shown().size(), 1u);
    // After No, block 8 of sector 2 stays zero, so no later sector was written.
    EXPECT_EQ(rig.card().block(8), QByteArray(16, '\0'));
    EXPECT_FALSE(dlgProgress() && dlgProgress()->isVisible());
}

TEST_F(ChipOperations, AFailingLastSectorIsToldWithoutAQuestion)
{
    openThreeSectors();
    // Block 8 is in sector 2, the last sector, so there is no next sector to offer and only an OK
    // box appears.
    rig.card().failBlock(8);
    connectCard();
    ScriptedMessages messages;
    EXPECT_FALSE(Chip_Write("Name=AB", {}, false, false));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "Misslyckades att skriva sektor 2.");
    EXPECT_EQ(messages.shown().front().buttons(), MbOk);
}

TEST_F(ChipOperations, ALayoutWithoutAKeyBIsRefusedBeforeTheCardHearsAnything)
{
    openLayout(sector(1, kKeyA, kOwnAccess, {}, object(0, "{Name}")));
    connectCard();
    ScriptedMessages messages;
    EXPECT_FALSE(Chip_Write("Name=AB", {}, false, false));
    EXPECT_EQ(messages.shown().size(), 1u);
    // No command reached the card, so the key check runs before any card access.
    EXPECT_TRUE(rig.card().commands().isEmpty());
}

TEST_F(ChipOperations, ACancelledPreviewWritesNothing)
{
    openThreeSectors();
    connectCard();
    // Rejecting the preview dialog stands for the user cancelling it.
    OnNextModal([](QDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(Chip_Write("Name=AB", {}, true, false));
    EXPECT_TRUE(rig.card().commands().isEmpty());
}

TEST_F(ChipOperations, NoLayoutAndAMissingLayoutFileAreTold)
{
    ScriptedMessages messages;
    EXPECT_FALSE(Chip_Write("Name=AB", {}, false, false));
    EXPECT_EQ(messages.lastText(), "Ingen mifare-layout är öppen.");
    EXPECT_FALSE(ReadChip({}, folder.filePath("missing.xml")));
    EXPECT_EQ(messages.lastText(), "Kunde inte öppna mifarelayout " + folder.filePath("missing.xml") + ".");
}

TEST_F(ChipOperations, SectorsReadWithTheirOwnKeysShowTheLayoutsKeysInTheirTrailers)
{
    openThreeSectors();
    encodeCard(3);
    connectCard();
    ScriptedMessages messages;
    bool shown = false;
    // The read's result dialog must appear, and rejecting it still leaves ReadChip returning true.
    OnNextModal([&](QDialog *dialog) {
        shown = true;
        dialog->reject();
    });
    EXPECT_TRUE(ReadChip("Name=AB", {}));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();

    QStringList records;
    // The plan yields one record per layout sector, and ReadSectorRecords then fills in each
    // record's blocks.
    ASSERT_TRUE(BuildSectorReadPlan({}, records));
    ASSERT_TRUE(ReadSectorRecords(records));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(item("Block1", records[0]), kNameBlock);
    EXPECT_EQ(item("Block0", records[2]), kNameBlock);
    // Neither key reads back under these access bits: the layout's fill in.
    EXPECT_EQ(item("Block3", records[2]), kKeyA + kOwnAccess + kKeyB);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ChipOperations, ACardReadOnlyWithTheTransportKeySeemsUnencoded)
{
    openThreeSectors();
    connectCard();
    ScriptedMessages messages;
    // Records written by hand for sectors 1 and 2 with the layout's keys, while the card still has
    // its transport keys.
    QStringList records = {"Num=1\tKeyA=" + kKeyA + "\tAC=" + kOwnAccess + "\tKeyB=" + kKeyB,
                           "Num=2\tKeyA=" + kKeyA + "\tAC=" + kOwnAccess + "\tKeyB=" + kKeyB};
    EXPECT_TRUE(ReadSectorRecords(records));
    EXPECT_EQ(messages.lastText(), "Kortet verkar okodat.");
    EXPECT_EQ(item("Block0", records[1]), QString(32, '0'));
    // The transport trailer reads back with key A as zeros: the layout's key shows.
    EXPECT_EQ(item("Block3", records[1]), kKeyA + "FF078069FFFFFFFFFFFF");
}

TEST_F(ChipOperations, AMixOfReadAndUnreadableSectorsNamesTheFailedOnes)
{
    // No layout is opened here, because the records below carry their own keys.
    encodeCard(3);
    rig.card().failBlock(9); // sector 2 reads with no key
    rig.card().setSectorKeys(3, bytes("112233445566"), bytes(kOwnAccess), bytes("665544332211"));
    connectCard();
    ScriptedMessages messages;
    QStringList records;
    // One record each for sectors 1 to 3, each giving the layout's key A, access bits and key B.
    for (int s = 1; s <= 3; ++s)
        records.append(QStringLiteral("Num=%1\tKeyA=%2\tAC=%3\tKeyB=%4").arg(s).arg(kKeyA, kOwnAccess, kKeyB));
    EXPECT_TRUE(ReadSectorRecords(records));
    // Two boxes come from the transport reads of sectors 2 and 3, and one summary then names both.
    // The record of each failed sector is emptied.
    ASSERT_EQ(messages.shown().size(), 3u);
    EXPECT_EQ(messages.shown()[0].title, "String"); // the transport reads' own boxes
    EXPECT_EQ(messages.shown()[1].title, "String");
    EXPECT_EQ(messages.lastText(), "Misslyckades att läsa mifaresektorer 2, 3.");
    EXPECT_EQ(item("Block0", records[0]), kNameBlock);
    EXPECT_EQ(records[1], "");
    EXPECT_EQ(records[2], "");
}

TEST_F(ChipOperations, ClearingPutsEverySectorBackInTransportState)
{
    openThreeSectors();
    encodeCard(3);
    connectCard();
    const QByteArray block0 = rig.card().block(0);
    ScriptedMessages messages;
    // The card is checked block by block below: every data block is zero except block 0, and every
    // trailer is back in transport state.
    ASSERT_TRUE(ClearChip({}, {}, false, true)) << messages.lastText().toStdString();
    EXPECT_EQ(rig.card().block(0), block0);
    for (int s = 0; s < 3; ++s) {
        for (int b = (s == 0 ? 1 : 0); b < 3; ++b)
            EXPECT_EQ(rig.card().block(s * 4 + b), QByteArray(16, '\0')) << s << ' ' << b;
        EXPECT_EQ(rig.card().block(s * 4 + 3), bytes(kTransport));
    }
}

TEST_F(ChipOperations, ClearingWithTransportAccessUsesKeyAAndOtherwiseKeyB)
{
    // Sector 1 has the transport access bits and sector 2 has its own, so one test covers both key
    // choices.
    openLayout(sector(1, kKeyA, "FF078069", kKeyB) + sector(2, kKeyA, kOwnAccess, kKeyB));
    rig.card().setSectorKeys(1, bytes(kKeyA), bytes("FF078069"), bytes(kKeyB));
    rig.card().setSectorKeys(2, bytes(kKeyA), bytes(kOwnAccess), bytes(kKeyB));
    connectCard();
    ASSERT_TRUE(ClearChip({}, {}, false, false));
    // The commands carrying each key show which key the clear loaded for each sector. Block 11
    // back in transport state shows that sector 2 was cleared.
    EXPECT_TRUE(rig.card().commands().contains("FF82006006" + kKeyA));
    EXPECT_TRUE(rig.card().commands().contains("FF82006106" + kKeyB));
    EXPECT_FALSE(rig.card().commands().contains("FF82006106" + kKeyA));
    EXPECT_EQ(rig.card().block(11), bytes(kTransport));
}

TEST_F(ChipOperations, AConfirmedClearThatFailsASectorIsAFailure)
{
    openThreeSectors();
    encodeCard(3);
    rig.card().failBlock(4);
    connectCard();
    ScriptedMessages messages;
    // Clicking the preview's OK button confirms the clear.
    OnNextModal([](QDialog *dialog) { static_cast<TdlgChipDataDisplay *>(dialog)->okButton()->click(); });
    EXPECT_FALSE(ClearChip({}, {}, true, true));
    EXPECT_EQ(messages.lastText(), "Misslyckades att tömma sector 1.");
    // Block 8 still holds the name, so the clear stopped at the failing sector 1 and went no
    // further.
    EXPECT_EQ(rig.card().block(8), bytes(kNameBlock)); // the clearing ended there
}

TEST_F(ChipOperations, ClearingWithoutPreviewWhoseFirstSectorFailsIsFalse)
{
    openThreeSectors();
    encodeCard(3);
    // Block 1 is the first block cleared in sector 0, so the very first sector fails.
    rig.card().failBlock(1);
    connectCard();
    ScriptedMessages messages;
    EXPECT_FALSE(ClearChip({}, {}, false, false));
    EXPECT_EQ(messages.lastText(), "Misslyckades att tömma sector 0.");
}

// Showing needs no reader.
class ChipLayoutDisplay : public test::ChipLayoutTest
{
};

TEST_F(ChipLayoutDisplay, ShowsTheFilledLayoutOrSaysThatNoneIsOpen)
{
    ScriptedMessages messages;
    EXPECT_FALSE(ShowChipLayout("Name=AB", {}, false));
    EXPECT_EQ(messages.lastText(), "Ingen mifare-layout är öppen.");

    openLayout(sector(1, kKeyA, kOwnAccess, kKeyB, object(0, "{Name}")));
    QString firstByte;
    OnNextModal([&](QDialog *dialog) {
        const ChipGrid &grid = static_cast<TdlgChipDataDisplay *>(dialog)->model();
        // Row 0 is the sector's header, so cell (1, 0) is the first data byte: 41 from "AB". The
        // guard leaves firstByte empty rather than reading past a short grid.
        firstByte = grid.rowCount() > 1 ? grid.cell(1, 0) : QString();
        dialog->reject();
    });
    EXPECT_TRUE(ShowChipLayout("Name=AB", {}, false));
    EXPECT_EQ(firstByte, "41");
}

} // namespace
} // namespace vantix::devices
