#pragma once

#include <QSize>
#include <QString>

// The texts of the capture dialog: its caption, the capture button and the
// status bar panels.
namespace vantix::capture {

// The device part of the caption: the source name, for a camera with
// ", Format: " and the format, and the frame size once the camera runs.
QString CaptureSourceText(int method, const QString &sourceName, const QString &format, const QSize &videoSize);
// The caption, then " - " and the source text when there is one.
QString CaptureWindowCaption(const QString &caption, const QString &sourceText);

// The capture button: "Frys" while a live picture runs, else by method.
QString CaptureButtonCaption(int method, bool live);

// The status panels: picture size, cut size with its dpi, zoom, colours
// (empty for a count of 0).
QString StatusSizeText(const QSize &picture);
QString StatusCutText(const QSize &cut, int dpi);
QString StatusZoomText(int percent);
QString StatusColoursText(int colours);

} // namespace vantix::capture
