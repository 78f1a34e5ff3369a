/*
 * Drives one magnetic-stripe encoder on a serial line through a lazily created unit parented to
 * the application; the free functions act on it only after OpenMagEncoder has created it. Incoming
 * chunks go to EncoderProtocol, which moves the reply state and yields texts for the data
 * callback, and a ClockTimer delivers messages that fall due later. A command sets a reply state,
 * sends, and most often waits in the event loop until the state changes, the port fails, a reset
 * happens or the device time limit runs out. Amc encoders are driven byte by byte, each byte in
 * its own reply state.
 */
#include "devices/mag_encoder/mag_encoder.h"

#include "devices/device_wait.h"
#include "devices/mag_encoder/encoder_protocol.h"
#include "devices/serial/serial_line.h"
#include "devices/serial/serial_settings.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/text/text_utils.h"

#include <QCoreApplication>
#include <QPointer>

namespace vantix::devices {

QString EncoderDirectory;
bool EncoderTerminalOpen = false;

namespace {

// How a command's wait ended.
enum class Outcome { Replied, Aborted, Failed };

// One byte sent in a reply state of an Amc sequence.
struct AmcStep
{
    int state;
    char command;
};

class MagEncoderUnit : public QObject
{
public:
    MagEncoderUnit()
        : QObject(QCoreApplication::instance())
    {
        connect(&m_line, &SerialLine::received, this, &MagEncoderUnit::received);
        connect(&m_line, &SerialLine::failed, this, &MagEncoderUnit::portFailed);
    }

    int open(const QString &name, int port, DeviceDataCallback callback);
    void close();
    bool write(const Tracks &tracks);
    QString read();
    bool reset();
    void eject();
    int state() const { return m_protocol.state(); }

private:
    const IfcDefinition &definition() const { return m_protocol.definition(); }
    void received(const QByteArray &chunk);
    void portFailed();
    void timedMessageDue();
    void deliver(const QString &text) const;

    void beginCommand();
    bool send(const QByteArray &bytes);
    Outcome waitWhile(int state);
    Outcome pause();
    // Sets the state, sends and waits while the state holds.
    Outcome step(int state, const QByteArray &bytes);
    // Each step's byte with its answer, then the device's own answer in last.
    Outcome amcSteps(std::initializer_list<AmcStep> steps, int last);
    Outcome writeAmc(const Tracks &tracks);
    Outcome readAmc();
    QString readAmcTrack(char letter, const QString &start, const QString &stop, bool &aborted);
    Outcome ended(Outcome outcome);

