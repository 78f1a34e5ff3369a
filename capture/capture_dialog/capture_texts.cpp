/*
 * Builds the display strings of the capture dialog: the window caption, the capture button and the
 * status bar panels. Each function builds its string from its arguments alone, sharing no state.
 * Where a text is translated, the two wordings go to TranslateText, which picks one.
 */
#include "capture/capture_dialog/capture_texts.h"

#include "capture/settings/capture_settings.h"
#include "foundation/language/language.h"

namespace vantix::capture {

QString CaptureSourceText(int method, const QString &sourceName, const QString &format, const QSize &videoSize)
{
    QString text = sourceName;
    // The format and frame size are added only for the camera method; every other method gives
    // just the source name, e.g. "Cam, Format: MJPG (640 x 480)".
    if (method == MethodCamera && !format.isEmpty())
        text += QStringLiteral(", Format: ") + format;
    // A default QSize is invalid, so no size is appended until a real frame size is passed.
    if (method == MethodCamera && videoSize.isValid())
        text += QStringLiteral(" (%1 x %2)").arg(videoSize.width()).arg(videoSize.height());
    return text;
}

QString CaptureWindowCaption(const QString &caption, const QString &sourceText)
{
    // With no source text the caption stands alone, without a trailing " - ".
    if (sourceText.isEmpty())
        return caption;
    return caption + QStringLiteral(" - ") + sourceText;
}

QString CaptureButtonCaption(int method, bool live)
{
    // The live state wins over the method, so the button reads "Freeze" whatever device is in use.
    if (live)
        return TranslateText(QStringLiteral("Freeze"), QStringLiteral("Frys"));
    switch (method) {
    case MethodVideo:
    case MethodCamera: return TranslateText(QStringLiteral("Video"), QStringLiteral("Video"));
    case MethodScanner: return TranslateText(QStringLiteral("Scan"), QStringLiteral("Scan"));
    case MethodFile: return TranslateText(QStringLiteral("Open file"), QStringLiteral("Öppna fil"));
    // All three Canon methods share one label, which is not translated.
    case MethodCanonCd:
    case MethodCanonPr:
    case MethodCanonEos: return QStringLiteral("Canon");
    case MethodSignaturePad: return QStringLiteral("ePad");
    // Unknown methods give an empty caption.
    default: return {};
    }
}

QString StatusSizeText(const QSize &picture)
{
    return TranslateText(QStringLiteral("Size"), QStringLiteral("Orginalstorlek: ")) +
           QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height());
}

QString StatusCutText(const QSize &cut, int dpi)
{
    return TranslateText(QStringLiteral("Reduced size: "), QStringLiteral("Storlek: ")) +
           QStringLiteral("%1 x %2 (%3 dpi)").arg(cut.width()).arg(cut.height()).arg(dpi);
}

QString StatusZoomText(int percent)
{
    return QStringLiteral("Zoom: %1%").arg(percent);
}

QString StatusColoursText(int colours)
{
    // A count of 0 leaves the colours panel empty rather than showing "0".
    if (colours == 0)
        return {};
    return TranslateText(QStringLiteral("Colors"), QStringLiteral("Färger")) + QStringLiteral(": ") +
           QString::number(colours);
}

} // namespace vantix::capture
