/*
 * Checks how PlanCaptureCall turns the capture settings into one call per step, and how a whole
 * CaptureImages run behaves when its modal windows are scripted. In these calls step 1 yields the
 * photo call and step 2 the signature call. The CaptureRun fixture adds a card database and a
 * temporary folder for picture files. After each test it puts back the default shared settings and
 * clears the chosen image file. Each run test queues its window actions with RunModals before
 * calling CaptureImages, then counts the change callbacks and checks the size and colours of the
 * pictures it got.
 */
#include "capture/capture_dialog/capture_dialog.h"
#include "capture/capture_dialog/capture_run.h"
#include "capture/settings/capture_settings.h"
#include "capture/image_files/image_file_folder.h"
#include "database/images/person_images.h"
#include "tests/capture/capture_test_helpers.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/modal_runner.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

using test::PickFile;
using test::QuarterPicture;
using test::Rgb;
using test::RunModals;

TEST(CaptureCalls, FollowTheKindsSettingsAndSplitOnlyWhenBothUseOneMethod)
{
    CaptureSettings s;
    s.PhotoCaptureMethod = MethodScanner;
    s.SignatureCaptureMethod = MethodScanner;
    s.PhotoTwainSource = QStringLiteral("flatbed");
    s.SignatureTwainSource = QStringLiteral("sheetfeed");
    s.SplitPosition = 70;
    s.SplitVertical = true;
    s.PhotoProportion = QStringLiteral("35:45;300");
    s.SignatureAngle = 90;
    s.SignatureScannerUI = false;

    const auto photo = PlanCaptureCall(CapturePhotoAndSignature, 1, false, s);
    const auto signature = PlanCaptureCall(CapturePhotoAndSignature, 2, false, s);
    ASSERT_TRUE(photo && signature);
    EXPECT_EQ(photo->splitPosition, 70);
    // The signature call reads 100 rather than the remaining 30, so the split share itself lives
    // only in the photo call.
    EXPECT_EQ(signature->splitPosition, 100);
    // Only the photo call acquires for both kinds; the signature call does not acquire for both.
    EXPECT_TRUE(photo->captureBoth);
    EXPECT_FALSE(signature->captureBoth);
    EXPECT_EQ(photo->caption, QStringLiteral("Importera Foto"));
    EXPECT_EQ(signature->caption, QStringLiteral("Importera Signatur"));
    EXPECT_EQ(photo->sourceName, QStringLiteral("flatbed"));
    EXPECT_EQ(signature->sourceName, QStringLiteral("sheetfeed"));
    EXPECT_EQ(photo->proportion, QStringLiteral("35:45;300"));
    EXPECT_EQ(signature->angle, 90);
    EXPECT_FALSE(signature->scannerUI);
    EXPECT_TRUE(signature->splitVertical);

    // One kind at a time, or split switched off, or different methods: no split.
    EXPECT_EQ(PlanCaptureCall(CapturePhotoOnly, 1, false, s)->splitPosition, 0);
    // A kind that is not asked for gives no call: CapturePhotoOnly has no step 2 and
    // CaptureSignatureOnly has no step 1.
    EXPECT_FALSE(PlanCaptureCall(CapturePhotoOnly, 2, false, s));
    EXPECT_FALSE(PlanCaptureCall(CaptureSignatureOnly, 1, false, s));
    s.SplitEnabled = false;
    // With the split switched off, the same two scanner methods give a split position of 0.
    EXPECT_EQ(PlanCaptureCall(CapturePhotoAndSignature, 2, false, s)->splitPosition, 0);
    s.SplitEnabled = true;
    s.SignatureCaptureMethod = MethodFile;
    // Scanner for the photo and file for the signature are different methods, so there is no
    // split. The file call also gets no source name.
    EXPECT_EQ(PlanCaptureCall(CapturePhotoAndSignature, 1, false, s)->splitPosition, 0);
    EXPECT_TRUE(PlanCaptureCall(CapturePhotoAndSignature, 2, false, s)->sourceName.isEmpty());

    // "Not used" is skipped, unless the picture comes from a file this once.
    s.SignatureCaptureMethod = MethodNotUsed;
    // A signature whose method is MethodNotUsed gets no call when the picture is not from a file.
    EXPECT_FALSE(PlanCaptureCall(CapturePhotoAndSignature, 2, false, s));
    // The trailing true lets the same unused kind be planned as a file call for this one capture.
    const auto fromFile = PlanCaptureCall(CaptureSignatureOnly, 2, true, s);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->method, MethodFile);

    // A stored video-driver method is the camera, with the camera's name.
    s.PhotoCaptureMethod = MethodVideo;
    s.PhotoDsSource = QStringLiteral("Webcam A");
    s.PhotoVideoDriver = QStringLiteral("old driver");
    const auto camera = PlanCaptureCall(CapturePhotoOnly, 1, false, s);
    EXPECT_EQ(camera->method, MethodCamera);
    EXPECT_EQ(camera->sourceName, QStringLiteral("Webcam A"));
}

