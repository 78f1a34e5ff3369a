/*
 * Applies the image effects of a layout record to an ImageHolder's picture: colour-key
 * transparency (from a colour text or a keypad edge pixel, optionally flood-filled from that
 * pixel), grey scale or a line raster, then opacity blended over what lies beneath. Both entry
 * points stretch the source picture into a new bitmap of the target size, run ApplyPixelEffects on
 * it, may compose it over a background, and store the result back in the holder. An owned image
 * hinted "imCash" keeps the picture from before the effects, so that later runs can start from it
 * again. A background captured by CaptureEffectBackground is held in one process-wide slot and
 * used instead of a freshly composed one until FreeEffectBackground.
 */
#include "layout/images/image_effects.h"

#include "foundation/graphics/hex_color.h"

#include "foundation/numbers/conversion.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "layout/images/image_holder.h"
#include "layout/images/image_rotate.h"
#include "layout/elements/opacity.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vantix::layout {
namespace {

const QString kCacheHint = QStringLiteral("imCash");

// This is a single slot shared by every call: CaptureEffectBackground fills it,
// FreeEffectBackground empties it, and ApplyImageEffects reads it through EffectBackground.
std::optional<QImage> g_effectBackground;

// "RRGGBB", optionally after "$". A text that is no colour reads as white,
// as the stored value -1 has all three bytes at 255.
QRgb ParseRrggbb(const QString &text)
{
    int red = 255, green = 255, blue = 255;
    SplitHexColor(text.trimmed(), red, green, blue);
    return qRgb(red, green, blue);
}

// Alpha is ignored. Example: key (200,100,50) with tolerance 10 matches (205,95,60), but not
// (211,100,50).
bool Matches(QRgb pixel, QRgb key, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(key)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(key)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(key)) <= tolerance;
}

QString PropsOf(const ImageHolder &image, const QString &props)
{
    // Given properties may use ";" as separator; without them the holder's Hint record is
    // converted instead.
    if (!props.isEmpty())
        return SemicolonToTab(props);
    return LayoutRecordToProps(image.hint());
}

// The opacity step runs only for a whole number between 1 and 99.
std::optional<int> OpacityStep(const QString &props)
{
    // A value that does not parse, the default 100, and 0 all mean no step. Example: "opa=50"
    // gives 50, "opa=100" gives none.
    const auto opa = ToInt32(GetPropValueDef("opa", props, "100"));
    if (!opa || opa.value <= 0 || opa.value >= 100)
        return std::nullopt;
    return opa.value;
}

// Transparency and effect of the record on a working bitmap; nothing when
// the edge position is invalid. The bool is the transparency result.
std::optional<bool> ApplyPixelEffects(Graphic &working, const QString &props)
{
    bool result = false;
    const QString trp = GetPropValueDef("trp", props, "0");
    if (trp != "0") {
        QRgb key = 0;
        int spread = 0;
        int seedX = -1;
        int seedY = -1;
        // A one- or two-character integer is a keypad edge position, and any other text is a
        // colour. Example: "7" keys on the top-left pixel, while "FF0000" is parsed as RRGGBB.
        if (trp.size() < 3 && IsInteger(trp)) {
            int x = 0;
            int y = 0;
            if (!GetEdgePixelPosition(trp.toInt(), working.size(), x, y))
                return std::nullopt;
            key = working.image().pixel(x, y);
            // Only when tpf is given is the edge pixel used as a flood-fill seed, widened by tpf
            // pixels; otherwise seedX stays -1 and every matching pixel is keyed.
            spread = GetPropInt("tpf", props, -1);
            if (spread != -1) {
                seedX = x;
                seedY = y;
            }
        } else {
            key = ParseRrggbb(trp);
        }
        result = MakeBitmapTransparent(working, key, GetPropInt("tpt", props, 0), spread, seedY, seedX);
    }
    const QString effect = GetPropValue("ImFx", props);
    if (SameTextCI(effect, "GrayScale")) {
        ConvertBitmapToGreyScale(working);
    } else if (SameTextCI(effect, "Line")) {
        // Text that does not parse becomes 0, and LineEffectSpacing then returns 255.
        const double hei = ToDouble(GetPropValueDef("hei", props, "40")).valueOr(0.0);
        const double space = ToDouble(GetPropValueDef("ImFxLineSpace", props, "1")).valueOr(0.0);
        // The angle passed here is always 0, so the line effect never rotates on this path.
        ApplyLineEffect(working, GetPropInt("ImFxLineThreshold", props, 127),
                        LineEffectSpacing(working.height(), hei, space), 0,
                        ParseRrggbb(GetPropValueDef("ImFxLineColor", props, "000000")));
    }
    return result;
}

