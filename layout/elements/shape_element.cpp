/*
 * Paints shape elements with antialiasing off: a line through the middle or a diagonal, or a
 * filled rectangle or ellipse. PaintExShape draws at (0, 0) in the element's own size, with the
 * outline inset by half the pen width. DrawShapeOn draws at the geometry, with the outline on the
 * pixel edge. Both go through PaintWithOpacity and save and restore the painter around the
 * drawing.
 */
#include "layout/elements/shape_element.h"

#include "layout/elements/opacity.h"

#include <QPainter>

namespace vantix::layout {
namespace {

// Ordinals 1, 2, 3 and 5 are lines; any other value, in range or not, is drawn as a figure.
bool IsLine(int kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 5;
}

// A line between pixel positions: an aliased line on integer points covers
// the pixels right of and below them, as the system's line drawing does.
void PixelLine(QPainter &p, int x1, int y1, int x2, int y2)
{
    p.drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

// The line of a kind in the box (L, T, W, H).
void DrawKindLine(QPainter &p, int kind, const QRect &box)
{
    const int l = box.left();
    const int t = box.top();
    const int w = box.width();
    const int h = box.height();
    switch (kind) {
    case 1:
        // Horizontal at t + h / 2, ending at l + w. A box of (0, 0, 50, 11) draws at y 5 from x 0
        // to 50.
        PixelLine(p, l, t + h / 2, l + w, t + h / 2);
        break;
    case 2:
        // Kind 2 goes from bottom-left to top-right, kind 3 from top-left to bottom-right.
        PixelLine(p, l, t + h, l + w, t);
        break;
    case 3:
        PixelLine(p, l, t, l + w, t + h);
        break;
    case 5:
        PixelLine(p, l + w / 2, t, l + w / 2, t + h);
        break;
    default:
        break;
    }
}

// A rectangle or ellipse whose outline covers the pixels from (l, t) to
// (r - 1, b - 1), the pen centred on that outline.
void PixelFigure(QPainter &p, bool ellipse, int l, int t, int r, int b)
{
    // The half-pixel shift puts the outline on pixel centres: l 0 and r 10 give edges 0.5 and 9.5,
    // so a one-pixel pen covers pixels 0 to 9.
    const QRectF figure(l + 0.5, t + 0.5, r - l - 1, b - t - 1);
    if (ellipse)
        p.drawEllipse(figure);
    else
        p.drawRect(figure);
}

QPen ShapePen(const ExShape &shape, Qt::PenStyle style)
{
    // Square caps and miter joins keep line ends and corners square.
    QPen pen(shape.penColor(), shape.penWidth(), style, Qt::SquareCap, Qt::MiterJoin);
    return pen;
}

QPen FillColouredPen(const ExShape &shape)
{
    // Width 0 is Qt's cosmetic one-pixel pen; in the fill colour, the edge matches the fill.
    return QPen(shape.brushColor(), 0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QBrush ShapeBrush(const ExShape &shape)
{
    return QBrush(shape.brushColor(), shape.brushStyle());
}

void PaintAtOrigin(const ExShape &shape, QPainter &p)
{
    const int kind = shape.shape();
    const int w = shape.geometry().width();
    const int h = shape.geometry().height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (IsLine(kind)) {
        p.setPen(ShapePen(shape, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        DrawKindLine(p, kind, QRect(0, 0, w, h));
    } else {
        const bool ellipse = kind == 4;
        p.setBrush(ShapeBrush(shape));
        const int pw = shape.penWidth();
        // setPenWidth clamps to zero, so pw is never negative.
        if (pw != 0) {
            // The outline lies inside the element, inset by half the pen width.
            p.setPen(ShapePen(shape, shape.penStyle()));
            // With pw 4 and w 100, the rectangle runs from 2 to 98, so the pen's outer edge lands
            // on 0 and 100.
            const QRectF figure(pw / 2.0, pw / 2.0, w - pw, h - pw);
            if (ellipse)
                p.drawEllipse(figure);
            else
                p.drawRect(figure);
        } else {
            p.setPen(FillColouredPen(shape));
            PixelFigure(p, ellipse, 0, 0, w, h);
        }
    }
    p.restore();
}

} // namespace

void PaintExShape(const ExShape &shape, QPainter &painter)
{
    const QRect own(0, 0, shape.geometry().width(), shape.geometry().height());
    PaintWithOpacity(painter, own, shape.opacity(), [&](QPainter &p) { PaintAtOrigin(shape, p); });
}

void DrawShapeOn(const ExShape &shape, QPainter &painter)
{
    const QRect box = shape.geometry();
    painter.setBrush(ShapeBrush(shape));
    painter.setPen(ShapePen(shape, shape.penStyle()));
    PaintWithOpacity(painter, box, shape.opacity(), [&](QPainter &p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(ShapeBrush(shape));
        p.setPen(ShapePen(shape, shape.penStyle()));
        const int kind = shape.shape();
        // Only kinds 0 and 4 switch to the fill-coloured pen. An out-of-range kind, drawn as a
        // rectangle, keeps the width-0 pen in the pen colour.
        if ((kind == 0 || kind == 4) && shape.penWidth() == 0)
            p.setPen(FillColouredPen(shape));
        if (IsLine(kind))
            DrawKindLine(p, kind, box);
        else
            PixelFigure(p, kind == 4, box.left(), box.top(), box.left() + box.width(),
                        box.top() + box.height());
        p.restore();
    });
    // The pen set before drawing stays on the painter.
    painter.setBrush(Qt::NoBrush);
}

// Always reports success.
bool ExShape::drawOn(QPainter &painter) const
{
    DrawShapeOn(*this, painter);
    return true;
}

} // namespace vantix::layout
