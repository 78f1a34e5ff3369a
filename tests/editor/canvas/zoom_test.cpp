/*
 * Drives a TMain window through its zoom commands over a small card that zoomCard writes to disk.
 * It checks that the card panel, the object widgets, their fonts and pen widths, the rulers and
 * the position markers are rebuilt from the stored records at each zoom. The pure helpers at the
 * top fix the rounding. Millimetres become full-size pixels at 4 per millimetre and are rounded
 * there; the zoom is then applied and rounded again, except by MmToPixels, which rounds once.
 * ZoomTest's helpers map card and widget points into window coordinates, so markers and rulers can
 * be compared with the card in one space.
 */
#include "tests/editor/editor_fixture.h"
#include "tests/editor/modal_script.h"

#include "editor/canvas/ruler.h"
#include "editor/canvas/zoom_scale.h"
#include "layout/images/graphic.h"
#include "layout/records/layout_header.h"
#include "layout/layout_units.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// A header, two texts (the second sized by fsz rather than fsp), a shape with a pen size and a
// barcode; the tests index the objects in this order.
QStringList zoomCard()
{
    return tabLines({
        "typcsz|ver4.20|wid85,60|hei53,98|",
        "typftx|lft5,00|top5,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datA",
        "typshp|lft12,30|top10,00|wid85,60|hei10,00|bcl-1|pcl0|psz0,50|knd0|",
        "typbam|lft40,00|top35,00|wid40,00|hei10,00|btpcode39|ang0|tdt123|dat!!special:",
        "typftx|lft5,00|top40,00|wid20,00|hei5,00|ang0|fnmArial|fsz4,00|fst0|col0|fxs0|datB",
    });
}

class ZoomTest : public EditorTest
{
protected:
    void open(TMain &w)
    {
        const QString path = writeLayout("zoom.kvb", zoomCard());
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
    }
    // dynamic_cast gives null when the object at index is not a text.
    static TextControl *textAt(TMain &w, int index) { return dynamic_cast<TextControl *>(objects(w).at(index)); }
    static QAction *zoomItem(TMain &w, const char *name) { return w.findChild<QAction *>(name); }
    // The window's x of a point on the card, and of a widget's pixel.
    static int cardX(TMain &w, int x) { return w.cardPanel()->mapTo(&w, QPoint(x, 0)).x(); }
    static int cardY(TMain &w, int y) { return w.cardPanel()->mapTo(&w, QPoint(0, y)).y(); }
    static QPoint at(TMain &w, const QWidget *widget, const QPoint &p) { return widget->mapTo(&w, p); }
};

} // namespace

TEST(ZoomScale, RecordLengthsAreRoundedAtFullSizeBeforeTheZoom)
{
    // RescaledLength rounds 85,6 mm to 342 full-size pixels (from 342,4) and then doubles them to
    // 684; MmToPixels multiplies first, 85,6 x 8 = 684,8, and rounds once to 685.
    EXPECT_EQ(RescaledLength(QStringLiteral("85,6"), 2.0), 684);
    EXPECT_EQ(MmToPixels(QStringLiteral("85,6"), 2.0).value, 685);
    EXPECT_EQ(RescaledLength(85.5, 2.0), 684);
    // 12,3 mm is 49,2 full-size pixels, rounded to 49; halving gives 24,5, which rounds to the
    // even 24.
    EXPECT_EQ(RescaledLength(QStringLiteral("12,3"), 0.5), 24); // 49 x 0,5 = 24,5
    // 8 pt is 8 x 96 / 72 = 10,67 pixels; at 2.0 that is 21,33, rounded to 21, and at 1.0 it
    // rounds to 11.
    EXPECT_EQ(ZoomedFontPixels(8, 2.0), 21);
    EXPECT_EQ(ZoomedFontPixels(8, 1.0), 11);

    // Each place is an edge or middle of the rectangle, shifted by the offset (24, 0) and then 2
    // back: left 10 + 24 - 2 = 32, centre 10 + 15 + 22 = 47, right 41 + 22 = 63, top 20 - 2 = 18,
    // middle 24 - 2 = 22, bottom 29 - 2 = 27.
    const PositionMarkerPlaces p = PlacePositionMarkers(QRect(10, 20, 31, 9), QPoint(24, 0));
    EXPECT_EQ(p.left, 32);
    EXPECT_EQ(p.centreX, 47);
    EXPECT_EQ(p.right, 63);
    EXPECT_EQ(p.top, 18);
    EXPECT_EQ(p.centreY, 22);
    EXPECT_EQ(p.bottom, 27);
    EXPECT_EQ(PlaceMouseMarkers(QPoint(10, 20), QPoint(24, -5)), QPoint(32, 14));
}

