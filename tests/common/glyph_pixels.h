#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

// Pixel counts that show whether the marks above a capital are drawn: the
// dark pixels of an area, and those the dots of "Ö" add to "O" drawn whole.
namespace vantix::test {

inline int DarkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

inline int DarkPixels(const QImage &image)
{
    return DarkPixels(image, image.rect());
}

inline int DotPixelsOfO(const QFont &font)
{
    int pixels[2] = {};
    const char *texts[2] = {"Ö", "O"};
    for (int i = 0; i < 2; ++i) {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(10, 90, QString::fromUtf8(texts[i]));
        painter.end();
        pixels[i] = DarkPixels(image);
    }
    return pixels[0] - pixels[1];
}

} // namespace vantix::test
