#include "app/main_window/window_drawn_before_wait.h"

#include "foundation/controls/window_fit.h"
#include "foundation/progress/operation_guard.h"

#include <QWidget>

namespace vantix::app {

void DrawWindowBeforeWait(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    // The events are pumped inside a command: what waits for the command to
    // end (a read of the rows shown after a modal window) does not run in
    // it, where it would wait for the lock before the step that tells it.
    const OperationGuard inCommand;
    WaitUntilExposed(window);
    // What changed since the exposure (the new user's menus) drawn too.
    window->repaint();
}

} // namespace vantix::app
