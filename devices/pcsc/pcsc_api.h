#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The PC/SC calls the reader layer makes, as a small interface: the real
// one goes to pcsc-lite, tests install a fake for what the virtual reader
// cannot carry (vendor control codes, odd responses). Handles are opaque
// numbers; results are the raw codes of the service, which the reader layer
// compares as 32-bit values (pcsc-lite's LONG is 64 bits wide here).
namespace vantix::devices {

using PcscHandle = quint64;
using PcscResult = qint64;

// Result codes as 32-bit values.
inline constexpr quint32 kScardSuccess = 0x00000000;
inline constexpr quint32 kScardCancelled = 0x80100002;
inline constexpr quint32 kScardInvalidValue = 0x80100011;
inline constexpr quint32 kScardUnknownReader = 0x80100009;
inline constexpr quint32 kScardTimeout = 0x8010000A;
inline constexpr quint32 kScardSharingViolation = 0x8010000B;
inline constexpr quint32 kScardProtoMismatch = 0x8010000F;
inline constexpr quint32 kScardNotReady = 0x80100010;
inline constexpr quint32 kScardNoService = 0x8010001D;
inline constexpr quint32 kScardRemovedCard = 0x80100069;

// Reader states (event state bits).
inline constexpr quint32 kStateUnaware = 0x0000;
inline constexpr quint32 kStateChanged = 0x0002;
inline constexpr quint32 kStateEmpty = 0x0010;
inline constexpr quint32 kStatePresent = 0x0020;
inline constexpr quint32 kStateInUse = 0x0100;

inline constexpr quint32 kShareShared = 2;
inline constexpr quint32 kProtocolT0 = 1;
inline constexpr quint32 kProtocolT1 = 2;
inline constexpr quint32 kLeaveCard = 0;
inline constexpr quint32 kInfiniteTimeout = 0xFFFFFFFF;

// The buffers the reader layer hands to the service.
inline constexpr int kReceiveBufferSize = 260;
inline constexpr int kAtrBufferSize = 32;
inline constexpr int kControlBufferSize = 32;

// The code of a result as the service's 32 bits.
constexpr quint32 PcscCode(PcscResult result)
{
    return quint32(quint64(result) & 0xFFFFFFFFu);
}

// A vendor control code as pcsc-lite forms it (not as Windows does).
quint32 PcscControlCode(quint32 function);

class PcscApi
{
public:
    virtual ~PcscApi() = default;

    virtual PcscResult establishContext(quint32 scope, PcscHandle &context) = 0;
    virtual PcscResult releaseContext(PcscHandle context) = 0;
    // The reader names as the service's list of zero-ended names.
    virtual PcscResult listReaders(PcscHandle context, QByteArray &names) = 0;
    virtual PcscResult connect(PcscHandle context, const QString &reader, quint32 shareMode,
                               quint32 preferredProtocols, PcscHandle &card, quint32 &activeProtocol) = 0;
    virtual PcscResult disconnect(PcscHandle card, quint32 disposition) = 0;
    // atr gets at most kAtrBufferSize bytes.
    virtual PcscResult status(PcscHandle card, quint32 &state, quint32 &protocol, QByteArray &atr) = 0;
    // protocol 1 or 2 picks the protocol control information of T=0 or T=1,
    // anything else sends none; response gets at most kReceiveBufferSize bytes.
    virtual PcscResult transmit(PcscHandle card, quint32 protocol, const QByteArray &command,
                                QByteArray &response) = 0;
    virtual PcscResult control(PcscHandle card, quint32 controlCode, const QByteArray &input,
                               QByteArray &output) = 0;
    // One reader; eventState is filled when it returns.
    virtual PcscResult getStatusChange(PcscHandle context, quint32 timeoutMs, const QString &reader,
                                       quint32 currentState, quint32 &eventState) = 0;
    // Ends a getStatusChange blocked on context (from any thread).
    virtual PcscResult cancel(PcscHandle context) = 0;
};

// The interface the reader layer uses: pcsc-lite unless a test installed another.
PcscApi &CurrentPcscApi();

// Installs api for the life of the object.
class ScopedPcscApi
{
public:
    explicit ScopedPcscApi(PcscApi &api);
    ~ScopedPcscApi();
    ScopedPcscApi(const ScopedPcscApi &) = delete;
    ScopedPcscApi &operator=(const ScopedPcscApi &) = delete;

private:
    PcscApi *m_previous;
};

} // namespace vantix::devices
