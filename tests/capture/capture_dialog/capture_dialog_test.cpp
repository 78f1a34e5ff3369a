/*
 * Drives the capture dialog TdlgCapture end to end: file, picker, camera, video, still-device and
 * adjust flows, then checks its status texts, zooming, cutting, rotation, review box, adjustment
 * steps and the pictures it hands back. RunModals queues one callback per modal window, in the
 * order the windows open, so each list must match the sequence the flow produces, such as the file
 * chooser first and then the capture window. Several tests change process-wide state: capture
 * backends, current settings, the installed adjuster, the project folder and the chosen image
 * file. The fixture restores all of it after each test, so a later test never sees what an earlier
 * one set. `ComposeLivePicture` is tested directly, without a window.
 */
#include "capture/adjust/adjust_controls.h"
#include "capture/capture_dialog/capture_adjuster.h"
#include "capture/devices/capture_backends.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "capture/settings/capture_settings.h"
#include "capture/capture_dialog/capture_view.h"
#include "capture/image_files/image_file_folder.h"
#include "capture/image_files/image_file_picker.h"
#include "capture/capture_dialog/live_preview.h"
#include "database/images/image_export.h"
#include "tests/capture/capture_test_helpers.h"
#include "tests/capture/fake_backends.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

using test::PickFile;
using test::QuarterPicture;
using test::Rgb;
using test::kRed;
using test::kGreen;
using test::kBlue;
using test::kYellow;
using test::kWhite;
using test::RunModals;

// Returns null when the modal window is not a capture dialog, so callers that need it assert on
// the result before using it.
TdlgCapture *Capture(QDialog *dialog)
{
    return qobject_cast<TdlgCapture *>(dialog);
}


class CaptureDialogTest : public ::testing::Test
{
protected:
    // Clears the chosen image file before each test, so no choice left over from a previous test
    // carries into it.
    void SetUp() override { ResetChosenImageFile(); }
    // Undoes every global change a test may have made: backends, settings, adjuster, project
    // folder and chosen file.
    void TearDown() override
    {
        SetCaptureBackends(nullptr);
        CurrentCaptureSettings() = CaptureSettings();
        UninstallCaptureAdjuster();
        SetCaptureProjectFolder(QString());
        ResetChosenImageFile();
    }

