/*
 * Keeps a single reader unit, owned by the application object and reached through a guarded static
 * pointer; OpenReader creates it on first use and CloseReader destroys it. The unit loads a reader
 * definition, opens the serial line and feeds each received chunk to a MessageAssembler. Completed
 * messages go to the callback, and a timer delivers timed messages once the assembler reports them
 * due. A port error from the line sets the reply state to ReplyError.
 */
#include "devices/card_reader/card_reader.h"

#include "devices/device_wait.h"
#include "devices/mag_encoder/encoder_protocol.h"
#include "devices/serial/ifc_definition.h"
#include "devices/card_reader/message_assembler.h"
#include "devices/serial/serial_line.h"

#include "foundation/text/ansi_codec.h"

#include <QCoreApplication>
#include <QPointer>

namespace vantix::devices {

namespace {

class CardReaderUnit : public QObject
{
public:
    CardReaderUnit()
        : QObject(QCoreApplication::instance())
    {
        connect(&m_line, &SerialLine::received, this, &CardReaderUnit::received);
        connect(&m_line, &SerialLine::failed, this, [this] { m_state = ReplyError; });
    }

    int open(const QString &name, int port, DeviceDataCallback callback);
    void close();
    int state() const { return m_state; }
    // True while a callback runs, when the unit must outlive the call.
    bool handing() const { return m_handing > 0; }

private:
    void received(const QByteArray &chunk);
    void timedMessageDue();
    void deliver(const QString &text);

    SerialLine m_line;
    IfcDefinition m_definition;
    MessageAssembler m_messages;
    QString m_name;
    int m_port = 0;
    bool m_loaded = false;
    DeviceDataCallback m_callback;
    // Restarted after every chunk with the assembler's due time, and given nullopt when the port
    // closes or the definition changes.
    ClockTimer m_timedMessage{[this] { timedMessageDue(); }};
    int m_state = ReplyIdle;
    // Counts callbacks in progress, so that CloseReader can tell whether deliver is still on the
    // stack.
    int m_handing = 0;
};

// A QPointer reads null once the unit is deleted, including deletion by its parent, the
// application object.
QPointer<CardReaderUnit> &unitPointer()
{
    static QPointer<CardReaderUnit> unit;
    return unit;
}

int CardReaderUnit::open(const QString &name, int port, DeviceDataCallback callback)
{
    m_callback = std::move(callback);
    // The definition is reloaded only when none is loaded or the name or port differs; otherwise
    // only the port is opened again. m_loaded is cleared first, so a failed load leaves the unit
    // unloaded and the next open tries the load again.
    if (!m_loaded || name != m_name || port != m_port) {
        m_line.close();
        m_timedMessage.startFor(std::nullopt);
        m_loaded = false;
        const LoadedIfc loaded = LoadIfcDefinition(ReaderDefinitionFolder(), name);
        if (loaded.status != IfcLoad::Loaded)
            return 1;
        m_name = name;
        m_port = port;
        m_loaded = true;
        m_definition = WithReaderMarkers(loaded.definition);
        m_messages = MessageAssembler(m_definition, ReaderMessageForm(m_definition));
        m_state = ReplyIdle;
    }
    if (!m_line.open(m_port, m_definition.serial))
        return 2;
    // Only a "Generic" definition with an Open text sends it. The state stays ReplyOpen until the
    // first chunk arrives, and drops back to idle if the send fails.
    if (m_definition.isType("Generic") && !m_definition.open.isEmpty()) {
        m_state = ReplyOpen;
        if (!m_line.send(ToAnsi(m_definition.open)))
            m_state = ReplyIdle;
    }
    return 0;
}

void CardReaderUnit::close()
{
    m_line.close();
    m_timedMessage.startFor(std::nullopt);
    m_callback = nullptr;
    m_loaded = false;
}

void CardReaderUnit::received(const QByteArray &chunk)
{
    // While ReplyOpen, the first chunk for these types is taken as the reply to Open and is
    // dropped instead of being fed to the assembler.
    if (m_state == ReplyOpen
        && (m_definition.isType("Generic") || m_definition.isType("Generic Mag") || m_definition.isType("Mag"))) {
        m_state = ReplyIdle;
        return;
    }
    const QStringList messages = m_messages.feed(FromAnsi(chunk), WaitClockNow());
    for (const QString &message : messages)
        deliver(message);
    m_timedMessage.startFor(m_messages.dueAt());
}

void CardReaderUnit::deliver(const QString &text)
{
    if (!m_callback)
        return;
    // The callback is copied first because it may close the reader, and close clears m_callback.
    const DeviceDataCallback callback = m_callback; // the callback may close the reader
    ++m_handing;
    callback(text);
    --m_handing;
}

void CardReaderUnit::timedMessageDue()
{
    if (const auto message = m_messages.expire(WaitClockNow()))
        deliver(*message);
}

} // namespace

QString ReaderDefinitionFolder()
{
    return DefinitionFolder(QStringLiteral("Reader"));
}

int OpenReader(const QString &name, int port, DeviceDataCallback callback)
{
    if (!unitPointer())
        unitPointer() = new CardReaderUnit;
    return unitPointer()->open(name, port, std::move(callback));
}

void CloseReader()
{
    CardReaderUnit *unit = unitPointer();
    if (!unit)
        return;
    // The pointer is cleared before close, so ReaderReplyState and a later OpenReader no longer
    // see this unit.
    unitPointer() = nullptr;
    unit->close();
    // When CloseReader is called from inside a callback, deliver is still running on this unit, so
    // it is deleted later rather than freed under its own frame.
    if (unit->handing())
        unit->deleteLater();
    else
        delete unit;
}

int ReaderReplyState()
{
    return unitPointer() ? unitPointer()->state() : ReplyIdle;
}

} // namespace vantix::devices
