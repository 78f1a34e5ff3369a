/*
 * Turns bitmaps and PNG images and writes the results back into image holders. Quarter turns copy
 * pixels directly. Other angles use inverse mapping: each output pixel looks up the source pixel
 * its centre came from, in doubled coordinates so that pixel centres fall on integers.
 * RotateBitmapByAngle keeps a square of side max(W, H), while RotatePngByAngle grows the canvas to
 * the turned picture's bounding box.
 */
#include "layout/images/image_rotate.h"

#include "foundation/numbers/rounding.h"
#include "layout/images/image_holder.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace vantix::layout {
namespace {

// Reads a scan line as QRgb values, which holds only for 32-bit pixel formats.
QRgb *Line(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

const QRgb *ConstLine(const QImage &image, int y)
{
    return reinterpret_cast<const QRgb *>(image.constScanLine(y));
}

// Delphi-style div: truncation towards zero.
int DivTrunc(std::int64_t a, int b)
{
    // C++ integer division already truncates, so -3 / 2 gives -1, not the floor -2.
    return int(a / b);
}

// Rotates a bitmap already centred on its square of the given side.
QImage RotateSquare(const QImage &square, double angle, int cx, int cy, QRgb background)
{
    const int side = square.width();
    const double theta = -angle * std::numbers::pi / 180.0;
    const double sinT = std::sin(theta);
    const double cosT = std::cos(theta);
    QImage result(side, side, kBitmapFormat);
    for (int y = 0; y < side; ++y) {
        QRgb *out = Line(result, y);
        // Doubled offsets from the centre put each pixel centre on an odd integer: with cx = 10, x
        // = 10 gives u = 1 and x = 9 gives u = -1. At angle 0, u = -1 rounds to -1, and (-1 - 1) /
        // 2 = -1, so sx = 9 and each pixel maps to itself.
        const std::int64_t v = 2 * std::int64_t(y - cy) + 1;
        for (int x = 0; x < side; ++x) {
            const std::int64_t u = 2 * std::int64_t(x - cx) + 1;
            const int sx = DivTrunc(RoundHalfEven(u * cosT - v * sinT) - 1, 2) + cx;
            const int sy = DivTrunc(RoundHalfEven(u * sinT + v * cosT) - 1, 2) + cy;
            if (sx >= 0 && sx < side && sy >= 0 && sy < side)
                out[x] = ConstLine(square, sy)[sx];
            else
                out[x] = background | 0xFF000000;
        }
    }
    return result;
}

QImage RotateByAngle(const QImage &source, int angle, int centreX, QRgb background, int centreY)
{
    const QImage bitmap = ToBitmap24(source);
    const int w = bitmap.width();
    const int h = bitmap.height();
    const int side = qMax(w, h);
    QImage square(side, side, kBitmapFormat);
    square.fill(background | 0xFF000000);
    const int dx = (side - w) / 2;
    const int dy = (side - h) / 2;
    {
        QPainter p(&square);
        // Source mode copies the pixels as they are instead of blending them over the background
        // fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dx, dy, bitmap);
    }
    // Given centres are in the picture's own coordinates and are shifted onto the square: a 100 x
    // 60 picture gets dy = 20, so the default centre (50, 30) becomes (50, 50).
    const int cx = (centreX == -1 ? w / 2 : centreX) + dx;
    const int cy = (centreY == -1 ? h / 2 : centreY) + dy;
    return RotateSquare(square, angle, cx, cy, background);
}

} // namespace

void RotateBitmap90(QImage &bitmap)
{
    const QImage src = ToBitmap24(bitmap);
    const int w = src.width();
    const int h = src.height();
    // Width and height swap for a quarter turn; with H = 2 the source pixel (0, 0) lands at (1,
    // 0).
    QImage dst(h, w, kBitmapFormat);
    for (int y = 0; y < h; ++y) {
        const QRgb *in = ConstLine(src, y);
        for (int x = 0; x < w; ++x)
            Line(dst, x)[h - 1 - y] = in[x];
    }
    bitmap = dst;
}

void RotateBitmap270(QImage &bitmap)
{
    const QImage src = ToBitmap24(bitmap);
    const int w = src.width();
    const int h = src.height();
    QImage dst(h, w, kBitmapFormat);
    for (int y = 0; y < h; ++y) {
        const QRgb *in = ConstLine(src, y);
        for (int x = 0; x < w; ++x)
            Line(dst, w - 1 - x)[y] = in[x];
    }
    bitmap = dst;
}

void RotateBitmap180(QImage &bitmap)
{
    const QImage src = ToBitmap24(bitmap);
    const int w = src.width();
    const int h = src.height();
    QImage dst(w, h, kBitmapFormat);
    for (int y = 0; y < h; ++y) {
        const QRgb *in = ConstLine(src, y);
        QRgb *out = Line(dst, h - 1 - y);
        for (int x = 0; x < w; ++x)
            out[w - 1 - x] = in[x];
    }
    bitmap = dst;
}

void RotateBitmap(int angle, QImage &bitmap)
{
    bitmap = ToBitmap24(bitmap);
    if (bitmap.isNull())
        return;
    // Only exactly 90, 180 and 270 take the quarter turns; -90, 450 and any other value go through
    // the square rotation on white, and 0 leaves the bitmap only converted.
    switch (angle) {
    case 90:
        RotateBitmap90(bitmap);
        break;
    case 180:
        RotateBitmap180(bitmap);
        break;
    case 270:
        RotateBitmap270(bitmap);
        break;
    default:
        RotateBitmapByAngle(angle, bitmap, -1, qRgb(255, 255, 255), -1);
        break;
    }
}

void RotateBitmapByAngle(int angle, QImage &bitmap, int centreX, QRgb background, int centreY)
{
    if (angle == 0 || bitmap.isNull())
        return;
    bitmap = RotateByAngle(bitmap, angle, centreX, background, centreY);
}

void RotateImageByAngle(const ImageHolder &source, ImageHolder &target, int angle, int centreY, int centreX)
{
    // The target keeps its picture when the angle is 0 or the source yields no bitmap.
    if (angle == 0)
        return;
    const QImage bitmap = source.picture().toBitmap();
    if (bitmap.isNull())
        return;
    target.setPicture(
        Graphic::FromBitmap(RotateByAngle(bitmap, angle, centreX, qRgb(255, 255, 255), centreY)));
}

double NormalizeAngle(double degrees)
{
    // Keeps the fractional part of the turn and shifts negatives up: -450 gives -1.25 turns,
    // fraction -0.25, which is -90 degrees, then 270.
    double a = degrees / 360.0;
    a = (a - std::trunc(a)) * 360.0;
    if (a < 0)
        a += 360.0;
    return a;
}

void RotatePngByAngle(const QImage &png, QImage &target, int angle)
{
    if (png.isNull())
        return;
    // Grey and palette images are handled as RGB, or RGBA when they carry alpha.
    const bool alpha = png.hasAlphaChannel();
    const QImage src = png.convertToFormat(alpha ? QImage::Format_ARGB32 : kBitmapFormat);
    const int w = src.width();
    const int h = src.height();
    const float theta = float(-NormalizeAngle(angle) * 2.0 * std::numbers::pi / 360.0);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    // A turn that moves the farthest pixel by about one pixel or less returns the converted source
    // unchanged.
    if (std::fabs(theta) * float(qMax(w, h)) <= 1.0f) {
        target = src;
        return;
    }
    // The new canvas bounds the turned rectangle: 100 x 50 at 90 degrees has s = -1 and c about 0,
    // giving nw = 50 and nh = 100.
    const int nw = int(std::llabs(RoundHalfEven(h * s)) + std::llabs(RoundHalfEven(w * c)));
    const int nh = int(std::llabs(RoundHalfEven(w * s)) + std::llabs(RoundHalfEven(h * c)));
    QImage result(nw, nh, src.format());
    // Uncovered pixels take the bottom-left pixel's colour, fully transparent when the image has
    // alpha and opaque otherwise.
    const QRgb outside = src.pixel(0, h - 1) & 0x00FFFFFF;
    for (int y = 0; y < nh; ++y) {
        QRgb *out = Line(result, y);
        const float d = float(2 * y - nh + 1);
        for (int x = 0; x < nw; ++x) {
            const float cc = float(2 * x - nw + 1);
            const int sx = DivTrunc(w - 1 + RoundHalfEven(c * cc - s * d), 2);
            const int sy = DivTrunc(h - 1 + RoundHalfEven(s * cc + c * d), 2);
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                out[x] = ConstLine(src, sy)[sx];
            else
                out[x] = alpha ? outside : (outside | 0xFF000000);
        }
    }
    target = result;
}

bool DrawGraphicToBitmap(const Graphic *graphic, QImage *bitmap)
{
    if (!graphic || !bitmap || graphic->isEmpty())
        return false;
    const QImage drawn = graphic->toBitmap();
    if (drawn.isNull())
        return false;
    *bitmap = drawn;
    return true;
}

void ImageToTransparentBitmap(int width, int height, ImageHolder &image)
{
    const QRect r = image.geometry();
    const int w = width == 0 ? r.width() : width;
    const int h = height == 0 ? r.height() : height;
    QImage bitmap = NewBitmap(w, h);
    if (bitmap.isNull())
        return;
    {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        image.picture().draw(p, QRectF(0, 0, w, h));
    }
    Graphic g = Graphic::FromBitmap(bitmap);
    g.makeTransparentFromBottomLeft();
    image.setPicture(g);
    image.setTransparent(true);
}

void RotateImagePicture(int angle, ImageHolder &image)
{
    Graphic picture = image.picture();
    if (picture.isMetafile()) {
        QImage bitmap;
        if (DrawGraphicToBitmap(&picture, &bitmap))
            picture = Graphic::FromBitmap(bitmap);
    }
    // Only PNG pictures turn by any angle and keep their alpha.
    if (picture.kind() == GraphicKind::Png) {
        QImage rotated;
        RotatePngByAngle(picture.image(), rotated, angle);
        image.setPicture(Graphic::FromPng(rotated));
        return;
    }
    if (picture.kind() != GraphicKind::Bitmap && !picture.isEmpty())
        picture = Graphic::FromBitmap(picture.toBitmap());
    if (picture.isEmpty()) {
        image.setPicture(picture);
        return;
    }
    QImage bitmap = picture.image();
    // Other angles leave the pixels as they are, though the picture is still stored again as a
    // bitmap.
    switch (angle) {
    case 90:
        RotateBitmap90(bitmap);
        break;
    case 180:
        RotateBitmap180(bitmap);
        break;
    case 270:
        RotateBitmap270(bitmap);
        break;
    default:
        break;
    }
    Graphic turned = Graphic::FromBitmap(bitmap);
    // The transparency and its colour are copied over from the picture before the turn.
    if (picture.transparent())
        turned.setTransparent(true, picture.transparentColor());
    image.setPicture(turned);
}

} // namespace vantix::layout
