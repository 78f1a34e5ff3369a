/*
 * Reads the photo and signature proportion texts of the current capture settings. Each text is a
 * ratio "W:H", optionally followed by a second item that is "px" for pixel sizes or an integer dpi
 * for millimetres. Split is the single parser the readers share. ProportionPixelSize holds the
 * size rule that GetProportionSize, GetProportionDpi and ReadCaptureProportion all use.
 */
#include "capture/settings/proportion.h"

#include "capture/settings/capture_settings.h"
#include "foundation/numbers/conversion.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"

namespace vantix::capture {
namespace {

struct ProportionParts
{
    QString width;
    QString height;
    QString unit; // item 1: a dpi, "px" or empty
};

// The stored form carries ";" where the settings store wrote the TAB.
ProportionParts Split(const QString &proportion)
{
    const QString list = SemicolonToTab(proportion);
    const QString ratio = GetItem(0, list);
    const qsizetype colon = ratio.indexOf(':');
    ProportionParts parts;
    // Without a colon the whole item is the width and the height is empty, which makes the ratio
    // readers fall back or give no ratio.
    parts.width = colon < 0 ? ratio : ratio.left(colon);
    parts.height = colon < 0 ? QString() : ratio.mid(colon + 1);
    parts.unit = GetItem(1, list);
    return parts;
}

// signatureKind lets each caller pass its own number for the signature; every other kind reads the
// photo proportion. The result refers into the settings object rather than a copy.
const QString &ProportionOf(int kind, int signatureKind)
{
    const CaptureSettings &settings = CurrentCaptureSettings();
    return kind == signatureKind ? settings.SignatureProportion : settings.PhotoProportion;
}

} // namespace

double GetProportionRatio(int kind)
{
    const double fallback = kind == 1 ? kDefaultSignatureRatio : kDefaultPhotoRatio;
    const ProportionParts parts = Split(ProportionOf(kind, 1));
    const Converted<double> w = ToDouble(parts.width);
    const Converted<double> h = ToDouble(parts.height);
    // Written as !(x > 0) so that a NaN also falls back. Example: "35:45" gives 0.777…, while
    // "3:0" or "3" gives the fallback.
    if (!w || !h || !(w.value > 0) || !(h.value > 0))
        return fallback;
    return w.value / h.value;
}

bool ProportionPixelSize(const QString &proportion, int &width, int &height)
{
    width = 0;
    height = 0;
    if (proportion.isEmpty())
        return false;
    const ProportionParts parts = Split(proportion);
    int w = 0;
    int h = 0;
    if (parts.unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0) {
        const Converted<std::int32_t> pw = ToInt32(parts.width);
        const Converted<std::int32_t> ph = ToInt32(parts.height);
        if (!pw || !ph)
            return false;
        w = pw.value;
        h = ph.value;
    } else if (IsInteger(parts.unit)) {
        const Converted<std::int32_t> dpi = ToInt32(parts.unit);
        const Converted<double> mmW = ToDouble(parts.width);
        const Converted<double> mmH = ToDouble(parts.height);
        if (!dpi || !mmW || !mmH)
            return false;
        w = int(RoundHalfEven(mmW.value * dpi.value / 25.4));
        h = int(RoundHalfEven(mmH.value * dpi.value / 25.4));
    } else {
        return false; // a ratio only sets no size
    }
    // Rejects negative pixel sizes and millimetre sizes that round to 0.
    if (w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

bool GetProportionSize(int kind, int &width, int &height)
{
    return ProportionPixelSize(ProportionOf(kind, 2), width, height);
}

CaptureProportion ReadCaptureProportion(const QString &proportion)
{
    CaptureProportion result;
    if (proportion.isEmpty())
        return result;
    const ProportionParts parts = Split(proportion);
    const bool pixels = parts.unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0;
    // Called for every unit, so the target size is always reset to 0 x 0 or filled. A millimetre
    // text that gives no size still has its ratio read below.
    const bool sized = ProportionPixelSize(proportion, result.targetWidth, result.targetHeight);
    if (pixels && !sized)
        return result; // pixel sizes that are not whole numbers: nothing usable
    const Converted<double> w = ToDouble(parts.width);
    const Converted<double> h = ToDouble(parts.height);
    if (w && h && w.value > 0 && h.value > 0)
        result.ratio = w.value / h.value;
    return result;
}

int GetProportionDpi(int kind, int widthMm)
{
    int width = 0;
    int height = 0;
    if (widthMm <= 0 || !GetProportionSize(kind, width, height))
        return 0;
    // Example: a target width of 413 px over widthMm 35 gives 413 / 35 * 25.4 = 299.7, rounded to
    // 300.
    return int(RoundHalfEven(double(width) / widthMm * 25.4));
}

} // namespace vantix::capture
