#include "foundation/progress/operation_guard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vantix {

namespace {

constexpr char kAllowedProperty[] = "allowDuringOperation";

int busyCount = 0;

bool isAllowedWindow(const QWidget *top)
{
    if (!top)
        return true;
    if (top->property(kAllowedProperty).toBool())
        return true;
    if (top == QApplication::activeModalWidget())
        return true;
    // A popup belongs to the window it was opened from: its parent, or for
    // a completer's list, which has none, the field it completes (the name
    // field of a save dialog), which takes the list's keys.
    if (top->windowType() == Qt::Popup) {
        const QWidget *owner = top->parentWidget() ? top->parentWidget() : top->focusProxy();
        return owner && owner->window() != top && isAllowedWindow(owner->window());
    }
    return false;
}

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

class InputBlocker : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Shortcut)
            return !isAllowedWindow(QApplication::activeWindow());
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::Close) {
            // The user closing a window; the program itself may still close one.
            if (!event->spontaneous() || !widget->isWindow() || isAllowedWindow(widget))
                return false;
            event->ignore();
            return true;
        }
        return isUserInput(event) && !isAllowedWindow(widget->window());
    }
};

// Owned by the application object, so that it goes with it; a plain
// pointer, so that guards ending during static destruction find it valid.
InputBlocker *blocker = nullptr;

} // namespace

OperationGuard::OperationGuard()
{
    if (busyCount++ == 0 && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        blocker = new InputBlocker;
        blocker->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(blocker);
    }
}

OperationGuard::~OperationGuard()
{
    if (--busyCount == 0 && blocker) {
        if (QCoreApplication::instance()) { // else it went with the application
            QCoreApplication::instance()->removeEventFilter(blocker);
            delete blocker;
        }
        blocker = nullptr;
    }
}

bool OperationRunning()
{
    return busyCount > 0;
}

bool CommandAllowed()
{
    if (!OperationRunning())
        return true;
    QApplication::beep();
    return false;
}

void AllowDuringOperation(QWidget *window)
{
    if (window)
        window->setProperty(kAllowedProperty, true);
}

} // namespace vantix
