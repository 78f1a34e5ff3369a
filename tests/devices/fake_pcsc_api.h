/*
 * Stands in for the PC/SC layer behind the PcscApi interface. Tests set the result fields before a
 * call to choose what most calls return, along with the values handed back (reader names,
 * protocol, ATR, queued responses). Afterwards they read the recording fields (sent,
 * sentProtocols, established, released, controlCode, controlInput) to check what the code under
 * test asked for. Disconnect, getStatusChange and cancel ignore these fields and always return
 * zero.
 */
#pragma once

#include "devices/pcsc/pcsc_api.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

namespace vantix::devices::testing {

// The PC/SC calls played by the test: what vpcd cannot carry (control
// codes) and responses no card gives. Results default to success; every
// transmitted command is recorded as hex.
class FakePcscApi : public PcscApi
{
public:
    PcscResult establishResult = 0;
    PcscResult releaseResult = 0;
    PcscResult listResult = 0;
    QByteArray readerNames;
    PcscResult connectResult = 0;
    quint32 connectProtocol = kProtocolT1;
    PcscResult statusResult = 0;
    QByteArray atr;
    PcscResult controlResult = 0;
    PcscResult transmitResult = 0;
    // The response of each command, in order; "90 00" when they run out.
    QList<QByteArray> responses;

    QStringList sent;
    QList<quint32> sentProtocols;
    int established = 0;
    int released = 0;
    quint32 controlCode = 0;
    QByteArray controlInput;

    PcscResult establishContext(quint32, PcscHandle &context) override
    {
        ++established;
        // The context and card handles are fixed non-zero values, and no call checks the handle it
        // is given.
        context = 7;
        return establishResult;
    }
    PcscResult releaseContext(PcscHandle) override
    {
        ++released;
        return releaseResult;
    }
    PcscResult listReaders(PcscHandle, QByteArray &names) override
    {
        names = readerNames;
        return listResult;
    }
    PcscResult connect(PcscHandle, const QString &, quint32, quint32, PcscHandle &card,
                       quint32 &activeProtocol) override
    {
        card = 9;
        activeProtocol = connectProtocol;
        return connectResult;
    }
    PcscResult disconnect(PcscHandle, quint32) override { return 0; }
    // The state is always 0, and the protocol and ATR echo connectProtocol and atr, so status
    // agrees with what connect reported.
    PcscResult status(PcscHandle, quint32 &state, quint32 &protocol, QByteArray &atrOut) override
    {
        state = 0;
        protocol = connectProtocol;
        atrOut = atr;
        return statusResult;
    }
    PcscResult transmit(PcscHandle, quint32 protocol, const QByteArray &command, QByteArray &response) override
    {
        // Commands are recorded even when transmitResult reports a failure. They are stored as
        // upper-case hex without separators, so the bytes FF CA 00 00 00 become "FFCA000000".
        sent.append(QString::fromLatin1(command.toHex().toUpper()));
        sentProtocols.append(protocol);
        // takeFirst consumes the queue, so the queued responses are matched to the commands in the
        // order they are sent.
        response = responses.isEmpty() ? QByteArray::fromHex("9000") : responses.takeFirst();
        return transmitResult;
    }
    PcscResult control(PcscHandle, quint32 code, const QByteArray &input, QByteArray &output) override
    {
        // Only the last control call is kept, and its output is always left empty.
        controlCode = code;
        controlInput = input;
        output.clear();
        return controlResult;
    }
    PcscResult getStatusChange(PcscHandle, quint32, const QString &, quint32, quint32 &eventState) override
    {
        // Always reports an empty reader with success, so no card arrival is ever signalled
        // through this call.
        eventState = kStateEmpty;
        return 0;
    }
    PcscResult cancel(PcscHandle) override { return 0; }
};

} // namespace vantix::devices::testing