Graphic StretchedWorkingBitmap(const Graphic &source, int width, int height)
{
    // The white bitmap shows through where the source is keyed transparent or has alpha, so those
    // pixels end up white in the working bitmap.
    QImage bitmap = NewBitmap(width, height);
    if (!bitmap.isNull()) {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        source.draw(p, QRectF(0, 0, width, height));
    }
    return Graphic::FromBitmap(bitmap);
}

QImage DrawOver(const QImage &background, const Graphic &working, bool stretch)
{
    // With stretch the working bitmap is scaled to the whole background; without it, it is drawn
    // at its own size at the origin.
    QImage composed = background.convertToFormat(kBitmapFormat);
    QPainter p(&composed);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch)
        working.draw(p, QRectF(composed.rect()));
    else
        working.draw(p, QRectF(0, 0, working.width(), working.height()));
    return composed;
}

} // namespace

QString LayoutRecordToProps(const QString &record)
{
    // Example: "trp1\topa=50" becomes "trp=1\topa=50"; an item shorter than three characters gets
    // "=" at its end, so "ab" becomes "ab=".
    QStringList items = record.split(kTab);
    for (QString &item : items)
        if (!item.isEmpty() && !item.contains('='))
            item.insert(qMin<qsizetype>(3, item.size()), '=');
    return items.join(kTab);
}

bool HasImageEffects(const QString &props)
{
    const QString p = SemicolonToTab(props);
    if (HasProp("trp", p) && GetPropValue("trp", p) != "0")
        return true;
    if (HasProp("opa", p) && GetPropValue("opa", p) != "0")
        return true;
    return !GetPropValue("ImFx", p).isEmpty();
}

ImageHolder *FindCachedPicture(const ImageHolder &image)
{
    // The first owned image carrying the hint is the one used.
    for (ImageHolder *owned : image.ownedImages())
        if (owned->hint() == kCacheHint)
            return owned;
    return nullptr;
}

bool HasCachedPicture(const ImageHolder &image)
{
    return FindCachedPicture(image) != nullptr;
}

bool ControlHasImageEffects(const ImageHolder &image)
{
    return HasImageEffects(LayoutRecordToProps(image.hint())) || HasCachedPicture(image);
}

ImageHolder *CachePicture(ImageHolder &image, const Graphic *graphic)
{
    // An existing cache is reused, so repeated calls do not create more owned images.
    ImageHolder *cache = FindCachedPicture(image);
    if (!cache)
        cache = image.createOwnedImage(kCacheHint);
    if (graphic) {
        cache->setPicture(*graphic);
        // With a graphic the result is null, so a caller that needs the cache holder must pass
        // none, as ApplyImageEffects does.
        return nullptr;
    }
    cache->setPicture(image.picture());
    return cache;
}

bool RestoreCachedPicture(ImageHolder &image, bool putBack)
{
    ImageHolder *cache = FindCachedPicture(image);
    if (!cache)
        return false;
    // With putBack false the cache is dropped and the current picture stays.
    if (putBack)
        image.setPicture(cache->picture());
    image.freeOwnedImage(cache);
    return true;
}

