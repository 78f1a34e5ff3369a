/*
 * Opens the system's cameras through Qt Multimedia and turns their frames into 24-bit pictures for
 * the capture dialog. OpenCameraSource finds the device by its description and picks the offered
 * format whose text line matches the requested one. It then wires a QMediaCaptureSession from the
 * camera into the VideoSinkSource's sink, starts the camera and waits for it. Only after a
 * successful start does the source take ownership of the camera and the session. Each frame the
 * sink receives goes through takeFrame, which keeps a converted copy and emits frameArrived. The
 * settings lists show and filter the same lines formatLine builds, so a saved format string is
 * matched against exactly that text.
 */
#include "capture/devices/camera_source.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "layout/images/graphic.h"

#include <QCamera>
#include <QCameraDevice>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>

#include <optional>

namespace vantix::capture {
namespace {

// Maps Qt's pixel format to the four-letter subtype shown in format lines. Every 32-bit RGB
// variant becomes "RGB", so two offered formats of the same size can give equal lines. Unlisted
// formats use the first four characters of Qt's own name for the format.
QString subtypeOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUYV: return QStringLiteral("YUY2");
    case QVideoFrameFormat::Format_UYVY: return QStringLiteral("UYVY");
    case QVideoFrameFormat::Format_YUV420P: return QStringLiteral("I420");
    case QVideoFrameFormat::Format_YV12: return QStringLiteral("YV12");
    case QVideoFrameFormat::Format_NV12: return QStringLiteral("NV12");
    case QVideoFrameFormat::Format_Jpeg: return QStringLiteral("MJPG");
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_XRGB8888:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888: return QStringLiteral("RGB");
    default: return QVideoFrameFormat::pixelFormatToString(format).left(4);
    }
}

// Example: 1280x720 in YUYV gives "1280*720  (YUY2)", with two spaces before the bracket.
// OpenCameraSource compares requested formats with this exact text, ignoring case.
QString formatLine(const QCameraFormat &format)
{
    const QSize size = format.resolution();
    return QString::number(size.width()) + QLatin1Char('*') + QString::number(size.height()) + QStringLiteral("  (")
           + subtypeOf(format.pixelFormat()) + QLatin1Char(')');
}

// Returns the first camera whose description equals name exactly, so a later camera with a
// duplicate description cannot be chosen by name.
std::optional<QCameraDevice> deviceNamed(const QString &name)
{
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (device.description() == name)
            return device;
    return std::nullopt;
}

void tellNotOpened(const QString &device, const QString &reason)
{
    ShowInfo(TranslateFmt(QStringLiteral("The camera %s could not be opened: %s"),
                          QStringLiteral("Kameran %s kunde inte öppnas: %s"), {device, reason}));
}

// Waits until camera runs or reports an error, at most waitMs.
bool waitForStart(QCamera &camera, int waitMs)
{
    if (camera.isActive())
        return true;
    // The local event loop quits on the timeout, on any change of the active state or on an error,
    // whichever comes first; other events are processed while it runs.
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    QObject::connect(&camera, &QCamera::activeChanged, &loop, &QEventLoop::quit);
    QObject::connect(&camera, &QCamera::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
    // Checked again after the loop, because activeChanged also fires when the camera stops and the
    // timeout leaves the camera inactive.
    return camera.isActive() && camera.error() == QCamera::NoError;
}

} // namespace

VideoSinkSource::VideoSinkSource(QSize videoSize)
    : m_size(videoSize)
{
    // Connected at construction, so frames that arrive as soon as the camera starts are taken.
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, &VideoSinkSource::takeFrame);
}

VideoSinkSource::~VideoSinkSource()
{
    stop();
}

QSize VideoSinkSource::videoSize() const
{
    // With no valid size from construction, falls back to the last frame's size, which is invalid
    // before the first frame.
    return m_size.isValid() ? m_size : m_last.size();
}

void VideoSinkSource::stop()
{
    // Set before stopping the camera, so frames still delivered to takeFrame are dropped while the
    // camera shuts down.
    m_stopped = true;
    if (m_camera)
        m_camera->stop();
}

