#include "app/card_list/auto_search.h"

#include <QTimer>

namespace vantix::app {

TimerSearchDelay::TimerSearchDelay(QTimer *timer)
    : m_timer(timer)
{
    m_timer->setSingleShot(true);
    m_timeout = QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        if (elapsed)
            elapsed();
    });
}

// The timer outlives this delay when another takes its place: its pending
// run and its connection go with this one.
TimerSearchDelay::~TimerSearchDelay()
{
    QObject::disconnect(m_timeout);
    if (m_timer)
        m_timer->stop();
}

void TimerSearchDelay::restart(int milliseconds)
{
    m_timer->stop();
    m_timer->start(milliseconds);
}

void TimerSearchDelay::stop()
{
    m_timer->stop();
}

AutoSearch::AutoSearch(SearchDelay &delay, std::function<void()> search)
    : m_delay(delay)
    , m_search(std::move(search))
{
    m_delay.elapsed = [this] {
        m_delay.stop();
        if (m_search)
            m_search();
    };
}

void AutoSearch::textTyped()
{
    if (enabled)
        m_delay.restart(kDelay);
}

void AutoSearch::searchStarted()
{
    m_delay.stop();
}

} // namespace vantix::app
