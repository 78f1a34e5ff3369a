/*
 * Tests how sector layouts become per-sector records. Values are put into Object texts, placed at
 * Block/Byte positions, and spilled into continuations and the data rest when a sector is full.
 * The trailer is joined from KeyA, AC and KeyB. Each test opens a layout through the fixture, then
 * calls a builder whose output is a list of tab-separated property records with Block0 to Block3
 * as 32 hex digits each, or 64-byte raw images when the last argument is false. The write plan and
 * CheckSectorRecordForWrite are checked for refusing trailers that fail the key or access checks.
 */
#include "devices/chip_layout/sector_images.h"

#include "devices/chip_layout/chip_hex.h"
#include "devices/chip_layout/chip_values.h"
#include "devices/chip_layout/sector_trailer.h"
#include "foundation/text/property_string.h"
#include "tests/devices/chip_layout_fixture.h"

namespace vantix::devices {
namespace {

using test::ChipLayoutTest;
using test::TransportSector;

// Twelve hex digits each, one six-byte key, so a trailer reads KeyA, eight AC digits, then KeyB.
const QString kSectorKeyA = QStringLiteral("A0A1A2A3A4A5");
const QString kSectorKeyB = QStringLiteral("B0B1B2B3B4B5");

class SectorImages : public ChipLayoutTest
{
protected:
    // Builds the record form and fails the test, rather than returning early, when building fails,
    // so callers still get whatever was built.
    static QStringList records(const QString &values)
    {
        QStringList list;
        EXPECT_TRUE(BuildSectorImages(NormalizeChipValues(values), list, true));
        return list;
    }
    // Reads one tab-separated property, such as Block2 or AID, from a record.
    static QString item(const QString &name, const QString &record) { return GetPropValue(name, record); }
    // One 16-byte block as 32 hex digits: "C5" becomes C5 followed by 30 zeros.
    static QString padded(const QString &hex) { return hex.leftJustified(32, '0'); }
};

TEST_F(SectorImages, ValueFunctionsWorkOnTheCharsOfTheValues)
{
    struct Case
    {
        QString text;
        QString block0; // before the zero padding
    };
    // Each block0 is the hex of the placed bytes. {Name} with Name=AB gives the char codes 41 42.
    // {Nr:5} pads 123 to "00123". hex(3,{Nr}) writes 123 as 00 00 7B, and the width defaults to
    // two bytes. A width of 0, or one too small, grows to the bytes needed. A non-number gives
    // zero bytes. org drops the dash and the space of Id. raw and Key_ values stay as hex. A
    // missing value adds nothing, and surrounding whitespace is dropped.
    const Case cases[] = {
        {"{Name}", "4142"},
        {"0A{Name}0B", "0A41420B"},
        {"{Nr:5}", "3030313233"},
        {"{Missing}0D", "0D"},
        {"rcl(1,{Name})", "43414200"},
        {"RCL(3,{Name})", "C3414200"},
        {"rcl({Name})", "03414200"},
        {"hex(3,{Nr})", "00007B"},
        {"hex({Nr})", "007B"},
        {"hex(3,{Name})", "000000"},
        {"hex(1,{Nr})0C", "7B0C"},
        {"hex(1,{Wide})FF", "012CFF"}, // 300 in one byte: 01 2C, not 12 CF
        {"hex(2,{Wide})FF", "012CFF"},
        {"hex(1,{Wider})FF", "012345FF"},
        {"hex(0,{Nr})FF", "7BFF"},
        {"org({Id})", "3437313130383135"},
        {"raw({Raw})", "0A0B"},
        {"{Key_A}", kSectorKeyA},
        {"  0A0B\n", "0A0B"},
    };
    // Tab-separated name=value pairs, normalized inside records().
    const QString values =
        "Name=AB\tNr=123\tWide=300\tWider=74565\tId=4711-08 15\tRaw=0A0B\tKey_A=" + kSectorKeyA;
    for (const Case &c : cases) {
        // A fresh layout per case puts the text at block 0, byte 0 of one transport sector, so
        // Block0 holds only the case's bytes.
        openLayout(TransportSector("1", "<Object Block=\"0\" Byte=\"0\">" + c.text + "</Object>"));
        const QStringList list = records(values);
        ASSERT_EQ(list.size(), 1) << c.text.toStdString();
        EXPECT_EQ(item("Block0", list[0]), padded(c.block0)) << c.text.toStdString();
    }
}

TEST_F(SectorImages, OverflowGoesToTheRestAndToTheSectorsContinuation)
{
    // Sector 1 places ten bytes at byte 10 of block 2, where only six fit. The other four,
    // 66778899, become continuation "1" and, through the AID, "app". Sector 2 takes them back with
    // {mfdatarest}, continue(1) and CONTINUE(app), so the function name is accepted in either
    // case. Sector 3 aims its bytes at block 3.
    openLayout(
        QStringLiteral(
            "<Sector Num=\"1\" AID=\"app\" KeyA=\"FFFFFFFFFFFF\" AC=\"FF078069\" KeyB=\"FFFFFFFFFFFF\">"
            "<Object Block=\"2\" Byte=\"10\">00112233445566778899</Object></Sector>") +
        TransportSector("2",
                        "<Object Block=\"0\">{mfdatarest}</Object><Object Block=\"1\">continue(1)</Object>"
                        "<Object Block=\"2\">CONTINUE(app)</Object>") +
        TransportSector("3", "<Object Block=\"3\">0102</Object>"));
    const QStringList list = records({});
    ASSERT_EQ(list.size(), 3);
    // Bytes 10 to 15 of block 2 get the first six bytes.
    EXPECT_EQ(item("Block2", list[0]), "00000000000000000000001122334455");
    EXPECT_EQ(item("AID", list[0]), "app");
    for (const char *block : {"Block0", "Block1", "Block2"})
        EXPECT_EQ(item(block, list[1]), padded("66778899")) << block;
    // Data never enters the trailer.
    EXPECT_EQ(item("Block3", list[2]), kTransportTrailer);
    // The object meant for block 3 leaves block 2 empty as well; its bytes end in the data rest
    // and in continuation "3" instead.
    EXPECT_EQ(item("Block2", list[2]), padded({}));
    EXPECT_EQ(ChipDataRest(), "0102");
    EXPECT_EQ(GetPropValue("1", ChipContinuations()), "66778899");
    EXPECT_EQ(GetPropValue("app", ChipContinuations()), "66778899");
    EXPECT_EQ(GetPropValue("3", ChipContinuations()), "0102");
}

TEST_F(SectorImages, ByteAddsToThePositionTheObjectBeforeLeft)
{
    openLayout(TransportSector("4",
                               "<Object Block=\"1\" Byte=\"2\">AAAA</Object><Object Byte=\"4\">BB</Object>"
                               "<Object Byte=\"1\" Block=\"2\">CC</Object>"));
    const QStringList list = records({});
    ASSERT_EQ(list.size(), 1);
    // AAAA fills bytes 2 and 3. The second object's Byte=4 does not count from the block start,
    // since BB lands at byte 6. On the third object, Block=2 after Byte=1 puts CC at byte 0 of
    // block 2.
    EXPECT_EQ(item("Block1", list[0]), padded("0000AAAA0000BB"));
    EXPECT_EQ(item("Block2", list[0]), padded("CC"));
}

TEST_F(SectorImages, AnObjectWithoutAPlaceFollowsThePreviousObjectsBytes)
{
    struct Case
    {
        QString objects;
        QString block0;
        QString block1;
    };
    const Case cases[] = {
        {"<Object>{A}</Object><Object>{B}</Object>", "11223344", ""},
        {"<Object Block=\"0\" Byte=\"2\">{A}</Object><Object>{B}</Object>", "000011223344", ""},
        // The second one runs from block 0 into block 1.
        {"<Object Byte=\"14\">{A}</Object><Object>{B}</Object>", "0000000000000000000000000000" "1122",
         "3344"},
        // Nothing written by the first: the second starts where it started.
        {"<Object Block=\"1\"></Object><Object>{B}</Object>", "", "3344"},
    };
    for (const Case &c : cases) {
        openLayout(TransportSector("1", c.objects));
        // A and B are two bytes each, given with the hex: prefix. An object with neither Block nor
        // Byte starts where the one before stopped.
        const QStringList list = records("A=hex:1122\tB=hex:3344");
        ASSERT_EQ(list.size(), 1) << c.objects.toStdString();
        EXPECT_EQ(item("Block0", list[0]), padded(c.block0)) << c.objects.toStdString();
        EXPECT_EQ(item("Block1", list[0]), padded(c.block1)) << c.objects.toStdString();
    }
}

TEST_F(SectorImages, AnObjectWithoutAPlaceAfterAnOverflowIsRefused)
{
    // Its bytes would take the place of the continuation of the one before.
    openLayout(TransportSector("1", "<Object Block=\"2\" Byte=\"14\">{A}{B}</Object><Object>{A}</Object>"));
    QStringList list;
    // {A}{B} at byte 14 of block 2 writes two bytes into the sector and two into the overflow, so
    // the following object without a place makes the build fail.
    EXPECT_FALSE(BuildSectorImages(NormalizeChipValues("A=hex:1122\tB=hex:3344"), list, true));

    // Filling the sector to its last byte is no overflow.
    openLayout(TransportSector("1", "<Object Block=\"2\" Byte=\"14\">{A}</Object><Object>{B}</Object>"));
    // Here A ends exactly at byte 15, so B, with no room before the trailer, goes whole to the
    // data rest and the build succeeds.
    ASSERT_TRUE(BuildSectorImages(NormalizeChipValues("A=hex:1122\tB=hex:3344"), list, true));
    EXPECT_EQ(item("Block2", list[0]), "00000000000000000000000000001122");
    EXPECT_EQ(ChipDataRest(), "3344");
}

TEST_F(SectorImages, RecordsCarryTheTrailerAndRawImagesTheBytes)
{
    openLayout(QStringLiteral("<Sector Num=\"5\" KeyA=\"%1\" AC=\"7F078869\" KeyB=\"%2FF\">"
                              "<Object Block=\"0\">C5</Object></Sector>")
                   .arg(kSectorKeyA, kSectorKeyB));
    const QStringList list = records({});
    ASSERT_EQ(list.size(), 1);
    // The record repeats Num, KeyA, AC and KeyB, with KeyB cut to its first 12 digits and the
    // trailing FF dropped. Unused blocks are zeros, and Block3 joins KeyA, AC and KeyB.
    EXPECT_EQ(list[0],
              QStringLiteral("Num=5\tKeyA=%1\tAC=7F078869\tKeyB=%2\tBlock0=%3\tBlock1=%4\tBlock2=%4\t"
                             "Block3=%5\t")
                  .arg(kSectorKeyA, kSectorKeyB, padded("C5"), padded({}), kSectorKeyA + "7F078869" + kSectorKeyB));
    QStringList raw;
    // Raw form of the same layout with no values: CharsToBytes turns the entry into the 64 bytes
    // of four blocks, with the trailer at offset 48.
    ASSERT_TRUE(BuildSectorImages({}, raw, false));
    ASSERT_EQ(raw.size(), 1);
    const QByteArray bytes = *CharsToBytes(raw[0]);
    ASSERT_EQ(bytes.size(), 64);
    EXPECT_EQ(quint8(bytes[0]), 0xC5);
    EXPECT_EQ(BytesToHex(bytes.mid(48)), kSectorKeyA + "7F078869" + kSectorKeyB);
}

TEST_F(SectorImages, ObjectsThatCannotBeBuiltFailThePlan)
{
    for (const char *object : {"<Object Block=\"x\">0A</Object>", "<Object Block=\"-1\">0A</Object>",
                               "<Object>hex({Big})</Object>", "<Object>hex(2000,01)</Object>",
                               // half a byte cannot be placed
                               "<Object>0A0</Object>", "<Object>raw({Odd})</Object>", "<Object Block=\"1\">ABC</Object>"}) {
        openLayout(TransportSector("1") + TransportSector("2", object));
        QStringList list;
        // Each object sits in sector 2, so sector 1 is built before the failure. The cases are a
        // Block that is not a number or is negative, hex() of Big or with width 2000, and an odd
        // count of hex digits, whether literal or from raw().
        EXPECT_FALSE(BuildSectorImages(NormalizeChipValues("Big=99999999999\tOdd=0A0"), list, true)) << object;
        EXPECT_EQ(list.size(), 1) << object; // as far as it got
    }
}

TEST_F(SectorImages, WithoutALayoutNothingIsBuiltAndWithoutSectorsAnEmptyPlan)
{
    QStringList list{"old"};
    // With no layout open, every builder returns false.
    EXPECT_FALSE(BuildSectorImages({}, list, true));
    EXPECT_FALSE(BuildSectorReadPlan({}, list));
    EXPECT_FALSE(BuildSectorBlankPlan({}, list));
    openLayout("<Note/>");
    // A layout with no Sector yields success and an empty list, so the stale "old" entry is
    // cleared.
    EXPECT_TRUE(BuildSectorImages({}, list, true));
    EXPECT_TRUE(list.isEmpty());
    QString failure;
    EXPECT_TRUE(BuildSectorWritePlan({}, list, failure));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(SectorImages, ReadAndBlankPlansResolveTheKeyAttributesOnly)
{
    openLayout(QStringLiteral(
                   "<Sector num=\"1\" aid=\"x\" KeyA=\"{Key_A1}\" ac=\"FF078069\" KeyB=\"%1\" Other=\"z\">"
                   "<Object>0A</Object></Sector>")
                   .arg(kSectorKeyB));
    const QString values = NormalizeChipValues("Key_A1=" + kSectorKeyA);
    QStringList read;
    ASSERT_TRUE(BuildSectorReadPlan(values, read));
    // Only num, aid and the key attributes reach the record. {Key_A1} is replaced by its value, ac
    // is written as AC, Other and the Object are left out, and the other names keep their case.
    const QString record = QStringLiteral("num=1\taid=x\tKeyA=%1\tAC=FF078069\tKeyB=%2\t").arg(kSectorKeyA, kSectorKeyB);
    EXPECT_EQ(read, QStringList{record});
    QStringList blank;
    ASSERT_TRUE(BuildSectorBlankPlan(values, blank));
    const QString zeros(32, '0');
    // The blank plan adds three zero blocks and the transport trailer rather than the sector's own
    // keys, and its record passes the write check.
    EXPECT_EQ(blank, QStringList{record + QStringLiteral("Block0=%1\tBlock1=%1\tBlock2=%1\tBlock3=%2\t")
                                              .arg(zeros, kTransportTrailer)});
    QString failure;
    EXPECT_TRUE(CheckSectorRecordForWrite(blank[0], failure)) << failure.toStdString();
}

TEST_F(SectorImages, TheWritePlanRefusesTrailersThatWouldLockASector)
{
    struct Case
    {
        QString trailer; // the Sector's key attributes
        TrailerFault fault;
    };
    // Each case changes only sector 7's trailer: no KeyB, a key value that is unset, too short or
    // has a non-hex digit, an AC of six digits, or access bits 00000000.
    const Case cases[] = {
        {"KeyA=\"{Key_A1}\" AC=\"FF078069\" KeyB=\"" + kSectorKeyB + "\"", TrailerFault::None},
        {"KeyA=\"{Key_A1}\" AC=\"FF078069\"", TrailerFault::MissingKeyB},
        {"KeyA=\"{Key_Unset}\" AC=\"FF078069\" KeyB=\"" + kSectorKeyB + "\"", TrailerFault::MissingKeyA},
        {"KeyA=\"{Key_Short}\" AC=\"FF078069\" KeyB=\"" + kSectorKeyB + "\"", TrailerFault::BadKeyA},
        {"KeyA=\"A0A1A2A3A4AG\" AC=\"FF078069\" KeyB=\"" + kSectorKeyB + "\"", TrailerFault::BadKeyA},
        {"KeyA=\"{Key_A1}\" AC=\"FF0780\" KeyB=\"" + kSectorKeyB + "\"", TrailerFault::BadAccess},
        {"KeyA=\"{Key_A1}\" AC=\"00000000\" KeyB=\"" + kSectorKeyB + "\"", TrailerFault::AccessBits},
    };
    // Key_Unset is not given and Key_Short holds only two bytes.
    const QString values = NormalizeChipValues("Key_A1=" + kSectorKeyA + "\tKey_Short=A0A1");
    for (const Case &c : cases) {
        openLayout(TransportSector("0") + "<Sector Num=\"7\" " + c.trailer + "><Object>0A</Object></Sector>");
        QStringList plan{"stale"};
        QString failure;
        const bool built = BuildSectorWritePlan(values, plan, failure);
        EXPECT_EQ(built, c.fault == TrailerFault::None) << c.trailer.toStdString();
        // The failure text must equal TrailerFaultText for the case's fault and sector "7", the
        // None case included.
        EXPECT_EQ(failure, TrailerFaultText(c.fault, "7")) << c.trailer.toStdString();
        if (built) {
            ASSERT_EQ(plan.size(), 2);
            EXPECT_EQ(GetPropValue("Block3", plan[1]), kSectorKeyA + "FF078069" + kSectorKeyB);
        } else {
            // A refused plan holds nothing, not even the stale entry.
            EXPECT_TRUE(plan.isEmpty()) << c.trailer.toStdString();
        }
        // The display still gets its images.
        QStringList shown;
        // Image building does not apply these trailer checks, so both sectors still come out.
        EXPECT_TRUE(BuildSectorImages(values, shown, true));
        EXPECT_EQ(shown.size(), 2);
    }
}

TEST_F(SectorImages, ARecordIsCheckedAgainJustBeforeItsBlocksAreWritten)
{
    QString failure;
    // A block shorter than 32 hex digits is BadBlock.
    EXPECT_FALSE(CheckSectorRecordForWrite("Num=3\tBlock0=00", failure));
    EXPECT_EQ(failure, TrailerFaultText(TrailerFault::BadBlock, "3"));
    // The trailer is read from Block3 alone, so bad access bits are refused without any key
    // attributes in the record.
    EXPECT_FALSE(CheckSectorRecordForWrite("Num=3\tBlock3=" + kSectorKeyA + "00000000" + kSectorKeyB, failure));
    EXPECT_EQ(failure, TrailerFaultText(TrailerFault::AccessBits, "3"));
    // A valid trailer passes and clears the failure text left by the call before.
    EXPECT_TRUE(CheckSectorRecordForWrite("Num=3\tBlock3=" + kSectorKeyA + "FF078069" + kSectorKeyB, failure));
    EXPECT_TRUE(failure.isEmpty());
}

} // namespace
} // namespace vantix::devices
