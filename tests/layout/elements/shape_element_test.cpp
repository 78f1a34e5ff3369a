/*
 * Tests a shape element whose integer kind chooses the figure: rectangles for 0 and unlisted
 * kinds, middle lines for 1 and 5, diagonals for 2 and 3, an ellipse for 4. PaintExShape draws in
 * the shape's own coordinates on a canvas sized to its geometry, and DrawShapeOn draws at the
 * geometry's position on a parent canvas. Single pixels at known points check pen width, brush
 * style and opacity blending.
 */
#include "layout/elements/opacity.h"
#include "layout/elements/shape_element.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vantix::layout;

namespace {

QImage Canvas(int w, int h, QRgb c = qRgb(255, 255, 255))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

QImage Painted(const ExShape &shape, QRgb background = qRgb(255, 255, 255))
{
    QImage canvas = Canvas(shape.geometry().width(), shape.geometry().height(), background);
    QPainter p(&canvas);
    PaintExShape(shape, p);
    return canvas;
}

QRgb shapePx(const QImage &image, int x, int y)
{
    // Sets the alpha byte so the value compares with qRgb results, which always carry full alpha.
    return image.pixel(x, y) | 0xFF000000;
}

ExShape Shape(int kind, const QRect &geometry)
{
    ExShape s;
    s.setShape(kind);
    s.setGeometry(geometry);
    return s;
}

} // namespace

TEST(ExShape, MiddleLinesUseHalfTheSize)
{
    // The 9-pixel height puts the line at row 9 / 2 = 4, one pixel thick, with rows 3 and 5 left
    // white along the full width.
    ExShape h = Shape(1, QRect(0, 0, 100, 9));
    h.setPenStyle(Qt::DashLine); // lines are always solid
    const QImage hi = Painted(h);
    for (int x = 0; x < 100; ++x) {
        ASSERT_EQ(shapePx(hi, x, 4), qRgb(0, 0, 0)) << x;
        ASSERT_EQ(shapePx(hi, x, 3), qRgb(255, 255, 255)) << x;
        ASSERT_EQ(shapePx(hi, x, 5), qRgb(255, 255, 255)) << x;
    }
    const QImage vi = Painted(Shape(5, QRect(0, 0, 9, 100)));
    for (int y = 0; y < 100; ++y) {
        ASSERT_EQ(shapePx(vi, 4, y), qRgb(0, 0, 0)) << y;
        ASSERT_EQ(shapePx(vi, 3, y), qRgb(255, 255, 255)) << y;
    }
}

