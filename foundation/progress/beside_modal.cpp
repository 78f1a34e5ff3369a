#include "foundation/progress/beside_modal.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace vantix {

namespace {

void setTransientParent(QWidget *window, QWindow *parent)
{
    QWindow *handle = window->windowHandle();
    if (handle && handle->transientParent() != parent)
        handle->setTransientParent(parent);
}

} // namespace

void FollowActiveModalDialog(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal)
        modal = modal->window();
    // The native window must exist to take a transient parent before the
    // window system first maps it.
    if (!window->windowHandle())
        window->winId();
    setTransientParent(window, modal && modal != window ? modal->windowHandle() : nullptr);
}

void LeaveModalDialog(QWidget *window)
{
    setTransientParent(window, nullptr);
}

} // namespace vantix