    // A picture file in the test's folder.
    QString writePicture(const QString &name, const QImage &image)
    {
        const QString path = dir.filePath(name);
        // The test fails here, not later, if the picture cannot be written, for example in an
        // unsupported format.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Wraps CaptureImage for the file method. Kind 1 gets the photo title and any other kind the
    // signature title. fileMethod 1 opens a file chooser and 0 opens the image picker in the
    // project folder.
    bool captureFile(TdlgCapture &dialog, QImage &target, int kind, const QString &proportion, int angle = 0,
                     int splitPosition = 0, bool splitVertical = false, int fileMethod = 1)
    {
        return dialog.CaptureImage(MethodFile, kind, splitPosition, kind == 1 ? "Importera Foto" : "Importera Signatur",
                                   splitVertical, false, true, target, QString(), fileMethod, proportion, angle,
                                   QString(), QString());
    }

    // A temporary folder for the test's picture files.
    test::TempDir dir;
};

TEST_F(CaptureDialogTest, AFileIsFramedCutAndShrunkToItsTargetSize)
{
    // A 1200x1600 picture into a 600:800 px proportion. Both are 3:4, so the 360x480 frame takes
    // the whole picture and the result only shrinks it.
    const QString file = writePicture("photo.bmp", QuarterPicture(1200, 1600));
    QImage target;
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [&](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   ASSERT_NE(c, nullptr);
                   EXPECT_EQ(c->windowTitle(), QStringLiteral("Importera Foto"));
                   EXPECT_EQ(c->pictures().view.frame, QSize(360, 480));
                   EXPECT_EQ(c->statusText(0), QStringLiteral("Orginalstorlek: 1200 x 1600"));
                   EXPECT_EQ(c->statusText(1), QStringLiteral("Storlek: 1200 x 1600 (1016 dpi)"));
                   EXPECT_EQ(c->statusText(3), QStringLiteral("Färger: 4"));
                   EXPECT_EQ(c->spCap->text(), QStringLiteral("Öppna fil"));
                   ASSERT_TRUE(c->btOk->isEnabled());
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    // Counted whatever the machine's load: a count the clock saw take longer
    // than its limit would switch counting off and leave the colours unsaid.
    dialog.setColourCountClock([] { return qint64(0); });
    ASSERT_TRUE(captureFile(dialog, target, 1, QStringLiteral("600:800;px")));
    EXPECT_EQ(target.size(), QSize(600, 800));
    // QuarterPicture puts red, green, blue and yellow in the top-left, top-right, bottom-left and
    // bottom-right quarters. Sampling near each corner shows nothing was cut or mirrored.
    EXPECT_EQ(Rgb(target, 10, 10), kRed);
    EXPECT_EQ(Rgb(target, 590, 10), kGreen);
    EXPECT_EQ(Rgb(target, 10, 790), kBlue);
    EXPECT_EQ(Rgb(target, 590, 790), kYellow);
    // The next file dialog starts where this file was chosen.
    EXPECT_EQ(ImageFileStartFolder(), QFileInfo(file).absolutePath());
}

TEST_F(CaptureDialogTest, CancellingTheFileChoiceShowsNoWindowAndKeepsTheTarget)
{
    writePicture("photo.bmp", QuarterPicture(120, 160));
    QImage target = QuarterPicture(10, 10);
    const QImage before = target;
    bool captureShown = false;
    // Rejecting the chooser must end the capture before its window ever opens.
    RunModals({[](QDialog *d) { d->reject(); }});
    TdlgCapture dialog;
    // finished is only emitted if the capture window runs, so it staying false proves no window
    // was shown.
    QObject::connect(&dialog, &QDialog::finished, [&] { captureShown = true; });
    EXPECT_FALSE(captureFile(dialog, target, 1, QString()));
    EXPECT_FALSE(captureShown);
    EXPECT_EQ(target, before);
}

TEST_F(CaptureDialogTest, TheFileIsTurnedByTheKindsAngle)
{
    const QString file = writePicture("landscape.bmp", QuarterPicture(800, 600));
    QImage target;
    // One callback picks the file, the next confirms the capture window.
    RunModals({[&](QDialog *d) { PickFile(d, file); }, [](QDialog *d) { Capture(d)->btOk->click(); }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString(), 90));
    // 800x600 turned 90 degrees becomes 600x800. The blue bottom-left quarter ends up at the top
    // left.
    EXPECT_EQ(target.size(), QSize(600, 800));
    // A quarter turn clockwise: the red top-left quarter is now top right.
    EXPECT_EQ(Rgb(target, 590, 10), kRed);
    EXPECT_EQ(Rgb(target, 10, 10), kBlue);
}

TEST_F(CaptureDialogTest, ThePickerStartsInTheProjectFolderForFileMethodZero)
{
    writePicture("a.jpg", QuarterPicture(300, 400));
    writePicture("b.jpg", QuarterPicture(300, 400));
    SetCaptureProjectFolder(dir.path());
    QImage target;
    RunModals({[&](QDialog *d) {
                   // With fileMethod 0 the first modal is the image picker, not a file chooser.
                   auto *picker = qobject_cast<TdlgPreViewImages *>(d);
                   ASSERT_NE(picker, nullptr);
                   EXPECT_EQ(picker->folder(), dir.path());
                   picker->showPage(true);
                   // Picks the second of the two files. Both are 300x400, so the result size alone
                   // shows the picked file was used.
                   picker->lvLayouts->item(1)->setSelected(true);
                   picker->btOK->click();
               },
               [](QDialog *d) { Capture(d)->btOk->click(); }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString(), 0, 0, false, 0));
    EXPECT_EQ(target.size(), QSize(300, 400));
    EXPECT_EQ(ImageFileStartFolder(), dir.path());
}

TEST_F(CaptureDialogTest, OneScanIsSplitIntoPhotoAndSignatureOnOneDialog)
{
    const QString file = writePicture("sheet.bmp", QuarterPicture(2000, 1400));
    QImage photo;
    QImage signature;
    // Only one file chooser is queued for two captures. The signature step reuses the scan kept by
    // the photo step, so it opens only the capture window, with the 360x90 signature frame.
    RunModals({[&](QDialog *d) { PickFile(d, file); }, [](QDialog *d) { Capture(d)->btOk->click(); },
               [](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   EXPECT_EQ(c->windowTitle(), QStringLiteral("Importera Signatur"));
                   EXPECT_EQ(c->pictures().view.frame, QSize(360, 90));
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    // The photo uses split position 60 and the signature 100, both with the split vertical.
    ASSERT_TRUE(captureFile(dialog, photo, 1, QString(), 0, 60, true));
    ASSERT_TRUE(captureFile(dialog, signature, 2, QString(), 0, 100, true));
    // The photo from the scan's left edge, the signature against its right edge.
    EXPECT_EQ(Rgb(photo, 2, photo.height() / 4), kRed);
    EXPECT_EQ(Rgb(signature, signature.width() - 3, 3), kGreen);
    EXPECT_EQ(Rgb(signature, signature.width() - 3, signature.height() - 3), kYellow);
}

// Without a scan kept by a photo step the window opens on an empty frame,
// and OK cannot hand over an empty picture as a result.
TEST_F(CaptureDialogTest, ASignatureStepWithoutAKeptScanCannotBeConfirmed)
{
    QImage signature = QuarterPicture(8, 2);
    const QImage before = signature;
    // OK is disabled on the empty frame, and calling takeResult directly must not close the window
    // either. Only Cancel ends it.
    RunModals({[](QDialog *d) {
        TdlgCapture *c = Capture(d);
        EXPECT_FALSE(c->btOk->isEnabled());
        c->takeResult();
        EXPECT_TRUE(c->isVisible());
        c->btCancel->click();
    }});
    TdlgCapture dialog;
    // A false flag for a vertical split, with no scan kept by an earlier call on this dialog.
    EXPECT_FALSE(captureFile(dialog, signature, 2, QString(), 0, 100, false));
    EXPECT_EQ(signature, before);
}

TEST_F(CaptureDialogTest, MouseClicksZoomAndARightClickZoomsOutTwice)
{
    const QString file = writePicture("photo.bmp", QuarterPicture(360, 480));
    QImage target;
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   CaptureView *view = c->view();
                   const QPoint centre = view->frameRect().center();
                   // A left click zooms in by a tenth: 360x480 becomes 396x528.
                   QTest::mouseClick(view, Qt::LeftButton, {}, centre);
                   EXPECT_EQ(c->pictures().view.display.size(), QSize(396, 528));
                   EXPECT_TRUE(c->btZoomUndo->isEnabled());
                   c->btZoomUndo->click();
                   EXPECT_EQ(c->pictures().view.display.size(), QSize(360, 480));
                   // Once as a click, once for the mark that stayed under 8 pixels.
                   QTest::mouseClick(view, Qt::RightButton, {}, centre);
                   EXPECT_EQ(c->pictures().base.size(), QSize(436, 581));
                   EXPECT_EQ(c->pictures().view.display.size(), QSize(360, 480));
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString()));
    // After zooming out, the top-left corner of the result is the added white margin, not the red
    // quarter.
    EXPECT_EQ(Rgb(target, 1, 1), kWhite); // the margin is part of the result
}

TEST_F(CaptureDialogTest, CutModeBlanksTheMarkAndUndoesOnce)
{
    const QString file = writePicture("photo.bmp", QuarterPicture(360, 480));
    QImage target;
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   // Cut mode shows its own panel, paCut.
                   c->btCutMode->click();
                   EXPECT_TRUE(c->paCut->isVisible());
                   CaptureView *view = c->view();
                   const QPoint origin = view->frameRect().topLeft();
                   // Drags a mark from 10,10 to 100,100 inside the frame. Cutting it whitens the
                   // red there.
                   QTest::mousePress(view, Qt::LeftButton, {}, origin + QPoint(10, 10));
                   QTest::mouseMove(view, origin + QPoint(100, 100));
                   QTest::mouseRelease(view, Qt::LeftButton, {}, origin + QPoint(100, 100));
                   ASSERT_TRUE(c->spMarkCut->isEnabled());
                   c->spMarkCut->click();
                   EXPECT_EQ(Rgb(c->pictures().shown, 50, 50), kWhite);
                   EXPECT_TRUE(c->spMarkUndo->isEnabled());
                   // Only one undo is kept: after one undo, undo is disabled again.
                   c->spMarkUndo->click();
                   EXPECT_EQ(Rgb(c->pictures().shown, 50, 50), kRed);
                   EXPECT_FALSE(c->spMarkUndo->isEnabled());
                   // A second mark over the green quarter is cut and kept, so the result is white
                   // there and still red in the first mark's area.
                   QTest::mousePress(view, Qt::LeftButton, {}, origin + QPoint(200, 10));
                   QTest::mouseMove(view, origin + QPoint(300, 100));
                   QTest::mouseRelease(view, Qt::LeftButton, {}, origin + QPoint(300, 100));
                   c->spMarkCut->click();
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString()));
    EXPECT_EQ(Rgb(target, 250, 50), kWhite);
    EXPECT_EQ(Rgb(target, 50, 50), kRed);
}

TEST_F(CaptureDialogTest, RotationValuesAreKeptWithinPlusMinus180)
{
    const QString file = writePicture("photo.bmp", QuarterPicture(360, 480));
    QImage target;
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   // Typed angles are wrapped into range: 190 becomes 190 - 360 = -170, and 540
                   // becomes 180, which is kept as +180.
                   c->MAngle->setText(QStringLiteral("190"));
                   EXPECT_EQ(c->MAngle->text(), QStringLiteral("-170"));
                   EXPECT_EQ(c->pictures().angle(), -170);
                   c->MAngle->setText(QStringLiteral("540"));
                   EXPECT_EQ(c->MAngle->text(), QStringLiteral("180"));
                   // Turning by -90 from 180 gives 90.
                   c->turnBy(-90);
                   EXPECT_EQ(c->pictures().angle(), 90);
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString()));
    // Turned a quarter: the picture lies across the middle of a white square
    // and its red quarter is now at the top right.
    EXPECT_EQ(target.size(), QSize(360, 480));
    EXPECT_EQ(Rgb(target, 10, 10), kWhite);
    EXPECT_EQ(Rgb(target, 300, 100), kRed);
    EXPECT_EQ(Rgb(target, 300, 300), kGreen);
}

