/*
 * Checks the camera frame path. VideoSinkSource turns each frame set on its sink into a picture
 * and signals frameArrived until stop(). FilterCameraFormats narrows a format list by subtype.
 * SinkCameraBackends puts a real VideoSinkSource behind the capture dialog, so a pushed frame
 * reaches both the live preview and the returned picture. SyntheticFrame wraps QuarterPicture test
 * images the way a driver delivers frames, and their red, blue and yellow quadrants let a few
 * pixels show the picture's orientation.
 */
#include "capture/devices/camera_source.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "capture/settings/capture_settings.h"
#include "capture/capture_dialog/live_preview.h"
#include "foundation/messages/message_sink.h"
#include "tests/capture/capture_test_helpers.h"
#include "tests/capture/fake_backends.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

using test::QuarterPicture;
using test::Rgb;
using test::kBlue;
using test::kRed;
using test::kYellow;

// A frame as a camera driver hands it over: 32-bit BGRA in a video frame.
QVideoFrame SyntheticFrame(const QImage &picture)
{
    // Format_ARGB32 stores each pixel as one 32-bit 0xAARRGGBB word, so on a little-endian machine
    // its bytes run B, G, R, A, which is the layout the BGRA8888 frame is declared with.
    const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(bgra.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Rows are copied one at a time because the frame's bytesPerLine may be larger than the
    // picture's own row. Only width times 4 bytes go into each row, for example 256 bytes for a
    // 64-pixel row.
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), bgra.constScanLine(y), size_t(bgra.width()) * 4);
    frame.unmap();
    return frame;
}

TEST(CameraSource, FramesFromTheVideoSinkArriveAsPicturesUntilStopped)
{
    VideoSinkSource source;
    int arrived = 0;
    QObject::connect(&source, &FrameSource::frameArrived, [&] { ++arrived; });
    EXPECT_TRUE(source.lastFrame().isNull());

    // The count is checked straight after setVideoFrame, so frameArrived must be emitted within
    // that call.
    source.sink()->setVideoFrame(SyntheticFrame(QuarterPicture(64, 48)));
    ASSERT_EQ(arrived, 1);
    EXPECT_EQ(source.videoSize(), QSize(64, 48)); // no format given: the first frame's
    const QImage last = source.lastFrame();
    EXPECT_EQ(Rgb(last, 2, 2), kRed);
    EXPECT_EQ(Rgb(last, 2, 40), kBlue);
    EXPECT_EQ(Rgb(last, 60, 40), kYellow);

    // After stop() a new frame is neither announced nor kept: the count stays at 1 and lastFrame
    // keeps the 64 x 48 picture.
    source.stop();
    source.sink()->setVideoFrame(SyntheticFrame(QuarterPicture(32, 24)));
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(source.lastFrame().size(), QSize(64, 48));
}

TEST(CameraSource, FormatListKeepsTheWantedSubtypesWithoutRepeats)
{
    const QStringList offered = {"640*480  (YUY2)", "640*480  (YUY2)", "640*480  (MJPG)", "320*240  (I420)",
                                 "1280*720  (RGB)", "320*240  (YUY2)", "640*480  (YUY2)"};
    // As the expected lists show, with false the repeat that directly follows an equal entry is
    // dropped, the later 640*480 YUY2 that comes after other entries stays, and MJPG is filtered
    // out. With true every YUY2 entry stays, and the lowercase yuy2 still matches. An empty
    // subtype list keeps nothing.
    EXPECT_EQ(FilterCameraFormats(offered, "RGB;YUY2;I420", false),
              QStringList({"640*480  (YUY2)", "320*240  (I420)", "1280*720  (RGB)", "320*240  (YUY2)",
                           "640*480  (YUY2)"}));
    EXPECT_EQ(FilterCameraFormats(offered, "yuy2", true),
              QStringList({"640*480  (YUY2)", "640*480  (YUY2)", "320*240  (YUY2)", "640*480  (YUY2)"}));
    EXPECT_TRUE(FilterCameraFormats(offered, "", false).isEmpty());
}

// The capture dialog with a camera whose frames come through the video
// sink as a driver would deliver them.
class SinkCameraBackends : public test::FakeBackends
{
public:
    std::unique_ptr<FrameSource> OpenFrameSource(const QString &device, const QString &) override
    {
        openedDevice = device;
        // The unique_ptr hands ownership to the caller. sinkSource is only a handle the test uses
        // to push frames, and the format argument is ignored.
        auto source = std::make_unique<VideoSinkSource>(QSize(640, 480));
        sinkSource = source.get();
        return source;
    }
    VideoSinkSource *sinkSource = nullptr;
};

TEST(CameraSource, SinkFramesReachThePreviewAndTheFrozenPicture)
{
    SinkCameraBackends backends;
    SetCaptureBackends(&backends);
    QImage target;
    test::RunModals({[&](QDialog *d) {
        auto *c = qobject_cast<TdlgCapture *>(d);
        // live() only turns true once the dialog runs its camera, so the handler waits up to 2000
        // ms before pushing a frame.
        ASSERT_TRUE(QTest::qWaitFor([c] { return c->live(); }, 2000));
        backends.sinkSource->sink()->setVideoFrame(SyntheticFrame(QuarterPicture(640, 480)));
        const LivePicture &shown = c->livePreview()->current();
        // The preview shows the 640 x 480 frame at 704 x 528, which is 1.1 times its size.
        ASSERT_EQ(shown.picture.size(), QSize(704, 528));
        EXPECT_EQ(Rgb(shown.picture, 200, 100), kRed);
        c->spCap->click(); // freeze
        EXPECT_FALSE(c->live());
        c->btOk->click();
    }});
    TdlgCapture dialog;
    const bool captured = dialog.CaptureImage(MethodCamera, 1, 0, "Importera Foto", false, false, true, target,
                                              QStringLiteral("Webcam A"), 1, QString(), 0, QString(), QString());
    // The global backends are cleared before the assertions, because a failing ASSERT returns at
    // once and would leave them pointing at this local object.
    SetCaptureBackends(nullptr);
    ASSERT_TRUE(captured);
    EXPECT_EQ(backends.openedDevice, QStringLiteral("Webcam A"));
    // The returned picture is 327 x 436, exactly 3:4. Red in its top left and yellow in its bottom
    // right show that it still spans the frame's quadrants.
    EXPECT_EQ(target.size(), QSize(327, 436));
    EXPECT_EQ(Rgb(target, 5, 5), kRed);
    EXPECT_EQ(Rgb(target, 320, 430), kYellow);
}

TEST(CameraSource, AMissingCameraIsToldAndGivesNoSource)
{
    ScriptedMessages messages;
    // An unknown camera name gives a null source and exactly one message, and that message names
    // the device.
    EXPECT_EQ(OpenCameraSource(QStringLiteral("No such camera"), QString(), 100), nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("No such camera"));
}

} // namespace
} // namespace vantix::capture
