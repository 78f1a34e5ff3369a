#pragma once

#include "capture/settings/capture_settings.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The card editor's capture command: the photo, the signature or both
// through one capture dialog, each by its kind's capture settings, put into
// the editor's two pictures.
namespace vantix::capture {

enum CaptureWhich : int { CapturePhotoAndSignature = 1, CapturePhotoOnly = 2, CaptureSignatureOnly = 3 };

// The arguments of one capture call.
struct CaptureCall
{
    int method = MethodNotUsed;
    int kind = 1;
    int splitPosition = 0;
    QString caption;
    bool splitVertical = false;
    bool captureBoth = false;
    bool scannerUI = true;
    QString sourceName;
    int fileMethod = 1;
    QString proportion;
    int angle = 0;
    QString dsFormat;
};

// The call for a kind (1 photo, 2 signature) in a run, or nothing when the
// run does not ask for the kind or its method is "not used". fromFile: the
// "importera från fil" items, which take the picture from a file this once.
std::optional<CaptureCall> PlanCaptureCall(int which, int kind, bool fromFile, const CaptureSettings &settings);

// Runs the capture. After each picture taken, changed() lets the editor
// show it and mark the record changed. Returns whether the photo now holds
// a picture, which is when the editor's "Justera" is enabled.
bool CaptureImages(int which, QImage &photo, QImage &signature, const std::function<void()> &changed,
                   bool fromFile = false, QWidget *owner = nullptr);

} // namespace vantix::capture
