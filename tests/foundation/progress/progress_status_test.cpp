/*
 * Drives the progress and status windows through their free functions and checks what the user
 * sees: titles, labels, bar values, button visibility and sizes, and the operation guard that
 * refuses commands while a run is open. The fixture swaps the progress clock for a counter so that
 * every step looks one interval later than the one before. Its teardown closes both windows,
 * flushes deferred deletes and resets the shared captions and abort callback, because these
 * globals and the reused progress window outlive a single test. Tests about throttling set their
 * own clock lambda and move a local time by hand, so paint counts and queued events show exactly
 * which steps reach the window.
 */
#include "foundation/progress/operation_guard.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/progress/status_dialog.h"
#include "tests/common/window_click.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Runs the pending deferred deletes now; no event loop turns between test lines, so objects given
// to deleteLater would otherwise linger.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Dialogs : public ::testing::Test
{
protected:
    // Every step is a full interval after the one before: each one brings
    // the window up to date, as the real clock does in a slow loop.
    void SetUp() override
    {
        // Each read adds kProgressInterval to clock and returns the sum, so successive reads give
        // one, two, three intervals and no step is ever held back.
        SetProgressClock([this] { return clock += kProgressInterval; });
    }
    void TearDown() override
    {
        // Cleared first because the lambda captures this fixture and must not be called once the
        // fixture is gone.
        SetProgressClock({});
        CloseProgress();
        CloseStatus();
        // Flushed after the closes so nothing they queued for deletion reaches the next test.
        flushDeletes();
        // Captions and the abort callback are globals shared by all tests; any test that changes
        // them relies on this reset.
        ProgressCancelCaption = "Cancel";
        StatusAbortCaption = "Cancel";
        StatusCaption.clear();
        StatusAbortCallback = nullptr;
    }

    // Fake time in the unit of kProgressInterval, moved only by the SetUp lambda.
    qint64 clock = 0;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes every event on to the widget, so counting never changes what is
        // drawn.
        return false;
    }
};

// The program's main window with one command button.
struct MainWindow
{
    QWidget window;
    // Parented to window, so the QWidget deletes the button when MainWindow goes out of scope.
    QPushButton *command = new QPushButton("Skriv ut", &window);
    int commands = 0;

    MainWindow()
    {
        // Counts only clicks that really reach the button; the guard test compares this count
        // before, during and after a run.
        QObject::connect(command, &QPushButton::clicked, [this] { ++commands; });
        window.show();
    }
};

} // namespace

// Without a started run, steps and advances must neither create a window nor open the operation
// guard.
TEST_F(Dialogs, StepBeforeStartDoesNothing)
{
    StepProgress("Kort 1");
    AdvanceProgress();
    EXPECT_EQ(dlgProgress(), nullptr);
    EXPECT_FALSE(OperationRunning());
}

// A step with text puts the count in the title as "Title (n/max)" and the text in the label;
// without a Cancel button the window is 50 high.
TEST_F(Dialogs, ProgressCaptionSequence)
{
    StartProgress("Utskrift", 10);
    TdlgProgress *dialog = dlgProgress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->btAbort->isVisible());
    EXPECT_EQ(dialog->height(), 50);
    EXPECT_EQ(dialog->windowTitle(), "Utskrift");
    for (int i = 0; i < 3; ++i)
        StepProgress("Kort");
    EXPECT_EQ(dialog->windowTitle(), "Utskrift (3/10)");
    EXPECT_EQ(dialog->lStat->text(), "Kort");
    // Advancing moves the position from 3 to 4 without text: the label falls back to "4/10" and
    // the bar follows, while the title keeps "3/10" from the last step.
    AdvanceProgress();
    EXPECT_EQ(dialog->windowTitle(), "Utskrift (3/10)");
    EXPECT_EQ(dialog->lStat->text(), "4/10");
    EXPECT_EQ(dialog->ProgressBar1->value(), 4);

    // A new start reuses the window and counts from 0.
    StartProgress("Import", 2);
    EXPECT_EQ(dlgProgress(), dialog);
    StepProgress("Rad");
    EXPECT_EQ(dialog->windowTitle(), "Import (1/2)");

    CloseProgress();
    EXPECT_EQ(dlgProgress(), nullptr);
}