TEST_F(CaptureDialogTest, CtrlAloneShowsTheReviewBoxWhileItIsHeld)
{
    const QString file = writePicture("photo.bmp", QuarterPicture(360, 480));
    // The Center preset gives a centred box of half the frame: 180x240 at 90,120 within 360x480.
    CurrentCaptureSettings().CapturePreviewArea = ReviewPresetText(QStringLiteral("Center"));
    QImage target;
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   EXPECT_EQ(c->view()->reviewBox(), QRect(90, 120, 180, 240));
                   EXPECT_FALSE(c->view()->reviewShown());
                   // Holding Ctrl alone shows the box only while the key is down.
                   QTest::keyPress(c->btOk, Qt::Key_Control);
                   EXPECT_TRUE(c->view()->reviewShown());
                   QTest::keyRelease(c->btOk, Qt::Key_Control);
                   EXPECT_FALSE(c->view()->reviewShown());
                   // The menu item shows the box regardless of Ctrl.
                   c->miShowAdjShape->setChecked(true);
                   EXPECT_TRUE(c->view()->reviewShown());
                   // A box the user places is kept for the next dialogs.
                   c->choosePreviewPreset(QStringLiteral("Left"));
                   EXPECT_EQ(c->view()->reviewBox(), QRect(0, 0, 180, 480));
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString()));
    EXPECT_TRUE(CurrentCaptureSettings().CapturePreviewChanged);
    EXPECT_EQ(CurrentCaptureSettings().CapturePreviewArea, ReviewPresetText(QStringLiteral("Left")));
}

