#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// The automatic search of the filter fields: each keystroke restarts a
// 400 ms delay, and the search runs once when it runs out. The delay is an
// interface so that tests drive it with their own clock.
namespace vantix::app {

class SearchDelay
{
public:
    virtual ~SearchDelay() = default;
    // (Re)starts the delay; a running one starts over.
    virtual void restart(int milliseconds) = 0;
    virtual void stop() = 0;
    // Called once when a started delay runs out.
    std::function<void()> elapsed;
};

// The window's timer (tiWaitFilter) as the delay.
class TimerSearchDelay : public SearchDelay
{
public:
    explicit TimerSearchDelay(QTimer *timer);
    ~TimerSearchDelay() override;
    TimerSearchDelay(const TimerSearchDelay &) = delete;
    TimerSearchDelay &operator=(const TimerSearchDelay &) = delete;
    void restart(int milliseconds) override;
    void stop() override;

private:
    QPointer<QTimer> m_timer;
    QMetaObject::Connection m_timeout;
};

class AutoSearch
{
public:
    static constexpr int kDelay = 400;
    AutoSearch(SearchDelay &delay, std::function<void()> search);

    bool enabled = false;
    // A filter text was typed.
    void textTyped();
    // A search ran for another reason: the pending one is not needed.
    void searchStarted();

private:
    SearchDelay &m_delay;
    std::function<void()> m_search;
};

} // namespace vantix::app
