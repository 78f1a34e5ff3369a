#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

// What the window's road tests use to run a command as a user would and see
// whether it opened anything.
namespace vantix::test {

// Closes every modal window a command opens (nested ones first) and the
// pop-up menus, and names them.
class ModalCloser
{
public:
    ModalCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                m_opened.push_back(modal->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_timer.start();
    }
    std::vector<std::string> take() { return std::exchange(m_opened, {}); }

private:
    QTimer m_timer;
    std::vector<std::string> m_opened;
};

// "Skriv ut" of a print preview, as the user clicks it; a preview that
// offers none is closed.
inline void PrintFromPreview(QDialog *preview)
{
    auto *print = preview->findChild<QPushButton *>(QStringLiteral("btPrint"));
    if (print && print->isVisible())
        print->click();
    else
        preview->reject();
}

// The item of a menu as the menu shows it: items its opening builds or
// enables included.
inline QAction *MenuAction(QMenu *menu, const char *name)
{
    emit menu->aboutToShow();
    QAction *found = menu->findChild<QAction *>(QLatin1String(name));
    emit menu->aboutToHide();
    return found;
}

} // namespace vantix::test
