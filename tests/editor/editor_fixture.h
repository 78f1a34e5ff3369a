/*
 * Shared helpers for the editor tests: record lines written with '|' for tabs, mouse input sent
 * straight to the window's card panel, and a gtest fixture. Each EditorTest builds a temporary
 * program folder holding a small blue logo.png, switches to Swedish number formats, scripts
 * message boxes, and runs a timer that cancels text dialogs no step answers. The mouse helpers
 * deliver events through QApplication::sendEvent, so a test can check their effect on the very
 * next line. Derived tests own a TMain and read its objects and written records back through the
 * fixture's static helpers.
 */
#pragma once

#include "editor/window/editor_window.h"
#include "editor/property_panel/text_object_dialogs.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/format_settings.h"
#include "foundation/system/ini_file.h"
#include "foundation/messages/message_sink.h"
#include "layout/elements/element_controls.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantix::editor::test {

// "|" stands for TAB.
inline QString tabs(const char *text)
{
    // Every '|' becomes a tab, so a literal '|' cannot be written; "a|b|" gives a, tab, b, tab.
    QString s = QString::fromUtf8(text);
    s.replace('|', '\t');
    return s;
}

// Each line is converted with tabs and kept in the given order.
inline QStringList tabLines(std::initializer_list<const char *> lines)
{
    QStringList result;
    for (const char *line : lines)
        result << tabs(line);
    return result;
}

// Mouse events as the card panel receives them, at card positions.
inline void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The local position is kept and the global one is mapped from it, so handlers reading either
    // see the same point.
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    // sendEvent delivers the event at once, without waiting for the event loop.
    QApplication::sendEvent(target, &event);
}

inline void press(TMain &w, const QPoint &pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton)
{
    // A press names its button both as the cause and as held.
    sendMouse(w.cardPanel(), QEvent::MouseButtonPress, pos, button, button, modifiers);
}

inline void moveTo(TMain &w, const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A move has no causing button; buttons says which are held, left by default as during a drag.
    sendMouse(w.cardPanel(), QEvent::MouseMove, pos, Qt::NoButton, buttons, modifiers);
}

inline void release(TMain &w, const QPoint &pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::MouseButton button = Qt::LeftButton)
{
    // After a release no button is held, so the held set is empty.
    sendMouse(w.cardPanel(), QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

inline void click(TMain &w, const QPoint &pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    press(w, pos, modifiers);
    release(w, pos, modifiers);
}

inline void drag(TMain &w, const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // One move step only, straight from the start to the end point, with the same modifiers on all
    // three events.
    press(w, from, modifiers);
    moveTo(w, to, Qt::LeftButton, modifiers);
    release(w, to, modifiers);
}

// Quick clicks on a text open the text dialog as a double click does. A
// text dialog that no step of the test answers within two looks is
// cancelled, so tests about other things go on.
class TextDialogCanceller
{
public:
    // Every 40 ms the active modal widget is checked; a text dialog found on two ticks in a row is
    // rejected, so it stays open for at most about two intervals. The timer only fires while an
    // event loop runs, such as the dialog's own.
    TextDialogCanceller()
    {
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<TdlgEditText *>(QApplication::activeModalWidget());
            if (dialog && dialog == m_seen)
                dialog->reject();
            // Kept for the next tick; QPointer turns null when the dialog is destroyed, so a later
            // dialog is never taken for an earlier one.
            m_seen = dialog;
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<TdlgEditText> m_seen;
};

// A program folder of its own, Swedish number formats, answered messages.
class EditorTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so dir exists before folderGuard takes its path, and
    // the ini state is reset only after the guard is in place.
    EditorTest()
        : folderGuard(dir.path())
        , format(FormatSettings::Swedish())
    {
        ResetIniState();
        // A 40 by 20 blue PNG that layouts in the folder can name.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        logo.save(dir.filePath("logo.png"), "PNG");
    }
    // Runs before the members are destroyed, so the ini state is reset while the folder guard
    // still holds.
    ~EditorTest() override { ResetIniState(); }

    QString writeLayout(const QString &name, const QStringList &lines) const
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT: a failed save is reported but the path is still returned.
        EXPECT_TRUE(layout::SaveLayoutFile(path, lines, {}));
        return path;
    }
    static QStringList fileLines(const QString &path)
    {
        QStringList lines;
        EXPECT_TRUE(layout::LoadLayoutText(path, lines)) << path.toStdString();
        return lines;
    }
    // The record of every object as the window would write it.
    static QStringList objectRecords(TMain &w)
    {
        QStringList lines;
        // Each control appends its record in card panel order, so a line's index matches the
        // control's index in objects.
        for (QWidget *control : layout::ElementControls(w.cardPanel()))
            w.model().ObjectToRecord(control, lines);
        return lines;
    }
    static QList<QWidget *> objects(TMain &w) { return layout::ElementControls(w.cardPanel()); }
    static layout::LayoutElement *element(QWidget *w) { return layout::AsElement(w); }
    // The first control of that kind in card panel order, or nullptr when there is none.
    static QWidget *ofKind(TMain &w, int kind)
    {
        for (QWidget *control : objects(w))
            if (layout::AsElement(control)->kind() == kind)
                return control;
        return nullptr;
    }

    // Must stay above folderGuard, which is built from its path.
    vantix::test::TempDir dir;
    vantix::test::ProgramFolderGuard folderGuard;
    ScopedFormat format;
    ScriptedMessages messages;
    TextDialogCanceller textDialogs;
};

} // namespace vantix::editor::test