TEST_F(Dialogs, StepsBringTheWindowUpToDateOncePerIntervalAndAtTheLastStep)
{
    qint64 now = 1000;
    // A clock held at 1000 replaces the fixture's ever-advancing one, so only explicit changes of
    // now count as time passing.
    SetProgressClock([&now] { return now; });
    StartProgress("Utskrift", 50);
    TdlgProgress *dialog = dlgProgress();
    ASSERT_NE(dialog, nullptr);
    PaintCounter counter(dialog);
    int events = 0;
    // Each posted timer fires only when a step processes events, so events counts the steps that
    // ran the event loop.
    auto postEvent = [&events] { QTimer::singleShot(0, [&events] { ++events; }); };

    // The first step draws at once.
    postEvent();
    StepProgress("Kort 1");
    EXPECT_EQ(dialog->ProgressBar1->value(), 1);
    EXPECT_EQ(events, 1);
    const int paintsAfterFirst = counter.paints;
    EXPECT_GE(paintsAfterFirst, 1);

    // Steps within the interval count but neither paint nor run events.
    postEvent();
    // Steps 2 to 40 all fall within one interval of the draw at 1000: the title follows every
    // step, while the bar, the paints and the event count stay at the first step.
    for (int i = 2; i <= 40; ++i) {
        now += 2; // 78 ms in all
        StepProgress(QString("Kort %1").arg(i));
    }
    EXPECT_EQ(dialog->position(), 40);
    EXPECT_EQ(dialog->windowTitle(), "Utskrift (40/50)");
    EXPECT_EQ(dialog->ProgressBar1->value(), 1);
    EXPECT_EQ(counter.paints, paintsAfterFirst);
    EXPECT_EQ(events, 1);

    // A full interval after the last update the next step catches up.
    now = 1000 + kProgressInterval;
    StepProgress("Kort 41");
    EXPECT_EQ(dialog->ProgressBar1->value(), 41);
    EXPECT_EQ(events, 2);
    const int paintsAfterInterval = counter.paints;
    EXPECT_GT(paintsAfterInterval, paintsAfterFirst);

    // The last step always shows the end, however soon it comes.
    for (int i = 42; i <= 49; ++i)
        StepProgress("Kort");
    EXPECT_EQ(dialog->ProgressBar1->value(), 41);
    EXPECT_EQ(counter.paints, paintsAfterInterval);
    StepProgress("Sista");
    EXPECT_EQ(dialog->ProgressBar1->value(), 50);
    EXPECT_GT(counter.paints, paintsAfterInterval);
}

// With a maximum of 0 there is no last step to force a draw, so only time decides: 499 steps at
// time 0 add no paint, the one at kProgressInterval does.
TEST_F(Dialogs, ARunOfUnknownLengthIsHeldToTheIntervalToo)
{
    qint64 now = 0;
    SetProgressClock([&now] { return now; });
    StartProgressWithCancel("Kopierar", 0, "Avbryt"); // rows not counted beforehand
    TdlgProgress *dialog = dlgProgress();
    ASSERT_NE(dialog, nullptr);
    PaintCounter counter(dialog);
    StepProgress("Rad 1");
    const int paintsAfterFirst = counter.paints;
    EXPECT_GE(paintsAfterFirst, 1);
    for (int i = 2; i <= 500; ++i) // all within one interval
        StepProgress("Rad");
    EXPECT_EQ(dialog->position(), 500);
    EXPECT_EQ(counter.paints, paintsAfterFirst);
    now = kProgressInterval;
    StepProgress("Rad");
    EXPECT_GT(counter.paints, paintsAfterFirst);
}

