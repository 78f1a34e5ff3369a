/*
 * Implements CaptureBackends with this system's devices: live cameras through OpenCameraSource,
 * pages through SANE, still pictures and settings through the camera and pad plug-ins, and the
 * adjust dialogs. AcquireStill sends the scanner method to AcquireScannerStill and every other
 * method to AcquirePluginStill. AcquirePluginStill switches on the plug-in method and returns
 * false for any method it does not know. Plug-in replies are text, either tab-separated fields or
 * named properties read with GetPropValue; the file name and angle taken from them go to
 * LoadPluginPicture.
 */
#include "capture/devices/device_backends.h"

#include "capture/adjust/adjust_dialogs.h"
#include "capture/devices/camera_source.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "capture/devices/sane_scanner.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/progress/status_dialog.h"

namespace vantix::capture {

bool AcquirePluginStill(const StillRequest &request, QImage &picture)
{
    switch (request.method) {
    case MethodCanonCd:
    case MethodCanonPr: {
        // The reply's first tab-separated field is the picture file and the second is the angle;
        // value() yields an empty string for a missing field.
        const QStringList reply =
            (request.method == MethodCanonCd ? GetCanonImage() : GetCanonPrImage(false)).split(QLatin1Char('\t'));
        const int angle = PluginPictureAngle(reply.value(1), request.angle, false);
        return LoadPluginPicture(reply.value(0), angle, picture);
    }
    case MethodCanonEos: {
        QString data;
        if (!GetCanonEosImage(data, false, false))
            return false;
        // This plug-in answers with properties instead: "Angle" for the angle and "fil" for the
        // picture file.
        const int angle = PluginPictureAngle(GetPropValue(QStringLiteral("Angle"), data), request.angle, true);
        return LoadPluginPicture(GetPropValue(QStringLiteral("fil"), data), angle, picture);
    }
    case MethodSignaturePad: return GetPadSignature(picture);
    default: return false;
    }
}

bool AcquireScannerStill(const QString &sourceName, QImage &picture)
{
    ShowStatus(TranslateText(QStringLiteral("Scanning..."), QStringLiteral("Skannar...")));
    const int status = ScanWithSane(sourceName, picture);
    // The status window is closed before any failure is reported.
    CloseStatus();
    // kNoScanner is told as an unopened scanner; every other nonzero status is shown with its
    // number and its SANE text.
    if (status == kNoScanner) {
        ShowInfo(TranslateText(QStringLiteral("Could not open the scanner."),
                               QStringLiteral("Misslyckades att öppna twainhanteraren.")));
        return false;
    }
    if (status != 0) {
        ShowInfo(TranslateText(QStringLiteral("Could not get the picture."),
                               QStringLiteral("Misslyckades att hämta bild."))
                 + QStringLiteral(" (fel ") + QString::number(status) + QStringLiteral(") ") + SaneStatusText(status));
        return false;
    }
    // A good status that still left the picture null fails without a message.
    return !picture.isNull();
}

std::unique_ptr<FrameSource> DeviceBackends::OpenFrameSource(const QString &device, const QString &format)
{
    return OpenCameraSource(device, format);
}

bool DeviceBackends::AcquireStill(const StillRequest &request, QImage &picture)
{
    if (request.method == MethodScanner)
        return AcquireScannerStill(request.sourceName, picture);
    return AcquirePluginStill(request, picture);
}

QStringList DeviceBackends::CameraNames()
{
    return CameraDeviceNames();
}

QStringList DeviceBackends::CameraFormats(const QString &device)
{
    // Only RGB, YUY2 and I420 lines are offered, and a line equal to the one before it is dropped.
    return FilterCameraFormats(CameraDeviceFormats(device), QStringLiteral("RGB;YUY2;I420"), false);
}

QStringList DeviceBackends::ScannerNames()
{
    return ListSaneDevices();
}

bool DeviceBackends::ShowCameraSettings(const QString &)
{
    return false; // cameras have no settings window of their own here
}

void DeviceBackends::ShowPluginSettings(int method)
{
    switch (method) {
    case MethodCanonPr: ShowCanonPrSettings(); break;
    case MethodCanonEos: ShowCanonEosSettings(false); break;
    case MethodSignaturePad: ShowPadSettings(); break;
    default: break;
    }
}

QString DeviceBackends::PadVersion()
{
    const QString reply = GetPadVersionInfo(false);
    const QString version = GetPropValue(QStringLiteral("Version"), reply);
    // Falls back to the whole reply when it has no Version property; both are empty when the
    // library cannot be used.
    return version.isEmpty() ? reply : version;
}

void DeviceBackends::ShowPadInformation()
{
    // Passes "Display=1" with the version request and discards the returned text.
    GetPadVersionInfo(true);
}

std::function<void(QImage &)> DeviceBackends::RunAdjustDialog(int kind, const QImage &picture, const QRect &frame)
{
    return RunAdjustDialogFor(kind, picture, frame);
}

bool DeviceBackends::HasAdjustDialog() const
{
    return true;
}

} // namespace vantix::capture
