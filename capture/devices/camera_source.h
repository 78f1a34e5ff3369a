#pragma once

#include "capture/devices/capture_backends.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QVideoSink>

#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;

// Cameras through Qt Multimedia: a frame source fed by a video sink, the
// camera that feeds it, and the device and format lists of the settings.
namespace vantix::capture {

// A live picture taken from the frames a video sink receives.
class VideoSinkSource : public FrameSource
{
    Q_OBJECT
public:
    explicit VideoSinkSource(QSize videoSize = {});
    ~VideoSinkSource() override;

    QVideoSink *sink() { return &m_sink; }
    QSize videoSize() const override;
    QImage lastFrame() const override { return m_last; }
    // Ends the frames (and stops the camera that feeds them).
    void stop() override;

    // The camera writing into the sink; kept and stopped with this source.
    void attachCamera(std::unique_ptr<QCamera> camera, std::unique_ptr<QMediaCaptureSession> session);
    void setVideoSize(QSize size) { m_size = size; }
    bool stopped() const { return m_stopped; }

private:
    void takeFrame(const QVideoFrame &frame);

    QVideoSink m_sink;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QSize m_size;
    QImage m_last;
    bool m_stopped = false;
};

// The names of the system's cameras.
QStringList CameraDeviceNames();
// A camera's formats as "<width>*<height>  (<subtype>)", each once.
QStringList CameraDeviceFormats(const QString &device);
// The lines of formats whose subtype (between "(" and ")") is one of the
// ";"-separated subtypes; unless keepRepeats, a line equal to the one
// before it is left out.
QStringList FilterCameraFormats(const QStringList &formats, const QString &subtypes, bool keepRepeats);

// Opens the camera named device in format (empty: its standard one) and
// starts it; null, with the reason told to the user, when it cannot be
// opened or does not start. waitMs bounds the wait for the start.
std::unique_ptr<FrameSource> OpenCameraSource(const QString &device, const QString &format, int waitMs = 5000);

} // namespace vantix::capture