TEST_F(Dialogs, CancelIsSeenByTheFirstStepAfterTheInterval)
{
    qint64 now = 0;
    SetProgressClock([&now] { return now; });
    StartProgressWithCancel("Import", 1000, "Avbryt");
    TdlgProgress *dialog = dlgProgress();
    ASSERT_NE(dialog, nullptr);
    StepProgress("Rad 1");

    // The user's click waits in the queue until the window is next updated.
    QTimer::singleShot(0, dialog->btAbort, &QPushButton::click);
    // Ten steps 9 apart keep now at 90 or less and the click stays queued; the step at 100 is the
    // first the test places past the interval, runs the queue and sets ProgressAborted, and Cancel
    // leaves the window open.
    for (int i = 0; i < 10; ++i) {
        now += 9;
        StepProgress("Rad");
        EXPECT_FALSE(ProgressAborted) << i;
    }
    now += 10;
    StepProgress("Rad");
    EXPECT_TRUE(ProgressAborted);
    EXPECT_TRUE(dialog->isVisible());
}

// CloseProgress hides the window without deleting it: a stray step does not show it again, and the
// next start returns the same pointer with position, bar and abort flag reset.
TEST_F(Dialogs, ClosingKeepsTheWindowForTheNextStart)
{
    StartProgress("Kort 1", 3);
    TdlgProgress *first = dlgProgress();
    CloseProgress();
    EXPECT_EQ(dlgProgress(), nullptr);
    EXPECT_FALSE(first->isVisible());
    StepProgress("ingen");
    EXPECT_FALSE(first->isVisible());

    StartProgressWithCancel("Kort 2", 5, "");
    EXPECT_EQ(dlgProgress(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Kort 2");
    EXPECT_EQ(first->position(), 0);
    EXPECT_EQ(first->ProgressBar1->value(), 0);
    EXPECT_FALSE(ProgressAborted);
}

// ProgressStepTextsFor gives the title and label without a window. With text the title carries the
// count and the label the text; with empty text the title is the given fallback and the label
// holds the count. A maximum of 0 drops "/max", so position 7242 shows as plain "7242" and never
// as "/0".
TEST_F(Dialogs, ProgressStepTextsTable)
{
    struct Row
    {
        QString text;
        int position;
        QString title;
        QString label;
        // Rows that leave maximum out use 5.
        int maximum = 5;
    };
    const Row rows[] = {{"Kort", 1, "Tryck (1/5)", "Kort"},
                        {"", 2, "Före", "2/5"},
                        {"Sista", 5, "Tryck (5/5)", "Sista"},
                        // A run of unknown length: never "/0".
                        {"", 7242, "Före", "7242", 0},
                        {"Kort", 3, "Tryck (3)", "Kort", 0}};
    for (const Row &row : rows) {
        const ProgressStepTexts texts =
            ProgressStepTextsFor("Tryck", "Före", row.text, row.position, row.maximum);
        EXPECT_EQ(texts.title, row.title) << row.position;
        EXPECT_EQ(texts.label, row.label) << row.position;
    }
}

// An empty caption argument takes ProgressCancelCaption, and the shown button makes the window 86
// high instead of 50. Clicking only sets ProgressAborted; the next start clears it and applies its
// own caption, and StartProgress without cancel hides the button again.
TEST_F(Dialogs, ProgressCancelSetsTheFlagWithoutClosing)
{
    ProgressCancelCaption = "Avbryt";
    StartProgressWithCancel("Utskrift", 3, "");
    TdlgProgress *dialog = dlgProgress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->btAbort->isVisible());
    EXPECT_EQ(dialog->btAbort->text(), "Avbryt");
    EXPECT_EQ(dialog->height(), 86);
    EXPECT_FALSE(ProgressAborted);
    QTest::mouseClick(dialog->btAbort, Qt::LeftButton);
    EXPECT_TRUE(ProgressAborted);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dlgProgress(), dialog);

    StartProgressWithCancel("Utskrift", 3, "Stopp");
    EXPECT_FALSE(ProgressAborted);
    EXPECT_EQ(dialog->btAbort->text(), "Stopp");
    StartProgress("Utan", 3);
    EXPECT_FALSE(dialog->btAbort->isVisible());
}

