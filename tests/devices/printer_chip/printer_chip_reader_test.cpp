/*
 * Tests the PC/SC flows for a card already lying on the printer's reader. They cover reading the
 * identifier in a chosen format, finding the ID06 LF number, and writing a chip layout with or
 * without preview. They also cover the menu connection, which stays open until it is released.
 * Each test starts with the rig's card inserted and the field table empty, and teardown closes the
 * layout and the status window.
 */
#include "devices/printer_chip/printer_chip_reader.h"

#include "devices/device_wait.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/pcsc/pcsc_reader.h"
#include "tests/database/modal_runner.h"
#include "tests/devices/chip_layout_fixture.h"
#include "tests/devices/chip_station_fakes.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/status_dialog.h"
#include "layout/fields/field_table.h"

#include <QDialog>

namespace vantix::devices {
namespace {

using ::vantix::test::OnNextModal;
using testing::PrinterReaderClock;
using testing::RigTest;
using testing::SteppingClock;

// The card already on the printer's reader, as the station left it.
class PrinterChipReaderTest : public RigTest
{
protected:
    void SetUp() override
    {
        RigTest::SetUp();
        // RigTest can skip when no rig is present, or fail in its own setup. Returning first keeps
        // the rig untouched in both cases.
        if (IsSkipped() || HasFatalFailure())
            return;
        layout::ClearFieldTable();
        ASSERT_TRUE(rig.insert());
    }
    void TearDown() override
    {
        layout::ClearFieldTable();
        CloseMifareLayout();
        CloseStatus();
        RigTest::TearDown();
    }

    QString writeLayout(const QString &name, const QString &placeholder)
    {
        return testing::WriteChipLayout(folder, name, placeholder);
    }
    QString settings(const QString &more = "\tEncodeMethod=NoPreview") const
    {
        return "Type=Datacard\tDriver=" + rig.readerName() + more;
    }
    // The first bytes of sector 1's first block as text.
    QString written(int length) { return QString::fromLatin1(rig.card().block(4).left(length)); }

