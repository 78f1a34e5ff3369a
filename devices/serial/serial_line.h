#pragma once

#include "devices/serial/ifc_definition.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

// One serial port of an encoder or card reader, opened by its COM number
// through the program's port map. Received bytes and port errors arrive as
// signals on the main thread.
namespace vantix::devices {

class SerialLine : public QObject
{
    Q_OBJECT
public:
    explicit SerialLine(QObject *parent = nullptr);

    // COM port 1 to 24 with these settings, no flow control and DTR and RTS
    // off (lines without modem control, such as pseudo-terminals, are fine
    // without). True also when the port is open already.
    bool open(int comPort, const SerialSettings &settings);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    // Writes the bytes and waits until they are sent, at most 1000 ms plus
    // 100 ms per byte. False when the port is closed or the write fails.
    bool send(const QByteArray &bytes);
    QString devicePath() const { return m_port.portName(); }

signals:
    void received(const QByteArray &chunk);
    void failed();

private:
    void readAvailable();
    void errorOccurred(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    bool m_settingUp = false;
};

} // namespace vantix::devices
