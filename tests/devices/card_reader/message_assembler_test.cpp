/*
 * Checks how reader messages are cut from the chunks a device delivers. A definition is parsed
 * from its lines and given the reader markers. A MessageAssembler is built with the message form
 * that definition yields, and chunks are fed to it. feed returns what is handed over at once,
 * while the timed form holds its text until expire is called at or past dueAt. CutTimedMessage and
 * AppendChunk are the cutting steps, checked on their own.
 */
#include "devices/card_reader/message_assembler.h"
#include "devices/serial/track_cutting.h"

#include <gtest/gtest.h>

using namespace vantix::devices;

namespace {

IfcDefinition ReaderDefinition(const QString &name, const QStringList &lines)
{
    // A failed parse is reported, but the test goes on with an empty definition so the remaining
    // checks still run.
    const auto d = ParseIfcDefinition(name, lines);
    EXPECT_TRUE(d);
    return WithReaderMarkers(d.value_or(IfcDefinition{}));
}

QStringList Feed(const QString &name, const QStringList &lines, const QStringList &chunks)
{
    const IfcDefinition d = ReaderDefinition(name, lines);
    MessageAssembler messages(d, ReaderMessageForm(d));
    QStringList handed;
    // Every chunk is fed at time 0, so only the markers decide what is handed over, never a timer.
    for (const QString &chunk : chunks)
        handed += messages.feed(chunk, 0);
    return handed;
}

struct CuttingCase
{
    const char *what;
    QString name;
    QStringList lines;
    QStringList chunks;
    QStringList handed;
};

TEST(ReaderMessages, EachTypeCutsItsMessagesAsItsDefinitionSays)
{
    // Tracks come out tab-separated in track order, with an empty place for a track the reader
    // does not deliver. EM text 0A1B is 10*256+27, so 2587; seventeen digits get no decimal value,
    // while sixteen F digits give the largest unsigned 64-bit value. In the Skankod Mag case the
    // chunk x hands over the previous message again.
    const CuttingCase cases[] = {
        {"a generic reader with only track 2's markers gives the digits as all three tracks", "Gen",
         {"Type=Generic", "StartID=;", "StopID=?", "Stop=#13"}, {";4711?\r"}, {"4711\t4711\t4711"}},
        {"a stripe reader gives only the tracks it delivers", "Mag",
         {"Type=Mag", "Start=%", "Stop=#13", "StartID1=%", "StopID1=?", "StartID=;", "StopID=?"},
         {"%ABC?;123?\r"}, {"ABC\t123\t"}},
        {"a generic stripe reader whose track 1 marker is null gives no track 1", "GM",
         {"Type=Generic Mag", "Stop=#13", "StartID1=null", "CanTr1=1", "StartID=;", "StopID=?"},
         {"%ABC?;123?\r"}, {"\t123\t"}},
        {"markers are found ignoring case on a stripe reader", "Mag",
         {"Type=Mag", "Stop=E", "StartID=s", "StopID=x"}, {"S12XE"}, {"\t12\t"}},
        {"a barcode reader without a stop hands over every chunk", "Bar",
         {"Type=Bar"}, {"12", "34"}, {"12", "34"}},
        {"a barcode reader drops its start markers and ends at its stop", "Bar",
         {"Type=Bar", "Start=#2", "Stop=#13"}, {"\x02" "12", "34\r"}, {"1234"}},
        {"an EM reader adds the decimal value of its hexadecimal text", "EM",
         {"Type=EM", "Stop=#13"}, {"0A1B\r"}, {"0A1B\t2587"}},
        {"an EM text that is no hexadecimal number has no decimal value", "EM",
         {"Type=EM", "Stop=#13"}, {"0A1G\r", "11112222333344445\r"}, {"0A1G\t", "11112222333344445\t"}},
        {"sixteen hexadecimal digits fit", "EM",
         {"Type=EM", "Stop=#13"}, {"FFFFFFFFFFFFFFFF\r"}, {"FFFFFFFFFFFFFFFF\t18446744073709551615"}},
        {"ignored characters go before any cutting", "Other",
         {"Type=RFID", "Ignore=#13,#10"}, {"AB\r\n"}, {"AB"}},
        {"a message in two chunks is handed over whole", "Gen",
         {"Type=Generic", "Start=#2", "Stop=#3", "StartID=;", "StopID=?"}, {"\x02;12", "34?\x03"},
         {"1234\t1234\t1234"}},
        {"a start marker split across chunks begins a new message", "Bar",
         {"Type=Bar", "Start=ST", "Stop=#13"}, {"old", "S", "T4711\r"}, {"4711"}},
        {"the positional reader keeps its buffer until the next start", "Skankod Mag",
         {"Type=Mag", "Start=#2", "Stop=#3", "StartID1=%", "StopID1=?", "StartID=;", "StartID3=+",
          "StopID3=!"},
         {"\x02%A?;12?+9!\x03", "x", "\x02%B?;34?\x03"},
         {"A\t12\t9", "A\t12\t9", "B\t34\t"}},
        {"any other type hands over every chunk as it arrives", "Other", {"Type=RFID", "Stop=#13"},
         {"12", "3\r"}, {"12", "3\r"}},
    };
    // The case text goes with any failure so the failing case can be told apart.
    for (const CuttingCase &c : cases)
        EXPECT_EQ(Feed(c.name, c.lines, c.chunks), c.handed) << c.what;
}

TEST(ReaderMessages, ATimedMessageIsHandedOverOnceItsIntervalAfterTheLastChunk)
{
    const IfcDefinition d = ReaderDefinition("Tag", {"Type=RFID", "Stop=Timer:300"});
    MessageAssembler messages(d, ReaderMessageForm(d));
    ASSERT_EQ(messages.form(), MessageForm::Timed);
    // Each chunk comes 100 after the one before, and nothing is handed over while the timer runs.
    for (const qint64 at : {0, 100, 200})
        EXPECT_TRUE(messages.feed(QStringLiteral("%1;").arg(at), at).isEmpty());
    // Due 300 after the last chunk at 200, hence 500. expire hands over the joined text once at
    // that time, and afterwards nothing is due.
    EXPECT_EQ(messages.dueAt(), 500);
    EXPECT_EQ(messages.expire(499), std::nullopt);
    EXPECT_EQ(messages.expire(500), QStringLiteral("0;100;200;"));
    EXPECT_EQ(messages.expire(900), std::nullopt);
    EXPECT_EQ(messages.dueAt(), std::nullopt);
}

TEST(ReaderMessages, ATimedStripeReaderCutsOneTrackByTheFirstMarkerGiven)
{
    struct Case
    {
        QStringList lines;
        QString message;
        QString cut;
    } cases[] = {
        {{"StartID1=%", "StopID1=?", "StartID=;", "StopID=?"}, "%AB?;12?", "AB"},
        {{"StartID1=%", "StopID1=?"}, ";12?", ""},
        {{"StartID=;", "StopID=?"}, "x;12?", "12"},
        {{"StartID3=+", "StopID3=!"}, "no marker", "no marker"},
        {{"StartID3=+", "StopID3=!"}, "+junk+99!", "99"},
    };
    // When track 1 markers are given but absent from the message, the cut is empty. With no track
    // 3 marker found, the whole message comes back. In "+junk+99!" the cut starts after the +
    // nearest the stop.
    for (const Case &c : cases) {
        QStringList lines = c.lines;
        // Every case is a Mag reader with a timer stop, so only the track markers differ.
        lines << "Type=Mag" << "Stop=Timer:";
        EXPECT_EQ(CutTimedMessage(c.message, ReaderDefinition("Mag", lines)), c.cut) << c.message.toStdString();
    }
    const IfcDefinition other = ReaderDefinition("Tag", {"Type=RFID", "StartID=<", "StopID=>"});
    // Other types cut between their plain markers, and a missing start takes the text from the
    // beginning up to the stop.
    EXPECT_EQ(CutTimedMessage(QStringLiteral("x<42>y"), other), QStringLiteral("42"));
    EXPECT_EQ(CutTimedMessage(QStringLiteral("42>"), other), QStringLiteral("42"));
}

TEST(TrackCutting, AStartMarkerEndingInTheNewChunkBeginsTheMessage)
{
    // In "oldS" plus "Tnew" the marker "ST" ends in the new chunk, so the old text before it is
    // dropped. In "oldST" the marker was already whole before this chunk, so the buffer only
    // grows.
    EXPECT_EQ(AppendChunk(QStringLiteral("oldS"), QStringLiteral("Tnew"), QStringLiteral("ST")), QStringLiteral("STnew"));
    EXPECT_EQ(AppendChunk(QStringLiteral("oldST"), QStringLiteral("more"), QStringLiteral("ST")),
              QStringLiteral("oldSTmore")); // that start was seen with the earlier chunk
    EXPECT_EQ(AppendChunk(QStringLiteral("a"), QStringLiteral("b"), QString()), QStringLiteral("ab"));
}

} // namespace
