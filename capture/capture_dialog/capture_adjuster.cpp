/*
 * Plugs the capture dialog into the card database. The installed factory makes an adjuster that
 * opens a new TdlgCapture over the active window and edits the image in place. Uninstalling clears
 * the factory again.
 */
#include "capture/capture_dialog/capture_adjuster.h"

#include "capture/capture_dialog/capture_dialog.h"
#include "database/images/image_export.h"

#include <QApplication>

namespace vantix::capture {
namespace {

class CaptureImageAdjuster : public database::ImageAdjuster
{
public:
    bool AdjustImage(int kind, QImage &image, const QString &settings, const QString &caption,
                     double printedWidthMm) override
    {
        TdlgCapture dialog(QApplication::activeWindow());
        // The arguments are passed in the dialog's own order: width before caption and settings.
        return dialog.AdjustImage(kind, image, printedWidthMm, caption, settings);
    }
};

} // namespace

void InstallCaptureAdjuster()
{
    database::MakeImageAdjuster = [] { return std::make_unique<CaptureImageAdjuster>(); };
}

void UninstallCaptureAdjuster()
{
    database::MakeImageAdjuster = nullptr;
}

} // namespace vantix::capture
