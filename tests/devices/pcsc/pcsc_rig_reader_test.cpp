/*
 * Runs the reader layer against the PC/SC rig, pcscd with a virtual reader holding a
 * VirtualMifareCard, so commands pass through real pcsc-lite to a card whose blocks, keys,
 * accepted dialects and command log the tests set and inspect directly. RigTest supplies the rig
 * and connectCard(). Each test configures the card first, connects, calls the layer, then checks
 * both the card's memory and the hex commands it received.
 */
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/pcsc/pcsc_reader.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include "foundation/system/ini_file.h"
#include "foundation/messages/message_sink.h"

#include <QRegularExpression>

namespace vantix::devices {
namespace {

using testing::RigTest;
using testing::VirtualMifareCard;

// A 32-hex-digit trailer of key A, access bytes and key B, used where a write needs a trailer the
// layer accepts.
const QString kTransportTrailer = "FFFFFFFFFFFFFF078069FFFFFFFFFFFF";

QByteArray rigBytes(const QString &rigHex)
{
    return QByteArray::fromHex(rigHex.toLatin1());
}

QString rigHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

// Whether a command of the log writes the block.
bool writesBlock(const QStringList &commands, int block)
{
    // Two upper-case hex digits, so block 13 gives "0D" and the prefixes matched are FFD6000D and
    // FCD00D.
    const QString bb = QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper();
    for (const QString &command : commands)
        if (command.startsWith("FFD600" + bb) || command.startsWith("FCD0" + bb))
            return true;
    return false;
}

using PcscRigReader = RigTest;

TEST_F(PcscRigReader, ListsTheVirtualReaders)
{
    QStringList readers;
    ASSERT_TRUE(ListReaders(readers)) << PcscLastError().toStdString();
    EXPECT_TRUE(readers.contains(rig.readerName()));
}

TEST_F(PcscRigReader, EachConfiguredDialectIsDetectedAndReadsWithItsOwnCommand)
{
    connectCard();
    for (const int dialect : {1, 2, 3, 4}) {
        SCOPED_TRACE(dialect);
        // Only this dialect is accepted; clearing the log leaves only this round's commands for
        // the check below.
        rig.card().setDialects({dialect});
        rig.card().clearCommands();
        QString blocks;
        ASSERT_TRUE(pcscReadSector(1, "FFFFFFFFFFFF", {}, true, blocks)) << PcscLastError().toStdString();
        EXPECT_EQ(PcscState().dialect, dialect);
        EXPECT_EQ(blocks.split('\t').size(), 4);
        // The read of block 5, a block of sector 1, must appear in this dialect's own command
        // form.
        EXPECT_TRUE(rig.card().commands().contains(rigHex(ReadBlockCommand(dialect, 5))));
    }
}

TEST_F(PcscRigReader, AReaderRefusingEveryLoadKeyCommandLeavesNoDialect)
{
    connectCard();
    // With no dialect accepted, every load-key form is refused and exactly four commands reach the
    // card.
    rig.card().setDialects({});
    EXPECT_FALSE(LoadKeys("FFFFFFFFFFFF", {}));
    EXPECT_EQ(PcscState().dialect, 0);
    EXPECT_EQ(PcscLastError(), "Load key A");
    EXPECT_EQ(rig.card().commands().size(), 4);
}

TEST_F(PcscRigReader, SectorZeroNeverGetsItsManufacturerBlockWritten)
{
    connectCard();
    const QByteArray block0 = rig.card().block(0);
    // All three data values are given, yet block 0 must keep its content while blocks 1 and 2 take
    // theirs.
    ASSERT_TRUE(pcscWriteSector(0, {}, {}, QString(32, 'A'), QString(32, '1'), QString(32, '2'), kTransportTrailer))
        << PcscLastError().toStdString();
    EXPECT_EQ(rig.card().block(0), block0);
    EXPECT_EQ(rig.card().block(1), rigBytes(QString(32, '1')));
    EXPECT_EQ(rig.card().block(2), rigBytes(QString(32, '2')));
    EXPECT_FALSE(writesBlock(rig.card().commands(), 0));
}

TEST_F(PcscRigReader, ATransportCardIsWrittenThroughTheFirstBuiltInKey)
{
    connectCard();
    const QString trailer = "A0A1A2A3A4A5FF078069B0B1B2B3B4B5";
    // No keys are passed, so the layer must authenticate with a built-in key; the trailer's new
    // key A must never be loaded.
    ASSERT_TRUE(pcscWriteSector(3, {}, {}, QString(32, '3'), {}, {}, trailer)) << PcscLastError().toStdString();
    EXPECT_EQ(rig.card().block(12), rigBytes(QString(32, '3')));
    EXPECT_EQ(rig.card().block(15), rigBytes(trailer));
    const QStringList loads = rig.card().commands().filter(QRegularExpression("^FF8200|^FF8220|^FC20"));
    ASSERT_FALSE(loads.isEmpty());
    EXPECT_TRUE(loads.first().endsWith("FFFFFFFFFFFF"));
    EXPECT_FALSE(loads.join(' ').contains("A0A1A2A3A4A5"));
    // Block 13 and 14 were given no value: nothing was sent for them.
    EXPECT_FALSE(writesBlock(rig.card().commands(), 13));
    EXPECT_FALSE(writesBlock(rig.card().commands(), 14));
}

TEST_F(PcscRigReader, ACardWithALaterBuiltInKeyIsStillWritten)
{
    // Sector 2's key A is another key the layer tries by itself, so the write succeeds after the
    // first built-in key fails.
    rig.card().setSectorKeys(2, rigBytes("A0A1A2A3A4A5"), rigBytes("FF078069"), rigBytes("FFFFFFFFFFFF"));
    connectCard();
    ASSERT_TRUE(pcscWriteSector(2, {}, {}, QString(32, '9'), {}, {}, {})) << PcscLastError().toStdString();
    EXPECT_EQ(rig.card().block(8), rigBytes(QString(32, '9')));
}

TEST_F(PcscRigReader, TheBuiltInKeysAreASetting)
{
    rig.card().setSectorKeys(2, rigBytes("112233445566"), rigBytes("FF078069"), rigBytes("FFFFFFFFFFFF"));
    connectCard();
    ScriptedMessages messages;
    // 112233445566 is not yet a built-in key, so the write fails, shows one box and leaves block 8
    // unchanged.
    EXPECT_FALSE(pcscWriteSector(2, {}, {}, QString(32, '9'), {}, {}, {}));
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(rig.card().block(8), rigBytes(QString(32, '9')));

    // The list written to the default INI file replaces the built-in keys, split at semicolons,
    // and the same write then succeeds.
    IniFile(GetDefaultIniFileName()).writeString("Mifare", "BuiltInKeys", "FFFFFFFFFFFF;112233445566");
    EXPECT_EQ(MifareBuiltInKeys(), (QStringList{"FFFFFFFFFFFF", "112233445566"}));
    EXPECT_TRUE(pcscWriteSector(2, {}, {}, QString(32, '9'), {}, {}, {})) << PcscLastError().toStdString();
    EXPECT_EQ(rig.card().block(8), rigBytes(QString(32, '9')));
}

TEST_F(PcscRigReader, AMalformedTrailerIsRefusedWithNoCommandSent)
{
    connectCard();
    // All-zero access bytes make the trailer invalid, so nothing is sent and block 4 stays zero.
    EXPECT_FALSE(pcscWriteSector(1, {}, {}, QString(32, '1'), {}, {}, "FFFFFFFFFFFF000000000000FFFFFFFF"));
    EXPECT_TRUE(rig.card().commands().isEmpty());
    EXPECT_EQ(rig.card().block(4), QByteArray(16, '\0'));
    EXPECT_FALSE(PcscLastError().isEmpty());
}

TEST_F(PcscRigReader, AFailingBlockEndsTheWriteOfItsSector)
{
    // Block 5 fails on the card: block 4 before it is written, then the write stops, so block 6 is
    // never sent.
    rig.card().failBlock(5);
    connectCard();
    EXPECT_FALSE(pcscWriteSector(1, {}, {}, QString(32, '4'), QString(32, '5'), QString(32, '6'), {}));
    EXPECT_EQ(PcscLastError(), "Write block 5");
    EXPECT_EQ(rig.card().block(4), rigBytes(QString(32, '4')));
    EXPECT_FALSE(writesBlock(rig.card().commands(), 6));
}

TEST_F(PcscRigReader, SectorsReadWithTheirOwnKeysAOrB)
{
    rig.card().setSectorKeys(4, rigBytes("112233445566"), rigBytes("7F078869"), rigBytes("665544332211"));
    rig.card().setBlock(16, rigBytes("0102030405060708090A0B0C0D0E0F10"));
    connectCard();
    QString blocks;
    ASSERT_TRUE(pcscReadSector(4, "112233445566", {}, true, blocks)) << PcscLastError().toStdString();
    // Block 16 is the first block of sector 4.
    EXPECT_EQ(blocks.section('\t', 0, 0), "0102030405060708090A0B0C0D0E0F10");
    // Keys never read back here: both are zeros.
    EXPECT_EQ(blocks.section('\t', 3, 3), "0000000000007F078869000000000000");
    // The same sector reads with key B alone, while a key A the card does not hold fails at
    // authentication.
    ASSERT_TRUE(pcscReadSector(4, {}, "665544332211", true, blocks)) << PcscLastError().toStdString();
    EXPECT_FALSE(pcscReadSector(4, "FFFFFFFFFFFF", {}, true, blocks));
    EXPECT_EQ(PcscLastError(), "Authentication key A");
}

} // namespace
} // namespace vantix::devices
