/*
 * Checks the pure geometry behind cropping. ReadCaptureProportion reads "w:h", optionally followed
 * by a tab or semicolon and a resolution or "px", into a ratio and a target size. CaptureFrameSize
 * picks the crop frame for a kind, a method and a ratio. Further checks cover the camera turn
 * angle and how split scans divide. CropView is fitted, placed, dragged and zoomed, and maps frame
 * rectangles to picture pixels. The last tests read and write the review box text and bring
 * rotation entries into range.
 */
#include "capture/settings/capture_settings.h"
#include "capture/crop/crop_geometry.h"
#include "capture/settings/proportion.h"

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

// From the kind's proportion text to the target size, the ratio and the
// crop frame for a method.
TEST(CaptureFrames, FollowTheProportionTheKindAndTheMethod)
{
    // Each case pairs a proportion text with the expected target size and frame.
    struct Case
    {
        const char *proportion;
        int kind;
        int method;
        int targetWidth, targetHeight;
        QSize frame;
    };
    // "35:45" at 300 gives 413 x 531, which matches 35 and 45 millimetres at 300 per inch (35 /
    // 25.4 * 300 ≈ 413.4). The px unit, in either case, takes the numbers as pixels. Frames keep
    // 480 high for portrait photos, so 0.7778 gives 373 wide and 2:1 gives 720 x 360. The
    // signature default is 360 x 90, and a video signature gets double that. A ratio alone gives
    // no target size.
    const Case cases[] = {
        {"", kPhotoKind, MethodFile, 0, 0, {360, 480}},
        {"35:45\t300", kPhotoKind, MethodFile, 413, 531, {373, 480}},
        {"35:45;300", kPhotoKind, MethodScanner, 413, 531, {373, 480}},
        {"600:800\tpx", kPhotoKind, MethodFile, 600, 800, {360, 480}},
        {"600:800\tPX", kPhotoKind, MethodFile, 600, 800, {360, 480}},
        {"2:1", kPhotoKind, MethodFile, 0, 0, {720, 360}},
        {"", kSignatureKind, MethodFile, 0, 0, {360, 90}},
        {"4:1", kSignatureKind, MethodScanner, 0, 0, {360, 90}},
        {"4:1", kSignatureKind, MethodVideo, 0, 0, {720, 180}},
        {"1:2", kSignatureKind, MethodFile, 0, 0, {240, 480}},
        {"3:1", kSignatureKind, MethodFile, 0, 0, {360, 120}},
        // A zero height or pixel sizes that are not whole numbers: the
        // default frame and no target size, where they used to divide by
        // zero or raise.
        {"35:0\t300", kPhotoKind, MethodFile, 0, 0, {360, 480}},
        {"3:0", kSignatureKind, MethodFile, 0, 0, {360, 90}},
        {"30,5:40\tpx", kPhotoKind, MethodFile, 0, 0, {360, 480}},
        {"300:x\tpx", kPhotoKind, MethodFile, 0, 0, {360, 480}},
        {"x:4", kPhotoKind, MethodFile, 0, 0, {360, 480}},
    };
    for (const Case &c : cases) {
        const CaptureProportion p = ReadCaptureProportion(QString::fromUtf8(c.proportion));
        EXPECT_EQ(p.targetWidth, c.targetWidth) << c.proportion;
        EXPECT_EQ(p.targetHeight, c.targetHeight) << c.proportion;
        // The last argument is the live picture height, used only by the camera.
        EXPECT_EQ(CaptureFrameSize(c.kind, c.method, p.ratio, 0), c.frame) << c.proportion;
    }
    // The ratio is 35 / 45.
    EXPECT_NEAR(ReadCaptureProportion(QStringLiteral("35:45\t300")).ratio, 0.7778, 0.0001);
}

TEST(CaptureFrames, ACameraPhotoFollowsTheLivePicturesHeight)
{
    // The camera frame is the live height divided by 1.1: 528 gives 480 and 396 gives 360. Ratio 0
    // falls back to 3:4, hence 270 wide.
    EXPECT_EQ(CaptureFrameSize(kPhotoKind, MethodCamera, 0, 528), QSize(360, 480));
    EXPECT_EQ(CaptureFrameSize(kPhotoKind, MethodCamera, 0, 396), QSize(270, 360));
    EXPECT_EQ(CaptureFrameSize(kPhotoKind, MethodCamera, 1.0, 396), QSize(360, 360));
}