    SerialLine m_line;
    EncoderProtocol m_protocol;
    QString m_name;
    int m_port = 0;
    bool m_loaded = false;
    DeviceDataCallback m_callback;
    // Re-armed after each received chunk with the protocol's next due moment; an empty moment
    // stops it.
    ClockTimer m_timedMessage{[this] { timedMessageDue(); }};
    // Counts resets. A wait that sees the count change ends as cancelled, which is how reset
    // aborts a command in progress.
    int m_resets = 0;
    bool m_portFailed = false;
};

QPointer<MagEncoderUnit> &encoderUnitPointer()
{
    // Once the unit is destroyed, the QPointer reads null, so the functions act as if no unit was
    // opened.
    static QPointer<MagEncoderUnit> unit;
    return unit;
}

MagEncoderUnit &theUnit()
{
    if (!encoderUnitPointer())
        encoderUnitPointer() = new MagEncoderUnit;
    return *encoderUnitPointer();
}

int MagEncoderUnit::open(const QString &name, int port, DeviceDataCallback callback)
{
    m_callback = std::move(callback);
    // The definition is reloaded only for a new name or port, or after a failed load; otherwise
    // the protocol keeps its state, and the line is opened again either way. Returns 1 when the
    // definition does not load, 2 when the port does not open, and 0 otherwise.
    if (!m_loaded || name != m_name || port != m_port) {
        m_line.close();
        m_loaded = false;
        const LoadedIfc loaded = LoadIfcDefinition(EncoderDefinitionFolder(), name);
        if (loaded.status != IfcLoad::Loaded)
            return 1;
        m_name = name;
        m_port = port;
        m_loaded = true;
        m_protocol = EncoderProtocol(loaded.definition);
    }
    if (!m_line.open(m_port, definition().serial))
        return 2;
    // A Generic encoder with an Open command gets it at once, and receiveFramed takes the first
    // chunk after it as its answer. If the send fails, the state goes back to idle.
    if (definition().isType("Generic") && !definition().open.isEmpty()) {
        m_protocol.setState(ReplyOpen);
        if (!m_line.send(ToAnsi(definition().open)))
            m_protocol.setState(ReplyIdle);
    }
    return 0;
}

void MagEncoderUnit::close()
{
    m_line.close();
    m_timedMessage.startFor(std::nullopt);
    m_loaded = false;
    m_name.clear();
    m_port = 0;
    m_callback = nullptr;
    m_protocol = EncoderProtocol();
}

void MagEncoderUnit::received(const QByteArray &chunk)
{
    const QStringList messages = m_protocol.receive(FromAnsi(chunk), WaitClockNow());
    for (const QString &message : messages)
        deliver(message);
    m_timedMessage.startFor(m_protocol.dueAt());
}

void MagEncoderUnit::deliver(const QString &text) const
{
    if (m_callback)
        m_callback(text);
}

void MagEncoderUnit::timedMessageDue()
{
    if (const auto message = m_protocol.expire(WaitClockNow()))
        deliver(*message);
}

void MagEncoderUnit::portFailed()
{
    m_portFailed = true;
    m_protocol.portError();
}

void MagEncoderUnit::beginCommand()
{
    m_portFailed = false;
}

bool MagEncoderUnit::send(const QByteArray &bytes)
{
    return m_line.send(bytes);
}

Outcome MagEncoderUnit::waitWhile(int state)
{
    const int resets = m_resets;
    DeviceWait wait;
    // done is any change of state, so an error reply also ends the wait as Replied; callers read
    // the state afterwards.
    wait.done = [this, state] { return m_protocol.state() != state; };
    wait.cancelled = [this, resets] { return m_resets != resets; };
    wait.failed = [this] { return m_portFailed; };
    wait.timeLimitMs = DeviceWaitLimitMs();
    switch (WaitForDevice(wait)) {
    case WaitEnd::Done:
        return Outcome::Replied;
    case WaitEnd::Failed:
        return Outcome::Failed;
    // A timeout counts as Aborted, as a reset does.
    default:
        return Outcome::Aborted;
    }
}

Outcome MagEncoderUnit::pause()
{
    const int resets = m_resets;
    // A pause lasts the definition's pause in ms. Only a reset shortens it; a port failure does
    // not.
    const WaitEnd end = PauseForDevice(definition().pause, [this, resets] { return m_resets != resets; });
    return end == WaitEnd::Cancelled ? Outcome::Aborted : Outcome::Replied;
}

Outcome MagEncoderUnit::step(int state, const QByteArray &bytes)
{
    m_protocol.setState(state);
    if (!send(bytes))
        return Outcome::Failed;
    return waitWhile(state);
}

Outcome MagEncoderUnit::amcSteps(std::initializer_list<AmcStep> steps, int last)
{
    for (const AmcStep &s : steps)
        if (const Outcome outcome = step(s.state, QByteArray(1, s.command)); outcome != Outcome::Replied)
            return outcome;
    m_protocol.setState(last);
    return waitWhile(last);
}

// After a command that did not get its reply: an aborted command leaves the
// encoder idle (a reset did so already), a failed one in the error state.
Outcome MagEncoderUnit::ended(Outcome outcome)
{
    if (outcome == Outcome::Aborted && m_protocol.state() != ReplyIdle)
        m_protocol.setState(ReplyIdle);
    if (outcome == Outcome::Failed)
        m_protocol.setState(ReplyError);
    return outcome;
}

Outcome MagEncoderUnit::writeAmc(const Tracks &tracks)
{
    for (int t = 0; t < 3; ++t) {
        if (tracks[t].isEmpty())
            continue;
        // For each non-empty track, its letter (A, B, C) and then its data ended by byte 4, each
        // awaiting a one-byte answer. Then come "(" and "@", the encoder's final answer, and the
        // closing sequence, which is sent without a wait.
        Outcome outcome = step(AmcTrackLetter, QByteArray(1, kAmcTrackLetters[t]));
        if (outcome == Outcome::Replied)
            outcome = step(AmcTrackData, ToAnsi(TrackData(tracks[t])) + kAmcDataEnd);
        if (outcome != Outcome::Replied)
            return outcome;
    }
    if (const Outcome outcome = amcSteps({{AmcWriteOpen, '('}, {AmcWriteGo, '@'}}, AmcWriteDone);
        outcome != Outcome::Replied)
        return outcome;
    return send(AmcSequenceEnd()) ? Outcome::Replied : Outcome::Failed;
}

bool MagEncoderUnit::write(const Tracks &tracks)
{
    beginCommand();
    m_protocol.setState(ReplyWrite);
    Outcome outcome;
    if (definition().isType("Generic")) {
        const auto message = GenericWriteMessage(definition(), tracks);
        // A raw track that cannot be encoded sends nothing and returns false with the encoder
        // idle.
        if (!message) {
            m_protocol.setState(ReplyIdle);
            return false;
        }
        outcome = send(*message) ? waitWhile(ReplyWrite) : Outcome::Failed;
    } else if (definition().isNamed("Amc")) {
        outcome = writeAmc(tracks);
    } else {
        outcome = send(PlainWriteMessage(definition(), tracks[1])) ? waitWhile(ReplyWrite) : Outcome::Failed;
    }
    if (ended(outcome) != Outcome::Replied)
        return false;
    // written reflects the write's reply alone, not the eject that may follow. An error state left
    // by the eject stays for EncoderReplyState; any other state returns to idle.
    const bool written = m_protocol.state() != ReplyError;
    if (!definition().eject.isEmpty()) {
        if (pause() == Outcome::Replied)
            eject();
    }
    if (m_protocol.state() != ReplyError)
        m_protocol.setState(ReplyIdle);
    return written;
}

Outcome MagEncoderUnit::readAmc()
{
    if (const Outcome outcome = amcSteps({{AmcReadLoad, 'L'}, {AmcReadPass, 'P'}}, AmcReadCard);
        outcome != Outcome::Replied)
        return outcome;
    m_protocol.setState(AmcCollect);
    // Track 2 (letter R) is read inside the Amc load sequence. Its data collects in the buffer
    // during the fixed pause; no end marker is awaited.
    if (!send(QByteArray(1, kAmcReadLetters[1])))
        return Outcome::Failed;
    if (pause() != Outcome::Replied)
        return Outcome::Aborted;
    return send(AmcSequenceEnd()) ? Outcome::Replied : Outcome::Failed;
}

QString MagEncoderUnit::readAmcTrack(char letter, const QString &start, const QString &stop, bool &aborted)
{
    m_protocol.clearBuffer();
    m_protocol.setState(AmcCollect);
    const bool sent = send(QByteArray(1, letter));
    // The checks stop early: an unsent letter skips the pause, and an aborted pause skips the
    // closing bytes. A port failure during the collection also counts as aborted.
    aborted = !sent || pause() != Outcome::Replied || !send(AmcSequenceEnd()) || m_portFailed;
    return aborted ? QString() : CutPlainTrack(definition(), m_protocol.buffer(), start, stop);
}

QString MagEncoderUnit::read()
{
    // "-1" marks an aborted or failed read; an empty string marks a read that gave neither track 1
    // nor track 2.
    static const QString aborted = QStringLiteral("-1");
    beginCommand();
    m_protocol.clearBuffer();
    Outcome outcome;
    const bool amc = definition().isNamed("Amc");
    if (amc) {
        outcome = readAmc();
    } else {
        m_protocol.setState(ReplyRead);
        outcome = send(FramedCommand(definition(), definition().read)) ? waitWhile(ReplyRead) : Outcome::Failed;
    }
    if (ended(outcome) != Outcome::Replied || m_portFailed)
        return aborted;
    if (!definition().eject.isEmpty()) {
        if (pause() != Outcome::Replied)
            return aborted;
        eject();
    }
    // Track 2 comes from the buffer of the read above, so this must run first. For Amc, each of
    // tracks 1 and 3 that the definition can read is then fetched in turn, and each fetch clears
    // the buffer.
    Tracks tracks = ReadTracksOf(definition(), m_protocol.buffer());
    if (amc) {
        for (const int t : {0, 2}) {
            if (!definition().canTrack[t])
                continue;
            bool stopped = false;
            tracks[t] = readAmcTrack(kAmcReadLetters[t], definition().startId[t], definition().stopId[t], stopped);
            if (stopped)
                return aborted;
        }
    }
    return MagReadResultText(tracks);
}

bool MagEncoderUnit::reset()
{
    // Bumping the count first cancels any wait in progress. The state is idle again before
    // returning, whatever the send gave. A waiting command checks cancel before done, so it ends
    // Aborted.
    ++m_resets;
    m_protocol.setState(ReplyAborted);
    const bool sent = send(FramedCommand(definition(), definition().reset));
    m_protocol.setState(ReplyIdle);
    return sent;
}

void MagEncoderUnit::eject()
{
    if (definition().eject.isEmpty())
        return;
    // A failed or aborted eject that left the state at ReplyEject puts it back to idle; an error
    // state stays.
    if (step(ReplyEject, FramedCommand(definition(), definition().eject)) != Outcome::Replied
        && m_protocol.state() == ReplyEject)
        m_protocol.setState(ReplyIdle);
}

} // namespace

QString EncoderDefinitionFolder()
{
    if (EncoderDirectory.isEmpty())
        return DefinitionFolder(QStringLiteral("Encoder"));
    // A set directory gets a trailing slash when it lacks one, so "enc" becomes "enc/".
    return EncoderDirectory.endsWith('/') ? EncoderDirectory : EncoderDirectory + '/';
}

int OpenMagEncoder(const QString &name, int port, DeviceDataCallback callback)
{
    EncoderTerminalOpen = true;
    return theUnit().open(name, port, std::move(callback));
}

bool WriteMagTracks(const QString &track1, const QString &track2, const QString &track3)
{
    return encoderUnitPointer() && encoderUnitPointer()->write({track1, track2, track3});
}

QString ReadMagTracks()
{
    return encoderUnitPointer() ? encoderUnitPointer()->read() : QStringLiteral("-1");
}

bool ResetMagEncoder()
{
    return encoderUnitPointer() && encoderUnitPointer()->reset();
}

void EjectMagCard()
{
    if (encoderUnitPointer())
        encoderUnitPointer()->eject();
}

// Returns "-1" when the definition file is not found or cannot be read, and "" when its Printer
// key is not "1". Otherwise returns Start1, Start2, Start3 and Stop joined by TAB.
QString GetEncoderPrinterPrefixes(const QString &name)
{
    const QString path = FindIfcFile(EncoderDefinitionFolder(), name);
    const auto lines = path.isEmpty() ? std::nullopt : ReadAnsiLines(path);
    if (!lines)
        return QStringLiteral("-1");
    if (IfcKeyValue(*lines, QStringLiteral("Printer")) != QLatin1String("1"))
        return {};
    return QStringList{IfcKeyValue(*lines, QStringLiteral("Start1")), IfcKeyValue(*lines, QStringLiteral("Start2")),
                       IfcKeyValue(*lines, QStringLiteral("Start3")), IfcKeyValue(*lines, QStringLiteral("Stop"))}
        .join(kTab);
}

int EncoderReplyState()
{
    return encoderUnitPointer() ? encoderUnitPointer()->state() : ReplyIdle;
}

void CloseMagEncoder()
{
    if (encoderUnitPointer())
        encoderUnitPointer()->close();
    // The unit itself is kept after close, stripped of its definition and callback, so the next
    // open loads the definition again.
    EncoderTerminalOpen = false;
}

} // namespace vantix::devices