TEST_F(CaptureDialogTest, StandardStepsColourTheResult)
{
    const QString file = writePicture("photo.bmp", QuarterPicture(360, 480));
    QImage target;
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) {
                   TdlgCapture *c = Capture(d);
                   // Tag 4 lowers the light row by 10, and the label shows it.
                   c->panels()->stepStandard(4, false); // less light: -10, -13 per channel
                   EXPECT_EQ(c->panels()->standardLabels[1]->text(), QStringLiteral("-10"));
                   // Twelve saturation steps of -10 would pass -50, but saturation stops at its
                   // lower end.
                   for (int i = 0; i < 12; ++i)
                       c->panels()->stepStandard(21, false);
                   EXPECT_EQ(c->panels()->standard().sat, -50);
                   c->btOk->click();
               }});
    TdlgCapture dialog;
    ASSERT_TRUE(captureFile(dialog, target, 1, QString()));
    // Red turned gray by saturation -50 (255 / 3 = 85), then darkened.
    EXPECT_EQ(Rgb(target, 10, 10), qRgb(72, 72, 72) & 0xFFFFFF);
}

TEST_F(CaptureDialogTest, AStoredPictureIsAdjustedThroughTheInstalledAdjuster)
{
    // With the adjuster installed, AdjustPersonImage opens the capture dialog under the title
    // Justera.
    InstallCaptureAdjuster();
    QImage stored = layout::NewBitmap(300, 400);
    stored.fill(qRgb(100, 100, 100));
    RunModals({[](QDialog *d) {
        TdlgCapture *c = Capture(d);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Justera"));
        // The Brightness=10 entry in the adjustment text is loaded into the classic panel's
        // brightness.
        EXPECT_EQ(c->panels()->classic().brightness, 10);
        EXPECT_EQ(c->pictures().view.frame, QSize(360, 480));
        // The status bar's resolution is that of the printed width.
        EXPECT_EQ(c->statusText(1), QStringLiteral("Storlek: 300 x 400 (254 dpi)"));
        c->btOk->click();
    }});
    ASSERT_TRUE(database::AdjustPersonImage(stored, database::PhotoImage,
                                            QStringLiteral("Contrast=0\tBrightness=10\tRed=0\tGreen=0\tBlue=0\tProportion=")));
    EXPECT_EQ(stored.size(), QSize(300, 400));
    // Gray 100 gains 13 from brightness 10, the same per-channel amount as the light step above.
    EXPECT_EQ(Rgb(stored, 150, 200), qRgb(113, 113, 113) & 0xFFFFFF);

    // Cancel leaves the picture; an empty picture opens no window.
    const QImage before = stored;
    // Rejecting the window makes AdjustPersonImage return false and leaves the picture unchanged.
    RunModals({[](QDialog *d) { d->reject(); }});
    EXPECT_FALSE(database::AdjustPersonImage(stored, database::PhotoImage, QString()));
    EXPECT_EQ(stored, before);
    // No callback is queued for the empty picture, so any window it opened would go unanswered.
    QImage empty;
    EXPECT_FALSE(database::AdjustPersonImage(empty, database::PhotoImage, QString()));
}

