#pragma once

#include "devices/pcsc/pcsc_api.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A worker that watches one reader and reports each card state it finds:
// the state at start, then every change. It waits in the service, so a
// stop cancels that wait, again and again until the thread ended (a cancel
// that comes before the wait began is lost to the service); the callback
// is dropped before the cancel, so nothing is reported once stop() returns.
namespace vantix::devices {

class TpcscStatusThread
{
public:
    using Callback = std::function<void(int code, const QString &text, const QString &detail)>;

    // context must stay established until stop() returned.
    TpcscStatusThread(PcscApi &api, PcscHandle context, QString readerName, Callback callback);
    ~TpcscStatusThread();
    TpcscStatusThread(const TpcscStatusThread &) = delete;
    TpcscStatusThread &operator=(const TpcscStatusThread &) = delete;

    void start();
    void stop();
    // False once stopped or once the thread ended on a failed query.
    bool running() const { return m_running.load(); }

    // How long one wait in the service lasts before the thread looks at its
    // running flag again.
    static constexpr quint32 kWaitSliceMs = 1000;
    // How long a stop waits for the thread to end before it cancels again.
    static constexpr int kCancelAgainMs = 10;

private:
    void Execute();
    void report(int code, const QString &text, const QString &detail);
    void reportState(quint32 eventState);

    PcscApi &m_api;
    const PcscHandle m_context;
    const QString m_reader;
    std::mutex m_callbackLock;
    Callback m_callback;
    std::atomic<bool> m_running{false};
    std::mutex m_endLock;
    std::condition_variable m_endSignal;
    bool m_ended = false;
    std::thread m_thread;
};

} // namespace vantix::devices
