/*
 * Waits under the status window for the status thread to report a card. It first polls for the
 * reader's report; only on code 0 does it count down an insert prompt, whose tries each wait for
 * code 1 or 2. The code is atomic and polled without the lock, while the text is copied under it.
 */
#include "devices/pcsc/reader_card_wait.h"

#include "devices/device_wait.h"

#include "foundation/language/language.h"
#include "foundation/progress/status_dialog.h"

namespace vantix::devices {

namespace {

bool cardPresent(int code)
{
    return code == 1 || code == 2;
}

} // namespace

QString ReaderCardStatus::text() const
{
    const std::lock_guard lock(m_lock);
    return m_text;
}

void ReaderCardStatus::clear()
{
    const std::lock_guard lock(m_lock);
    m_code = -1;
    m_text.clear();
}

void ReaderCardStatus::store(int code, const QString &text)
{
    const std::lock_guard lock(m_lock);
    m_text = text;
    m_code = code;
}

CardWait WaitForReaderCard(const CardWaitPlan &plan)
{
    // plan.status must not be null.
    const ReaderCardStatus &status = *plan.status;
    std::function<bool()> aborted;
    if (plan.cancellable)
        aborted = [] { return StatusAborted; };

    for (int i = 0; i < plan.stateTries; ++i) {
        UpdateStatus(plan.showCode ? status.text() + QString::number(status.code()) : status.text());
        const int code = status.code();
        // Codes 0 to 2 are a report. Code -1 after a clear, and any other code, keep polling until
        // stateTries run out, e.g. 20 tries 10 ms apart.
        if (code >= 0 && code <= 2)
            break;
        if (PauseForDevice(plan.stateTryMs, aborted) == WaitEnd::Cancelled)
            return CardWait::Aborted;
    }
    // A card already reported, or a code that never came, skips the countdown.
    if (status.code() == 0) {
        const QString insert = TranslateText(QStringLiteral("Please insert card in mifare-unit..."),
                                             QStringLiteral("Sätt i kortet i läsaren..."));
        for (int left = plan.insertTries; left > 0 && !cardPresent(status.code()); --left) {
            UpdateStatus(insert + ' ' + QString::number(left));
            DeviceWait wait;
            wait.done = [&status] { return cardPresent(status.code()); };
            wait.cancelled = aborted;
            wait.timeLimitMs = plan.insertTryMs;
            if (WaitForDevice(wait) == WaitEnd::Cancelled)
                return CardWait::Aborted;
        }
    }
    return cardPresent(status.code()) ? CardWait::Ready : CardWait::NotReady;
}

} // namespace vantix::devices
