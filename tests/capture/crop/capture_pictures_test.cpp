/*
 * Checks CapturePictures, which keeps a picture in the layers base and shown, plus kept for a
 * split scan, and places it under a frame through its CropView member view. Every test sets the
 * frame before the picture. takeResult cuts what the frame covers at the picture's own resolution,
 * then shrinks the cut to a target size when one is given. Zoom steps can grow the canvas with a
 * white margin, and a mark zooms the view. Cuts blank part of the picture and can be undone once.
 * Rotation always starts again from the unrotated picture. Colour values are applied from base,
 * while one-off steps change base itself. For a split scan, the photo step keeps the whole scan so
 * that the signature step can reuse it.
 */
#include "capture/crop/capture_pictures.h"
#include "layout/images/graphic.h"
#include "tests/capture/capture_test_helpers.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

using test::QuarterPicture;
using test::Rgb;
using test::kRed;
using test::kGreen;
using test::kBlue;
using test::kYellow;
using test::kWhite;


// Default frame 360 x 480; the picture is set only after the frame.
CapturePictures Framed(const QImage &picture, QSize frame = {360, 480})
{
    CapturePictures pictures;
    pictures.setFrame(frame);
    pictures.setPicture(picture, true);
    return pictures;
}

TEST(CaptureResults, ACutIsTakenAtThePicturesResolutionAndShrunkToTheTarget)
{
    // 1200 x 1600 under a 360 x 480 frame: the whole picture is the cut.
    CapturePictures pictures = Framed(QuarterPicture(1200, 1600));
    // A target of 0 x 0 means no shrinking. The 1200 x 1600 picture has the frame's 3:4 shape, so
    // the cut is the whole picture.
    const QImage cut = pictures.takeResult(0, 0);
    EXPECT_EQ(cut.size(), QSize(1200, 1600));
    EXPECT_EQ(Rgb(cut, 10, 10), kRed);
    EXPECT_EQ(Rgb(cut, 1190, 1590), kYellow);
    // Halving keeps the quarters: (580, 20) lies in the green top-right quarter.
    const QImage shrunk = pictures.takeResult(600, 800);
    EXPECT_EQ(shrunk.size(), QSize(600, 800));
    EXPECT_EQ(Rgb(shrunk, 20, 20), kRed);
    EXPECT_EQ(Rgb(shrunk, 580, 20), kGreen);
    EXPECT_EQ(shrunk.format(), layout::kBitmapFormat);
    // A target that differs slightly in proportion is met exactly.
    EXPECT_EQ(pictures.takeResult(600, 790).size(), QSize(600, 790));
}

TEST(CaptureResults, ACutNarrowerThanTheTargetIsNeverEnlarged)
{
    // 500 x 700 against a 600 x 800 target: the width stays 500.
    CapturePictures pictures = Framed(QuarterPicture(500, 700));
    const QImage cut = pictures.takeResult(600, 800);
    EXPECT_EQ(cut.width(), 500);
}

TEST(CaptureResults, WithoutAPictureThereIsNoResult)
{
    CapturePictures pictures;
    pictures.setFrame({360, 480});
    // A null picture leaves hasPicture false, and every result is null.
    pictures.setPicture(QImage(), true);
    EXPECT_FALSE(pictures.hasPicture());
    EXPECT_TRUE(pictures.takeResult(300, 400).isNull());
}

TEST(CaptureZoom, ZoomingOutPastTheFramePutsAWhiteMarginAroundThePicture)
{
    CapturePictures pictures = Framed(QuarterPicture(360, 480));
    // One zoom-out click grows the canvas by 1.1, from 360 x 480 to 396 x 528, with white around
    // the picture.
    pictures.zoomClick(false, false);
    EXPECT_EQ(pictures.shown.size(), QSize(396, 528));
    EXPECT_EQ(pictures.base.size(), QSize(396, 528));
    EXPECT_EQ(pictures.view.display.size(), QSize(360, 480)); // still covering the frame
    const QImage cut = pictures.takeResult(0, 0);
    EXPECT_EQ(Rgb(cut, 1, 1), kWhite);
    // Red sits a quarter of the way in, because the margin is only 18 and 24 pixels wide.
    EXPECT_EQ(Rgb(cut, cut.width() / 4, cut.height() / 4), kRed);
    // Zooming in again enlarges the display; the margin leaves the frame.
    for (int i = 0; i < 3; ++i)
        pictures.zoomClick(true, false);
    // After three zoom-in clicks the display is larger than the canvas, so the frame's corner no
    // longer falls in the margin.
    const QImage closer = pictures.takeResult(0, 0);
    EXPECT_NE(Rgb(closer, 1, 1), kWhite);
}

