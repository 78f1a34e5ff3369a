/*
 * Tests a label element that draws its caption turned by a quarter-turn angle. The tests cover how
 * an angle change reshapes the geometry, what assign copies, where a run starts in its box, letter
 * spacing, clipping, line stepping, vertical layouts, opacity, and painting in its own versus its
 * parent's coordinates. The helpers draw a label with a fixed pixel-size font onto a white canvas
 * in parent coordinates. They then reduce the result to the bounding box of dark pixels, so most
 * checks compare ink boxes and offsets in text heights rather than exact pixels.
 */
#include "layout/elements/rotated_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vantix::layout;

namespace {

QFont TestFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(20);
    return f;
}

RotateLabel Label(const QRect &geometry, const QString &caption, NkAngle angle = NkAngle::ang0)
{
    // The angle is set while loading is on, so the geometry stays exactly as passed; with loading
    // off, a change from 0 to 90 would swap its width and height.
    RotateLabel l;
    l.setLoading(true); // geometry given as drawn
    l.setGeometry(geometry);
    l.setAngle(angle);
    l.setLoading(false);
    l.setCaption(caption);
    l.setFont(TestFont());
    return l;
}

QImage White(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// DrawRotatedLabelOn places the label at its geometry's position, so ink found here is in parent
// coordinates, offset by the geometry's top-left.
QImage DrawnLabel(const RotateLabel &label, int w = 300, int h = 300)
{
    QImage canvas = White(w, h);
    QPainter p(&canvas);
    DrawRotatedLabelOn(label, p);
    return canvas;
}

// Bounding box of dark pixels.
QRect Ink(const QImage &image, int threshold = 128)
{
    // Starts null, so the first dark pixel becomes the box; with no pixel below the threshold the
    // result stays empty, which the tests check before using it.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                r |= QRect(x, y, 1, 1);
    return r;
}

int Darkest(const QImage &image)
{
    int d = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            d = qMin(d, qGray(image.pixel(x, y)));
    return d;
}

int TextHeight()
{
    // The unit for line steps, extra spacing and start tolerances, taken from the same font the
    // labels use.
    return QFontMetrics(TestFont()).height();
}

} // namespace

TEST(RotateLabel, AngleSetterSwapsOnQuarterChanges)
{
    struct Row
    {
        NkAngle from, to;
        bool loading;
        QSize size;
    };
    const Row rows[] = {
        {NkAngle::ang0, NkAngle::ang90, false, {40, 200}},
        {NkAngle::ang90, NkAngle::ang270, false, {200, 40}},
        {NkAngle::ang0, NkAngle::ang180, false, {200, 40}},
        {NkAngle::ang180, NkAngle::ang270, false, {40, 200}},
        {NkAngle::ang0, NkAngle::ang90, true, {200, 40}},
    };
    // The size swaps only when loading is off and the angle moves between the horizontal pair (0,
    // 180) and the vertical pair (90, 270): 0 to 90 turns 200x40 into 40x200, while 90 to 270 and
    // 0 to 180 keep it.
    for (const Row &row : rows) {
        RotateLabel l;
        l.setLoading(true);
        l.setAngle(row.from);
        l.setGeometry(QRect(0, 0, 200, 40));
        l.setLoading(row.loading);
        l.setAngle(row.to);
        EXPECT_EQ(l.geometry().size(), row.size);
        EXPECT_EQ(l.angle(), row.to);
    }
}

TEST(RotateLabel, DefaultsAndAssign)
{
    RotateLabel d;
    EXPECT_TRUE(d.transparent());
    EXPECT_EQ(d.opacity(), 100);
    EXPECT_EQ(d.angle(), NkAngle::ang0);
    EXPECT_FALSE(d.clipText());
    EXPECT_FALSE(d.wordWrap());

    RotateLabel source = Label(QRect(5, 6, 40, 200), "Abc", NkAngle::ang90);
    source.setClipText(true);
    source.setExtraSpace(30);
    source.setOpacity(40);
    source.setWordWrap(true);
    source.setLayout(VerticalLayout::Bottom);
    source.setAlignment(TextAlignment::Center);
    source.setTransparent(false);
    RotateLabel copy;
    // Per the checks below, assign copies geometry, angle, caption, clipping, extra space,
    // alignment and transparency, while opacity, word wrap and layout keep their defaults.
    copy.assign(source);
    EXPECT_EQ(copy.geometry(), QRect(5, 6, 40, 200));
    EXPECT_EQ(copy.angle(), NkAngle::ang90);
    EXPECT_EQ(copy.caption(), "Abc");
    EXPECT_TRUE(copy.clipText());
    EXPECT_EQ(copy.extraSpace(), 30);
    EXPECT_EQ(copy.alignment(), TextAlignment::Center);
    EXPECT_FALSE(copy.transparent());
    EXPECT_EQ(copy.opacity(), 100);
    EXPECT_FALSE(copy.wordWrap());
    EXPECT_EQ(copy.layout(), VerticalLayout::Top);
}

