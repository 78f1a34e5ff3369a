#include "editor/canvas/placeholder_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vantix::editor {

namespace {

QImage blank(int width, int height)
{
    // RGB32 has no alpha channel, so the grey fill is the whole background and the shapes are
    // painted straight onto it.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xE8, 0xE8));
    return image;
}

// Head and shoulders in the middle of a grey picture.
QImage person(int width, int height)
{
    QImage image = blank(width, height);
    const double w = width, h = height;
    // The head is sized from the shorter side. At 96 x 128 that gives a 40.32 pixel wide and 46.37
    // pixel tall ellipse, starting 20.48 pixels down.
    const double headSize = std::min(w, h) * 0.42;
    QPainterPath shoulders;
    shoulders.moveTo(w * 0.1, h);
    // The shoulders rise from the bottom edge at 10% and 90% of the width to about two thirds of
    // the height. closeSubpath joins them back along the bottom edge.
    shoulders.cubicTo(w * 0.12, h * 0.66, w * 0.88, h * 0.66, w * 0.9, h);
    shoulders.closeSubpath();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xA0, 0xA0, 0xA0));
    p.drawEllipse(QRectF((w - headSize) / 2, h * 0.16, headSize, headSize * 1.15));
    p.drawPath(shoulders);
    p.end();
    return image;
}

} // namespace

QImage PhotoPlaceholder()
{
    return person(96, 128);
}

QImage SignaturePlaceholder()
{
    QImage image = blank(160, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2));
    QPainterPath stroke;
    stroke.moveTo(12, 28);
    stroke.cubicTo(24, 4, 34, 36, 46, 18);
    stroke.cubicTo(58, 2, 64, 34, 80, 20);
    stroke.cubicTo(94, 8, 102, 30, 118, 22);
    stroke.cubicTo(128, 18, 138, 14, 148, 16);
    p.drawPath(stroke);
    p.end();
    return image;
}

QImage SquarePlaceholder()
{
    return person(96, 96);
}

QImage DataImagePlaceholder()
{
    QImage image = person(96, 128);
    QPainter p(&image);
    p.setPen(QColor(0x30, 0x30, 0x30));
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    // The letters are centred in a band 34 pixels high across the top, over the head.
    p.drawText(QRect(0, 0, image.width(), 34), Qt::AlignCenter, QStringLiteral("DB"));
    p.end();
    return image;
}

} // namespace vantix::editor
