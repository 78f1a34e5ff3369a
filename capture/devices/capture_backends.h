#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the capture dialog and the capture settings need of devices: a live
// camera picture, still pictures from scanners, cameras with their own
// software and signature pads, the device lists of the settings dialog and
// the "Justera" dialogs. The back ends implement CaptureBackends and install
// it at start; while nothing is installed there are no devices (empty
// lists, nothing acquired) and "Justera" offers only its quick steps.
namespace vantix::capture {

// A running live picture (a camera). It delivers every new frame through
// frameArrived and keeps the last one; the capture dialog stops it when it
// closes.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    ~FrameSource() override = default;
    // The size of the frames in the current format.
    virtual QSize videoSize() const = 0;
    // The last full-size frame; null before the first.
    virtual QImage lastFrame() const = 0;
    virtual void stop() = 0;

signals:
    void frameArrived();
};

// A still picture asked of a device.
struct StillRequest
{
    int method = 0;     // 2 scanner, 41/42/43 camera plug-ins, 51 signature pad
    int kind = 1;       // 1 photo, 2 signature
    QString sourceName; // the scanner; empty: the default one
    bool scannerUI = true;
    int angle = 0;      // the kind's angle setting
};

class CaptureBackends
{
public:
    virtual ~CaptureBackends() = default;

    // The camera opened and running in the format (empty: its standard
    // format); null when it cannot be opened (the back end has told the user).
    virtual std::unique_ptr<FrameSource> OpenFrameSource(const QString &device, const QString &format) = 0;
    // A picture from a still device, already turned as the device's angle
    // rule says; false when nothing was obtained (the back end tells the
    // user where the device failed).
    virtual bool AcquireStill(const StillRequest &request, QImage &picture) = 0;

    // Lists for the settings dialog.
    virtual QStringList CameraNames() = 0;
    virtual QStringList CameraFormats(const QString &device) = 0;
    virtual QStringList ScannerNames() = 0;
    // The device's own settings; false when it has none or cannot be opened.
    virtual bool ShowCameraSettings(const QString &device) = 0;
    // The settings and information of a plug-in method (42, 43, 51).
    virtual void ShowPluginSettings(int method) = 0;
    // The pad library's version text ("" when unknown) and its information.
    virtual QString PadVersion() = 0;
    virtual void ShowPadInformation() = 0;

    // The "Justera" dialog on the shown picture and the frame's rectangle in
    // picture pixels (the small dialog for a signature). On OK it gives the
    // adjustment to apply to a picture in place; an empty function on Cancel.
    virtual std::function<void(QImage &)> RunAdjustDialog(int kind, const QImage &picture, const QRect &frame) = 0;
    virtual bool HasAdjustDialog() const = 0;
};

CaptureBackends *GetCaptureBackends();
void SetCaptureBackends(CaptureBackends *backends);

} // namespace vantix::capture
