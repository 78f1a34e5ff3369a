#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include <optional>
#include <vector>

namespace vantix::layout {

// The painter's symbology codes.
enum PainterSymbology : int {
    kPainterCode39 = 0,
    kPainterInterleaved2of5 = 1,
    kPainterEan128 = 2, // Code 128 with FNC1 after the start character
    kPainterCode128 = 3,
    kPainterPlessey = 4,
};

struct BarElement
{
    bool bar;
    double units;
    bool operator==(const BarElement &) const = default;
};

// The symbol as the painter lays it out along its length, in units.
struct BarcodeLayout
{
    std::vector<BarElement> elements;
    double unitCount = 0;     // the box length holds this many units
    double leadingOffset = 0; // units before the first element
    bool filledRects = false; // Code 128: filled rectangles, others one-pixel lines
};

// Elements of a text for a symbology; empty when the symbology is unknown or
// the text cannot be encoded (Code 128: a character above 127 or more than
// the symbol-value buffer holds). An empty text gives a layout without
// elements.
std::optional<BarcodeLayout> LayoutBarcode(const QString &text, int symbology);

// Draws black bars into the box (left, top, width, height), scaled so that
// the symbol spans the box's length, at 0, 90, 180 or 270 degrees (any other
// angle draws as 0). Paints no background. Returns false and draws nothing
// when the symbology is unknown or the text cannot be encoded; an empty text
// draws nothing and returns true.
bool PaintBarcode(const QString &text, int symbology, int top, QPainter &canvas, int angle, int height,
                  int width, int left);
// PaintBarcode with the whole bitmap as the box.
bool PaintBarcodeOnBitmap(const QString &text, int symbology, int angle, QImage &bitmap);

} // namespace vantix::layout
