#pragma once

#include "capture/devices/capture_backends.h"

// The capture devices of this system: scanners through SANE, cameras
// through Qt Multimedia, the camera and pad plug-ins, and the "Justera"
// dialogs. app/ installs one at start with SetCaptureBackends.
namespace vantix::capture {

class DeviceBackends : public CaptureBackends
{
public:
    std::unique_ptr<FrameSource> OpenFrameSource(const QString &device, const QString &format) override;
    bool AcquireStill(const StillRequest &request, QImage &picture) override;

    QStringList CameraNames() override;
    QStringList CameraFormats(const QString &device) override;
    QStringList ScannerNames() override;
    bool ShowCameraSettings(const QString &device) override;
    void ShowPluginSettings(int method) override;
    QString PadVersion() override;
    void ShowPadInformation() override;

    std::function<void(QImage &)> RunAdjustDialog(int kind, const QImage &picture, const QRect &frame) override;
    bool HasAdjustDialog() const override;
};

// A picture from a camera plug-in (41, 42, 43) or the pad (51); false when
// none was obtained.
bool AcquirePluginStill(const StillRequest &request, QImage &picture);
// A page from the scanner; a failure is told to the user with its SANE
// status code.
bool AcquireScannerStill(const QString &sourceName, QImage &picture);

} // namespace vantix::capture