bool ApplyImageEffects(ImageHolder &image, const QString &props, bool useCache)
{
    const QString p = PropsOf(image, props);
    // This check reads the holder's Hint and its cache, not p, so effects given only in props are
    // ignored when neither is present.
    if (!ControlHasImageEffects(image))
        return false;

    Graphic source = image.picture();
    if (useCache) {
        // With caching, effects start from the cached picture, and the cache is made from the
        // current picture on first use. With no effects left, the cached picture is put back, the
        // cache is freed, and false is returned.
        if (HasImageEffects(p)) {
            const ImageHolder *cache = FindCachedPicture(image);
            source = cache ? cache->picture() : CachePicture(image)->picture();
        } else {
            RestoreCachedPicture(image, true);
            return false;
        }
    }

    const QRect r = image.geometry();
    // The working bitmap takes the holder's geometry size, so the effects are computed at the size
    // the element is shown.
    Graphic working = StretchedWorkingBitmap(source, r.width(), r.height());
    if (working.isEmpty())
        return false;
    const std::optional<bool> result = ApplyPixelEffects(working, p);
    // An invalid edge position ends here, before the holder's picture is changed.
    if (!result)
        return false;

    if (const std::optional<int> opacity = OpacityStep(p)) {
        QImage background;
        // A captured background is preferred over composing the items drawn before the holder.
        if (const QImage *captured = EffectBackground())
            background = *captured;
        else
            ComposeBackgroundUnder(image, background);
        if (!background.isNull()) {
            QImage composed = DrawOver(background, working, image.stretch());
            image.setPicture(Graphic::FromBitmap(composed));
            BlendBitmapOpacity(*opacity, composed, background);
            working = Graphic::FromBitmap(composed);
        }
    }
    // When there is no opacity step or no background, the working bitmap is stored without
    // blending.
    image.setPicture(working);
    return *result;
}

bool DrawImageWithEffects(int left, int top, int width, const QImage *canvas, ImageHolder &image, int height)
{
    if (!ControlHasImageEffects(image))
        return false;
    const QString p = LayoutRecordToProps(image.hint());
    QImage background;
    if (canvas)
        background = CopyCanvasRect(QRect(left, top, width, height), *canvas);

    Graphic working = StretchedWorkingBitmap(image.picture(), width, height);
    if (working.isEmpty())
        return false;
    const std::optional<bool> transparency = ApplyPixelEffects(working, p);
    if (!transparency)
        return false;
    bool result = *transparency;

    // On this path the working bitmap is always stretched over the canvas copy.
    if (canvas && !background.isNull())
        working = Graphic::FromBitmap(DrawOver(background, working, true));
    if (const std::optional<int> opacity = OpacityStep(p); opacity && canvas && !background.isNull()) {
        image.setPicture(working);
        QImage blended = working.image();
        // When blending runs, its result replaces the transparency result.
        result = BlendBitmapOpacity(*opacity, blended, background);
        working = Graphic::FromBitmap(blended);
    }
    image.setPicture(working);
    return result;
}

