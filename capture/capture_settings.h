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
    // Capture methods: 1 video driver, 2 TWAIN source, 3 image file,
    // 4 not captured, 41/42/43 Canon CD/PR/EOS plug-in, 51 ePad plug-in,
    // 61 DirectShow device.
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
    // Set by the image settings command for the settings dialog's look; not stored.
    bool ImageSettingsHighlight = false;
};

// The settings of this program run.
CaptureSettings &CurrentCaptureSettings();

} // namespace vantix::capture
