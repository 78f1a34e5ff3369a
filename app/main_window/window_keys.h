#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QWidget;

// Keys and the wheel as the main window takes them: its menu shortcuts do
// not fire while another window is active or while an edit field or a
// combo box has the focus (so Delete, Ctrl+C and the like reach the
// field), the window sees F1 and F5 before any of its controls, and one
// wheel step over a grid moves its current row by exactly one.
namespace vantix::app {

// Whether the window's menu shortcuts may act on a key.
bool MenuShortcutsAllowed(const QWidget *mainWindow, const QWidget *activeWindow, const QWidget *focus);

// Installed on the application for the main window.
class MainWindowKeys : public QObject
{
    Q_OBJECT
public:
    MainWindowKeys(QWidget *mainWindow, std::function<void()> onF1, std::function<void()> onF5);
    ~MainWindowKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_f1;
    std::function<void()> m_f5;
};

// Turns each wheel step over the grid into one arrow-up (away from the
// user) or arrow-down key press of the grid.
class GridWheelSteps : public QObject
{
    Q_OBJECT
public:
    explicit GridWheelSteps(QAbstractItemView *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_grid;
};

} // namespace vantix::app