bool MakeBitmapTransparent(Graphic &bitmap, QRgb key, int tolerance, int spread, int seedY, int seedX)
{
    // toBitmap lets metafiles and any raster kind be keyed the same way, as one 24-bit copy.
    const QImage src = bitmap.toBitmap();
    if (src.isNull())
        return false;
    const int w = src.width();
    const int h = src.height();
    const bool seeded = seedX >= 0;
    std::vector<char> marked;
    if (seeded) {
        // A seed outside the bitmap returns false and leaves the bitmap unchanged.
        if (seedX >= w || seedY < 0 || seedY >= h)
            return false;
        marked.assign(std::size_t(w) * h, 0);
        // A queue that grows as needed, so large regions are filled completely.
        std::vector<QPoint> queue;
        queue.reserve(1024);
        // When the seed pixel does not match, nothing is marked, but the bitmap is still rebuilt
        // and keyed below.
        if (Matches(src.pixel(seedX, seedY), key, tolerance)) {
            marked[std::size_t(seedY) * w + seedX] = 1;
            queue.emplace_back(seedX, seedY);
        }
        // This is a breadth-first fill that advances a head index instead of popping. Each pixel
        // is marked before it is pushed, so it enters the queue at most once, and the queue holds
        // at most w*h points.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const QPoint pt = queue[head];
            const QPoint neighbours[] = {
                {pt.x() + 1, pt.y()}, {pt.x() - 1, pt.y()}, {pt.x(), pt.y() + 1}, {pt.x(), pt.y() - 1}};
            for (const QPoint &n : neighbours) {
                if (n.x() < 0 || n.x() >= w || n.y() < 0 || n.y() >= h)
                    continue;
                char &m = marked[std::size_t(n.y()) * w + n.x()];
                if (!m && Matches(src.pixel(n), key, tolerance)) {
                    m = 1;
                    queue.push_back(n);
                }
            }
        }
    }
    auto isMarked = [&](int x, int y) {
        return x >= 0 && x < w && y >= 0 && y < h && marked[std::size_t(y) * w + x];
    };
    const QRgb keyPixel = key | 0xFF000000;
    QImage result(w, h, kBitmapFormat);
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            bool hit = false;
            if (seeded) {
                hit = isMarked(x, y);
                // The spread widens the marked area in a cross shape. Example: with spread 2, a
                // pixel counts as hit when a marked pixel lies 1 or 2 steps away in the same row
                // or column.
                for (int d = 1; !hit && d <= spread; ++d)
                    hit =
                        isMarked(x + d, y) || isMarked(x - d, y) || isMarked(x, y + d) || isMarked(x, y - d);
            } else {
                hit = Matches(in[x], key, tolerance);
            }
            // A hit pixel takes the exact key colour, so the exact-match keying in ApplyColourKey
            // also removes pixels that only matched within the tolerance.
            out[x] = hit ? keyPixel : in[x];
        }
    }
    bitmap = Graphic::FromBitmap(result);
    bitmap.setTransparent(true, key);
    // Once the source is valid, this is always true, because setTransparent has just set it.
    return bitmap.transparent();
}

int Luminance(QRgb c)
{
    // The weights add up to 256, so the result stays within 0-255; white gives 255.
    return (77 * qRed(c) + 150 * qGreen(c) + 29 * qBlue(c)) >> 8;
}

void ConvertBitmapToGreyScale(Graphic &bitmap)
{
    QImage image = bitmap.toBitmap();
    if (image.isNull())
        return;
    auto grey = [](QRgb c) {
        if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
            return c;
        const int l = Luminance(c);
        return qRgba(l, l, l, qAlpha(c));
    };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = grey(line[x]);
    }
    const bool transparent = bitmap.transparent();
    const QRgb key = bitmap.transparentColor();
    bitmap = Graphic::FromBitmap(image);
    if (transparent)
        bitmap.setTransparent(true, grey(key | 0xFF000000));
}

int LineEffectSpacing(int bitmapHeight, double heightMm, double lineSpaceMm)
{
    // Example: a 200-pixel bitmap with hei 40 and ImFxLineSpace 1 has 40 lines, so the spacing is
    // 5. A zero hei or zero line space gives 255.
    const double lines = lineSpaceMm != 0.0 ? heightMm / lineSpaceMm : 0.0;
    const double spacing = lines != 0.0 ? bitmapHeight / lines : HUGE_VAL;
    if (!std::isfinite(spacing) || spacing >= 255.0)
        return 255;
    return int(std::clamp<std::int64_t>(RoundHalfEven(spacing), 1, 255));
}