TEST(CaptureZoom, ResetInAdjustModeTakesTheCallersPictureBack)
{
    const QImage caller = QuarterPicture(360, 480);
    CapturePictures pictures = Framed(caller);
    // Zooming out by the button also grows base past the picture's 360 width.
    pictures.zoomButton(false, false);
    ASSERT_GT(pictures.base.width(), 360);
    // With the caller's picture, resetZoom restores base and the fitted display and returns true.
    // With nullptr it returns false, the margin stays, and the picture is only fitted.
    EXPECT_TRUE(pictures.resetZoom(&caller));
    EXPECT_EQ(pictures.base.size(), QSize(360, 480));
    EXPECT_EQ(pictures.view.display, QRect(0, 0, 360, 480));
    // In capture mode the margin stays and the picture is only fitted.
    pictures.zoomButton(false, false);
    EXPECT_FALSE(pictures.resetZoom(nullptr));
    EXPECT_GT(pictures.base.width(), 360);
}

TEST(CaptureZoom, AMarkZoomsSoThatItsHeightFillsTheFrame)
{
    CapturePictures pictures = Framed(QuarterPicture(360, 480));
    // A mark only 7 wide is refused, and the view stays fitted.
    EXPECT_FALSE(pictures.zoomToMark(QRect(10, 10, 7, 40)));
    EXPECT_EQ(pictures.view.display.size(), QSize(360, 480));
    // The mark's height of 120 fills the 480 frame, a factor of 4, so the display becomes 1920
    // high.
    ASSERT_TRUE(pictures.zoomToMark(QRect(20, 40, 60, 120)));
    EXPECT_EQ(pictures.view.display.height(), 480 * 4);
    // The mark's middle (50, 100) is now at the frame's centre.
    const QPoint centre = pictures.view.centrePoint();
    EXPECT_NEAR(centre.x(), 50, 1);
    EXPECT_NEAR(centre.y(), 100, 1);
}

TEST(CaptureCuts, BlankTheMarkOrEverythingElseAndUndoOnce)
{
    CapturePictures pictures = Framed(QuarterPicture(360, 480));
    // false blanks the marked rectangle in both shown and base, here the red quarter.
    pictures.cut(QRect(0, 0, 180, 240), false);
    EXPECT_EQ(Rgb(pictures.shown, 10, 10), kWhite);
    EXPECT_EQ(Rgb(pictures.base, 10, 10), kWhite);
    EXPECT_EQ(Rgb(pictures.shown, 300, 10), kGreen);
    // There is only one level of undo: a second undo returns false.
    ASSERT_TRUE(pictures.canUndoCut());
    EXPECT_TRUE(pictures.undoCut());
    EXPECT_EQ(Rgb(pictures.shown, 10, 10), kRed);
    EXPECT_FALSE(pictures.canUndoCut());
    EXPECT_FALSE(pictures.undoCut());

    // true blanks everything outside the mark, so only the blue quarter under it stays.
    pictures.cut(QRect(0, 240, 180, 240), true);
    EXPECT_EQ(Rgb(pictures.shown, 10, 300), kBlue);
    EXPECT_EQ(Rgb(pictures.shown, 10, 10), kWhite);
    EXPECT_EQ(Rgb(pictures.shown, 300, 300), kWhite);
}

TEST(CaptureRotation, TurnsFromTheUnrotatedPictureEveryTime)
{
    CapturePictures pictures = Framed(QuarterPicture(360, 480));
    // At 45 degrees the turned picture and its display are both square.
    pictures.rotate(45);
    EXPECT_EQ(pictures.shown.width(), pictures.shown.height());
    EXPECT_EQ(pictures.view.display.width(), pictures.view.display.height());
    pictures.rotate(90);
    // At 90 degrees the canvas is still square, 480 x 480, not 480 x 360.
    EXPECT_EQ(pictures.shown.size(), QSize(480, 480));
    // A quarter turn clockwise puts the red top-left quarter at the top right.
    EXPECT_EQ(Rgb(pictures.shown, 400, 100), kRed);
    // Angle 0 gives back the exact original, because each turn starts from the unrotated picture.
    pictures.rotate(0);
    EXPECT_EQ(pictures.shown.size(), QSize(360, 480));
    EXPECT_EQ(pictures.view.display.size(), QSize(360, 480));
    EXPECT_EQ(pictures.shown, QuarterPicture(360, 480));
}