TEST_F(CaptureDialogTest, AdjustingWithAProportionUsesItsFrameAndTarget)
{
    InstallCaptureAdjuster();
    QImage stored = QuarterPicture(800, 200);
    RunModals({[](QDialog *d) {
        TdlgCapture *c = Capture(d);
        EXPECT_EQ(c->pictures().view.frame, QSize(360, 90));
        c->btOk->click();
    }});
    ASSERT_TRUE(database::AdjustPersonImage(stored, database::SignatureImage,
                                            QStringLiteral("Proportion=400:100;px")));
    EXPECT_EQ(stored.size(), QSize(400, 100));
}

TEST_F(CaptureDialogTest, JusteraRunsTheDevicesDialogOrOffersItsQuickSteps)
{
    test::FakeBackends backends;
    SetCaptureBackends(&backends);
    InstallCaptureAdjuster();
    QImage stored = layout::NewBitmap(300, 400);
    stored.fill(qRgb(100, 100, 100));
    RunModals({[&](QDialog *d) {
        TdlgCapture *c = Capture(d);
        // Without the device's dialog the quick steps are the adjustment.
        c->runQuickStep(1); // "Ljus +"
        EXPECT_EQ(Rgb(c->pictures().base, 5, 5), qRgb(113, 113, 113) & 0xFFFFFF);
        // The fake device's dialog inverts the picture: 255 - 113 = 142.
        backends.adjustment = [](QImage &image) { image.invertPixels(); };
        c->runAdjustDialog();
        // The device dialog is called with kind 1 and with the view's result source as its frame.
        EXPECT_EQ(backends.adjustKind, 1);
        EXPECT_EQ(backends.adjustFrame, c->pictures().view.resultSource());
        EXPECT_EQ(Rgb(c->pictures().shown, 5, 5), qRgb(142, 142, 142) & 0xFFFFFF);
        c->btOk->click();
    }});
    ASSERT_TRUE(database::AdjustPersonImage(stored, database::PhotoImage, QString()));
    EXPECT_EQ(Rgb(stored, 5, 5), qRgb(142, 142, 142) & 0xFFFFFF);
}