TEST(ExShape, DiagonalsRunBetweenTheirCorners)
{
    // Kind 2 rises from the bottom-left to the top-right, so (1,49) and the centre are black while
    // (2,2) stays white; kind 3 falls from the top-left to the bottom-right.
    const QImage up = Painted(Shape(2, QRect(0, 0, 50, 50)));
    EXPECT_EQ(shapePx(up, 1, 49), qRgb(0, 0, 0));
    EXPECT_EQ(shapePx(up, 25, 25), qRgb(0, 0, 0));
    EXPECT_EQ(shapePx(up, 2, 2), qRgb(255, 255, 255));
    const QImage down = Painted(Shape(3, QRect(0, 0, 50, 50)));
    EXPECT_EQ(shapePx(down, 1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(shapePx(down, 48, 48), qRgb(0, 0, 0));
    EXPECT_EQ(shapePx(down, 2, 47), qRgb(255, 255, 255));
}

TEST(ExShape, RectanglePenWidths)
{
    // Pen width 0: the outline takes the fill colour, no black border.
    ExShape zero = Shape(0, QRect(0, 0, 20, 20));
    zero.setPenWidth(0);
    zero.setBrushColor(QColor(255, 0, 0));
    const QImage z = Painted(zero);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(shapePx(z, x, y), qRgb(255, 0, 0)) << x << "," << y;

    // Pen width 3: the outline is inset, three pixels inside each edge.
    ExShape thick = Shape(0, QRect(0, 0, 20, 20));
    thick.setPenWidth(3);
    thick.setPenColor(QColor(0, 0, 255));
    thick.setBrushColor(QColor(255, 0, 0));
    const QImage t = Painted(thick);
    for (int i : {0, 1, 2, 17, 18, 19}) {
        EXPECT_EQ(shapePx(t, i, 10), qRgb(0, 0, 255)) << i;
        EXPECT_EQ(shapePx(t, 10, i), qRgb(0, 0, 255)) << i;
    }
    EXPECT_EQ(shapePx(t, 0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(shapePx(t, 19, 19), qRgb(0, 0, 255));
    for (int i : {3, 10, 16})
        EXPECT_EQ(shapePx(t, i, 10), qRgb(255, 0, 0)) << i;

    // A clear brush leaves the inside as it was.
    thick.setBrushStyle(Qt::NoBrush);
    // The shape is painted over green here, so green at the centre shows the clear brush painted
    // nothing inside.
    EXPECT_EQ(shapePx(Painted(thick, qRgb(0, 255, 0)), 10, 10), qRgb(0, 255, 0));
}

TEST(ExShape, EllipseFillsTheMiddleNotTheCorners)
{
    ExShape e = Shape(4, QRect(0, 0, 40, 20));
    e.setPenWidth(0);
    e.setBrushColor(QColor(0, 128, 0));
    const QImage img = Painted(e);
    // The centre and the edge midpoints (0,10) and (20,0) lie on the ellipse's axes and are
    // filled; the corners (0,0) and (39,19) lie outside it.
    EXPECT_EQ(shapePx(img, 20, 10), qRgb(0, 128, 0));
    EXPECT_EQ(shapePx(img, 0, 10), qRgb(0, 128, 0));
    EXPECT_EQ(shapePx(img, 20, 0), qRgb(0, 128, 0));
    EXPECT_EQ(shapePx(img, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shapePx(img, 39, 19), qRgb(255, 255, 255));
}

TEST(ExShape, OpacityBlendsWithWhatIsUnder)
{
    ExShape s = Shape(0, QRect(0, 0, 10, 10));
    s.setPenWidth(0);
    s.setBrushColor(QColor(255, 0, 0));
    EXPECT_EQ(shapePx(Painted(s, qRgb(0, 0, 255)), 5, 5), qRgb(255, 0, 0));
    s.setOpacity(50);
    // Half opacity red over blue gives 127 red and 128 blue; opacity 0 leaves the blue background
    // as it was.
    EXPECT_EQ(shapePx(Painted(s, qRgb(0, 0, 255)), 5, 5), qRgb(127, 0, 128));
    s.setOpacity(0);
    EXPECT_EQ(shapePx(Painted(s, qRgb(0, 0, 255)), 5, 5), qRgb(0, 0, 255));
}

TEST(ExShape, DrawShapeOnAtItsPosition)
{
    struct Row
    {
        int kind;
        QPoint ink;
        QPoint clear;
    };
    const Row rows[] = {
        {1, {30, 24}, {30, 22}}, // horizontal through T + H div 2
        {5, {35, 22}, {33, 22}}, // vertical through L + W div 2
        {3, {21, 20}, {21, 27}}, {2, {20, 29}, {21, 21}},
        {7, {20, 25}, {10, 10}}, // any other kind: a rectangle
    };
    for (const Row &row : rows) {
        // Every kind uses the box (20,20,30,9): the horizontal line falls at y 20 + 9/2 = 24 and
        // the vertical at x 20 + 30/2 = 35, each checked against a white pixel two away.
        ExShape s = Shape(row.kind, QRect(20, 20, 30, 9));
        s.setPenWidth(1);
        s.setBrushStyle(Qt::NoBrush);
        QImage canvas = Canvas(100, 100);
        QPainter p(&canvas);
        DrawShapeOn(s, p);
        EXPECT_EQ(p.brush().style(), Qt::NoBrush);
        p.end();
        EXPECT_EQ(shapePx(canvas, row.ink.x(), row.ink.y()), qRgb(0, 0, 0)) << row.kind;
        EXPECT_EQ(shapePx(canvas, row.clear.x(), row.clear.y()), qRgb(255, 255, 255)) << row.kind;
    }

    ExShape filled = Shape(0, QRect(10, 10, 20, 20));
    filled.setPenWidth(0);
    filled.setBrushColor(QColor(255, 0, 0));
    filled.setOpacity(50);
    QImage canvas = Canvas(60, 60, qRgb(0, 0, 255));
    QPainter p(&canvas);
    DrawShapeOn(filled, p);
    p.end();
    // The 20x20 square covers (10,10) through (29,29) with the same half-opacity blend as
    // PaintExShape; (30,30) and (9,9) just outside stay blue.
    EXPECT_EQ(shapePx(canvas, 10, 10), qRgb(127, 0, 128));
    EXPECT_EQ(shapePx(canvas, 29, 29), qRgb(127, 0, 128));
    EXPECT_EQ(shapePx(canvas, 30, 30), qRgb(0, 0, 255));
    EXPECT_EQ(shapePx(canvas, 9, 9), qRgb(0, 0, 255));
}
