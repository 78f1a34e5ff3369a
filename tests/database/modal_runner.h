#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal dialog once its event loop runs: the action fills
// and closes it (accept or reject), so the plain show-functions can be
// tested without a user.
namespace vantix::test {

inline void OnNextModal(std::function<void(QDialog *)> action)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            action(dialog);
            return;
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace vantix::test
