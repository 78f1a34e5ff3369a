#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

// Writing a fixed image's picture and the page background to files the
// user chooses.
namespace vantix::editor {

enum class ExportResult { Written, NothingToExport, SameAsSource, UnsupportedType, WriteFailed };

// The fixed image's bytes from the logo folder when there are any, else a
// copy of its source file; a target that is the source file itself is
// refused either way. The target is replaced only by a complete write.
// A failed write gives its cause in *problem (FileWriteProblem).
ExportResult ExportFixedImageFile(const QByteArray &logoBytes, const QString &sourceFile, const QString &target,
                                  QString *problem = nullptr);
// The background as ".jpg" (quality 70) or ".bmp".
ExportResult ExportBackgroundPicture(const QImage &picture, const QString &target, QString *problem = nullptr);
// The message for a result other than Written: for WriteFailed the cause
// when there is one.
QString ExportResultMessage(ExportResult result, const QString &target, const QString &problem = {});

// A save dialog proposing the file name; "" when cancelled.
QString AskExportFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

} // namespace vantix::editor
