#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

// The photo the save benchmarks store with every card: 300 x 400 of
// coloured squares, which compresses about as a real photo does.
namespace vantix::bench {

inline QImage BenchmarkPhoto()
{
    QImage image(300, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < 400; y += 20)
        for (int x = 0; x < 300; x += 20)
            painter.fillRect(x, y, 20, 20, QColor::fromHsv((x + y) % 360, 120 + (x % 100), 200));
    painter.drawEllipse(60, 80, 180, 240);
    return image;
}

} // namespace vantix::bench
