#include "devices/pcsc/pcsc_status_thread.h"

#include "devices/pcsc/pcsc_apdu.h"

namespace vantix::devices {

TpcscStatusThread::TpcscStatusThread(PcscApi &api, PcscHandle context, QString readerName, Callback callback)
    : m_api(api)
    , m_context(context)
    , m_reader(std::move(readerName))
    , m_callback(std::move(callback))
{
}

TpcscStatusThread::~TpcscStatusThread()
{
    stop();
}

void TpcscStatusThread::start()
{
    if (m_thread.joinable())
        return;
    // Set before the thread runs, so that its first look finds it set.
    m_running = true;
    m_ended = false;
    m_thread = std::thread([this] {
        Execute();
        const std::lock_guard lock(m_endLock);
        m_ended = true;
        m_endSignal.notify_all();
    });
}

void TpcscStatusThread::stop()
{
    {
        const std::lock_guard lock(m_callbackLock);
        m_callback = nullptr;
    }
    m_running = false;
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_endLock);
        do
            m_api.cancel(m_context);
        while (!m_endSignal.wait_for(lock, std::chrono::milliseconds(kCancelAgainMs), [this] { return m_ended; }));
    }
    m_thread.join();
}

void TpcscStatusThread::report(int code, const QString &text, const QString &detail)
{
    const std::lock_guard lock(m_callbackLock);
    if (m_callback)
        m_callback(code, text, detail);
}

void TpcscStatusThread::reportState(quint32 eventState)
{
    const CardState state = CardStateFor(eventState);
    report(state.code, state.text, Hex8(eventState));
}

void TpcscStatusThread::Execute()
{
    std::optional<int> reported;
    while (m_running) {
        // The state now (an unaware caller gets it at once).
        quint32 state = 0;
        PcscResult rv = m_api.getStatusChange(m_context, 0, m_reader, kStateUnaware, state);
        if (!m_running)
            return;
        if (PcscCode(rv) != kScardSuccess) {
            report(-1, QString::fromLatin1(kUnknownStateText), Hex8(PcscCode(rv)));
            m_running = false;
            return;
        }
        // The first state, and a change that happened between two waits.
        if (!reported || *reported != CardStateFor(state).code) {
            reportState(state);
            reported = CardStateFor(state).code;
        }
        // Then wait for a change from it, in slices so that a stop is seen.
        quint32 changed = 0;
        do {
            rv = m_api.getStatusChange(m_context, kWaitSliceMs, m_reader, state, changed);
            if (!m_running)
                return;
        } while (PcscCode(rv) == kScardTimeout);
        if (PcscCode(rv) != kScardSuccess) {
            report(-1, QString::fromLatin1(kUnknownStateText), Hex8(PcscCode(rv)));
        } else {
            reportState(changed);
            reported = CardStateFor(changed).code;
        }
    }
}

} // namespace vantix::devices
