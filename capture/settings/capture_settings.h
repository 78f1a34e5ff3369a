#pragma once

#include <QString>

#include <cstdint>

// The capture settings of the program run: which method delivers the photo
// and the signature and from which source, how one scan is split into both,
// the target proportions and the capture dialog's preview state. The main
// window loads them when a project opens and saves them; the capture
// dialogs and the card view read them.
namespace vantix::capture {

struct CaptureSettings
{
    // Capture methods (CaptureMethodCode below): 1 video driver (read as
    // 61), 2 scanner, 3 image file, 4 not captured, 41/42/43 Canon CD/PR/EOS
    // plug-in, 51 ePad plug-in, 61 camera.
    int PhotoCaptureMethod = 3;
    int SignatureCaptureMethod = 4;
    QString PhotoVideoDriver;     // empty: the standard driver
    QString PhotoTwainSource;     // empty: the default source
    int PhotoFileMethod = 1;      // 0 with preview, 1 without
    QString SignatureVideoDriver;
    QString SignatureTwainSource;
    int SignatureFileMethod = 1;
    int SplitPosition = 75; // percent of the scan
    bool SplitVertical = false;
    bool SplitEnabled = true;
    bool PhotoScannerUI = true; // show the scanner's own dialog
    bool SignatureScannerUI = true;
    bool ImportBoth = true; // one import supplies photo and signature
    QString PhotoDsSource;
    QString PhotoDsFormat; // empty: the device's standard format
    QString SignatureDsSource;
    QString SignatureDsFormat;
    // Target sizes: "W:H", optionally TAB and a resolution in dpi (W and H
    // in millimetres) or TAB "px" (W and H in pixels); empty: the default.
    QString PhotoProportion;
    QString SignatureProportion;
    QString CapturePreviewArea;
    bool CapturePreviewChanged = false; // the preview area is saved only when set
    int CaptureAdjustControls = 0;
    std::int32_t CaptureOverlayColor = 0x808080; // stored colour (red in the low byte): grey
    int CaptureOverlayAlpha = 127;
    // Degrees (0, 90, 180, 270) by which every captured picture is turned;
    // set by the settings dialog and never stored, so each run starts at 0.
    int PhotoAngle = 0;
    int SignatureAngle = 0;
    // Set by the main window's image-settings command: the settings dialog
    // paints its tab pages highlighted from then on.
    bool ImageSettingsHighlight = false;
};

// Capture method codes.
enum CaptureMethodCode : int {
    MethodVideo = 1,
    MethodScanner = 2,
    MethodFile = 3,
    MethodNotUsed = 4,
    MethodCanonCd = 41,
    MethodCanonPr = 42,
    MethodCanonEos = 43,
    MethodSignaturePad = 51,
    MethodCamera = 61,
};

// Cameras are reached one way only here: a stored video-driver method
// reads as the camera method.
int EffectiveCaptureMethod(int method);

// The settings of this program run.
CaptureSettings &CurrentCaptureSettings();

} // namespace vantix::capture
