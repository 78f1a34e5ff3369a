#pragma once

#include "devices/serial/ifc_definition.h"
#include "devices/card_reader/message_assembler.h"
#include "devices/serial/track_cutting.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a serial magnetic-stripe encoder is sent and how its answers move
// the reply state, as plain functions of the definition and the bytes.
namespace vantix::devices {

// EncoderReplyState values.
enum EncoderReply : int {
    ReplyIdle = 0,      // idle, or the last reply was positive
    ReplyWrite = 1,     // a write was sent
    ReplyRead = 2,      // a read was sent
    ReplyEject = 4,     // an eject was sent
    AmcTrackLetter = 21, // Amc write: the track letter was sent
    AmcTrackData = 22,
    AmcWriteOpen = 23,  // "("
    AmcWriteGo = 24,    // "@"
    AmcWriteDone = 25,  // the encoder's final answer
    AmcReadLoad = 26,   // "L"
    AmcReadPass = 27,   // "P"
    AmcReadCard = 28,   // the card has been read
    AmcCollect = 30,    // data of a track being collected
    ReplyOpen = 31,     // the "Open" command was sent
    ReplyAborted = 88,
    ReplyError = 99,    // a negative or unexpected reply, or a port error
};

// Stx + body + Etx.
QByteArray FramedCommand(const IfcDefinition &definition, const QString &body);
// A track of one blank is written as empty data.
QString TrackData(const QString &track);

// "Generic": Stx, Write, each track with a marker, WriteStop and Etx; raw
// track blocks with "WriteRaw". Nothing when a raw track cannot be encoded.
std::optional<QByteArray> GenericWriteMessage(const IfcDefinition &definition, const Tracks &tracks);
// Any other encoder: Stx + Write + track 2 + Etx.
QByteArray PlainWriteMessage(const IfcDefinition &definition, const QString &track2);

// The bytes that end every Amc command sequence.
QByteArray AmcSequenceEnd();
inline constexpr char kAmcTrackLetters[] = "ABC";
inline constexpr char kAmcReadLetters[] = "QRS"; // tracks 1, 2, 3
inline constexpr char kAmcDataEnd = 4;

// The tracks of what a read left in the buffer: for "Generic" each track
// between its markers; otherwise the buffer without its first Stx and Etx,
// cut after start and before stop (with case) into track 2.
Tracks ReadTracksOf(const IfcDefinition &definition, const QString &buffer);
QString CutPlainTrack(const IfcDefinition &definition, const QString &buffer, const QString &start,
                      const QString &stop);
// "x", TAB, track 1, TAB, track 2, TAB, track 3; "" when tracks 1 and 2 are empty.
QString MagReadResultText(const Tracks &tracks);

// The reply state machine of one open encoder.
class EncoderProtocol
{
public:
    EncoderProtocol() = default;
    explicit EncoderProtocol(const IfcDefinition &definition);

    const IfcDefinition &definition() const { return m_definition; }
    int state() const { return m_state; }
    // A new state starts a new reply.
    void setState(int state);
    const QString &buffer() const { return m_buffer; }
    void clearBuffer();

    // A chunk arrived at now; returns the texts for the data callback
    // (none while aborted).
    QStringList receive(const QString &chunk, qint64 now);
    // A timed message that is due at now.
    std::optional<QString> expire(qint64 now);
    std::optional<qint64> dueAt() const { return m_messages.dueAt(); }
    void portError() { m_state = ReplyError; }

private:
    enum class Family { Framed, Delivering, Amc, Plain };

    QStringList receiveFramed(const QString &chunk);
    void receivePlain(const QString &chunk);
    void judgeReply(const QString &chunk, bool whole);
    QString expectedReply() const;

    IfcDefinition m_definition;
    Family m_family = Family::Plain;
    MessageAssembler m_messages;
    int m_state = ReplyIdle;
    QString m_buffer;
    QString m_reply;
};

} // namespace vantix::devices