class CaptureRun : public test::CardDbTest
{
protected:
    void TearDown() override
    {
        // CurrentCaptureSettings returns shared settings that the tests write into, so they go
        // back to the defaults before the next test.
        CurrentCaptureSettings() = CaptureSettings();
        ResetChosenImageFile();
    }

    // Holds the picture files that the file dialog is made to pick.
    test::TempDir files;
};

// The card editor's run over a stand-in of its two pictures: one scanned
// sheet from a file gives photo and signature, framed and cut to their
// target sizes, and the card stores them.
TEST_P(CaptureRun, AFileCaptureIsFramedCutAndStoredWithTheCard)
{
    // A 1500 x 2000 sheet: its top half is red and green, its bottom half blue and yellow.
    const QString sheet = files.filePath(QStringLiteral("sheet.bmp"));
    ASSERT_TRUE(QuarterPicture(1500, 2000).save(sheet));
    CaptureSettings &s = CurrentCaptureSettings();
    s.PhotoCaptureMethod = MethodFile;
    s.SignatureCaptureMethod = MethodFile;
    s.SplitEnabled = true;
    s.SplitVertical = false;
    // A horizontal split at 75 gives the photo the top 1500 rows and the signature the bottom 500
    // rows, all of them blue or yellow.
    s.SplitPosition = 75;
    s.PhotoProportion = QStringLiteral("300:400;px");
    s.SignatureProportion = QStringLiteral("200:50;px");

    QImage photo;
    QImage signature;
    int changes = 0;
    // Three windows in order: the file dialog picks the sheet once, then the capture dialog is
    // confirmed for the photo and again for the signature.
    RunModals({[&](QDialog *d) { PickFile(d, sheet); },
               [](QDialog *d) { qobject_cast<TdlgCapture *>(d)->btOk->click(); },
               [](QDialog *d) { qobject_cast<TdlgCapture *>(d)->btOk->click(); }});
    EXPECT_TRUE(CaptureImages(CapturePhotoAndSignature, photo, signature, [&] { ++changes; }));
    // One change callback per captured kind.
    EXPECT_EQ(changes, 2);
    // The px proportions give exact target sizes, so each cut is shrunk to 300 x 400 and 200 x 50.
    ASSERT_EQ(photo.size(), QSize(300, 400));
    ASSERT_EQ(signature.size(), QSize(200, 50));
    EXPECT_EQ(Rgb(photo, 10, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(signature, 10, 45), 0x0000FFu); // the bottom of the sheet

    // The card with PersonID 4 must exist before its pictures are saved. The load then reads them
    // back from the database.
    addCard({{"PersonID", 4}});
    ASSERT_TRUE(database::SavePersonImages(*c, 4, &photo, &signature));
    QImage storedPhoto;
    QImage storedSignature;
    ASSERT_TRUE(database::LoadPersonImages(*c, 4, &storedPhoto, &storedSignature));
    EXPECT_EQ(storedPhoto.size(), QSize(300, 400));
    EXPECT_EQ(storedSignature.size(), QSize(200, 50));
    // Stored colours are checked against ranges rather than exact values.
    EXPECT_GT(qRed(storedPhoto.pixel(20, 20)), 200);
    EXPECT_LT(qGreen(storedPhoto.pixel(20, 20)), 60);
    EXPECT_GT(qBlue(storedSignature.pixel(20, 40)), 200);
}

TEST_P(CaptureRun, ACancelledCaptureChangesNothingAndAdjustFollowsThePhoto)
{
    CurrentCaptureSettings().PhotoCaptureMethod = MethodFile;
    QImage photo;
    QImage signature;
    int changes = 0;
    // Rejecting the first window ends the run: it returns false, the callback never runs and the
    // photo stays null.
    RunModals({[](QDialog *d) { d->reject(); }});
    EXPECT_FALSE(CaptureImages(CapturePhotoOnly, photo, signature, [&] { ++changes; }));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(photo.isNull());

    // The signature from a file although its method is "not used"; the
    // photo already held decides "Justera".
    const QString file = files.filePath(QStringLiteral("signature.bmp"));
    ASSERT_TRUE(QuarterPicture(400, 100).save(file));
    // A photo is already held before the signature run.
    photo = QuarterPicture(30, 40);
    RunModals({[&](QDialog *d) { PickFile(d, file); },
               [](QDialog *d) { qobject_cast<TdlgCapture *>(d)->btOk->click(); }});
    // No signature proportion is set, so there is no target size. The 400 x 100 picture matches
    // the default 360 x 90 frame's 4:1 shape and comes back whole.
    EXPECT_TRUE(CaptureImages(CaptureSignatureOnly, photo, signature, [&] { ++changes; }, true));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(signature.size(), QSize(400, 100));
}

// The fixture's tests run against the SQLite engine only.
INSTANTIATE_TEST_SUITE_P(Sqlite, CaptureRun, ::testing::Values(test::Engine::Sqlite), test::EngineName);

} // namespace
} // namespace vantix::capture
