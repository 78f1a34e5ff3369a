// The text of the program's message box, as a user takes it: Ctrl+C
// copies the whole box, and a drag with the mouse selects part of the text,
// which Ctrl+C then copies.
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/qt_message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vantix {
namespace message_box_copy_test {

// Shows the request in the program's box and does step to it once it is on
// the screen, then closes it.
void WithTheBoxShown(const MessageRequest &request, const std::function<void(QMessageBox *)> &step)
{
    bool done = false;
    std::function<void()> look;
    look = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !QTest::qWaitForWindowExposed(box)) {
            QTimer::singleShot(5, look);
            return;
        }
        step(box);
        done = true;
        box->reject();
    };
    QTimer::singleShot(0, look);
    ShowQtMessageBox(request);
    EXPECT_TRUE(done) << "the box shown";
}

// Ctrl+C pressed as a user presses it: to the widget that has the focus.
void PressCtrlC(QMessageBox *box)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_C, Qt::ControlModifier);
}

TEST(MessageBoxCopy, CtrlCCopiesTheWholeBox)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    WithTheBoxShown({QStringLiteral("Vantix"), QStringLiteral("Vill du ta bort kortet?\r\nÖvrigt: 12"),
                     MbIconQuestion | MbYesNo},
                    PressCtrlC);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("---------------------------\n"
                                                                   "Vantix\n"
                                                                   "---------------------------\n"
                                                                   "Vill du ta bort kortet?\n"
                                                                   "Övrigt: 12\n"
                                                                   "---------------------------\n"
                                                                   "Yes   No\n"
                                                                   "---------------------------\n"));
}

TEST(MessageBoxCopy, AMouseDragSelectsPartOfTheTextThatCtrlCCopies)
{
    const QString text = QStringLiteral("Ändringen av Övrigt sparades inte.");
    QString selected;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    WithTheBoxShown({QStringLiteral("Vantix"), text, MbIconWarning | MbOk}, [&selected](QMessageBox *box) {
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        // From before the first letter to the middle of the line.
        const int y = label->height() / 2;
        const int to = label->fontMetrics().horizontalAdvance(QStringLiteral("Ändringen av Öv"));
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, y));
        for (int x = 10; x < to; x += 10)
            QTest::mouseMove(label, QPoint(x, y));
        QTest::mouseMove(label, QPoint(to, y));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(to, y));
        selected = label->selectedText();
        PressCtrlC(box);
    });
    EXPECT_TRUE(selected.startsWith(QStringLiteral("Ändringen av Ö"))) << selected.toStdString();
    EXPECT_LT(selected.size(), text.size()) << selected.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
}

} // namespace message_box_copy_test
} // namespace vantix
