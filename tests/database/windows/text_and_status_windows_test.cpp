#include "database/windows/status_window.h"
#include "database/windows/text_edit_dialog.h"
#include "foundation/messages/message_boxes.h"
#include "tests/common/event_loop_passes.h"
#include "tests/database/modal_runner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace vantix;
using namespace vantix::database;

namespace {

TEST(TextEditDialogTest, OkGivesTheEditedTextCancelTheOriginal)
{
    QString result;
    test::OnNextModal([](QDialog *d) {
        auto *memo = d->findChild<QPlainTextEdit *>("Memo");
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->textCursor().selectedText(), "rad 1\u2029rad 2"); // all selected
        memo->setPlainText("ny\nrad");
        d->reject();
    });
    EditText("rad 1\nrad 2", "Anteckning", result);
    EXPECT_EQ(result, "rad 1\nrad 2");

    test::OnNextModal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Anteckning");
        QTest::keyClicks(d->findChild<QPlainTextEdit *>("Memo"), "ny text");
        d->accept();
    });
    EditText("gammal", "Anteckning", result);
    EXPECT_EQ(result, "ny text"); // no line break added

    QString text = "behåll";
    test::OnNextModal([](QDialog *d) {
        d->findChild<QPlainTextEdit *>("Memo")->setPlainText("ändrad");
        d->reject();
    });
    EXPECT_FALSE(EditTextWithOptions("Memofält", text, "font=Arial"));
    EXPECT_EQ(text, "behåll");
    test::OnNextModal([](QDialog *d) {
        d->findChild<QPlainTextEdit *>("Memo")->setPlainText("ändrad\n");
        d->accept();
    });
    EXPECT_TRUE(EditTextWithOptions("Memofält", text, "font=Arial"));
    EXPECT_EQ(text, "ändrad\n");
}

TEST(TextEditDialogTest, OptionsSetFontAndSizeWhenValid)
{
    TextEditDialog d;
    const QSize before = d.size();
    d.applyOptions("width=abc\theight=x\tfont=");
    EXPECT_EQ(d.size(), before);
    d.applyOptions("width=500\theight=333\tfont=Courier");
    EXPECT_EQ(d.size(), QSize(500, 333));
    EXPECT_EQ(d.memo()->font().family(), "Courier");
}