// While a run is open the guard swallows mouse and key input to the main window and refuses its
// close event, yet timers still fire during a step and Cancel still works; closing the run lets
// commands through again.
TEST_F(Dialogs, CommandsAreRefusedWhileAnOperationRuns)
{
    MainWindow main;
    QTest::mouseClick(main.command, Qt::LeftButton);
    EXPECT_EQ(main.commands, 1);
    EXPECT_TRUE(CommandAllowed());

    StartProgressWithCancel("Utskrift", 5, "");
    EXPECT_TRUE(OperationRunning());
    EXPECT_FALSE(CommandAllowed());
    QTest::mouseClick(main.command, Qt::LeftButton);
    QTest::keyClick(main.command, Qt::Key_Space);
    EXPECT_EQ(main.commands, 1);

    // The user cannot close the main window under the running loop.
    QCloseEvent close;
    // Marked spontaneous like a close the window system sends when the user closes the window, and
    // delivered through notify so application-level event filters see it.
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(&main.window, &close);
    EXPECT_FALSE(close.isAccepted());

    // Timers and Cancel go on.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    StepProgress("Kort 1");
    EXPECT_TRUE(fired);
    QTest::mouseClick(dlgProgress()->btAbort, Qt::LeftButton);
    EXPECT_TRUE(ProgressAborted);

    CloseProgress();
    EXPECT_FALSE(OperationRunning());
    QTest::mouseClick(main.command, Qt::LeftButton);
    EXPECT_EQ(main.commands, 2);
}

// SetStatusCaption with empty text stores "Status". The callback checks StatusAborted is already
// true, so the flag is set before it runs. After Cancel the button is disabled but the window
// stays; UpdateStatus with true takes the current StatusCaption as title, and a new
// ShowStatusWithCancel clears the flag and enables the button again.
TEST_F(Dialogs, StatusWithCancel)
{
    StatusAbortCaption = "Avbryt";
    SetStatusCaption("");
    EXPECT_EQ(StatusCaption, "Status");
    SetStatusCaption("Kodning");
    int callbacks = 0;
    StatusAbortCallback = [&] {
        EXPECT_TRUE(StatusAborted);
        ++callbacks;
    };
    ShowStatusWithCancel("Lägg i kortet");
    TdlgDispStatus *dialog = StatusDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Kodning");
    EXPECT_EQ(dialog->lStat->text(), "Lägg i kortet");
    EXPECT_EQ(dialog->lStat->toolTip(), "Lägg i kortet");
    EXPECT_EQ(dialog->btAbort->text(), "Avbryt");
    EXPECT_TRUE(dialog->btAbort->isVisible());
    EXPECT_TRUE(dialog->Bevel1->isVisible());
    EXPECT_EQ(dialog->height(), 100);
    // The Cancel button sits 16 pixels in from the window's right edge.
    EXPECT_EQ(dialog->btAbort->x(), dialog->width() - dialog->btAbort->width() - 16);
    EXPECT_TRUE(OperationRunning());

    QTest::mouseClick(dialog->btAbort, Qt::LeftButton);
    EXPECT_TRUE(StatusAborted);
    EXPECT_FALSE(dialog->btAbort->isEnabled());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(StatusDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());

    UpdateStatus("Kodar", false);
    EXPECT_EQ(dialog->lStat->text(), "Kodar");
    StatusCaption = "Ny";
    UpdateStatus("Kodar", true);
    EXPECT_EQ(dialog->windowTitle(), "Ny");

    ShowStatusWithCancel("Igen");
    EXPECT_FALSE(StatusAborted);
    EXPECT_TRUE(dialog->btAbort->isEnabled());
}

// The close box removes the window without counting as Cancel and without ending the guard; the
// next UpdateStatus builds a new window, 65 high and without Cancel, and only CloseStatus ends the
// operation.
TEST_F(Dialogs, ClosingTheStatusByItsCloseBoxKeepsTheOperationGuarded)
{
    ShowStatusWithCancel("Väntar på servern");
    StatusDialog()->close();
    flushDeletes();
    EXPECT_EQ(StatusDialog(), nullptr);
    EXPECT_FALSE(StatusAborted);
    EXPECT_TRUE(OperationRunning());

    // The waiting loop updates the status: a new window, still guarded.
    UpdateStatus("Fortfarande", false);
    ASSERT_NE(StatusDialog(), nullptr);
    EXPECT_FALSE(StatusDialog()->btAbort->isVisible());
    EXPECT_EQ(StatusDialog()->height(), 65);
    EXPECT_TRUE(OperationRunning());

    CloseStatus();
    EXPECT_FALSE(OperationRunning());
    EXPECT_EQ(StatusDialog(), nullptr);
}

