/*
 * Builds the bytes sent to a serial magnetic-stripe encoder and turns its answers into track text
 * and reply states. In its constructor, EncoderProtocol picks one of four families from the
 * definition. Framed (Generic types) cuts tracks between markers and judges write replies.
 * Delivering hands chunks to a MessageAssembler that emits whole messages, some only once expire
 * finds them due. Amc and plain pass each chunk on as it is and move the state by its contents.
 * setState clears the pending reply, so each command's answer is judged from its own first chunk.
 */
#include "devices/mag_encoder/encoder_protocol.h"

#include "devices/mag_encoder/mag_track_blocks.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/text/text_utils.h"

namespace vantix::devices {

QByteArray FramedCommand(const IfcDefinition &d, const QString &body)
{
    return ToAnsi(d.stx + body + d.etx);
}

QString TrackData(const QString &track)
{
    // A single blank is the way to send an empty track; any other text, an empty one included,
    // passes unchanged.
    return track == QLatin1String(" ") ? QString() : track;
}

std::optional<QByteArray> GenericWriteMessage(const IfcDefinition &d, const Tracks &tracks)
{
    QByteArray message = ToAnsi(d.stx + d.write);
    // A track whose marker is empty is left out. In raw mode every marked track is sent as a
    // RawTrackBlock, empty or not. Otherwise an empty track is skipped, and a one-blank track
    // sends only its marker.
    for (int t = 0; t < 3; ++t) {
        const QString &marker = d.writeId[t];
        if (marker.isEmpty())
            continue;
        if (d.writeRaw) {
            const auto block = RawTrackBlock(t + 1, tracks[t]);
            if (!block)
                return std::nullopt;
            message += ToAnsi(marker) + *block;
        } else if (!tracks[t].isEmpty()) {
            message += ToAnsi(marker + TrackData(tracks[t]));
        }
    }
    return message + ToAnsi(d.writeStop + d.etx);
}

QByteArray PlainWriteMessage(const IfcDefinition &d, const QString &track2)
{
    return FramedCommand(d, d.write + TrackData(track2));
}

QByteArray AmcSequenceEnd()
{
    return QByteArrayLiteral("lm\x1b");
}

QString CutPlainTrack(const IfcDefinition &d, const QString &buffer, const QString &start, const QString &stop)
{
    QString text = buffer;
    // Only the first Stx and the first Etx are removed. Each search is skipped for an empty
    // string, because for stop a match at 0 would cut the whole text away. Example: with start ";"
    // and stop "?", "ab;1234?cd" gives "1234".
    for (const QString &frame : {d.stx, d.etx})
        if (const qsizetype at = frame.isEmpty() ? -1 : text.indexOf(frame); at >= 0)
            text.remove(at, frame.size());
    if (const qsizetype at = start.isEmpty() ? -1 : text.indexOf(start); at >= 0)
        text = text.mid(at + start.size());
    if (const qsizetype end = stop.isEmpty() ? -1 : text.indexOf(stop); end >= 0)
        text = text.left(end);
    return text;
}

Tracks ReadTracksOf(const IfcDefinition &d, const QString &buffer)
{
    if (d.isType("Generic"))
        return CutMarkedTracks(buffer, d, false);
    return {QString(), CutPlainTrack(d, buffer, d.startId[1], d.stopId[1]), QString()};
}

QString MagReadResultText(const Tracks &tracks)
{
    if (tracks[0].isEmpty() && tracks[1].isEmpty())
        return {};
    return QStringLiteral("x") + kTab + JoinTracks(tracks);
}

EncoderProtocol::EncoderProtocol(const IfcDefinition &definition)
    : m_definition(definition)
{
    // The order decides the family: a Generic type wins over the Skankod Mag name, that name over
    // a timer interval, and a timer over the Bar type. Only what remains is Amc by name, or plain.
    const MessageRules encoderRules{false, false};
    if (definition.isType("Generic") || definition.isType("Generic Mag")) {
        m_family = Family::Framed;
    } else if (definition.isNamed("Skankod Mag")) {
        m_family = Family::Delivering;
        m_messages = MessageAssembler(definition, MessageForm::PositionalTracks, encoderRules);
    } else if (definition.timerInterval()) {
        m_family = Family::Delivering;
        m_messages = MessageAssembler(definition, MessageForm::Timed, encoderRules);
    } else if (definition.isType("Bar")) {
        m_family = Family::Delivering;
        m_messages = MessageAssembler(definition, MessageForm::BarText, encoderRules);
    } else {
        m_family = definition.isNamed("Amc") ? Family::Amc : Family::Plain;
    }
}

void EncoderProtocol::setState(int state)
{
    m_state = state;
    m_reply.clear();
}

void EncoderProtocol::clearBuffer()
{
    m_buffer.clear();
    m_messages.clear();
}

QString EncoderProtocol::expectedReply() const
{
    return m_definition.stx + m_definition.ok + m_definition.etx;
}

// A reply is judged once it is whole: at its Etx, or without one once it is
// as long as the expected reply; a reply split across chunks counts whole.
void EncoderProtocol::judgeReply(const QString &chunk, bool containsIsEnough)
{
    // With contains-matching and no ok string, any answer is positive at once and the chunk is not
    // kept. Example without Etx, where the expected reply is "OK": chunk "O" waits, then "K" makes
    // "OK" whole and equal, so the state becomes idle.
    if (containsIsEnough && m_definition.ok.isEmpty()) {
        m_state = ReplyIdle;
        return;
    }
    m_reply += chunk;
    const QString expected = expectedReply();
    const bool whole = m_definition.etx.isEmpty() ? m_reply.size() >= expected.size()
                                                  : m_reply.contains(m_definition.etx);
    if (!whole)
        return;
    const bool positive = containsIsEnough ? m_reply.contains(expected) : m_reply == expected;
    m_state = positive ? ReplyIdle : ReplyError;
}

QStringList EncoderProtocol::receive(const QString &chunk, qint64 now)
{
    // Dropping is decided on the state before this chunk, so the Amc ":" that moves ReplyAborted
    // to idle is itself still dropped.
    const bool aborted = m_state == ReplyAborted;
    QStringList out;
    switch (m_family) {
    case Family::Framed:
        out = receiveFramed(chunk);
        break;
    case Family::Delivering:
        out = m_messages.feed(chunk, now);
        break;
    case Family::Amc:
    case Family::Plain:
        out = {chunk};
        receivePlain(chunk);
        break;
    }
    return aborted ? QStringList() : out;
}

QStringList EncoderProtocol::receiveFramed(const QString &chunk)
{
    if (m_state == ReplyOpen) {
        m_state = ReplyIdle;
        return {};
    }
    // The eject reply is judged as a write reply; nothing else would end it.
    if (m_state == ReplyWrite || m_state == ReplyEject) {
        judgeReply(chunk, true);
        return {};
    }
    // Read chunks collect until the stop marker arrives. The Generic type keeps the buffer, which
    // ReadTracksOf reads later and which is checked for the ok reply; other framed types clear it
    // once the tracks are delivered.
    m_buffer = AppendChunk(m_buffer, chunk, m_definition.start);
    if (!HasMarker(m_buffer, m_definition.stop))
        return {};
    const bool generic = m_definition.isType("Generic");
    const QString tracks = JoinTracks(CutMarkedTracks(m_buffer, m_definition, !generic));
    if (generic) {
        if (m_state == ReplyRead)
            m_state = m_definition.ok.isEmpty() || HasMarker(m_buffer, expectedReply()) ? ReplyIdle : ReplyError;
    } else {
        if (m_state == ReplyRead)
            m_state = ReplyIdle;
        m_buffer.clear();
    }
    return {tracks};
}

void EncoderProtocol::receivePlain(const QString &chunk)
{
    if (m_family == Family::Amc) {
        // Amc answers every step with one byte: "^" for done, ":" after a reset.
        if (m_state == AmcCollect)
            m_buffer += chunk;
        else if ((m_state >= AmcTrackLetter && m_state <= 29) || m_state == ReplyEject)
            m_state = chunk == QLatin1String("^") ? ReplyIdle : ReplyError;
        else if (m_state == ReplyAborted)
            m_state = chunk == QLatin1String(":") ? ReplyIdle : ReplyError;
        return;
    }
    // For plain encoders, write and eject replies must equal Stx + ok + Etx exactly. A read
    // collects chunks until Etx is in the buffer.
    if (m_state == ReplyWrite || m_state == ReplyEject) {
        judgeReply(chunk, false);
    } else if (m_state == ReplyRead) {
        m_buffer += chunk;
        if (HasMarker(m_buffer, m_definition.etx))
            m_state = ReplyIdle;
    }
}

std::optional<QString> EncoderProtocol::expire(qint64 now)
{
    // The assembler is asked even while aborted, so a due message is consumed and dropped rather
    // than kept for later.
    const auto message = m_messages.expire(now);
    if (!message || m_state == ReplyAborted)
        return std::nullopt;
    return message;
}

} // namespace vantix::devices