TEST_F(CaptureDialogTest, ACameraRunsLiveAndAFrozenFrameIsCutWithoutTouchingTheClipboard)
{
    test::FakeBackends backends;
    SetCaptureBackends(&backends);
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's text"));
    QImage target;
    RunModals({[&](QDialog *d) {
        TdlgCapture *c = Capture(d);
        // The camera starts asynchronously, so the test waits up to two seconds for the dialog to
        // go live.
        ASSERT_TRUE(QTest::qWaitFor([c] { return c->live(); }, 2000));
        EXPECT_EQ(c->windowTitle(),
                  QStringLiteral("Importera Foto - Webcam A, Format: 640*480  (YUY2) (640 x 480)"));
        // OK stays disabled while live, and the capture button offers to freeze instead.
        EXPECT_FALSE(c->btOk->isEnabled());
        EXPECT_EQ(c->spCap->text(), QStringLiteral("Frys"));
        backends.camera->push(QuarterPicture(640, 480));
        const LivePicture &shown = c->livePreview()->current();
        // A 640x480 camera frame is shown at 704x528, a tenth larger.
        ASSERT_EQ(shown.picture.size(), QSize(704, 528));
        // Outside the crop frame the picture is dimmed, inside it is not.
        EXPECT_EQ(Rgb(shown.picture, 200, 100), kRed);
        EXPECT_LT(qRed(shown.picture.pixel(20, 20)), 200);
        // Freezing stops the live view, enables OK and turns the button back to video.
        c->spCap->click();
        EXPECT_FALSE(c->live());
        EXPECT_TRUE(c->btOk->isEnabled());
        EXPECT_EQ(c->spCap->text(), QStringLiteral("Video"));
        c->btOk->click();
    }});
    TdlgCapture dialog;
    ASSERT_TRUE(dialog.CaptureImage(MethodCamera, 1, 0, "Importera Foto", false, false, true, target,
                                    QStringLiteral("Webcam A"), 1, QString(), 0, QStringLiteral("640*480  (YUY2)"),
                                    QString()));
    EXPECT_EQ(backends.openedDevice, QStringLiteral("Webcam A"));
    EXPECT_TRUE(backends.cameraStopped);
    // The frame's part of the frozen picture: the middle of the camera's view.
    EXPECT_EQ(target.size(), QSize(327, 436));
    EXPECT_EQ(Rgb(target, 5, 5), kRed);
    EXPECT_EQ(Rgb(target, 320, 430), kYellow);
    // The clipboard still holds the text set before the capture, so freezing did not go through
    // it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's text"));
}

TEST_F(CaptureDialogTest, AWindowClosedWhileLiveTakesTheNextPictureFrozen)
{
    test::FakeBackends backends;
    SetCaptureBackends(&backends);
    QImage photo;
    RunModals({[](QDialog *d) {
        // Closing the window while live must stop the camera and make the capture return false.
        ASSERT_TRUE(QTest::qWaitFor([d] { return Capture(d)->live(); }, 2000));
        d->reject();
    }});
    TdlgCapture dialog;
    EXPECT_FALSE(dialog.CaptureImage(MethodCamera, 1, 0, "Importera Foto", false, true, true, photo, QString(), 1,
                                     QString(), 0, QString(), QString()));
    EXPECT_TRUE(backends.cameraStopped);
    // The same window then takes the signature from a file.
    const QString file = writePicture("signature.bmp", QuarterPicture(400, 100));
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) {
                   // The next capture on the same dialog starts from a file and is not live, so OK
                   // is enabled at once.
                   EXPECT_FALSE(Capture(d)->live());
                   EXPECT_TRUE(Capture(d)->btOk->isEnabled());
                   Capture(d)->btOk->click();
               }});
    QImage signature;
    ASSERT_TRUE(captureFile(dialog, signature, 2, QString()));
    EXPECT_EQ(signature.size(), QSize(400, 100));
}