void ApplyLineEffect(Graphic &bitmap, int threshold, int spacing, int angle, QRgb colour)
{
    QImage src = bitmap.toBitmap();
    if (src.isNull())
        return;
    threshold = qBound(0, threshold, 255);
    spacing = qBound(1, spacing, 255);
    // Rotating the source, drawing the lines, and then rotating by 360 - angle makes the lines run
    // at the angle.
    if (angle >= 1)
        RotateBitmap(angle, src);
    const int w = src.width();
    const int h = src.height();
    QImage lines = NewBitmap(w, h);
    const QRgb ink = colour | 0xFF000000;
    auto put = [&](int x, int y) {
        if (y >= 0 && y < h)
            reinterpret_cast<QRgb *>(lines.scanLine(y))[x] = ink;
    };
    // Lines fall on rows spacing-1, 2*spacing-1 and so on; with spacing 5 they are rows 4, 9, 14.
    for (int y = spacing - 1; y < h; y += spacing) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // A pixel at or above the threshold gets a one-pixel line, and a darker pixel gets up
            // to three rows.
            if (Luminance(in[x]) >= threshold) {
                put(x, y);
            } else {
                put(x, y - 1); // row 0 has no row above
                put(x, y);
                if (y < h - 2)
                    put(x, y + 1);
            }
        }
    }
    if (angle >= 1)
        RotateBitmap(360 - angle, lines);
    bitmap = Graphic::FromBitmap(lines);
    // The white ground is keyed out, so only the ink shows when the bitmap is drawn.
    bitmap.setTransparent(true, qRgb(255, 255, 255));
}

bool GetEdgePixelPosition(int position, const QSize &graphic, int &x, int &y)
{
    if (position < 1 || position > 9)
        return false;
    // Example: position 7 gives (0,0) at the top left, 3 gives (w-1,h-1) at the bottom right, and
    // 5 gives the centre.
    const int column = (position - 1) % 3; // 0 left, 1 middle, 2 right
    const int row = (position - 1) / 3;    // 0 bottom, 1 middle, 2 top
    x = column == 0 ? 0 : (column == 1 ? graphic.width() / 2 : graphic.width() - 1);
    y = row == 2 ? 0 : (row == 1 ? graphic.height() / 2 : graphic.height() - 1);
    return true;
}

QRgb GetEdgePixelColour(int position, const QImage &graphic)
{
    int x = 0;
    int y = 0;
    if (graphic.isNull() || !GetEdgePixelPosition(position, graphic.size(), x, y))
        return kInvalidEdgeColour;
    return graphic.pixel(x, y) & 0x00FFFFFF;
}

bool ComposeBackgroundUnder(const ImageHolder &image, QImage &out)
{
    const QSize parent = image.parentSize();
    const QRect own = image.geometry();
    // Items are painted in parent coordinates on a white bitmap of the parent's size, and only the
    // holder's own rectangle is cut out afterwards.
    QImage composition = NewBitmap(parent.width(), parent.height());
    if (composition.isNull() || own.isEmpty())
        return false;
    {
        QPainter p(&composition);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const CardItem *item : image.itemsBefore()) {
            // The holder itself and any item that does not overlap its rectangle are skipped.
            if (!item || item == &image || !item->geometry().intersects(own))
                continue;
            p.save();
            item->drawOn(p);
            p.restore();
        }
    }
    out = CopyCanvasRect(own, composition);
    return !out.isNull();
}

bool CaptureEffectBackground(const ImageHolder &image)
{
    // The old capture is freed first, so a failed capture leaves none behind.
    FreeEffectBackground();
    QImage background;
    if (!ComposeBackgroundUnder(image, background))
        return false;
    g_effectBackground = background;
    return true;
}

void FreeEffectBackground()
{
    g_effectBackground.reset();
}

const QImage *EffectBackground()
{
    // The pointer refers into the global slot and becomes invalid after FreeEffectBackground or
    // the next capture.
    return g_effectBackground ? &*g_effectBackground : nullptr;
}

} // namespace vantix::layout
