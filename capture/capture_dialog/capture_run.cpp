/*
 * Turns the capture settings into one argument set per picture kind and runs those calls through a
 * single TdlgCapture. PlanCaptureCall decides for each kind whether a call happens, and picks its
 * method, source, proportion, angle and split step. CaptureImages asks for kind 1, the photo, and
 * then kind 2, the signature, on the same dialog object. That lets the signature step of a split
 * scan (position 100) use the scan kept by the photo step. The callback runs after each picture
 * the dialog accepted.
 */
#include "capture/capture_dialog/capture_run.h"

#include "capture/capture_dialog/capture_dialog.h"

#include <QCoreApplication>

namespace vantix::capture {

// Only kind 1 counts as the photo; every other kind is read with the signature settings.
std::optional<CaptureCall> PlanCaptureCall(int which, int kind, bool fromFile, const CaptureSettings &s)
{
    const bool photo = kind == 1;
    if ((photo && which == CaptureSignatureOnly) || (!photo && which == CapturePhotoOnly))
        return std::nullopt;
    int method = EffectiveCaptureMethod(photo ? s.PhotoCaptureMethod : s.SignatureCaptureMethod);
    // fromFile is set before the "not used" check, so a file import runs even when the kind's
    // configured method is not used.
    if (fromFile)
        method = MethodFile;
    if (method == MethodNotUsed)
        return std::nullopt;
    const bool both = which == CapturePhotoAndSignature;
    // A split happens only when both pictures are asked for, splitting is enabled and both kinds
    // resolve to the same method. For two scanner kinds, the photo call gets s.SplitPosition and
    // the signature call gets 100.
    const bool split = both && s.SplitEnabled &&
                       EffectiveCaptureMethod(s.PhotoCaptureMethod) == EffectiveCaptureMethod(s.SignatureCaptureMethod);
    CaptureCall call;
    call.method = method;
    call.kind = kind;
    call.splitPosition = split ? (photo ? s.SplitPosition : 100) : 0;
    call.caption = photo ? QStringLiteral("Importera Foto") : QStringLiteral("Importera Signatur");
    call.splitVertical = s.SplitVertical;
    call.captureBoth = photo && both;
    call.scannerUI = photo ? s.PhotoScannerUI : s.SignatureScannerUI;
    // Only camera and scanner calls get a source name; for any other method it stays empty.
    if (method == MethodCamera)
        call.sourceName = photo ? s.PhotoDsSource : s.SignatureDsSource;
    else if (method == MethodScanner)
        call.sourceName = photo ? s.PhotoTwainSource : s.SignatureTwainSource;
    call.fileMethod = photo ? s.PhotoFileMethod : s.SignatureFileMethod;
    call.proportion = photo ? s.PhotoProportion : s.SignatureProportion;
    call.angle = photo ? s.PhotoAngle : s.SignatureAngle;
    call.dsFormat = photo ? s.PhotoDsFormat : s.SignatureDsFormat;
    return call;
}

bool CaptureImages(int which, QImage &photo, QImage &signature, const std::function<void()> &changed, bool fromFile,
                   QWidget *owner)
{
    const CaptureSettings &settings = CurrentCaptureSettings();
    {
        TdlgCapture dialog(owner);
        for (const int kind : {1, 2}) {
            const std::optional<CaptureCall> call = PlanCaptureCall(which, kind, fromFile, settings);
            if (!call)
                continue;
            // When both pictures are taken, queued events are processed after the photo step and
            // before the signature step.
            if (kind == 2 && which == CapturePhotoAndSignature)
                QCoreApplication::processEvents();
            QImage &target = kind == 1 ? photo : signature;
            if (dialog.CaptureImage(call->method, call->kind, call->splitPosition, call->caption, call->splitVertical,
                                    call->captureBoth, call->scannerUI, target, call->sourceName, call->fileMethod,
                                    call->proportion, call->angle, call->dsFormat, QString()) &&
                changed)
                changed();
        }
    }
    // The result looks only at the photo, so a run that captured just a signature returns false
    // unless a photo was already there.
    return !photo.isNull() && photo.width() > 0;
}

} // namespace vantix::capture