TEST_F(CaptureDialogTest, AStoredVideoDriverMethodIsTheCamera)
{
    test::FakeBackends backends;
    // A camera that fails to start yields no window: no callback is queued, the call returns false
    // and the target stays null.
    backends.cameraWorks = false;
    SetCaptureBackends(&backends);
    QImage target;
    TdlgCapture dialog;
    EXPECT_FALSE(dialog.CaptureImage(MethodVideo, 1, 0, "Importera Foto", false, false, true, target,
                                     QStringLiteral("Webcam A"), 1, QString(), 0, QString(), QString()));
    // The video method opens the named device the same way the camera method does.
    EXPECT_EQ(backends.openedDevice, QStringLiteral("Webcam A"));
    EXPECT_TRUE(target.isNull());
}

TEST_F(CaptureDialogTest, StillDevicesDeliverThroughTheBackEnd)
{
    test::FakeBackends backends;
    backends.stills.push_back(QuarterPicture(720, 180));
    SetCaptureBackends(&backends);
    QImage target;
    RunModals({[](QDialog *d) {
        // For a signature pad the capture button is labelled ePad.
        EXPECT_EQ(Capture(d)->spCap->text(), QStringLiteral("ePad"));
        Capture(d)->btOk->click();
    }});
    TdlgCapture dialog;
    ASSERT_TRUE(dialog.CaptureImage(MethodSignaturePad, 2, 0, "Importera Signatur", false, false, true, target,
                                    QString(), 1, QString(), 0, QString(), QString()));
    // The back end receives one request, carrying the signature kind.
    ASSERT_EQ(backends.requests.size(), 1u);
    EXPECT_EQ(backends.requests[0].kind, 2);
    EXPECT_EQ(target.size(), QSize(720, 180));
    // Nothing from the device: no window.
    EXPECT_FALSE(dialog.CaptureImage(MethodScanner, 2, 0, "Importera Signatur", false, false, false, target,
                                     QStringLiteral("flatbed"), 1, QString(), 0, QString(), QString()));
    ASSERT_EQ(backends.requests.size(), 2u);
    EXPECT_EQ(backends.requests[1].sourceName, QStringLiteral("flatbed"));
    EXPECT_FALSE(backends.requests[1].scannerUI);
}

TEST(LivePictures, AreDimmedOutsideTheCropAndPlacedInThePaintBox)
{
    // 640x480 fitted into a 400x400 box becomes 400x300 and is centred vertically: top = (400 -
    // 300) / 2 = 50. The 100x200 crop is centred as well, covering x 150 to 250 and y 50 to 250.
    const LivePicture picture = ComposeLivePicture(QuarterPicture(640, 480), {400, 400}, {100, 200}, -1);
    EXPECT_EQ(picture.picture.size(), QSize(400, 300));
    EXPECT_EQ(picture.top, 50);
    EXPECT_EQ(Rgb(picture.picture, 160, 60), kRed); // inside the crop
    const QRgb dimmed = picture.picture.pixel(10, 10);
    // Outside the crop each channel is scaled to about 192/255 of its value, so pure red comes out
    // near 192.
    EXPECT_NEAR(qRed(dimmed), 255 * 192 / 255, 2);
    EXPECT_EQ(qGreen(dimmed), 0);
    // No crop: nothing dimmed.
    const LivePicture plain = ComposeLivePicture(QuarterPicture(640, 480), {400, 400}, {}, -1);
    EXPECT_EQ(Rgb(plain.picture, 10, 10), kRed);
    // A countdown number is drawn inside the crop only.
    const LivePicture counting = ComposeLivePicture(layout::NewBitmap(640, 480), {400, 400}, {100, 200}, 3);
    bool marked = false;
    for (int y = 50; y < 250 && !marked; ++y)
        for (int x = 150; x < 250 && !marked; ++x)
            marked = qGreen(counting.picture.pixel(x, y)) < 250;
    EXPECT_TRUE(marked);
}

} // namespace
} // namespace vantix::capture