TEST(RotateLabel, TextOriginTable)
{
    const QRect box(10, 20, 100, 50);
    struct Row
    {
        NkAngle angle;
        TextAlignment alignment;
        int width;
        QPoint origin;
    };
    // For the 100x50 box at (10,20): right alignment at 0 moves the start by 100 - 40 = 60 to x
    // 70, centring 41 gives 10 + 59/2 = 39, at 90 the run reads up from y 70, and at 180 and 270
    // it starts at the right edge x 110. A width above the run length counts as the run length, so
    // the offset becomes zero.
    const Row rows[] = {
        {NkAngle::ang0, TextAlignment::LeftJustify, 40, {10, 20}},
        {NkAngle::ang0, TextAlignment::RightJustify, 40, {70, 20}},
        {NkAngle::ang0, TextAlignment::Center, 41, {39, 20}},
        {NkAngle::ang0, TextAlignment::RightJustify, 500, {10, 20}}, // cut to the run length
        {NkAngle::ang90, TextAlignment::LeftJustify, 40, {10, 70}},
        {NkAngle::ang90, TextAlignment::RightJustify, 40, {10, 60}},
        {NkAngle::ang180, TextAlignment::LeftJustify, 40, {110, 70}},
        {NkAngle::ang180, TextAlignment::Center, 40, {80, 70}},
        {NkAngle::ang270, TextAlignment::LeftJustify, 40, {110, 20}},
        {NkAngle::ang270, TextAlignment::RightJustify, 40, {110, 30}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RotatedTextOrigin(row.angle, row.alignment, box, row.width), row.origin)
            << int(row.angle) << " " << int(row.alignment);
}

TEST(RotateLabel, ExtraSpaceIsPercentOfTextHeight)
{
    // Pixels are text height times percent over 100, halves rounded to even; 20 at 50 percent
    // gives 10.
    EXPECT_EQ(ExtraSpacePixels(20, 50), 10);
    EXPECT_EQ(ExtraSpacePixels(15, 50), 8);  // 7.5 to even
    EXPECT_EQ(ExtraSpacePixels(25, 50), 12); // 12.5 to even
    EXPECT_EQ(ExtraSpacePixels(20, 0), 0);

    // The 290-pixel box leaves room for the spaced run, so the two ink widths differ only by the
    // added gaps.
    RotateLabel narrow = Label(QRect(0, 0, 290, 40), "HHHH");
    narrow.setClipText(true); // drawn as one run, no wrapping
    RotateLabel spaced = narrow;
    spaced.setExtraSpace(50);
    const QRect a = Ink(DrawnLabel(narrow));
    const QRect b = Ink(DrawnLabel(spaced));
    // Three gaps between four letters, each wider by half the text height.
    EXPECT_NEAR(b.width() - a.width(), 3 * ExtraSpacePixels(TextHeight(), 50), 2);
}

TEST(RotateLabel, EachAngleDrawsInsideItsBoxFromItsCorner)
{
    const int th = TextHeight();
    struct Row
    {
        NkAngle angle;
        QRect geometry;
    };
    const Row rows[] = {{NkAngle::ang0, {50, 50, 200, 40}},
                        {NkAngle::ang90, {50, 50, 40, 200}},
                        {NkAngle::ang180, {50, 50, 200, 40}},
                        {NkAngle::ang270, {50, 50, 40, 200}}};
    // Each angle must keep its ink inside the box, stretch it along the reading direction, and
    // start it near its own corner.
    for (const Row &row : rows) {
        RotateLabel l = Label(row.geometry, "HHHH", row.angle);
        l.setClipText(true); // a single run from the start point
        const QRect ink = Ink(DrawnLabel(l));
        ASSERT_FALSE(ink.isEmpty()) << int(row.angle);
        EXPECT_TRUE(row.geometry.contains(ink)) << int(row.angle);
        const QRect g = row.geometry;
        switch (row.angle) {
        case NkAngle::ang0: // from the top-left, reading right
            EXPECT_GT(ink.width(), ink.height());
            EXPECT_LT(ink.left() - g.left(), 5);
            EXPECT_LT(ink.top() - g.top(), th);
            break;
        case NkAngle::ang90: // from the bottom-left, reading up
            EXPECT_GT(ink.height(), ink.width());
            EXPECT_LT(g.bottom() - ink.bottom(), 5);
            EXPECT_LT(ink.left() - g.left(), th);
            break;
        case NkAngle::ang180: // from the bottom-right, upside down
            EXPECT_GT(ink.width(), ink.height());
            EXPECT_LT(g.right() - ink.right(), 5);
            EXPECT_LT(g.bottom() - ink.bottom(), th);
            break;
        case NkAngle::ang270: // from the top-right, reading down
            EXPECT_GT(ink.height(), ink.width());
            EXPECT_LT(ink.top() - g.top(), 5);
            EXPECT_LT(g.right() - ink.right(), th);
            break;
        }
    }
}

TEST(RotateLabel, ClippedRotatedTextStaysVisibleInItsBox)
{
    // A caption longer than the box: clipped to the box, not to a rectangle beside it.
    for (NkAngle angle : {NkAngle::ang90, NkAngle::ang180, NkAngle::ang270}) {
        // The 20-letter caption is longer than either box along its reading direction, 120 pixels
        // in both shapes.
        const bool quarter = angle != NkAngle::ang180;
        const QRect g = quarter ? QRect(100, 60, 40, 120) : QRect(60, 100, 120, 40);
        RotateLabel l = Label(g, "HHHHHHHHHHHHHHHHHHHH", angle);
        l.setClipText(true);
        const QRect ink = Ink(DrawnLabel(l));
        ASSERT_FALSE(ink.isEmpty()) << int(angle);
        EXPECT_TRUE(g.contains(ink)) << int(angle);
        // More than 100 pixels of ink along the run shows the clip is the box itself; a clip
        // beside it would leave little or no ink inside.
        if (quarter)
            EXPECT_GT(ink.height(), 100) << int(angle);
        else
            EXPECT_GT(ink.width(), 100);
        l.setClipText(false);
        EXPECT_FALSE(g.contains(Ink(DrawnLabel(l)))) << int(angle);
    }
}

TEST(RotateLabel, SecondLineMovesByOneTextHeight)
{
    const int th = TextHeight();
    // The box is two text heights plus 10 across, so a second line fits; each line after a CR LF
    // moves one text height across the reading direction: right at 90, up at 180, left at 270.
    RotateLabel one = Label(QRect(100, 50, 2 * th + 10, 200), "HHH", NkAngle::ang90);
    RotateLabel two = Label(QRect(100, 50, 2 * th + 10, 200), "HHH\r\nHHH", NkAngle::ang90);
    const QRect a = Ink(DrawnLabel(one));
    const QRect b = Ink(DrawnLabel(two));
    EXPECT_EQ(b.left(), a.left());
    EXPECT_EQ(b.right(), a.right() + th); // to the right at 90
    EXPECT_EQ(b.top(), a.top());

    RotateLabel up = Label(QRect(50, 150, 200, 2 * th), "HHH\r\nHHH", NkAngle::ang180);
    RotateLabel upOne = Label(QRect(50, 150, 200, 2 * th), "HHH", NkAngle::ang180);
    EXPECT_EQ(Ink(DrawnLabel(up)).top(), Ink(DrawnLabel(upOne)).top() - th); // up at 180

    RotateLabel left = Label(QRect(150, 50, 2 * th, 200), "HHH\r\nHHH", NkAngle::ang270);
    RotateLabel leftOne = Label(QRect(150, 50, 2 * th, 200), "HHH", NkAngle::ang270);
    EXPECT_EQ(Ink(DrawnLabel(left)).left(), Ink(DrawnLabel(leftOne)).left() - th); // left at 270
}

TEST(RotateLabel, AngleZeroLinesAndLayouts)
{
    const int th = TextHeight();
    // Left alignment breaks words even with WordWrap off.
    RotateLabel wrap = Label(QRect(10, 10, 80, 200), "HHH HHH HHH");
    EXPECT_FALSE(wrap.wordWrap());
    EXPECT_GT(Ink(DrawnLabel(wrap)).height(), 2 * th);
    // Right alignment draws one run from the start point.
    RotateLabel run = wrap;
    run.setAlignment(TextAlignment::RightJustify);
    EXPECT_LT(Ink(DrawnLabel(run)).height(), th);

    // Lines split at CR LF, placed by the vertical layout.
    RotateLabel lines = Label(QRect(10, 10, 200, 200), "HH\r\nHH\r\nHH");
    const QRect top = Ink(DrawnLabel(lines));
    lines.setLayout(VerticalLayout::Bottom);
    const QRect bottom = Ink(DrawnLabel(lines));
    lines.setLayout(VerticalLayout::Center);
    const QRect centre = Ink(DrawnLabel(lines));
    // Three lines take 3 × th of the 200-pixel height; bottom layout moves them down by all the
    // free height, centre layout by half of it with integer division.
    EXPECT_EQ(bottom.top() - top.top(), 200 - 3 * th);
    EXPECT_EQ(centre.top() - top.top(), (200 - 3 * th) / 2);
    lines.setAlignment(TextAlignment::RightJustify);
    EXPECT_GT(Ink(DrawnLabel(lines)).left(), 150);

    // A single line with centre layout moves down by half the free height.
    RotateLabel single = Label(QRect(10, 10, 200, 100), "HH");
    const QRect s0 = Ink(DrawnLabel(single));
    single.setLayout(VerticalLayout::Center);
    // With one line the free height is 100 - th, and centre layout moves it down by half, rounded
    // down.
    EXPECT_EQ(Ink(DrawnLabel(single)).top() - s0.top(), (100 - th) / 2);
}

TEST(RotateLabel, OpacityAndBackground)
{
    RotateLabel solid = Label(QRect(10, 10, 200, 40), "HHHH");
    solid.setClipText(true);
    EXPECT_EQ(Darkest(DrawnLabel(solid)), 0);
    RotateLabel half = solid;
    half.setOpacity(50);
    EXPECT_EQ(Darkest(DrawnLabel(half)), 128); // black under white at alpha 128
    RotateLabel faint = solid;
    faint.setOpacity(10);
    EXPECT_EQ(Darkest(DrawnLabel(faint)), 230);

    // Opaque labels fill the cell with the painter's brush colour, never their own colour.
    RotateLabel opaque = solid;
    opaque.setTransparent(false);
    opaque.setColor(Qt::green);
    QImage canvas = White(300, 300);
    QPainter p(&canvas);
    // The painter's brush is yellow and the label's own colour green, so the scan below tells
    // which one filled the cell.
    p.setBrush(QColor(255, 255, 0));
    DrawRotatedLabelOn(opaque, p);
    p.end();
    bool yellow = false;
    bool green = false;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 210; ++x) {
            yellow |= canvas.pixel(x, y) == qRgb(255, 255, 0);
            green |= canvas.pixel(x, y) == qRgb(0, 255, 0);
        }
    EXPECT_TRUE(yellow);
    EXPECT_FALSE(green);
}

TEST(RotateLabel, OwnPaintAndParentPlacement)
{
    RotateLabel l = Label(QRect(120, 80, 100, 40), "HH");
    QImage own = White(100, 40);
    {
        QPainter p(&own);
        PaintRotateLabel(l, p);
    }
    const QRect inOwn = Ink(own);
    const QRect inParent = Ink(DrawnLabel(l));
    // The same ink shifted by the geometry's top-left (120,80) must match what DrawRotatedLabelOn
    // drew in parent coordinates.
    EXPECT_EQ(inParent, inOwn.translated(120, 80));
    EXPECT_EQ(MeasureTextHeight(l), TextHeight());
}
