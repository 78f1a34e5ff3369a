#include "app/main_window/window_drawn_before_wait.h"

#include "foundation/progress/operation_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

namespace vantix::app {

namespace {

constexpr int kExposeMilliseconds = 2000;

} // namespace

void DrawWindowBeforeWait(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    // The events are pumped inside a command: what waits for the command to
    // end (a read of the rows shown after a modal window) does not run in
    // it, where it would wait for the lock before the step that tells it.
    const OperationGuard inCommand;
    QElapsedTimer clock;
    clock.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() && clock.elapsed() < kExposeMilliseconds)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // What changed since the exposure (the new user's menus) drawn too.
    window->repaint();
}

} // namespace vantix::app