// The card is white on the dark area around it, so its edge shows.
TEST_F(ZoomTest, TheCardIsWhiteOnTheDarkAreaAroundIt)
{
    TMain w;
    open(w);
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // grab paints the window into a pixmap, so the colours are read without relying on the screen.
    const QImage shot = w.grab().toImage();
    const QWidget *card = w.cardPanel();
    // An empty spot of the card (below the first text), and one beside it.
    const QPoint inside = card->mapTo(&w, QPoint(card->width() - 4, card->height() - 4));
    // Six pixels right of the card's edge, at half its height, lies in the area around the card.
    const QPoint beside = card->mapTo(&w, QPoint(card->width() + 6, card->height() / 2));
    EXPECT_EQ(shot.pixelColor(inside), QColor(Qt::white));
    const QColor around = shot.pixelColor(beside);
    // A lightness under 200 only requires the surround to be darker than white, not any particular
    // colour.
    EXPECT_LT(around.lightness(), 200) << around.name().toStdString();
}

TEST_F(ZoomTest, ANewLayoutZoomsFromItsSizeInMillimetres)
{
    TMain w;
    ModalScript script;
    // Presses OK on the dialog that opening a new layout shows.
    script.then([](QDialog *dialog) { dialog->findChild<QPushButton *>("btOK")->click(); });
    ASSERT_TRUE(w.PrepareLayout(QString(), dir.filePath("new.kvb"), {}));
    // A new card is 342 by 216 pixels, which is 85,5 by 54 mm at 4 pixels per millimetre.
    EXPECT_EQ(w.cardPanel()->size(), QSize(342, 216));
    // Doubling gives 684 by 432; the document's cardPixels, the state's zoom, both rulers and the
    // menu check must all agree afterwards.
    w.N1001Click(200);
    EXPECT_EQ(w.cardPanel()->size(), QSize(684, 432));
    EXPECT_EQ(w.document().cardPixels, QSize(684, 432));
    EXPECT_DOUBLE_EQ(w.state().EditorZoom, 2.0);
    EXPECT_DOUBLE_EQ(w.topRuler()->Zr(), 2.0);
    EXPECT_DOUBLE_EQ(w.leftRuler()->Zr(), 2.0);
    // The active span stays in millimetres and does not change with the zoom.
    EXPECT_DOUBLE_EQ(w.activeSpan(Ruler::Horizontal), 85.5);
    EXPECT_TRUE(zoomItem(w, "N2001")->isChecked());
    EXPECT_FALSE(zoomItem(w, "N1001")->isChecked());
    EXPECT_FALSE(zoomItem(w, "N501")->isVisible());
    // The saved size does not depend on the zoom.
    EXPECT_TRUE(BuildHeaderRecord(w.state(), "x.kvb").contains(tabs("wid85,50|hei54,00|")));
    w.N1001Click(400);
    // At 400 the card is 1368 by 864; going back to 100 restores exactly 342 by 216, because the
    // sizes are held in millimetres.
    EXPECT_EQ(w.cardPanel()->size(), QSize(1368, 864));
    w.N1001Click(100);
    EXPECT_EQ(w.cardPanel()->size(), QSize(342, 216));
}

TEST_F(ZoomTest, ZoomingRedrawsTheObjectsFromTheirRecords)
{
    TMain w;
    open(w);
    QWidget *shape = objects(w).at(1);
    auto *barcode = dynamic_cast<ImageControl *>(objects(w).at(2));
    // At 100, 12,30 mm gives 49,2, rounded to 49; 10 mm gives 40; 85,60 mm gives 342,4, rounded to
    // 342.
    EXPECT_EQ(shape->geometry(), QRect(49, 40, 342, 40));
    w.SetZoom(200);
    // The card's header said 85,60 x 53,98: it is held as 85,50 x 54,00.
    EXPECT_EQ(w.cardPanel()->size(), QSize(684, 432));
    // At 200 each rounded full-size value is doubled, giving 98, 80, 684 and 80, so the width is
    // 684 and not 685.
    EXPECT_EQ(shape->geometry(), QRect(98, 80, 684, 80));
    // A pen size of 0,50 mm is 2 full-size pixels, and 4 at 200.
    EXPECT_EQ(dynamic_cast<ShapeControl *>(shape)->shape().penWidth(), 4);
    EXPECT_EQ(textAt(w, 0)->geometry(), QRect(40, 40, 160, 40));
    EXPECT_EQ(textAt(w, 0)->label().font().pixelSize(), 21);
    EXPECT_EQ(textAt(w, 3)->label().font().pixelSize(), 32); // 4 mm high
    // The barcode's 40 by 35 mm place is 160 by 140 full-size pixels, doubled to 320 by 280, and
    // its picture is redrawn to the new box.
    EXPECT_EQ(barcode->geometry(), QRect(320, 280, 320, 80));
    EXPECT_EQ(barcode->picture().size(), QSize(320, 80));
    // Placing by typed millimetres rounds once: 85,6 mm lands at 685.
    EXPECT_EQ(w.model().MmToPixels(QStringLiteral("85,6")).value, 685);

    w.SetZoom(50);
    // At 50 the full-size 49 becomes 24,5, which rounds to the even 24; 342 becomes 171 and the
    // pen drops to 1.
    EXPECT_EQ(shape->geometry(), QRect(24, 20, 171, 20));
    EXPECT_EQ(dynamic_cast<ShapeControl *>(shape)->shape().penWidth(), 1);
    w.SetZoom(100);
    EXPECT_EQ(shape->geometry(), QRect(49, 40, 342, 40));
    // Zooming never rewrites the record: after the round trip the shape's left edge still reads
    // 12,30.
    EXPECT_EQ(BoxOf(element(shape)->record).lft, "12,30");
}

