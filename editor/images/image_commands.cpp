// The window's image commands: effects applied again after changes, and
// the exports of a fixed image and of the page background.
#include "editor/window/editor_window.h"
#include "editor/images/image_export.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/files/stored_path.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_effects.h"
#include "layout/layout_units.h"

namespace vantix::editor {

using namespace vantix::layout;

// Runs the image effects over one image again and repaints it. Every other reapply method here
// goes through this one.
void TMain::ReapplyObjectImageSettings(ImageControl &image)
{
    ApplyImageEffects(image, QString(), true);
    image.update();
}

void TMain::ReapplyImageSettings()
{
    // Visits every element control on the card panel and redoes only the image controls.
    for (QWidget *control : ElementControls(cardPanel()))
        if (auto *image = dynamic_cast<ImageControl *>(control))
            ReapplyObjectImageSettings(*image);
}

void TMain::ReapplySelectedImageSettings(QWidget *component)
{
    // A given component takes precedence: only that control is redone, and nothing is redone if it
    // is not an image. Without a component, every selected image is redone.
    if (component) {
        if (auto *image = dynamic_cast<ImageControl *>(component))
            ReapplyObjectImageSettings(*image);
        return;
    }
    for (QWidget *control : selectedControls())
        if (auto *image = dynamic_cast<ImageControl *>(control))
            ReapplyObjectImageSettings(*image);
}

void TMain::ExportFixedImage1Click()
{
    auto *image = dynamic_cast<ImageControl *>(document().CurrentObject.data());
    // The export acts only when the current object is a fixed image and it is the only selected
    // object. Otherwise it returns without a message.
    if (!image || AsElement(image)->kind() != KindFixedImage || selectedControls().size() != 1)
        return;
    const QString target =
        AskExportFileName(this, TranslateText(QStringLiteral("Export fixed image"), QStringLiteral("Exportera fast bild")),
                          ExtractFileNameOnly(image->fileReference, true), QStringLiteral("*.*"));
    // A cancelled file dialog leaves everything as it was.
    if (target.isEmpty())
        return;
    QByteArray logo;
    TempLogoFolder &folder = m_model->logoFolder();
    // Bytes from the logo folder take precedence. If LoadLogoFile fails, logo stays empty and the
    // export falls back to copying the source file.
    if (folder.LoadLogoFile(image->fileReference))
        logo = folder.currentImage();
    // An empty file reference gives an empty source, which skips the check that the target is the
    // source itself.
    const QString source =
        image->fileReference.isEmpty() ? QString() : StoredToNative(ExpandStoredPath(image->fileReference));
    QString problem;
    const ExportResult result = ExportFixedImageFile(logo, source, target, &problem);
    // Any result other than Written is shown as a warning.
    if (result != ExportResult::Written)
        ShowMessageBox(ExportResultMessage(result, target, problem), MbIconWarning, MbOk);
}

void TMain::ExportBackgroundImage1Click()
{
    // Both a loaded picture and a stored name are required. The name supplies the file name
    // proposed in the save dialog.
    if (m_backgroundPicture.isNull() || document().BackgroundName.isEmpty()) {
        ShowMessageBox(ExportResultMessage(ExportResult::NothingToExport, QString()), MbIconWarning, MbOk);
        return;
    }
    const QString target = AskExportFileName(
        this, TranslateText(QStringLiteral("Export background image"), QStringLiteral("Exportera bakgrundsbild")),
        ExtractFileNameOnly(document().BackgroundName, true), QStringLiteral("Bilder (*.jpg *.bmp)"));
    if (target.isEmpty())
        return;
    QString problem;
    // The extension check happens in ExportBackgroundPicture. A name typed with another extension
    // ends in the UnsupportedType message.
    const ExportResult result = ExportBackgroundPicture(m_backgroundPicture, target, &problem);
    if (result != ExportResult::Written)
        ShowMessageBox(ExportResultMessage(result, target, problem), MbIconWarning, MbOk);
}

} // namespace vantix::editor
