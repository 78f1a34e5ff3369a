/*
 * Filters keys and wheel events for the main window. MainWindowKeys is installed on the whole
 * application, so it runs the F1 and F5 handlers itself and, through MenuShortcutsAllowed and
 * IsEditField, keeps shortcut keys with a focused edit field. GridWheelSteps sits on one grid's
 * viewport and replays each wheel event as an arrow key press and release sent to the grid.
 */
#include "app/main_window/window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace vantix::app {

namespace {

bool IsEditField(const QWidget *focus)
{
    // The walk climbs parents up to the focus widget's window, so focus on a child inside a combo
    // box, such as its line edit, still counts as an edit field.
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

bool MenuShortcutsAllowed(const QWidget *mainWindow, const QWidget *activeWindow, const QWidget *focus)
{
    return mainWindow && activeWindow == mainWindow && !IsEditField(focus);
}

MainWindowKeys::MainWindowKeys(QWidget *mainWindow, std::function<void()> onF1, std::function<void()> onF5)
    : QObject(mainWindow)
    , m_window(mainWindow)
    , m_f1(std::move(onF1))
    , m_f5(std::move(onF5))
{
    // Installed on the application, so key events meant for any widget pass here before reaching
    // it; the destructor takes the filter off again.
    qApp->installEventFilter(this);
}

MainWindowKeys::~MainWindowKeys()
{
    qApp->removeEventFilter(this);
}

bool MainWindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (QApplication::activeWindow() != m_window || !watched->isWidgetType())
        return false;
    const bool plainF = key->modifiers() == Qt::NoModifier;
    if (event->type() == QEvent::KeyPress && plainF && (key->key() == Qt::Key_F1 || key->key() == Qt::Key_F5)) {
        const auto &handler = key->key() == Qt::Key_F1 ? m_f1 : m_f5;
        if (handler && !key->isAutoRepeat())
            handler();
        // The press is taken even when the handler is empty or the key repeats, so no control
        // below ever sees a plain F1 or F5.
        return true;
    }
    // Taking the override keeps the key for the edit field: no menu
    // shortcut sees it. Alt keys still open the menus.
    if (event->type() == QEvent::ShortcutOverride && !(key->modifiers() & Qt::AltModifier) &&
        !MenuShortcutsAllowed(m_window, QApplication::activeWindow(), QApplication::focusWidget()))
        key->accept();
    return false;
}

GridWheelSteps::GridWheelSteps(QAbstractItemView *grid)
    : QObject(grid)
    , m_grid(grid)
{
    grid->viewport()->installEventFilter(this);
}

bool GridWheelSteps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // Each wheel event makes exactly one step whatever the size of its angle, and a y of zero
    // counts as down.
    const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(m_grid, &press);
    QApplication::sendEvent(m_grid, &release);
    // Taking the event keeps the view from scrolling on its own as well.
    return true;
}

} // namespace vantix::app
