#pragma once

#include "layout/elements/card_item.h"

#include <QColor>
#include <QRect>

#include <cstdint>

class QPainter;

// The shape element: rectangle, ellipse, the two axis lines through the
// middle and the two diagonals, with pen, brush and opacity. A plain class:
// the element control of the editor and the card display wrap it.
namespace vantix::layout {

// The kind by its stored ordinal.
enum class ShapeKind : int {
    Rectangle = 0,
    HorizontalLine = 1,
    DiagonalUp = 2,   // bottom-left to top-right
    DiagonalDown = 3, // top-left to bottom-right
    Ellipse = 4,
    VerticalLine = 5,
};

class ExShape : public CardItem
{
public:
    ExShape() = default; // opacity 100

    QRect geometry() const override { return m_geometry; }
    void setGeometry(const QRect &r) { m_geometry = r; }
    // The stored ordinal; values outside 0-5 are kept and drawn as rectangles.
    int shape() const { return m_shape; }
    void setShape(int kind) { m_shape = kind; }
    void setShape(ShapeKind kind) { m_shape = int(kind); }

    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &c) { m_penColor = c; }
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int w) { m_penWidth = w < 0 ? 0 : w; }
    Qt::PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(Qt::PenStyle s) { m_penStyle = s; }
    QColor brushColor() const { return m_brushColor; }
    void setBrushColor(const QColor &c) { m_brushColor = c; }
    Qt::BrushStyle brushStyle() const { return m_brushStyle; }
    void setBrushStyle(Qt::BrushStyle s) { m_brushStyle = s; }

    std::uint8_t opacity() const { return m_opacity; }
    void setOpacity(std::uint8_t percent) { m_opacity = percent; }

    // DrawShapeOn.
    bool drawOn(QPainter &painter) const override;

private:
    QRect m_geometry;
    int m_shape = 0;
    QColor m_penColor = Qt::black;
    int m_penWidth = 1;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    QColor m_brushColor = Qt::white;
    Qt::BrushStyle m_brushStyle = Qt::SolidPattern;
    std::uint8_t m_opacity = 100;
};

// The element's own painting at (0, 0): lines with a solid pen; rectangles
// and ellipses with their outline inset inside the element, or, with pen
// width 0, outlined in the fill colour.
void PaintExShape(const ExShape &shape, QPainter &painter);
// Onto a canvas of the parent, at the shape's position, with its opacity;
// the painter's brush is left clear.
void DrawShapeOn(const ExShape &shape, QPainter &painter);

} // namespace vantix::layout
