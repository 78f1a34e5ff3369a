/*
 * Fits a picture into a bitmap while keeping its aspect ratio, and also reduces a holder's picture
 * to an indexed palette, reports the screen's colour count, and looks up colours in the standard
 * colour table. FitGraphicRect computes the landing rectangle, and the drawing functions paint the
 * graphic into it with smooth scaling.
 */
#include "layout/images/image_fit.h"

#include "foundation/numbers/rounding.h"
#include "layout/images/image_holder.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace vantix::layout {

QRect FitGraphicRect(const QSize &graphic, const QSize &box, bool centre)
{
    const double gw = graphic.width();
    const double gh = graphic.height();
    const double bw = box.width();
    const double bh = box.height();
    if (gw <= 0 || gh <= 0 || bw <= 0 || bh <= 0)
        return {};
    int width = 0;
    int height = 0;
    // When the graphic is relatively wider than the box, its width fills the box. Example: a
    // 400x200 graphic in a 100x100 box gets width 100 and height 50, with y 25 when centred.
    if (gw / gh > bw / bh) {
        width = box.width();
        height = int(RoundHalfEven(gh / (gw / bw)));
    } else {
        height = box.height();
        width = int(RoundHalfEven(gw / (gh / bh)));
    }
    const int x = centre ? (box.width() - width) / 2 : 0;
    const int y = centre ? (box.height() - height) / 2 : 0;
    return {x, y, width, height};
}

void DrawGraphicFitted(const Graphic &graphic, QImage &bitmap, bool centre, const QColor &background)
{
    if (bitmap.isNull())
        return;
    // The bitmap is filled even when the graphic is empty and nothing gets drawn.
    bitmap.fill(background);
    int w = 0;
    int h = 0;
    DrawGraphicFittedGetSize(graphic, bitmap, centre, w, h);
}

void DrawGraphicFittedGetSize(const Graphic &graphic, QImage &bitmap, bool centre, int &width, int &height)
{
    width = 0;
    height = 0;
    if (bitmap.isNull() || graphic.isEmpty())
        return;
    const QRect r = FitGraphicRect(graphic.size(), bitmap.size(), centre);
    width = r.width();
    height = r.height();
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    graphic.draw(p, r);
}

void OptimizeImagePalette(ImageHolder &image)
{
    const QImage bitmap = image.picture().toBitmap();
    if (bitmap.isNull())
        return;
    // ThresholdDither maps each pixel to a palette colour without dithering, and Format_Indexed8
    // allows at most 256 colours.
    const QImage indexed = bitmap.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    image.setPicture(Graphic::FromBitmap(indexed));
}

std::int64_t GetScreenColourCount()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int bits = screen ? screen->depth() : 24;
    // Without a screen, 24 bits are assumed. The exponent is taken modulo 32, so depth 24 gives
    // 16777216 but depth 32 gives 1.
    return std::int64_t(1) << (bits % 32);
}

int IndexOfStandardColor(std::int32_t colour)
{
    for (int i = 0; i < int(StandardColorTable.size()); ++i)
        if (StandardColorTable[i] == colour)
            return i;
    return -1;
}

} // namespace vantix::layout