void VideoSinkSource::attachCamera(std::unique_ptr<QCamera> camera, std::unique_ptr<QMediaCaptureSession> session)
{
    m_camera = std::move(camera);
    m_session = std::move(session);
}

void VideoSinkSource::takeFrame(const QVideoFrame &frame)
{
    // After stop, or for an invalid frame, nothing is kept and no signal is sent.
    if (m_stopped || !frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    m_last = layout::ToBitmap24(image);
    // The first frame fixes the size when none was known.
    if (!m_size.isValid())
        m_size = m_last.size();
    emit frameArrived();
}

QStringList CameraDeviceNames()
{
    QStringList names;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        names << device.description();
    return names;
}

QStringList CameraDeviceFormats(const QString &device)
{
    QStringList lines;
    if (const auto found = deviceNamed(device))
        for (const QCameraFormat &format : found->videoFormats())
            lines << formatLine(format);
    return lines;
}

QStringList FilterCameraFormats(const QStringList &formats, const QString &subtypes, bool keepRepeats)
{
    // Example: "RGB;YUY2;I420" gives three wanted subtypes; empty pieces such as those from ";;"
    // are dropped, so an empty subtype never matches.
    const QStringList wanted = subtypes.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList kept;
    QString previous;
    for (const QString &line : formats) {
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.indexOf(QLatin1Char(')'), open + 1);
        // The subtype is the text between the first "(" and the next ")"; a line without both gets
        // an empty subtype and is always left out.
        const QString subtype = open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : QString();
        // Only adjacent lines count as repeats. previous is updated before the skip test, so a
        // line that is then left out still counts as the one before.
        const bool repeat = line == previous;
        previous = line;
        if (!wanted.contains(subtype, Qt::CaseInsensitive) || (repeat && !keepRepeats))
            continue;
        kept << line;
    }
    return kept;
}

std::unique_ptr<FrameSource> OpenCameraSource(const QString &device, const QString &format, int waitMs)
{
    // An empty name means the system's default camera; a null default is caught by the isNull
    // check below.
    const auto found = device.isEmpty() ? std::optional<QCameraDevice>(QMediaDevices::defaultVideoInput())
                                        : deviceNamed(device);
    if (!found || found->isNull()) {
        tellNotOpened(device, TranslateText(QStringLiteral("not found"), QStringLiteral("hittades inte")));
        return nullptr;
    }
    auto camera = std::make_unique<QCamera>(*found);
    // The first offered format whose line matches is used. A requested format that is not offered
    // stops the open here instead of opening the camera in another format.
    if (!format.isEmpty()) {
        bool applied = false;
        for (const QCameraFormat &offered : found->videoFormats())
            if (formatLine(offered).compare(format, Qt::CaseInsensitive) == 0) {
                camera->setCameraFormat(offered);
                applied = true;
                break;
            }
        if (!applied) {
            tellNotOpened(device, TranslateFmt(QStringLiteral("the format %s is not offered"),
                                               QStringLiteral("formatet %s finns inte"), {format}));
            return nullptr;
        }
    }
    // The source gets the chosen format's resolution. With no format set this can be invalid; it
    // is then replaced after the start or by the first frame.
    auto source = std::make_unique<VideoSinkSource>(camera->cameraFormat().resolution());
    auto session = std::make_unique<QMediaCaptureSession>();
    // Camera and sink are wired into the session before start, so the first frames reach the sink.
    session->setCamera(camera.get());
    session->setVideoSink(source->sink());
    camera->start();
    // A camera that opens but does not start delivers nothing: say so.
    if (!waitForStart(*camera, waitMs)) {
        // On this return the camera, session and source are all destroyed, since nothing has taken
        // ownership of them yet.
        const QString reason = camera->errorString().isEmpty()
                                   ? TranslateText(QStringLiteral("it did not start"), QStringLiteral("den startade inte"))
                                   : camera->errorString();
        tellNotOpened(device, reason);
        return nullptr;
    }
    if (!source->videoSize().isValid())
        source->setVideoSize(camera->cameraFormat().resolution());
    // Only a started camera is handed over; from here on, stop() and the source's destructor stop
    // it.
    source->attachCamera(std::move(camera), std::move(session));
    return source;
}

} // namespace vantix::capture
