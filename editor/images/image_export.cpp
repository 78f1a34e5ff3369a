/*
 * Writes a fixed image or the page background to a file the user chooses, and turns each outcome
 * into a message. ExportFixedImageFile prefers bytes already held in memory and otherwise copies
 * the source file, refusing a target that resolves to the source. ExportBackgroundPicture
 * re-encodes the picture according to the target's extension. Callers first ask for the target
 * with AskExportFileName, then run an export, then show ExportResultMessage for anything other
 * than Written.
 */
#include "editor/images/image_export.h"

#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "layout/images/graphic.h"
#include "layout/images/image_save.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace vantix::editor {

namespace {

ExportResult writeAll(const QByteArray &bytes, const QString &target, QString *problem)
{
    // The cause of a failure, if WriteWholeFile gives one, comes back through problem.
    if (!WriteWholeFile(target, bytes, problem))
        return ExportResult::WriteFailed;
    return ExportResult::Written;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    // Canonical paths resolve links and ".." only for existing files. When either file is missing,
    // the absolute paths are compared instead.
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

ExportResult ExportFixedImageFile(const QByteArray &logoBytes, const QString &sourceFile, const QString &target,
                                  QString *problem)
{
    // This check comes first, so even bytes from the logo folder never overwrite the source file.
    if (!sourceFile.isEmpty() && sameFile(sourceFile, target))
        return ExportResult::SameAsSource;
    // The source file is read only when there are no logo bytes.
    if (!logoBytes.isEmpty())
        return writeAll(logoBytes, target, problem);
    // A missing source, or a path that is not a regular file, gives NothingToExport.
    if (sourceFile.isEmpty() || !QFileInfo(sourceFile).isFile())
        return ExportResult::NothingToExport;
    QFile source(sourceFile);
    // A source file that cannot be opened is also reported as NothingToExport, not as WriteFailed.
    if (!source.open(QIODevice::ReadOnly))
        return ExportResult::NothingToExport;
    return writeAll(source.readAll(), target, problem);
}

ExportResult ExportBackgroundPicture(const QImage &picture, const QString &target, QString *problem)
{
    if (picture.isNull())
        return ExportResult::NothingToExport;
    // The suffix is lower-cased, so "Photo.JPG" passes, while "x.jpeg" gives UnsupportedType.
    const QString ext = QFileInfo(target).suffix().toLower();
    if (ext != u"jpg" && ext != u"bmp")
        return ExportResult::UnsupportedType;
    // 70 is the quality passed for the save, as the header describes for ".jpg".
    return layout::SaveGraphicToFile(layout::Graphic::FromBitmap(picture), target, 70, problem)
               ? ExportResult::Written
               : ExportResult::WriteFailed;
}

QString ExportResultMessage(ExportResult result, const QString &target, const QString &problem)
{
    switch (result) {
    case ExportResult::Written:
        return {};
    case ExportResult::NothingToExport:
        return TranslateText(QStringLiteral("There is no picture to export."),
                             QStringLiteral("Det finns ingen bild att exportera."));
    case ExportResult::SameAsSource:
        return TranslateText(QStringLiteral("The picture cannot be exported onto its own file."),
                             QStringLiteral("Bilden kan inte exporteras till sin egen fil."));
    case ExportResult::UnsupportedType:
        return TranslateText(QStringLiteral("The picture can only be saved as .jpg or .bmp."),
                             QStringLiteral("Bilden kan bara sparas som .jpg eller .bmp."));
    case ExportResult::WriteFailed:
        // A cause reported by the write replaces the generic text, and the target is not appended
        // to it.
        if (!problem.isEmpty())
            return problem;
        return TranslateText(QStringLiteral("Could not write"), QStringLiteral("Kunde inte skriva")) + u' ' + target;
    }
    // This return is reached only for a value outside the enum's listed cases.
    return {};
}

QString AskExportFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    // The dialog starts with no directory. The proposed name is selected below.
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog is used rather than the platform's, so the object name set above applies to
    // it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(proposed);
    // Both a cancel and an accepted dialog with no selected file give an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace vantix::editor
