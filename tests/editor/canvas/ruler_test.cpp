/*
 * Checks the ruler in two ways. LayOutRuler is called directly as a pure function: it takes a
 * side, a size, zr, an active size and a text-width measure, and returns a RulerDrawing of ticks,
 * labels, a border and an active length. A TLinjalx widget is also driven through its setters,
 * rendered to an image and watched for paint events. The pure cases use fixedWidth so label widths
 * do not depend on installed fonts. top200 fixes a 200 by 20 top ruler so that only zr and the
 * active size vary.
 */
#include "editor/canvas/ruler.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantix::editor;

namespace {

// Gives every character 6 pixels, so a two-character label such as "10" measures 12 whatever fonts
// are installed.
int fixedWidth(const QString &text)
{
    return 6 * int(text.size());
}

RulerDrawing top200(double zr, double activeSz = 0)
{
    return LayOutRuler(TLinjalxSida::lsTop, QSize(200, 20), zr, activeSz, RulerScale{}, 12, fixedWidth);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Returns false so the paint still reaches the ruler; the filter only counts it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST(Ruler, TwoHundredPixelsAtZoomOneHoldFiftyOneTicks)
{
    const RulerDrawing d = top200(1.0);
    // At zr 1.0 the step is 4 pixels, so 0 to 200 holds 200 / 4 + 1 = 51 ticks, both ends
    // included.
    EXPECT_EQ(d.step, 4);
    ASSERT_EQ(d.ticks.size(), 51);
    // Labels on every tenth tick, long from 4 down; quarter ticks on the
    // fives (20 / 4 + 4 = 9), half ticks elsewhere (20 / 2 + 4 = 14).
    ASSERT_EQ(d.labels.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d.labels[i].text, QString::number(10 * i));
        // Each label sits 2 pixels right of its tick: tick 10 is at x 40 and its label at 42.
        EXPECT_EQ(d.labels[i].at, QPoint(40 * i + 2, 0));
    }
    EXPECT_EQ(d.ticks[0], QLine(0, 4, 0, 20));
    EXPECT_EQ(d.ticks[5], QLine(20, 9, 20, 20));
    EXPECT_EQ(d.ticks[7], QLine(28, 14, 28, 20));
    EXPECT_EQ(d.ticks[50], QLine(200, 4, 200, 20));
    // The border runs along the last row, y 19 of a 20-pixel-high ruler.
    EXPECT_EQ(d.border, QLine(0, 19, 200, 19));
    EXPECT_EQ(d.activeLength, 0);
}

TEST(Ruler, TheStepIsTheUnitTimesTheZoomWithHalvesToEven)
{
    struct Case
    {
        double zr;
        int step;
        qsizetype ticks;
    };
    // Steps traced: 0.5 gives 2 and 101 ticks; 2.0 gives 8 and 200 / 8 + 1 = 26; 4.0 gives 16,
    // whose last tick is 192, so 13; 1.125 gives 4.5, which rounds to the even 4; 0.1 gives 0.4,
    // so step 0 and no ticks at all.
    const Case cases[] = {{0.5, 2, 101}, {1.0, 4, 51}, {2.0, 8, 26}, {4.0, 16, 13}, {1.125, 4, 51}, {0.1, 0, 0}};
    for (const Case &c : cases) {
        const RulerDrawing d = top200(c.zr);
        EXPECT_EQ(d.step, c.step) << c.zr;
        EXPECT_EQ(d.ticks.size(), c.ticks) << c.zr;
    }
}

TEST(Ruler, TheActiveSpanIsRoundedFromTheStep)
{
    EXPECT_EQ(top200(1.0, 85.6).activeLength, 342); // 4 x 85,6 = 342,4
    EXPECT_EQ(top200(2.0, 85.6).activeLength, 685);  // 8 x 85,6 = 684,8
    EXPECT_EQ(top200(1.125, 0.625).activeLength, 2); // 4 x 0,625 = 2,5
}

TEST(Ruler, EachSideTicksTowardsTheEdgeThatFacesTheDrawing)
{
    const QSize size(24, 100);
    const RulerDrawing left = LayOutRuler(TLinjalxSida::lsLeft, size, 1.0, 0, RulerScale{}, 12, fixedWidth);
    // The left ruler draws horizontal ticks ending at x 24, the edge next to the drawing; tick 0
    // starts 4 in, like the long ticks on top.
    EXPECT_EQ(left.ticks[0], QLine(4, 0, 24, 0));
    EXPECT_EQ(left.ticks[5], QLine(10, 20, 24, 20)); // 24 / 4 + 4
    EXPECT_EQ(left.ticks[1], QLine(16, 4, 24, 4));   // 24 / 2 + 4
    EXPECT_EQ(left.labels[1].at, QPoint(0, 40));
    EXPECT_EQ(left.border, QLine(23, 0, 23, 100));

    const RulerDrawing right = LayOutRuler(TLinjalxSida::lsRight, size, 1.0, 0, RulerScale{}, 12, fixedWidth);
    EXPECT_EQ(right.ticks[5], QLine(14, 20, 0, 20)); // 24 - 4 - 24 / 4
    EXPECT_EQ(right.labels[1].at, QPoint(24 - 12, 40));
    // On the right side the border sits on column 0, the edge that faces the drawing.
    EXPECT_EQ(right.border, QLine(0, 0, 0, 100));

    const RulerDrawing bottom =
        LayOutRuler(TLinjalxSida::lsBottom, QSize(100, 20), 1.0, 0, RulerScale{}, 12, fixedWidth);
    EXPECT_EQ(bottom.ticks[1], QLine(4, 6, 4, 0)); // 20 - 4 - 20 / 2
    EXPECT_EQ(bottom.labels[0].at, QPoint(2, 8));
    // A bottom ruler's border is its first row, and its ticks grow upward from y 0.
    EXPECT_EQ(bottom.border, QLine(0, 0, 100, 0));
}

TEST(Ruler, SetPropDividesTheUnitsDifferently)
{
    TLinjalx ruler;
    ruler.resize(100, 20);
    // With these settings the step becomes 10, so a 100-pixel ruler has 11 ticks; labels fall on
    // ticks 0, 4 and 8, and the one on tick 4 reads 2.
    ruler.SetProp(4, 2, 2, 10.0);
    const RulerDrawing d = ruler.drawing();
    EXPECT_EQ(d.step, 10);
    ASSERT_EQ(d.labels.size(), 3);
    EXPECT_EQ(d.labels[1].text, "2"); // tick 4 div 2
    EXPECT_EQ(d.ticks[2], QLine(20, 9, 20, 20));
}

TEST(Ruler, PaintsTheActiveSpanInItsColourAndTheRestInTheRuler)
{
    TLinjalx ruler;
    ruler.resize(400, 20);
    ruler.SetColor(Qt::lightGray);
    ruler.SetActiveColor(Qt::white);
    ruler.SetActiveSz(85.6);
    // The image is filled red first, so any pixel the ruler did not paint would show red and fail
    // the checks.
    QImage image(ruler.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    ruler.render(&image);
    // With the default zr the active length is 4 x 85,6 = 342,4, rounded to 342, so columns 0 to
    // 341 are white and 342 onward take the ruler colour.
    EXPECT_EQ(image.pixel(341, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(342, 1), QColor(Qt::lightGray).rgb());
    EXPECT_EQ(image.pixel(343, 1), QColor(Qt::lightGray).rgb());
    // Ticks in the font's colour on every fourth pixel; the border line.
    const QRgb ink = ruler.palette().color(QPalette::WindowText).rgb();
    // x 4 is the second tick and y 17 lies inside even a half tick (14 to 20); x 6 falls between
    // ticks inside the white span.
    EXPECT_EQ(image.pixel(4, 17), ink);
    EXPECT_EQ(image.pixel(6, 17), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(350, 19), ink);
}

TEST(Ruler, SettingTheSameValueDoesNotRepaint)
{
    TLinjalx ruler;
    PaintCounter counter;
    ruler.installEventFilter(&counter);
    ruler.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
    QApplication::processEvents();
    counter.paints = 0;
    // Each call repeats a value the ruler already holds, so the test expects no paint from them.
    ruler.SetZr(1.0);
    ruler.SetActiveSz(0.0);
    ruler.SetSida(TLinjalxSida::lsTop);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    ruler.SetZr(2.0);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    counter.paints = 0;
    ruler.SetActiveSz(85.6);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    // A default ruler is 200 by 20, the same size top200 lays out.
    EXPECT_EQ(ruler.size(), QSize(200, 20));
}
