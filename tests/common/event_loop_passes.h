#pragma once

#include <QAbstractEventDispatcher>
#include <QObject>

#include <functional>
#include <utility>

// The passes the event loop makes while this lives, as its dispatcher
// announces each one (awake() when it looks for events without waiting,
// aboutToBlock() before it waits for them): all, or those made while
// counted() holds. Counted, so that no load on the machine changes them.
namespace vantix::test {

class EventLoopPasses
{
public:
    explicit EventLoopPasses(std::function<bool()> counted = {})
        : m_counted(std::move(counted))
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        const auto pass = [this] {
            if (!m_counted || m_counted())
                ++m_passes;
        };
        m_awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, pass);
        m_blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, pass);
    }
    ~EventLoopPasses()
    {
        QObject::disconnect(m_awake);
        QObject::disconnect(m_blocking);
    }
    EventLoopPasses(const EventLoopPasses &) = delete;
    EventLoopPasses &operator=(const EventLoopPasses &) = delete;

    int count() const { return m_passes; }

private:
    std::function<bool()> m_counted;
    int m_passes = 0;
    QMetaObject::Connection m_awake;
    QMetaObject::Connection m_blocking;
};

} // namespace vantix::test
