#include "foundation/messages/qt_message_box.h"

#include "foundation/controls/window_fit.h"
#include "foundation/messages/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QShortcut>

#include <algorithm>
#include <cstdio>

namespace vantix {

QMessageBox::Icon MessageBoxIcon(int flags)
{
    switch (flags & 0xF0) {
    case MbIconError:
        return QMessageBox::Critical;
    case MbIconQuestion:
        return QMessageBox::Question;
    case MbIconWarning:
        return QMessageBox::Warning;
    case MbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons MessageBoxButtons(int flags)
{
    switch (flags & 0x0F) {
    case MbOkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MbYesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MbYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

int MessageBoxResult(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return IdOk;
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    default:
        return IdCancel;
    }
}

namespace {

// The box as text, as message boxes give it to the clipboard: its title,
// its text and its buttons from left to right, each part between lines of
// dashes.
QString WholeBoxText(const QMessageBox &box)
{
    QList<QAbstractButton *> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton *a, const QAbstractButton *b) { return a->x() < b->x(); });
    QStringList names;
    for (const QAbstractButton *button : std::as_const(buttons))
        if (button->isVisible())
            names << QString(button->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QString line = QStringLiteral("---------------------------\n");
    QString lines = box.text();
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return line + box.windowTitle() + QLatin1Char('\n') + line + lines + QLatin1Char('\n') + line +
           names.join(QStringLiteral("   ")) + QLatin1Char('\n') + line;
}

// Ctrl+C copies the part of the text the user selected with the mouse,
// else the whole box.
void CopyOnCtrlC(QMessageBox &box)
{
    auto *copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box, [&box] {
        const QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QString copied = label && label->hasSelectedText() ? label->selectedText() : WholeBoxText(box);
        copied.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QGuiApplication::clipboard()->setText(copied);
    });
}

} // namespace

int ShowQtMessageBox(const MessageRequest &request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(request.title), qPrintable(request.text));
        return CautiousAnswer(request.flags);
    }
    QWidget *owner = nullptr;
    const bool systemModal = (request.flags & MbSystemModal) != 0;
    if (!systemModal && QApplication::activeWindow()) {
        // Let the screen repaint before the box covers it.
        QCoreApplication::processEvents();
        owner = QApplication::activeWindow();
    }
    QMessageBox box(MessageBoxIcon(request.flags), request.title, request.text,
                    MessageBoxButtons(request.flags), owner);
    GiveRoomAboveCapitals(box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")));
    CopyOnCtrlC(box);
    if (!owner) {
        // X11 and Wayland know no system-modal boxes: the nearest is a box
        // that blocks the whole program and stays on top.
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // Escape and the window's close button give the cautious answer.
    const int buttons = request.flags & 0x0F;
    if (buttons == MbYesNo)
        box.setEscapeButton(QMessageBox::No);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return CautiousAnswer(request.flags);
    return MessageBoxResult(box.standardButton(clicked));
}

void InstallQtMessageBoxHandler()
{
    SetMessageHandler(ShowQtMessageBox);
}

} // namespace vantix
