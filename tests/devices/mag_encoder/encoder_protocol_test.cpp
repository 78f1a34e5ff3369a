/*
 * Tests the magnetic encoder protocol without a port. RawTrackBlock builds raw track bytes, and
 * GenericWriteMessage and PlainWriteMessage build write frames from a parsed IfcDefinition.
 * EncoderProtocol is driven by setting its reply state and then feeding received text in pieces.
 * Each reply test checks the state the reply leaves behind (ReplyIdle on success, ReplyError
 * otherwise) and what receive hands on, and the read tests then split the collected buffer into
 * tracks with ReadTracksOf.
 */
#include "devices/mag_encoder/encoder_protocol.h"
#include "devices/mag_encoder/mag_track_blocks.h"

#include <gtest/gtest.h>

using namespace vantix::devices;

namespace {

// If parsing fails, the test is marked failed but a default definition is still returned, so the
// caller carries on and its later expectations also report.
IfcDefinition Definition(const QString &name, const QStringList &lines)
{
    const auto d = ParseIfcDefinition(name, lines);
    EXPECT_TRUE(d);
    return d.value_or(IfcDefinition{});
}

// Values such as #2 are written as '#' plus a number, and the frames below show Stx=#2 giving the
// byte 0x02.
const QStringList kGeneric{"Type=Generic", "Stx=#2", "Etx=#3", "OK=OK", "Write=W", "Read=R",
                           "WriteID1=A", "WriteID2=B", "WriteID3=C", "WriteStop=Z",
                           "Start=#2", "Stop=#3", "StartID1=%", "StopID1=?", "StartID=;", "StopID=?"};

struct BlockCase
{
    int track;
    const char *data;
    std::optional<QByteArray> block;
};

TEST(RawTrackBlock, EncodesTheIsoCharacterSetsWithOddParityAndTheCheckCharacter)
{
    // The cases also show that lower case is accepted on track 1 and that an empty track gives one
    // zero byte. A character outside the track's set, such as a letter on track 2 or '~' on track
    // 1, gives no block.
    const BlockCase cases[] = {
        {2, "123", QByteArray::fromHex("060b0102131f04")},
        {1, "AB1", QByteArray::fromHex("0645616251" "1f08")},
        {1, "ab1", QByteArray::fromHex("0645616251" "1f08")}, // upper-cased
        {2, "", QByteArray(1, '\0')},
        {3, " ", QByteArray::fromHex("030b1f04")},
        {2, "12A", std::nullopt},
        {1, "a~", std::nullopt},
    };
    for (const BlockCase &c : cases)
        EXPECT_EQ(RawTrackBlock(c.track, QString::fromLatin1(c.data)), c.block) << c.track << " " << c.data;
}

TEST(EncoderFrames, AGenericWriteSkipsEmptyTracksAndWritesABlankTrackEmpty)
{
    const IfcDefinition d = Definition("Gen", kGeneric);
    // The empty track 1 is left out, the blank track 2 is written as its marker alone, and track 3
    // carries its data. All of this sits between Write and WriteStop inside Stx and Etx.
    EXPECT_EQ(GenericWriteMessage(d, {"", " ", "123"}), QByteArray("\x02WBC123Z\x03"));
    // A track without a marker is never written.
    IfcDefinition noTrack3 = d;
    // writeId[2] is the track 3 marker, so clearing it drops track 3 from the frame even though
    // the track has data.
    noTrack3.writeId[2].clear();
    EXPECT_EQ(GenericWriteMessage(noTrack3, {"X", "", "123"}), QByteArray("\x02WAXZ\x03"));
}

TEST(EncoderFrames, ARawGenericWriteSendsABlockForEveryMarkedTrack)
{
    QStringList lines = kGeneric;
    lines << "WriteRaw=1";
    const IfcDefinition d = Definition("Gen", lines);
    // In raw mode every marked track gets a block, even the empty track 1, which becomes a single
    // zero byte.
    const QByteArray expected = QByteArray("\x02WA") + QByteArray(1, '\0') + "B" + QByteArray::fromHex("030b1f04")
                                + "C" + QByteArray::fromHex("060b0102131f04") + "Z\x03";
    EXPECT_EQ(GenericWriteMessage(d, {"", " ", "123"}), expected);
    // One track that cannot be encoded makes the whole message nullopt.
    EXPECT_EQ(GenericWriteMessage(d, {"", "12x", ""}), std::nullopt);
}

TEST(EncoderFrames, OtherEncodersGetTrackTwoInOneFrame)
{
    const IfcDefinition d = Definition("Other", {"Stx=#2", "Etx=#3", "Write=W"});
    // Only track 2 goes out, between Write and the frame bytes, and a single space is sent as no
    // data.
    EXPECT_EQ(PlainWriteMessage(d, QStringLiteral("55")), QByteArray("\x02W55\x03"));
    EXPECT_EQ(PlainWriteMessage(d, QStringLiteral(" ")), QByteArray("\x02W\x03"));
}

TEST(EncoderReplies, AGenericWriteReplySplitInTwoIsJudgedWhole)
{
    EncoderProtocol p(Definition("Gen", kGeneric));
    p.setState(ReplyWrite);
    // Half of the reply keeps the state at ReplyWrite. The second half completes Stx OK Etx and
    // moves the state to ReplyIdle.
    p.receive(QStringLiteral("\x02O"), 0);
    EXPECT_EQ(p.state(), ReplyWrite);
    p.receive(QStringLiteral("K\x03"), 0);
    EXPECT_EQ(p.state(), ReplyIdle);

    p.setState(ReplyWrite);
    p.receive(QStringLiteral("\x02NO\x03"), 0);
    EXPECT_EQ(p.state(), ReplyError);
}

TEST(EncoderReplies, WithoutOkAnyReplyEndsAGenericWriteWithSuccess)
{
    QStringList lines = kGeneric;
    lines.removeAll("OK=OK");
    EncoderProtocol p(Definition("Gen", lines));
    p.setState(ReplyWrite);
    // With no OK key the reply's content is not compared, so even "?" counts as success.
    p.receive(QStringLiteral("?"), 0);
    EXPECT_EQ(p.state(), ReplyIdle);
}

TEST(EncoderReplies, WithoutEtxAReplyIsJudgedOnceItIsAsLongAsTheExpectedOne)
{
    EncoderProtocol p(Definition("Other", {"Stx=#2", "OK=OK"}));
    p.setState(ReplyWrite);
    // Without Etx, a reply is judged once it reaches the expected length. Stx plus OK is three
    // characters, so "\x02O" keeps waiting and the added "K" completes the reply.
    p.receive(QStringLiteral("\x02O"), 0);
    EXPECT_EQ(p.state(), ReplyWrite);
    p.receive(QStringLiteral("K"), 0);
    EXPECT_EQ(p.state(), ReplyIdle);
    p.setState(ReplyEject);
    // Three characters that differ from the expected reply end in ReplyError, here in the eject
    // state.
    p.receive(QStringLiteral("\x02NO"), 0);
    EXPECT_EQ(p.state(), ReplyError);
}

TEST(EncoderReplies, OtherEncodersMustAnswerExactlyTheExpectedReply)
{
    EncoderProtocol p(Definition("Other", {"Stx=#2", "Etx=#3", "OK=OK"}));
    p.setState(ReplyWrite);
    p.receive(QStringLiteral("\x02OK"), 0);
    p.receive(QStringLiteral("\x03"), 0);
    EXPECT_EQ(p.state(), ReplyIdle);
    p.setState(ReplyWrite);
    // A byte before Stx makes the reply differ from the expected one, so it fails although Stx OK
    // Etx follows.
    p.receive(QStringLiteral("x\x02OK\x03"), 0);
    EXPECT_EQ(p.state(), ReplyError);
}

TEST(EncoderReplies, AReadOfAnotherEncoderCollectsUntilEtx)
{
    const IfcDefinition d = Definition("Other", {"Stx=#2", "Etx=#3", "StartID=;", "StopID=?"});
    EncoderProtocol p(d);
    p.setState(ReplyRead);
    // During a read, each received piece is handed on as it arrives, and the state stays ReplyRead
    // until Etx comes.
    EXPECT_EQ(p.receive(QStringLiteral("\x02;12"), 0), QStringList{"\x02;12"});
    EXPECT_EQ(p.state(), ReplyRead);
    p.receive(QStringLiteral("3?\x03"), 0);
    EXPECT_EQ(p.state(), ReplyIdle);
    // Only track 2's markers are defined, so tracks 1 and 3 come out empty.
    EXPECT_EQ(ReadTracksOf(d, p.buffer()), (Tracks{"", "123", ""}));
}

TEST(EncoderReplies, AGenericReadEndsAtStopAndIsJudgedOnTheWholeMessage)
{
    const IfcDefinition d = Definition("Gen", kGeneric);
    EncoderProtocol p(d);
    p.setState(ReplyRead);
    // Nothing is handed on until the Stop byte (#3 in this definition) arrives. At that point the
    // three tracks are handed on, joined by tabs.
    EXPECT_TRUE(p.receive(QStringLiteral("\x02OK%AB?;1"), 0).isEmpty());
    const QStringList handed = p.receive(QStringLiteral("23?\x03"), 0);
    EXPECT_EQ(handed, QStringList{"AB\t123\t123"});
    EXPECT_EQ(p.state(), ReplyError); // the message holds no Stx OK Etx
    EXPECT_EQ(ReadTracksOf(d, p.buffer()), (Tracks{"AB", "123", "123"}));
}

TEST(EncoderReplies, AmcStepsTakeOneByteAnswers)
{
    // An Amc definition needs no lines. A one-byte step accepts a single '^' and fails when a
    // second byte follows, while AmcCollect appends every piece to the buffer.
    EncoderProtocol p(Definition("Amc", {}));
    p.setState(AmcTrackLetter);
    p.receive(QStringLiteral("^"), 0);
    EXPECT_EQ(p.state(), ReplyIdle);
    p.setState(AmcWriteGo);
    p.receive(QStringLiteral("^^"), 0);
    EXPECT_EQ(p.state(), ReplyError);
    p.setState(AmcCollect);
    p.receive(QStringLiteral("ab"), 0);
    p.receive(QStringLiteral("c"), 0);
    EXPECT_EQ(p.buffer(), QStringLiteral("abc"));
}

TEST(EncoderReplies, NothingIsHandedOnWhileAborted)
{
    EncoderProtocol p(Definition("Other", {}));
    EXPECT_EQ(p.receive(QStringLiteral("data"), 0), QStringList{"data"});
    // Before any state is set, a piece is handed on unchanged; in ReplyAborted it is dropped.
    p.setState(ReplyAborted);
    EXPECT_TRUE(p.receive(QStringLiteral("data"), 0).isEmpty());
}

TEST(EncoderReplies, TheFirstReplyAfterOpenOnlyEndsTheOpenState)
{
    EncoderProtocol p(Definition("Gen", kGeneric));
    p.setState(ReplyOpen);
    // The open reply ends ReplyOpen without being handed on or kept in the buffer, although it
    // looks like track data.
    EXPECT_TRUE(p.receive(QStringLiteral("\x02%A?\x03"), 0).isEmpty());
    EXPECT_EQ(p.state(), ReplyIdle);
    EXPECT_TRUE(p.buffer().isEmpty());
}

TEST(MagReadResult, IsEmptyWhenTracksOneAndTwoAreEmptyEvenWithTrackThree)
{
    // Track 3 alone gives an empty result. Otherwise the text is "x" followed by the three tracks,
    // each after a tab.
    EXPECT_EQ(MagReadResultText({"", "", "333"}), QString());
    EXPECT_EQ(MagReadResultText({"1", "", "3"}), QStringLiteral("x\t1\t\t3"));
}

TEST(MagReadResult, OtherEncodersDropTheirFramesAndCutTrackTwoWithCase)
{
    const IfcDefinition d = Definition("Other", {"Stx=#2", "Etx=#3", "StartID=b", "StopID=E"});
    // Stx and Etx are removed first, and then the text between the start and stop markers is kept.
    // The lower-case "b" is matched although "B" comes first, so the markers are compared with
    // case.
    EXPECT_EQ(CutPlainTrack(d, QStringLiteral("\x02" "aBb12E\x03"), d.startId[1], d.stopId[1]), QStringLiteral("12"));
    // With neither marker present, the text left after removing the frame bytes is returned whole.
    EXPECT_EQ(CutPlainTrack(d, QStringLiteral("\x02" "12\x03"), d.startId[1], d.stopId[1]), QStringLiteral("12"));
}

} // namespace
