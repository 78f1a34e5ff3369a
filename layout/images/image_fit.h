#pragma once

#include "layout/images/graphic.h"

#include <QColor>
#include <QRect>

#include <array>
#include <cstdint>

// Drawing a picture into a bitmap keeping its aspect ratio, palettes and
// the standard colour table.
namespace vantix::layout {

class ImageHolder;

// Where a graphic of the size lands inside a box of the size.
QRect FitGraphicRect(const QSize &graphic, const QSize &box, bool centre);

// Fills the bitmap with the background colour, then draws the graphic fitted.
void DrawGraphicFitted(const Graphic &graphic, QImage &bitmap, bool centre, const QColor &background);
// Draws the graphic fitted without filling; gives the drawn size.
void DrawGraphicFittedGetSize(const Graphic &graphic, QImage &bitmap, bool centre, int &width, int &height);

// Reduces the holder's picture to an optimised palette of at most 256 colours.
void OptimizeImagePalette(ImageHolder &image);
// 2 to the power of the screen's bits per pixel, exponent modulo 32.
std::int64_t GetScreenColourCount();

// The 16 standard colours as stored colour values (red in the low byte).
inline constexpr std::array<std::int32_t, 16> StandardColorTable = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Index 0-15 of the colour in StandardColorTable, -1 when absent.
int IndexOfStandardColor(std::int32_t colour);

} // namespace vantix::layout