TEST_F(ZoomTest, TheFirstZoomCommandRescalesAndTheZoomInForceOnlyTicksTheMenu)
{
    TMain w;
    open(w);
    TextControl *a = textAt(w, 0);
    EXPECT_EQ(a->label().font().pointSize(), 8);
    // The first command rebuilds the text from its record even at 100, turning the 8 pt font into
    // 11 pixels.
    w.N1001Click(100);
    EXPECT_EQ(a->label().font().pixelSize(), 11);
    a->move(7, 7);
    // Repeating the zoom already in force leaves a moved object where it is, so nothing is rebuilt
    // and only the menu check is set.
    w.N1001Click(100);
    EXPECT_EQ(a->pos(), QPoint(7, 7));
    EXPECT_TRUE(zoomItem(w, "N1001")->isChecked());
}

TEST_F(ZoomTest, TheRulersStartAtTheCardAndTheMarkersPointAtTheObject)
{
    TMain w;
    open(w);
    w.resize(700, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TLinjalx *top = w.topRuler();
    TLinjalx *left = w.leftRuler();
    EXPECT_EQ(top->Sida(), TLinjalxSida::lsTop);
    EXPECT_EQ(left->Sida(), TLinjalxSida::lsLeft);
    // Both rulers' origins coincide with the card's top-left corner in window coordinates.
    EXPECT_EQ(at(w, top, QPoint(0, 0)).x(), cardX(w, 0));
    EXPECT_EQ(at(w, left, QPoint(0, 0)).y(), cardY(w, 0));
    // The active spans keep the header's 85,60 and 53,98, not the rounded card size.
    EXPECT_DOUBLE_EQ(w.activeSpan(Ruler::Horizontal), 85.6);
    EXPECT_DOUBLE_EQ(w.activeSpan(Ruler::Vertical), 53.98);

    // The position markers' middle pixels point at the object's edges and middle.
    QWidget *shape = objects(w).at(1);
    // Selecting the shape shows the position markers for its box.
    click(w, shape->geometry().center());
    const QRect r = shape->geometry();
    auto *leftEdge = w.findChild<QLabel *>("ImPosLeftTop");
    auto *rightEdge = w.findChild<QLabel *>("ImPosWidthTop");
    auto *middle = w.findChild<QLabel *>("ImPosMidLeft");
    ASSERT_TRUE(leftEdge->isVisible());
    EXPECT_EQ(at(w, leftEdge, QPoint(2, 0)).x(), cardX(w, r.left()));
    // The right-edge marker points at left plus width, one pixel past QRect::right().
    EXPECT_EQ(at(w, rightEdge, QPoint(2, 0)).x(), cardX(w, r.left() + r.width()));
    EXPECT_EQ(at(w, middle, QPoint(0, 2)).y(), cardY(w, r.top() + r.height() / 2));

    auto *mouse = w.findChild<QLabel *>("ImPosMouseTop");
    // A move with no button pressed is enough to show the mouse marker at the pointer's card x.
    moveTo(w, QPoint(100, 30), Qt::NoButton);
    EXPECT_TRUE(mouse->isVisible());
    EXPECT_EQ(at(w, mouse, QPoint(2, 0)).x(), cardX(w, 100));

    // At 400 % the card scrolls; the rulers keep their zero at its corner.
    w.N1001Click(400);
    // The scroll values are set directly, and the rulers must follow the card as it scrolls.
    w.scrollBox()->horizontalScrollBar()->setValue(300);
    w.scrollBox()->verticalScrollBar()->setValue(100);
    EXPECT_EQ(at(w, top, QPoint(0, 0)).x(), cardX(w, 0));
    EXPECT_EQ(at(w, left, QPoint(0, 0)).y(), cardY(w, 0));
    // The top ruler must reach at least its parent's right edge, so no gap shows beside it.
    EXPECT_GE(top->x() + top->width(), top->parentWidget()->width());
    EXPECT_EQ(top->drawing().step, 16);

    // One call hides both the object markers and the mouse marker.
    w.HideRulerMarkers();
    EXPECT_FALSE(leftEdge->isVisible());
    EXPECT_FALSE(mouse->isVisible());
}
