#pragma once

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

// A click as the window system delivers it: through the button's top-level
// window, so that Qt's modality check applies (a click on a window that a
// modal dialog blocks is dropped, as the user's would be).
namespace vantix::test {

inline void ClickThroughWindow(QPushButton *button)
{
    QWidget *window = button->window();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    QTest::mouseClick(handle, Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
}

} // namespace vantix::test
