#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Waiting for a card on a PC/SC reader that the status thread watches:
// the code and text the thread last reported, and the wait built on them
// (first the reader's own report, then, with no card, the card itself).
namespace vantix::devices {

// The last card state a status thread reported: code -1 and "" after a
// clear. Stored on the status thread, read on the main thread.
class ReaderCardStatus
{
public:
    int code() const { return m_code.load(); }
    QString text() const;
    void clear();
    void store(int code, const QString &text);

private:
    std::atomic<int> m_code{-1};
    mutable std::mutex m_lock;
    QString m_text;
};

struct CardWaitPlan
{
    const ReaderCardStatus *status = nullptr;
    // The reader's first report: tries this far apart.
    int stateTries = 20;
    int stateTryMs = 10;
    // No card: tries of this length, each showing the seconds left.
    int insertTries = 20;
    int insertTryMs = 1000;
    // The status window's Cancel ends the wait.
    bool cancellable = true;
    // The code is shown after the reader's text while it is awaited.
    bool showCode = false;
};

enum class CardWait { Ready, NotReady, Aborted };

// The status window shows how the wait goes. Ready once the reader reports
// a card (code 1 or 2).
CardWait WaitForReaderCard(const CardWaitPlan &plan);

} // namespace vantix::devices
