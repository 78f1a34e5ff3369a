#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

// Drawing elements partly see-through: the canvas under an element is kept,
// the element drawn, and the kept copy blended back over it at a constant
// alpha. Opacity 100 is solid, 0 invisible. Nothing here processes events.
namespace vantix::layout {

class ImageHolder;

// round((100 - opacity) x 2.55) with halves to even, computed in integers
// (50 gives 128, 30 gives 178, 10 gives 230, 0 gives 255). Opacities
// outside 0-100 are taken as the nearest end.
int BlendAlphaForOpacity(int opacity);

// The one saved background. The clear-first fill paints nothing and is
// accepted for the callers that ask for it.
void SaveCanvasBackground(const QImage &canvas, const QRect &rect, bool clearFirst = false);
void FreeSavedBackground();
const QImage *SavedBackground();

// Blends the saved background (no source canvas: its (0, 0, w, h) part) or
// the same rectangle of the source canvas over the rectangle of the canvas:
// result = source x alpha / 255 + canvas x (255 - alpha) / 255. False
// without a source, for an empty rectangle, or while another blend runs.
bool BlendSavedBackground(int opacity, const QRect &rect, QImage &canvas,
                          const QImage *sourceCanvas = nullptr);
bool BlendSavedBackgroundAlpha(int alpha, const QRect &rect, QImage &canvas,
                               const QImage *sourceCanvas = nullptr);

// Blends the whole source over the whole target at (0, 0); the source must
// cover the target. alphaFormat 1 uses the source's own (per-pixel) alpha.
bool AlphaBlendBitmaps(int alpha, QImage &target, const QImage &source, std::uint8_t alphaFormat);
// AlphaBlendBitmaps with the blend alpha of the opacity, no per-pixel alpha.
bool BlendBitmapOpacity(int opacity, QImage &target, const QImage &source);

// A new 24-bit bitmap of the rectangle's size holding that part of the canvas.
QImage CopyCanvasRect(const QRect &rect, const QImage &canvas);

// Runs draw on the painter so that what it draws inside rect (painter
// coordinates) ends up at the opacity over what was there. On a bitmap
// painter without rotation or scaling the background is read back and
// blended exactly; on other devices (printer, PDF) the drawing goes through
// a transparent layer painted at the opacity.
void PaintWithOpacity(QPainter &painter, const QRect &rect, int opacity,
                      const std::function<void(QPainter &)> &draw);

// The switch for the hidden alpha copies of image elements.
bool OpacityEnabled();
void SetOpacityEnabled(bool on);

// The first owned image whose hint is "alpha" + suffix (ignoring case);
// none when OpacityEnabled is off.
ImageHolder *FindAlphaCopy(const QString &suffix, const ImageHolder &image);
// Frees the "Original", "Front" and "Back" copies; with putBack the
// picture of "Original" (else "Front") goes back to the image. Always false.
bool DiscardOpacityCopies(ImageHolder &image, bool putBack);

} // namespace vantix::layout
