#pragma once

#include "database/windows/status_window.h"
#include "tests/common/event_loop_passes.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

// While this lives: how often the status window is shown, and the passes of
// the event loop made while it is shown but not yet on the screen, its
// first status not yet set, that is the passes its showing made.
namespace vantix::test {

class StatusWindowShowings : public QObject
{
public:
    StatusWindowShowings() { qApp->installEventFilter(this); }
    ~StatusWindowShowings() override { qApp->removeEventFilter(this); }

    int shown() const { return m_shown; }
    int passes() const { return m_passes.count(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_shown += event->type() == QEvent::Show && qobject_cast<database::StatusWindow *>(watched);
        return false;
    }

private:
    int m_shown = 0;
    const EventLoopPasses m_passes{[] {
        const database::StatusWindow *status = database::CurrentStatusWindow();
        return status && status->windowHandle() && !status->windowHandle()->isExposed() &&
               status->status().isEmpty();
    }};
};

} // namespace vantix::test
