#pragma once

#include <QByteArray>
#include <QRgb>

// Minimal real metafiles written byte by byte: a frame of the given size
// in pixels at 96 dpi, filled completely by one rectangle of the colour.
namespace vantix::test {

QByteArray MakeEmf(int widthPx, int heightPx, QRgb fill);
QByteArray MakePlaceableWmf(int widthPx, int heightPx, QRgb fill);

} // namespace vantix::test
