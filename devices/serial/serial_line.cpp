#include "devices/serial/serial_line.h"

#include "devices/serial/serial_settings.h"

namespace vantix::devices {

namespace {

QSerialPort::Parity qtParity(SerialParity parity)
{
    switch (parity) {
    case SerialParity::Even:
        return QSerialPort::EvenParity;
    case SerialParity::Odd:
        return QSerialPort::OddParity;
    default:
        return QSerialPort::NoParity;
    }
}

// Linux lines know one or two stop bits; with 5 data bits the UART sends
// two as one and a half, which is what such devices expect.
QSerialPort::StopBits qtStopBits(SerialStopBits stopBits)
{
    return stopBits == SerialStopBits::One ? QSerialPort::OneStop : QSerialPort::TwoStop;
}

} // namespace

SerialLine::SerialLine(QObject *parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLine::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLine::errorOccurred);
}

bool SerialLine::open(int comPort, const SerialSettings &settings)
{
    if (m_port.isOpen())
        return true;
    const QString path = SerialDevicePath(comPort);
    if (path.isEmpty())
        return false;
    m_settingUp = true;
    m_port.setPortName(path);
    m_port.setBaudRate(settings.baud);
    m_port.setParity(qtParity(settings.parity));
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    m_port.setStopBits(qtStopBits(settings.stopBits));
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    bool opened = m_port.open(QIODevice::ReadWrite);
    if (opened) {
        // Modem lines are switched off where there are any; a line without
        // them still carries data.
        m_port.setDataTerminalReady(false);
        m_port.setRequestToSend(false);
        m_port.clearError();
    }
    m_settingUp = false;
    return opened;
}

void SerialLine::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool SerialLine::send(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    if (m_port.write(bytes) != bytes.size())
        return false;
    const int limit = 1000 + 100 * int(qMin<qsizetype>(bytes.size(), 100000));
    while (m_port.bytesToWrite() > 0)
        if (!m_port.waitForBytesWritten(limit))
            return false;
    return true;
}

void SerialLine::readAvailable()
{
    const QByteArray chunk = m_port.readAll();
    if (!chunk.isEmpty())
        emit received(chunk);
}

void SerialLine::errorOccurred(QSerialPort::SerialPortError error)
{
    if (m_settingUp || error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    // A vanished device keeps reporting; its port is closed, so that the
    // next open starts afresh.
    if (error == QSerialPort::ResourceError)
        close();
    emit failed();
}

} // namespace vantix::devices
