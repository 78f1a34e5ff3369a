/*
 * Makes drawing partly see-through by blending pixels in integer arithmetic, and keeps the shared
 * state this needs: one saved background, a flag that refuses nested blends, and the switch for
 * alpha copies. BlendAlphaForOpacity turns an opacity into the weight of the background. BlendInto
 * mixes each colour channel with that weight and keeps the destination's alpha. The
 * saved-background calls form a sequence: save a rectangle, draw the element, then blend the copy
 * back over it. PaintWithOpacity does the same in one call for a painter.
 */
#include "layout/elements/opacity.h"

#include "foundation/text/text_case.h"
#include "layout/images/graphic.h"
#include "layout/images/image_holder.h"

#include <QPainter>

#include <cmath>
#include <optional>

namespace vantix::layout {
namespace {

std::optional<QImage> g_savedBackground;
bool g_blending = false;
bool g_opacityEnabled = false;

// Sets the nested-blend flag for its lifetime and clears it on every exit from the scope.
struct BlendGuard
{
    BlendGuard() { g_blending = true; }
    ~BlendGuard() { g_blending = false; }
};

int Mix(int source, int dest, int alpha)
{
    // This is a weighted average rounded to nearest: source 255 over dest 0 at alpha 128 gives
    // (32640 + 127) / 255 = 128.
    return (source * alpha + dest * (255 - alpha) + 127) / 255;
}

// Lays source (same size as the part of dest at topLeft) over dest at a constant alpha.
void BlendInto(QImage &dest, const QPoint &topLeft, const QImage &source, const QRect &sourceRect, int alpha)
{
    // The target is clipped to dest, and source rows or columns outside the source image are
    // skipped, so those pixels stay unchanged.
    const QRect target = QRect(topLeft, sourceRect.size()) & dest.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(dest.scanLine(y));
        const int sy = sourceRect.top() + (y - topLeft.y());
        if (sy < 0 || sy >= source.height())
            continue;
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(sy));
        for (int x = target.left(); x <= target.right(); ++x) {
            const int sx = sourceRect.left() + (x - topLeft.x());
            if (sx < 0 || sx >= source.width())
                continue;
            const QRgb s = in[sx];
            const QRgb d = out[x];
            out[x] = qRgba(Mix(qRed(s), qRed(d), alpha), Mix(qGreen(s), qGreen(d), alpha),
                           Mix(qBlue(s), qBlue(d), alpha), qAlpha(d));
        }
    }
}

bool IsBitmapDevice(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    return device && device->devType() == QInternal::Image &&
           painter.transform().type() <= QTransform::TxTranslate;
}

} // namespace

int BlendAlphaForOpacity(int opacity)
{
    const int op = qBound(0, opacity, 100);
    const int n = 255 * (100 - op);
    const int q = n / 100;
    const int r = n % 100;
    // Opacity 70 gives n = 7650, q = 76 and r = 50; q is even, so the half stays at 76.
    if (r > 50 || (r == 50 && (q % 2) == 1))
        return q + 1;
    return q;
}

void SaveCanvasBackground(const QImage &canvas, const QRect &rect, bool /*clearFirst*/)
{
    FreeSavedBackground();
    g_savedBackground = CopyCanvasRect(rect, canvas);
}

void FreeSavedBackground()
{
    g_savedBackground.reset();
}

const QImage *SavedBackground()
{
    return g_savedBackground ? &*g_savedBackground : nullptr;
}

bool BlendSavedBackground(int opacity, const QRect &rect, QImage &canvas, const QImage *sourceCanvas)
{
    return BlendSavedBackgroundAlpha(BlendAlphaForOpacity(opacity), rect, canvas, sourceCanvas);
}

bool BlendSavedBackgroundAlpha(int alpha, const QRect &rect, QImage &canvas, const QImage *sourceCanvas)
{
    const QImage *source = sourceCanvas;
    QRect sourceRect = rect;
    // Without a source canvas the saved copy is read from its own origin, since it holds only the
    // rectangle.
    if (!source) {
        source = SavedBackground();
        sourceRect = QRect(QPoint(0, 0), rect.size());
    }
    if (!source || source->isNull() || rect.isEmpty() || canvas.isNull())
        return false;
    if (g_blending)
        return false;
    const BlendGuard guard;
    // Only the low byte of alpha is used, and the source is converted to the bitmap format first.
    BlendInto(canvas, rect.topLeft(), source->convertToFormat(kBitmapFormat), sourceRect, alpha & 0xFF);
    return true;
}