// A timed status takes its own title, does not open the guard and goes away within two seconds; a
// later UpdateStatus builds a window with the stored StatusCaption and not the timed title or
// text.
TEST_F(Dialogs, TimedStatusClosesItselfAndBlocksNothing)
{
    SetStatusCaption("Status");
    ShowStatusTimed("Kortet är klart", 30, "Klart");
    TdlgDispStatus *dialog = StatusDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Klart");
    EXPECT_TRUE(dialog->closeOnTick());
    EXPECT_FALSE(OperationRunning());
    EXPECT_TRUE(QTest::qWaitFor([] { return StatusDialog() == nullptr; }, 2000));

    UpdateStatus("Nästa", false);
    ASSERT_NE(StatusDialog(), nullptr);
    EXPECT_NE(StatusDialog()->lStat->text(), "Kortet är klart");
    EXPECT_EQ(StatusDialog()->windowTitle(), "Status");
}

// A plain ShowStatus after a cancellable one ends the guard and hides Cancel while showing the new
// text.
TEST_F(Dialogs, PlainStatusEndsACancellableWait)
{
    ShowStatusWithCancel("Vänta");
    EXPECT_TRUE(OperationRunning());
    ShowStatus("Klart");
    EXPECT_FALSE(OperationRunning());
    EXPECT_FALSE(StatusDialog()->btAbort->isVisible());
    EXPECT_EQ(StatusDialog()->lStat->text(), "Klart");
}

// Both windows are shown while a modal dialog runs the loop that polls
// them (a recording from the delivery dialog, a chip station's wait during
// a print from the print-all dialog): Cancel clicked through the window
// system sets the flag, and the window stays non-modal.
TEST_F(Dialogs, CancelAnswersAClickWhileAModalDialogRuns)
{
    // Each entry opens one window with Cancel and returns its button, reads that window's abort
    // flag and closes it.
    struct Window
    {
        const char *name;
        std::function<QPushButton *()> show; // the Cancel button
        std::function<bool()> aborted;
        std::function<void()> close;
    };
    int callbacks = 0;
    // Only the status entry runs StatusAbortCallback, so the one click there gives a final count
    // of 1.
    StatusAbortCallback = [&callbacks] { ++callbacks; };
    const Window windows[] = {
        {"progress",
         [] {
             StartProgressWithCancel("Markerar", 1000, "Avbryt");
             return dlgProgress()->btAbort;
         },
         [] { return ProgressAborted; }, [] { CloseProgress(); }},
        {"status",
         [] {
             ShowStatusWithCancel("Lägg i kortet");
             return StatusDialog()->btAbort;
         },
         [] { return StatusAborted; }, [] { CloseStatus(); }},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        QDialog modal;
        modal.setWindowTitle("Ange som levererade");
        bool aborted = false;
        bool modalWindow = true;
        // Runs once modal.exec() has started its loop, so the window is shown and polled inside
        // the modal dialog's event loop.
        QTimer::singleShot(0, &modal, [&] {
            QPushButton *cancel = w.show();
            QWidget *window = cancel->window();
            modalWindow = window->isModal() || window->windowModality() != Qt::NonModal;
            // Clicks 20 ms later through test::ClickThroughWindow rather than by calling click(),
            // so the press has to pass the modal dialog's input blocking.
            QTimer::singleShot(20, window, [cancel] { test::ClickThroughWindow(cancel); });
            // The caller's loop, polling the flag between its items.
            QElapsedTimer waited;
            waited.start();
            // Gives up after 3 seconds so a lost click fails the test instead of hanging it.
            while (!w.aborted() && waited.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            aborted = w.aborted();
            w.close();
            modal.accept();
        });
        modal.exec();
        EXPECT_TRUE(aborted);
        EXPECT_FALSE(modalWindow);
        flushDeletes();
    }
    EXPECT_EQ(callbacks, 1);
}