TEST(CaptureColours, ValuesApplyFromTheBaseAndOneOffStepsChangeIt)
{
    // Here the frame is exactly the size of the picture.
    CapturePictures pictures = Framed(QuarterPicture(36, 48), {36, 48});
    AdjustValues brighter;
    brighter.brightness = 10;
    pictures.applyValues(brighter);
    // Brightness 10 lifts yellow's blue channel from 0 to 0x0D, while red and green stay clipped
    // at 0xFF.
    EXPECT_EQ(Rgb(pictures.shown, 30, 40), 0xFFFF0Du);
    // Empty values give yellow back, so values are never added to earlier ones; they always start
    // from base.
    pictures.applyValues({});
    EXPECT_EQ(Rgb(pictures.shown, 30, 40), kYellow);

    // grayscale changes base itself, so applying empty values afterwards still shows grey.
    pictures.grayscale();
    pictures.applyValues({});
    EXPECT_EQ(Rgb(pictures.shown, 1, 1), 0x4C4C4Cu); // red's luminance 76
    // restoreColours undoes the grey once, then returns false.
    EXPECT_TRUE(pictures.restoreColours());
    EXPECT_EQ(Rgb(pictures.shown, 1, 1), kRed);
    EXPECT_FALSE(pictures.restoreColours());

    AdjustValues lessRed;
    lessRed.red = -10;
    // quickAdjust writes into base as well as shown. Red -10 takes 0xFF down to 0xF2.
    pictures.quickAdjust(lessRed, false, false);
    EXPECT_EQ(Rgb(pictures.base, 1, 1), 0xF20000u);
    EXPECT_EQ(Rgb(pictures.shown, 1, 1), 0xF20000u);
}

TEST(CaptureSplits, ThePhotoStepKeepsTheScanAndTheSignatureStepReusesIt)
{
    CapturePictures pictures;
    // A vertical split at 60 gives the photo the left 60 percent: 1200 of the 2000 columns.
    pictures.splitPosition = 60;
    pictures.splitVertical = true;
    pictures.setFrame({360, 480});
    pictures.setPicture(QuarterPicture(2000, 1400), true);
    EXPECT_EQ(pictures.splitRegion, QSize(1200, 1400));
    // kept holds the whole scan for the signature step.
    EXPECT_EQ(pictures.kept.size(), QSize(2000, 1400));
    EXPECT_EQ(pictures.view.display.left(), 0);
    // The photo's cut starts at the scan's left edge.
    EXPECT_EQ(Rgb(pictures.takeResult(0, 0), 5, 5), kRed);

    // The signature step reads position 100 and its own 360 x 90 frame.
    pictures.splitPosition = 100;
    pictures.setFrame({360, 90});
    // useKeptScan takes the remaining 800 x 1400 on the right and places it against the frame's
    // right edge.
    pictures.useKeptScan();
    EXPECT_EQ(pictures.view.split.region, QSize(800, 1400));
    EXPECT_EQ(pictures.view.display.right() + 1, 360); // against the frame's right edge
    const QImage signature = pictures.takeResult(0, 0);
    // The right part of the scan, across its middle: green above, yellow below.
    EXPECT_EQ(signature.size(), QSize(800, 200));
    EXPECT_EQ(Rgb(signature, 5, 3), kGreen);
    EXPECT_EQ(Rgb(signature, 5, 196), kYellow);
}

TEST(CaptureSplits, ASignatureStepWithoutAKeptScanHasNoPicture)
{
    // Without a kept scan there is nothing to reuse, and the result is null.
    CapturePictures pictures;
    pictures.splitPosition = 100;
    pictures.setFrame({360, 90});
    pictures.useKeptScan();
    EXPECT_FALSE(pictures.hasPicture());
    EXPECT_TRUE(pictures.takeResult(0, 0).isNull());
}

} // namespace
} // namespace vantix::capture