bool AlphaBlendBitmaps(int alpha, QImage &target, const QImage &source, std::uint8_t alphaFormat)
{
    if (target.isNull() || source.isNull() || source.width() < target.width() ||
        source.height() < target.height())
        return false;
    const int constant = alpha & 0xFF;
    if (alphaFormat != 1) {
        BlendInto(target, QPoint(0, 0), source.convertToFormat(kBitmapFormat), target.rect(), constant);
        return true;
    }
    // Per-pixel alpha: the premultiplied source scaled by the constant alpha, laid over.
    const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < target.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(target.scanLine(y));
        const auto *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const QRgb s = in[x];
            const QRgb d = out[x];
            // The effective source alpha scales the destination's share, while premultiplied
            // colours are scaled by the constant. Source alpha 128 with red 128, constant 255,
            // over red 200 gives (32640 + 25400 + 127) / 255 = 228.
            const int sa = qAlpha(s) * constant / 255;
            auto channel = [&](int sc, int dc) { return (sc * constant + dc * (255 - sa) + 127) / 255; };
            out[x] = qRgba(qMin(255, channel(qRed(s), qRed(d))), qMin(255, channel(qGreen(s), qGreen(d))),
                           qMin(255, channel(qBlue(s), qBlue(d))), qAlpha(d));
        }
    }
    return true;
}

bool BlendBitmapOpacity(int opacity, QImage &target, const QImage &source)
{
    return AlphaBlendBitmaps(BlendAlphaForOpacity(opacity) & 0xFF, target, source, 0);
}

QImage CopyCanvasRect(const QRect &rect, const QImage &canvas)
{
    QImage result = NewBitmap(rect.width(), rect.height());
    if (result.isNull())
        return result;
    QPainter p(&result);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), canvas, rect);
    return result;
}

void PaintWithOpacity(QPainter &painter, const QRect &rect, int opacity,
                      const std::function<void(QPainter &)> &draw)
{
    if (opacity >= 100 || rect.isEmpty()) {
        draw(painter);
        return;
    }
    const int alpha = BlendAlphaForOpacity(opacity);
    if (IsBitmapDevice(painter)) {
        auto *image = static_cast<QImage *>(painter.device());
        // The rectangle is mapped to device pixels and clipped to the image. The background is
        // copied before draw runs so it can be mixed back afterwards.
        const QRect deviceRect = painter.transform().mapRect(rect) & image->rect();
        const QImage background = image->copy(deviceRect);
        draw(painter);
        if (deviceRect.isEmpty())
            return;
        QImage drawn = image->copy(deviceRect);
        // The background is laid over the drawn pixels with weight alpha, so at opacity 70 (alpha
        // 76) the drawing keeps about 179/255 of each pixel.
        BlendInto(drawn, QPoint(0, 0), background, QRect(QPoint(0, 0), deviceRect.size()), alpha);
        painter.save();
        painter.resetTransform();
        painter.setClipping(false);
        painter.setOpacity(1.0);
        // Source mode, with no transform or clip, replaces the device pixels with the blended copy
        // instead of compositing it over the drawing again.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(deviceRect.topLeft(), drawn);
        painter.restore();
        return;
    }
    // Devices that cannot be read back: draw into a layer, lay it on at the opacity.
    const QTransform t = painter.transform();
    // The layer gets the device resolution from the transform's axis scales, never below one pixel
    // per unit, so detail is kept when it is scaled back.
    const double sx = qMax(1.0, std::hypot(t.m11(), t.m12()));
    const double sy = qMax(1.0, std::hypot(t.m21(), t.m22()));
    QImage layer(int(std::ceil(rect.width() * sx)), int(std::ceil(rect.height() * sy)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(painter.renderHints());
        lp.scale(sx, sy);
        lp.translate(-rect.topLeft());
        lp.setFont(painter.font());
        draw(lp);
    }
    painter.save();
    // The layer's opacity is the drawing's weight, (255 - alpha) / 255, times any opacity the
    // painter already had.
    painter.setOpacity(painter.opacity() * (255 - alpha) / 255.0);
    painter.drawImage(QRectF(rect), layer);
    painter.restore();
}

bool OpacityEnabled()
{
    return g_opacityEnabled;
}

void SetOpacityEnabled(bool on)
{
    g_opacityEnabled = on;
}

ImageHolder *FindAlphaCopy(const QString &suffix, const ImageHolder &image)
{
    if (!g_opacityEnabled)
        return nullptr;
    const QString wanted = QStringLiteral("alpha") + suffix;
    for (ImageHolder *owned : image.ownedImages())
        if (SameTextCI(owned->hint(), wanted))
            return owned;
    return nullptr;
}

bool DiscardOpacityCopies(ImageHolder &image, bool putBack)
{
    if (!g_opacityEnabled)
        return false;
    // Original takes precedence: once its picture is put back, putBack is cleared so Front's
    // picture cannot overwrite it. Back is only ever freed.
    if (ImageHolder *original = FindAlphaCopy("Original", image)) {
        if (putBack) {
            image.setPicture(original->picture());
            putBack = false;
        }
        image.freeOwnedImage(original);
    }
    if (ImageHolder *front = FindAlphaCopy("Front", image)) {
        if (putBack)
            image.setPicture(front->picture());
        image.freeOwnedImage(front);
    }
    if (ImageHolder *back = FindAlphaCopy("Back", image))
        image.freeOwnedImage(back);
    return false;
}

} // namespace vantix::layout