TEST(CameraAngles, TurnByTheReportedAngleLessTheSetting)
{
    struct Case
    {
        int reported, setting, turn;
    };
    // The turn is the reported angle minus the setting, brought into 0 to 359. For example, 90 -
    // 270 = -180 gives 180, and 0 - 270 = -270 gives 90.
    const Case cases[] = {{90, 270, 180}, {0, 270, 90}, {0, 0, 0}, {270, 0, 270},
                          {0, 90, 270},   {180, 90, 90}, {90, 90, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(CameraTurnAngle(c.reported, c.setting), c.turn) << c.reported << " " << c.setting;
}

TEST(SplitScans, ThePhotoTakesItsPercentAndTheSignatureTheRest)
{
    const QSize scan(2000, 1400);
    // 60 percent of 2000 columns is 1200, leaving 800 for the signature. 75 percent of 1400 rows
    // is 1050, leaving 350.
    const QSize photo = SplitPhotoRegion(scan, 60, true);
    EXPECT_EQ(photo, QSize(1200, 1400));
    EXPECT_EQ(SplitSignatureRegion(scan, photo, true), QSize(800, 1400));
    const QSize top = SplitPhotoRegion(scan, 75, false);
    EXPECT_EQ(top, QSize(2000, 1050));
    EXPECT_EQ(SplitSignatureRegion(scan, top, false), QSize(2000, 350));
}

// fit must run before place, as in every view built here.
CropView ViewOf(QSize frame, QSize picture)
{
    CropView v;
    v.frame = frame;
    v.picture = picture;
    v.fit();
    v.place();
    return v;
}

TEST(CropViews, AFittedPictureCoversTheFrameAndIsCentred)
{
    // The picture is scaled to cover the frame: 1000 x 1000 becomes 480 x 480, centred at left
    // (360 - 480) / 2 = -60.
    const CropView v = ViewOf({360, 480}, {1000, 1000});
    EXPECT_EQ(v.display, QRect(-60, 0, 480, 480));
    // A tall picture fills the width: 360 x 1200, with top (480 - 1200) / 2 = -360.
    const CropView tall = ViewOf({360, 480}, {300, 1000});
    EXPECT_EQ(tall.display.size(), QSize(360, 1200));
    EXPECT_EQ(tall.display.topLeft(), QPoint(0, -360));
}

TEST(CropViews, SplitRegionsMeetTheFramesEdge)
{
    CropView photo;
    photo.frame = {360, 480};
    photo.picture = {2000, 1400};
    photo.split = {SplitStep::Photo, true, {1200, 1400}};
    photo.fit();
    photo.place();
    // The region covers the frame: e = min(1200 / 360, 1400 / 480).
    EXPECT_EQ(photo.display.size(), QSize(686, 480));
    EXPECT_EQ(photo.display.topLeft(), QPoint(0, 0));

    CropView signature;
    signature.frame = {360, 90};
    signature.picture = {2000, 1400};
    signature.split = {SplitStep::Signature, false, {2000, 350}};
    signature.fit();
    signature.place();
    // e = min(2000 / 360, 350 / 90) ≈ 3.89, giving 514 x 360. The signature region is the bottom
    // rows, so the display's bottom meets the frame's bottom, and it is centred across.
    EXPECT_EQ(signature.display.size(), QSize(514, 360));
    EXPECT_EQ(signature.display.top(), 90 - 360);
    EXPECT_EQ(signature.display.left(), (360 - 514) / 2);
}

TEST(CropViews, DraggingStopsAtThePicturesEdge)
{
    CropView v = ViewOf({360, 480}, {1000, 1000});
    // Moving right from -60 by 50 would show past the picture's left edge, so the move stops at 0.
    v.move(50, 20);
    EXPECT_EQ(v.display.topLeft(), QPoint(0, 0));
    // The leftmost allowed position is 360 - 480 = -120.
    v.move(-500, -30);
    EXPECT_EQ(v.display.topLeft(), QPoint(-120, 0));
}

TEST(CropViews, AZoomStepKeepsThePointAtTheFrameCentre)
{
    CropView v = ViewOf({360, 480}, {1000, 1000});
    const QPoint before = v.centrePoint();
    // An inward step needs no bigger canvas, so the returned size is empty, and the display grows
    // from 480 to 528.
    EXPECT_TRUE(v.zoomBy(1.1, false).isEmpty());
    v.centreOn(before);
    EXPECT_EQ(v.display.size(), QSize(528, 528));
    EXPECT_NEAR(v.centrePoint().x(), before.x(), 2);
    EXPECT_NEAR(v.centrePoint().y(), before.y(), 2);
}

TEST(CropViews, ZoomingOutPastTheFrameAsksTheCanvasToGrow)
{
    CropView v = ViewOf({360, 480}, {1000, 1000});
    // Zooming out with growing allowed reports a canvas of 1100 x 1100, and the display keeps
    // covering the frame at 480.
    const QSize grown = v.zoomBy(1.1, true);
    EXPECT_EQ(grown, QSize(1100, 1100));
    EXPECT_EQ(v.display.size(), QSize(480, 480)); // still covering
    const QSize byFactor = v.zoomBy(1 / 1.1, false);
    EXPECT_EQ(byFactor, QSize(1100, 1100));
}

TEST(CropViews, CutAndResultRectanglesAreInPicturePixels)
{
    // Scale 1000 / 480 ≈ 2.083. The 360 frame covers 750 picture pixels starting at 60 * 2.083 =
    // 125.
    CropView v = ViewOf({360, 480}, {1000, 1000}); // s = 1000 / 480
    EXPECT_EQ(v.resultSource(), QRect(125, 0, 750, 1000));
    EXPECT_EQ(v.resultSize(), QSize(750, 1000));
    // 750 pixels over 30 millimetres is 750 / 30 * 25.4 = 635 per inch.
    EXPECT_EQ(v.resultDpi(30.0), 635);
    // 48 x 96 frame pixels become 100 x 200 picture pixels, offset by the same 125.
    EXPECT_EQ(v.pictureRect(QRect(0, 0, 48, 96)), QRect(125, 0, 100, 200));
    // 480 shown of 1000 is 48 percent.
    EXPECT_EQ(v.zoomPercent(), 48);
}

TEST(CropViews, TurningMakesTheDisplaySquareAndZeroRestoresTheProportions)
{
    // 600 x 800 has the frame's shape and fills it exactly.
    CropView v = ViewOf({360, 480}, {600, 800});
    EXPECT_EQ(v.display.size(), QSize(360, 480));
    // A square turned picture of 800 becomes a 480 x 480 display; turning back with false restores
    // 360 x 480.
    v.turned({800, 800}, true);
    EXPECT_EQ(v.display.size(), QSize(480, 480));
    v.turned({600, 800}, false);
    EXPECT_EQ(v.display.size(), QSize(360, 480));
}

TEST(ReviewBox, PresetsAndStoredBoxes)
{
    const QSize frame(360, 480);
    struct Case
    {
        QString area;
        QRect box;
    };
    // Presets take halves or the centre quarter of the frame, and an empty text means the whole
    // frame. Stored keys are read in either case, but without a height the stored text falls back
    // to the whole frame.
    const Case cases[] = {
        {QString(), {0, 0, 360, 480}},
        {ReviewPresetText(QStringLiteral("Left")), {0, 0, 180, 480}},
        {ReviewPresetText(QStringLiteral("Right")), {180, 0, 180, 480}},
        {ReviewPresetText(QStringLiteral("Top")), {0, 0, 360, 240}},
        {ReviewPresetText(QStringLiteral("Bottom")), {0, 240, 360, 240}},
        {ReviewPresetText(QStringLiteral("Center")), {90, 120, 180, 240}},
        {QStringLiteral("width=100\theight=50\tleft=10\ttop=20"), {10, 20, 100, 50}},
        {QStringLiteral("Width=100\tLeft=10\tTop=20"), {0, 0, 360, 480}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReviewBoxRect(c.area, frame), c.box) << c.area.toStdString();
    EXPECT_TRUE(ReviewPresetText(QString()).isEmpty());
}

TEST(ReviewBox, APlacedBoxIsStoredUnlessItIsTheWholeFrame)
{
    const QSize frame(360, 480);
    // The whole frame is stored as empty text, so it reads back through the empty case.
    EXPECT_TRUE(ReviewAreaText(QRect(0, 0, 360, 480), frame).isEmpty());
    const QString text = ReviewAreaText(QRect(30, 40, 100, 120), frame);
    EXPECT_EQ(ReviewBoxRect(text, frame), QRect(30, 40, 100, 120));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Width=100")));
}

TEST(RotationValues, AreBroughtIntoPlusMinus180)
{
    struct Case
    {
        const char *text;
        bool acts;
        int value;
        bool rewrite;
    };
    // Values are brought into -180 to 180: 190 becomes -170 and 540 becomes 180. rewrite tells
    // whether the entry's text changed, as with 360 becoming 0. Empty, a lone minus sign or a
    // non-number gives false.
    const Case cases[] = {{"190", true, -170, true}, {"540", true, 180, true}, {"-190", true, 170, true},
                          {"45", true, 45, false},  {"0", true, 0, false},    {"360", true, 0, true},
                          {"", false, 0, false},    {"-", false, 0, false},   {"x", false, 0, false}};
    for (const Case &c : cases) {
        // Starts at 99, so a value that is not written would fail the check.
        int value = 99;
        bool rewrite = false;
        EXPECT_EQ(ReadRotationValue(QString::fromLatin1(c.text), value, rewrite), c.acts) << c.text;
        if (c.acts) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(rewrite, c.rewrite) << c.text;
        }
    }
}

} // namespace
} // namespace vantix::capture