    const ScopedWaitClock clock{PrinterReaderClock{SteppingClock{250}}};
};

TEST_F(PrinterChipReaderTest, TheIdentifierIsReadAndTheReaderReleased)
{
    ScriptedMessages messages;
    QString uid;
    // Dec asks for the identifier as a decimal number: here 0xC3B2A104.
    ASSERT_TRUE(GetMifareID_PCSC(uid, settings("\tMifareIDFormat=Dec"), {})) << messages.lastText().toStdString();
    EXPECT_EQ(uid, QString::number(0xC3B2A104u));
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(PcscState().cardConnected);
    EXPECT_FALSE(PcscState().contextEstablished);
    EXPECT_FALSE(StatusDialog() && StatusDialog()->isVisible());
    // The reader is released but the card is not removed.
    EXPECT_TRUE(rig.card().connected()); // the card stays in the printer
}

TEST_F(PrinterChipReaderTest, AReaderThatIsNotThereIsTold)
{
    ScriptedMessages messages;
    QString uid;
    EXPECT_FALSE(GetMifareID_PCSC(uid, "Type=Datacard\tDriver=No such reader", {}));
    // A reader that is not found is named in the message, and no context is left open.
    EXPECT_EQ(messages.lastText(), "Kan inte hitta mifare-enhet No such reader.");
    EXPECT_FALSE(PcscState().contextEstablished);
    EXPECT_EQ(uid, "");
}

TEST_F(PrinterChipReaderTest, AnId06CardGetsItsIdentifierAndItsLfNumber)
{
    rig.card().setBlock(16, QByteArray::fromHex("0011223344556677") + QByteArray(8, '\x55'));
    const QString layoutFile = writeLayout("ID06 card.xml", "Fält 15");
    ScriptedMessages messages;
    QString uid;
    // With the "Fält 15" placeholder, the LF number is taken from block 16's first eight bytes as
    // hex text, and that text is what lands in block 4.
    ASSERT_TRUE(GetMifareID_PCSC(uid, settings(), layoutFile)) << messages.lastText().toStdString();
    EXPECT_EQ(written(16), "0011223344556677");
    EXPECT_TRUE(messages.shown().empty());

    // A number the record already has is kept and the block not read.
    layout::AddFieldValue("Fält 15", "FROMRECORD");
    rig.card().setBlock(16, QByteArray(16, '\0'));
    ASSERT_TRUE(GetMifareID_PCSC(uid, settings(), layoutFile));
    EXPECT_EQ(written(10), "FROMRECORD");
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(PrinterChipReaderTest, AnId06CardWithoutTheIdentifierFieldGetsTheCards)
{
    const QString layoutFile = writeLayout("id06.xml", "Fält 14");
    // The layout names only "Fält 14", which has no value, so the card's identifier, "C3B2A104",
    // is written.
    layout::AddFieldValue("Fält 15", "LF");
    QString uid;
    ASSERT_TRUE(GetMifareID_PCSC(uid, settings(), layoutFile));
    EXPECT_EQ(written(8), "C3B2A104");
}

TEST_F(PrinterChipReaderTest, ABlankLfNumberIsLookedForWhereSomeReadersPutIt)
{
    // Block 16 stays blank and the number sits in block 17. An Ok to the question reads it there.
    rig.card().setBlock(17, QByteArray::fromHex("AABBCCDD") + QByteArray(12, '\0'));
    const QString layoutFile = writeLayout("id06.xml", "Fält 15");
    {
        ScriptedMessages messages({IdOk});
        QString uid;
        ASSERT_TRUE(GetMifareID_PCSC(uid, settings(), layoutFile));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.lastText(),
                  "LF-Serienummer är blankt. Vill du prova att läsa på fel plats (ACSC fel) ?");
        EXPECT_EQ(written(16), "00000001AABBCCDD");
    }
    // Cancel refuses the other place, so the LF number fails and the flow gives up with its
    // context released.
    ScriptedMessages messages({IdCancel});
    QString uid;
    EXPECT_FALSE(GetMifareID_PCSC(uid, settings(), layoutFile));
    EXPECT_EQ(messages.lastText(), "Kunde inte läsa LFnummer");
    EXPECT_FALSE(PcscState().contextEstablished);
}

TEST_F(PrinterChipReaderTest, AFailedOrCancelledWriteFailsTheFlow)
{
    const QString layoutFile = writeLayout("card.xml", "Name");
    layout::AddFieldValue("Name", "AB");
    rig.card().failBlock(4);
    ScriptedMessages messages;
    QString uid;
    EXPECT_FALSE(GetMifareID_PCSC(uid, settings(), layoutFile));
    EXPECT_EQ(messages.lastText(), "Chipet kunde inte kodas.");
    EXPECT_EQ(uid, "");
    EXPECT_FALSE(PcscState().contextEstablished);

    // Rejecting the next modal dialog stands for the user cancelling the preview.
    OnNextModal([](QDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(GetMifareID_PCSC(uid, settings("\tEncodeMethod=WithPreview"), layoutFile));
    EXPECT_EQ(messages.lastText(), "Kodningen avbröts, kortet kodades inte.");
    // A cancelled preview leaves block 4 unwritten.
    EXPECT_EQ(rig.card().block(4), QByteArray(16, '\0'));
}

TEST_F(PrinterChipReaderTest, TheMenuConnectionStaysUntilReleased)
{
    ScriptedMessages messages;
    // Unlike the read flow, the connection keeps the card connected and the status window open
    // until ReleasePrinterMifareReader.
    ASSERT_TRUE(ConnectPrinterMifareReader(settings())) << messages.lastText().toStdString();
    EXPECT_TRUE(PcscState().cardConnected);
    EXPECT_TRUE(StatusDialog() && StatusDialog()->isVisible());
    EXPECT_TRUE(ReadPrinterChip({}));
    EXPECT_TRUE(ReleasePrinterMifareReader());
    EXPECT_FALSE(PcscState().cardConnected);
    EXPECT_FALSE(PcscState().contextEstablished);
    EXPECT_FALSE(StatusDialog() && StatusDialog()->isVisible());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(PrinterChipReaderTest, ConnectingWithoutACardGivesUpAfterItsWait)
{
    // With no card on the reader, the connection can only wait and give up.
    ASSERT_TRUE(rig.remove());
    // Each one-second wait for the card runs out at its first look at the clock.
    const ScopedWaitClock fast{PrinterReaderClock{SteppingClock{1000}}};
    ScriptedMessages messages;
    EXPECT_FALSE(ConnectPrinterMifareReader(settings()));
    EXPECT_EQ(messages.lastText(), "Mifare-unit not ready. error");
    EXPECT_FALSE(PcscState().contextEstablished);
}

} // namespace
} // namespace vantix::devices
