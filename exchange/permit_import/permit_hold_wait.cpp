/*
 * Paces and shows a wait for the import folder to come free: hold() hands out a try callback and a
 * finish callback. The first try starts the clock and a cancellable progress window, and each try
 * then checks the limit and pauses one step.
 */
#include "exchange/permit_import/permit_hold_wait.h"

#include "foundation/language/language.h"
#include "foundation/numbers/number_format.h"
#include "foundation/progress/progress_dialog.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace vantix::exchange {

PermitHoldWait::PermitHoldWait(int limitMilliseconds) : m_limit(limitMilliseconds) {}

PermitHoldWait::~PermitHoldWait()
{
    done();
}

HoldWait PermitHoldWait::hold()
{
    // Both callbacks capture this, so the object must outlive the returned HoldWait.
    return {[this](int tries) { return next(tries); }, [this] { done(); }};
}

HoldWaitAnswer PermitHoldWait::next(int tries)
{
    if (tries == 1) {
        m_start = ProgressClockNow();
        // There is one progress step per pause: a 5000 ms limit gives 50 steps, and a limit under
        // 100 ms would give 0, which is raised to 1.
        StartProgressWithCancel(TranslateText(QStringLiteral("Import applications"),
                                              QStringLiteral("Importera ansökningar")),
                                std::max(1, m_limit / kHoldTryMilliseconds),
                                TranslateText(QStringLiteral("Cancel"), QStringLiteral("Avbryt")));
        m_shown = true;
    }
    if (ProgressAborted)
        return HoldWaitAnswer::Cancel;
    if (ProgressClockNow() - m_start >= m_limit)
        return HoldWaitAnswer::GiveUp;
    StepProgress(TranslateText(QStringLiteral("Waiting for another import that is cleaning up in the import folder..."),
                               QStringLiteral("Väntar på en annan import som städar i importmappen...")));
    QEventLoop pause;
    QTimer::singleShot(kHoldTryMilliseconds, &pause, &QEventLoop::quit);
    pause.exec();
    // Abort is read again after the pause, so a Cancel clicked while waiting ends the wait without
    // another try.
    return ProgressAborted ? HoldWaitAnswer::Cancel : HoldWaitAnswer::TryAgain;
}

void PermitHoldWait::done()
{
    // m_shown keeps CloseProgress from running twice when both the finish callback and the
    // destructor call this.
    if (!m_shown)
        return;
    m_shown = false;
    CloseProgress();
}

QString FolderHeldAloneText(int waitedMilliseconds)
{
    return TranslateFmt(QStringLiteral("another import held the import folder alone for more than %s seconds while it "
                                       "cleaned up there. Try again in a while."),
                        QStringLiteral("en annan import höll importmappen ensam i mer än %s sekunder medan den "
                                       "städade där. Försök igen om en stund."),
                        {FloatToStr(waitedMilliseconds / 1000.0)});
}

} // namespace vantix::exchange