TEST(StatusWindowTest, SetStatusTextOpensAPlainWindowOnce)
{
    CloseStatusWindow(); // nothing there: no effect
    EXPECT_EQ(CurrentStatusWindow(), nullptr);
    StatusVersionText = "v 1.2";
    SetStatusText("Startar");
    StatusWindow *w = CurrentStatusWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), ApplicationTitle());
    EXPECT_EQ(w->status(), "Startar");
    EXPECT_EQ(w->versionText(), "v 1.2");
    EXPECT_FALSE(w->hasPicture());
    EXPECT_EQ(w->notePanel()->height(), 0);
    EXPECT_TRUE(w->isVisible());

    ShowStatusWindow("Annan", "Öppnar projekt", "not", QImage(50, 40, QImage::Format_RGB32));
    EXPECT_EQ(CurrentStatusWindow(), w); // a second call only sets the status
    EXPECT_EQ(w->windowTitle(), ApplicationTitle());
    EXPECT_EQ(w->status(), "Öppnar projekt");

    QPointer<StatusWindow> guard = w;
    CloseStatusWindow();
    EXPECT_EQ(CurrentStatusWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Shown and given new texts, the window hands the event loop nothing: the
// program's start and a card printed go on at once; no event posted
// before it is handled.
TEST(StatusWindowTest, ShowingItAndItsTextsMakesNoPassOfTheEventLoop)
{
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    const test::EventLoopPasses passes;
    ShowStatusWindow("Start", "Öppnar", "Välkommen", QImage(200, 100, QImage::Format_RGB32));
    SetStatusText("Öppnar projekt");
    ASSERT_NE(CurrentStatusWindow(), nullptr);
    EXPECT_TRUE(CurrentStatusWindow()->isVisible());
    EXPECT_EQ(passes.count(), 0);
    EXPECT_FALSE(handled);
    CloseStatusWindow();
    QCoreApplication::processEvents();
}

// What follows the window (a compaction beside another workstation's lock)
// holds the event loop: the window is on the screen with its status drawn
// before any event is handled after it.
TEST(StatusWindowTest, ShowsItsStatusOnTheScreenBeforeTheWaitItTellsOf)
{
    ShowStatusWindow({}, "Packar databas demo.db", {}, QImage());
    StatusWindow *w = CurrentStatusWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->windowHandle());
    const test::EventLoopPasses passes;
    WaitUntilStatusWindowShows();
    EXPECT_TRUE(w->windowHandle()->isExposed());
    EXPECT_GE(passes.count(), 1) << "the window system's events handled";
    // The screen's pixels of the window against the window drawn apart.
    const QImage onScreen = w->screen()->grabWindow(w->winId()).toImage();
    const QImage drawn = w->grab().toImage();
    const QRect status = w->statusPanel()->geometry();
    const auto dark = [&status](const QImage &image) {
        int count = 0;
        for (int y = status.top(); y <= status.bottom() && y < image.height(); ++y)
            for (int x = status.left(); x <= status.right() && x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 100;
        return count;
    };
    const int drawnDark = dark(drawn);
    ASSERT_GT(drawnDark, 20) << "the status drawn";
    EXPECT_GE(dark(onScreen), drawnDark * 9 / 10) << "the status on the screen";
    CloseStatusWindow();
}

// A long status (the compaction names the database file) shows whole
// beside the version text, with the event loop held after it as the
// compaction holds it: the window widens at once, never beyond its screen,
// and a shorter text after it leaves it as wide.
TEST(StatusWindowTest, ALongStatusShowsWholeBesideTheVersionText)
{
    StatusVersionText = "Version 1.08";
    const QString path = "/home/anna/.local/share/vantix/Project/Demo/db.sqlite";
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a picture" : "without a picture");
        ShowStatusWindow({}, "Stänger databas " + path, {},
                         picture ? QImage(120, 60, QImage::Format_RGB32) : QImage());
        StatusWindow *w = CurrentStatusWindow();
        ASSERT_NE(w, nullptr);
        const QList<QLabel *> labels =
            w->statusPanel()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 2);
        const QLabel *status = labels[0];
        const QLabel *version = labels[1];
        ASSERT_EQ(version->text(), "Version 1.08");
        for (const QString &text : {"Packar databas " + path, QString("Öppnar databas...")}) {
            SCOPED_TRACE(text.toStdString());
            const int before = w->width();
            SetStatusText(text);
            EXPECT_GE(w->width(), before) << "never narrower";
            EXPECT_LE(w->width(), w->screen()->availableGeometry().width());
            const QRect at = status->geometry();
            EXPECT_GE(at.width(), status->fontMetrics().horizontalAdvance(text)) << "the text whole";
            EXPECT_LE(at.right(), version->geometry().left()) << "beside the version text, not under it";
            EXPECT_LE(version->geometry().right(), w->statusPanel()->width());
            EXPECT_LE(w->statusPanel()->geometry().right(), w->width());
            // Drawn as the user sees it: the status's last letter is on the window.
            const QImage drawn = w->grab().toImage();
            const QRect tail(status->mapTo(w, QPoint(status->fontMetrics().horizontalAdvance(text) - 6, 0)),
                             QSize(6, status->height()));
            int dark = 0;
            for (int y = tail.top(); y <= tail.bottom(); ++y)
                for (int x = tail.left(); x <= tail.right(); ++x)
                    dark += drawn.rect().contains(x, y) && qGray(drawn.pixel(x, y)) < 100;
            EXPECT_GT(dark, 0) << "the end of the text drawn";
        }
        CloseStatusWindow();
    }
    StatusVersionText.clear();
}

TEST(StatusWindowTest, PictureAndNoteSizeTheWindow)
{
    ShowStatusWindow("Start", "Läser", "Välkommen", QImage(200, 100, QImage::Format_RGB32));
    StatusWindow *w = CurrentStatusWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Start");
    EXPECT_TRUE(w->hasPicture());
    EXPECT_EQ(w->note(), "Välkommen");
    EXPECT_GT(w->notePanel()->sizeHint().height(), 0);
    EXPECT_GE(w->width(), 208);
    EXPECT_GE(w->height(), 108);
    CloseStatusWindow();
}

} // namespace
