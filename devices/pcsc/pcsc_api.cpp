/*
 * Puts the pcsc-lite calls behind the PcscApi interface and lets a test swap in another
 * implementation for a scope. LitePcscApi casts the opaque 64-bit handles to SCARDCONTEXT and
 * SCARDHANDLE, copies buffers the service fills into QByteArray, and clears output handles and
 * data when a call fails. CurrentPcscApi returns the pointer held in an atomic, or the single
 * static LitePcscApi when that pointer is null. ScopedPcscApi swaps its api into that pointer on
 * construction and puts the previous one back on destruction, so nested scopes must end in reverse
 * order of creation.
 */
#include "devices/pcsc/pcsc_api.h"

#include <PCSC/reader.h>
#include <PCSC/winscard.h>

#include <atomic>

namespace vantix::devices {

namespace {

class LitePcscApi final : public PcscApi
{
public:
    PcscResult establishContext(quint32 scope, PcscHandle &context) override
    {
        SCARDCONTEXT handle = 0;
        const LONG rv = SCardEstablishContext(scope, nullptr, nullptr, &handle);
        // A failed call leaves a zero handle, so the caller never keeps a value the service did
        // not hand out.
        context = rv == SCARD_S_SUCCESS ? PcscHandle(handle) : 0;
        return rv;
    }

    PcscResult releaseContext(PcscHandle context) override { return SCardReleaseContext(SCARDCONTEXT(context)); }

    PcscResult listReaders(PcscHandle context, QByteArray &names) override
    {
        names.clear();
        // Asked twice: once for the length, then into a buffer of it.
        DWORD size = 0;
        // A null buffer asks only for the needed length; a failure here returns before any buffer
        // is made, leaving names empty.
        LONG rv = SCardListReaders(SCARDCONTEXT(context), nullptr, nullptr, &size);
        if (rv != SCARD_S_SUCCESS)
            return rv;
        QByteArray buffer(qsizetype(size), '\0');
        rv = SCardListReaders(SCARDCONTEXT(context), nullptr, buffer.data(), &size);
        if (rv == SCARD_S_SUCCESS)
            names = buffer.left(qsizetype(size));
        return rv;
    }

    PcscResult connect(PcscHandle context, const QString &reader, quint32 shareMode, quint32 preferredProtocols,
                       PcscHandle &card, quint32 &activeProtocol) override
    {
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
        // The temporary from toLocal8Bit lives until the end of the full expression, so its
        // constData stays valid for the whole call.
        const LONG rv = SCardConnect(SCARDCONTEXT(context), reader.toLocal8Bit().constData(), shareMode,
                                     preferredProtocols, &handle, &protocol);
        card = rv == SCARD_S_SUCCESS ? PcscHandle(handle) : 0;
        activeProtocol = rv == SCARD_S_SUCCESS ? quint32(protocol) : 0;
        return rv;
    }

    PcscResult disconnect(PcscHandle card, quint32 disposition) override
    {
        return SCardDisconnect(SCARDHANDLE(card), disposition);
    }

    PcscResult status(PcscHandle card, quint32 &state, quint32 &protocol, QByteArray &atr) override
    {
        // SCardStatus wants a buffer for the reader name, though only state, protocol and ATR are
        // passed on; state and protocol are copied even when the call fails.
        char reader[MAX_READERNAME + 1] = {};
        DWORD readerSize = sizeof reader;
        DWORD cardState = 0;
        DWORD cardProtocol = 0;
        BYTE buffer[kAtrBufferSize] = {};
        DWORD atrSize = sizeof buffer;
        const LONG rv = SCardStatus(SCARDHANDLE(card), reader, &readerSize, &cardState, &cardProtocol, buffer,
                                    &atrSize);
        state = quint32(cardState);
        protocol = quint32(cardProtocol);
        atr = rv == SCARD_S_SUCCESS
                  ? QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(qMin<DWORD>(atrSize, sizeof buffer)))
                  : QByteArray();
        return rv;
    }

    PcscResult transmit(PcscHandle card, quint32 protocol, const QByteArray &command, QByteArray &response) override
    {
        const SCARD_IO_REQUEST *pci = protocol == kProtocolT0   ? SCARD_PCI_T0
                                      : protocol == kProtocolT1 ? SCARD_PCI_T1
                                                                : nullptr;
        BYTE buffer[kReceiveBufferSize] = {};
        DWORD size = sizeof buffer;
        const LONG rv = SCardTransmit(SCARDHANDLE(card), pci, reinterpret_cast<LPCBYTE>(command.constData()),
                                      DWORD(command.size()), nullptr, buffer, &size);
        response = rv == SCARD_S_SUCCESS
                       ? QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(qMin<DWORD>(size, sizeof buffer)))
                       : QByteArray();
        return rv;
    }

    PcscResult control(PcscHandle card, quint32 controlCode, const QByteArray &input, QByteArray &output) override
    {
        BYTE buffer[kControlBufferSize] = {};
        // size is only written by the service; the buffer's capacity is passed separately as
        // sizeof buffer.
        DWORD size = 0;
        const LONG rv = SCardControl(SCARDHANDLE(card), controlCode, input.constData(), DWORD(input.size()), buffer,
                                     sizeof buffer, &size);
        output = rv == SCARD_S_SUCCESS
                     ? QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(qMin<DWORD>(size, sizeof buffer)))
                     : QByteArray();
        return rv;
    }

    PcscResult getStatusChange(PcscHandle context, quint32 timeoutMs, const QString &reader, quint32 currentState,
                               quint32 &eventState) override
    {
        // name must outlive the call because state.szReader points into its bytes.
        const QByteArray name = reader.toLocal8Bit();
        SCARD_READERSTATE state = {};
        state.szReader = name.constData();
        state.dwCurrentState = currentState;
        const LONG rv = SCardGetStatusChange(SCARDCONTEXT(context), timeoutMs, &state, 1);
        // eventState is copied whatever rv is, so after a timeout or cancel it holds whatever the
        // service left in the zero-initialised struct.
        eventState = quint32(state.dwEventState);
        return rv;
    }

    PcscResult cancel(PcscHandle context) override { return SCardCancel(SCARDCONTEXT(context)); }
};

LitePcscApi &liteApi()
{
    // Built on first use and shared by every caller that has no installed interface.
    static LitePcscApi api;
    return api;
}

std::atomic<PcscApi *> &installed()
{
    // Atomic so that the status thread's load sees an interface installed from another thread.
    static std::atomic<PcscApi *> api{nullptr};
    return api;
}

} // namespace

// SCARD_CTL_CODE is pcsc-lite's macro, which forms the code differently from the Windows one.
quint32 PcscControlCode(quint32 function)
{
    return quint32(SCARD_CTL_CODE(function));
}

PcscApi &CurrentPcscApi()
{
    PcscApi *api = installed().load();
    // With no ScopedPcscApi alive the pointer is null and the pcsc-lite implementation is used;
    // with one alive, its api.
    return api ? *api : liteApi();
}

ScopedPcscApi::ScopedPcscApi(PcscApi &api)
    : m_previous(installed().exchange(&api))
{
}

ScopedPcscApi::~ScopedPcscApi()
{
    installed().store(m_previous);
}

} // namespace vantix::devices
