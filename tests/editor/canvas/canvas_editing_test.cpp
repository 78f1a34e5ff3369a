/*
 * GoogleTest cases that drive a TMain editor window through mouse, key and field handlers on a
 * seven-object card, checking both the widgets and the records behind them. Each CanvasTest case
 * starts from the same layout, written to a file and loaded in SetUp. The helpers read the
 * window's objects in stacking order and its selection in selection order. At this card's scale 1
 * mm is 4 pixels, so an 85.5 mm card is 342 pixels wide and 5 mm is 20 pixels. The last case
 * paints selection markers into an image without any window.
 */
#include "tests/editor/editor_fixture.h"
#include "tests/database/modal_runner.h"

#include "editor/canvas/card_canvas.h"
#include "layout/layout_units.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// A card with three texts of group 1 (at 5, 20 and 40 mm), a text of group
// 4, two ungrouped texts, and a locked shape.
QStringList groupedCard()
{
    // The rows are in stacking order, so object(0) is B, object(1) is A, object(2) is C, then D,
    // E, F and the locked shape.
    return tabLines({
        "typcsz|ver4.20|wid85,50|hei54,00|",
        "typftx|lft20,00|top5,00|wid10,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|grp1|fxs0|datB",
        "typftx|lft5,00|top5,00|wid10,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|grp1|fxs0|datA",
        "typftx|lft40,00|top5,00|wid10,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|grp1|fxs0|datC",
        "typftx|lft5,00|top20,00|wid10,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|grp4|fxs0|datD",
        "typftx|lft5,00|top35,00|wid10,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datE",
        "typftx|lft30,00|top35,00|wid10,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datF",
        "typshp|lft50,00|top30,00|wid10,00|hei10,00|bcl-1|pcl0|psz0,25|knd0|ena0|",
    });
}

class CanvasTest : public EditorTest
{
protected:
    void SetUp() override
    {
        // The same path is passed twice. Any failure to load stops the case before the count
        // check.
        const QString path = writeLayout("grouped.kvb", groupedCard());
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        // Seven objects, one for each row after the card row.
        ASSERT_EQ(objects(w).size(), 7u);
    }
    // Indexes follow the current stacking order, so the same index may name another object after
    // reordering, grouping or copying.
    QWidget *object(int i) { return objects(w).at(i); }
    QString group(QWidget *control) { return std::get<TextRecord>(element(control)->record).group; }
    // Collects the selection in selection order, with the primary first.
    QList<QWidget *> selected()
    {
        QList<QWidget *> result;
        for (int i = 0; i < w.SelectedObjectCount(); ++i)
            result.append(w.GetSelectedObject(i));
        return result;
    }

    TMain w;
};

} // namespace

TEST_F(CanvasTest, AClickSelectsTheWholeGroupAndShiftClickAddsOneObject)
{
    // Clicking B selects all three members of group 1, in stacking order, and makes the clicked
    // object current.
    click(w, object(0)->geometry().center());
    EXPECT_EQ(selected(), (QList<QWidget *>{object(0), object(1), object(2)}));
    EXPECT_EQ(w.document().CurrentObject, object(0));

    // E is ungrouped, so Shift adds only E, giving four selected objects.
    click(w, object(4)->geometry().center(), Qt::ShiftModifier);
    EXPECT_EQ(w.SelectedObjectCount(), 4);
    // Shift on a marker takes its object out again; the next primary follows.
    click(w, object(0)->geometry().center(), Qt::ShiftModifier);
    EXPECT_EQ(selected().first(), object(1));
    EXPECT_FALSE(w.selection().isSelected(element(object(0))->identity()));
}

TEST_F(CanvasTest, ABandSelectsTopToBottomInEitherDirectionAndALockedObjectOnlyInside)
{
    const QRect all(0, 0, 342, 216);
    // The band covers the whole 342 by 216 pixel card and is dragged from bottom right to top
    // left, which must give the same result as the other direction.
    drag(w, all.bottomRight(), all.topLeft());
    // Tops 20 (A at x 20, B at x 80, C at x 160), then D, then E and F; the locked shape is left out.
    EXPECT_EQ(selected(),
              (QList<QWidget *>{object(1), object(0), object(2), object(3), object(4), object(5)}));
    // The first object in band order, A, becomes current.
    EXPECT_EQ(w.document().CurrentObject, object(1));

    // With Ctrl only objects wholly inside count, the locked shape too.
    const QRect shape = object(6)->geometry();
    // The band reaches 2 pixels beyond the shape on the top left and 3 on the bottom right, so the
    // shape lies wholly inside it.
    drag(w, shape.topLeft() - QPoint(2, 2), shape.bottomRight() + QPoint(3, 3), Qt::ControlModifier);
    EXPECT_EQ(selected(), QList<QWidget *>{object(6)});

    // Shift adds what a band takes to the selection.
    click(w, object(3)->geometry().center());
    const QRect e = object(4)->geometry();
    // A 4-pixel band around E's top-left corner touches only E.
    drag(w, e.topLeft() - QPoint(2, 2), e.topLeft() + QPoint(2, 2), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QList<QWidget *>{object(3), object(4)}));

    // A press on a locked object starts a band instead of picking it.
    click(w, object(4)->geometry().center());
    // A 1-pixel band inside the shape touches nothing else, and the locked shape is not taken, so
    // the selection ends up empty.
    drag(w, shape.center(), shape.center() + QPoint(1, 1));
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(CanvasTest, ListSelectedObjectsNamesTheSelectionAndEmptiesWithoutOne)
{
    click(w, object(3)->geometry().center());
    w.ListSelectedObjects();
    // The work list holds the selected object's identity as a decimal string.
    EXPECT_EQ(w.document().ClipboardWorkList, QStringList{QString::number(element(object(3))->identity())});
    w.ClearSelection();
    w.ListSelectedObjects();
    EXPECT_TRUE(w.document().ClipboardWorkList.isEmpty());
}

TEST_F(CanvasTest, ArrowKeysMoveAndResizeTheSelectionAndItsRecords)
{
    // E starts at 20, 140 and is 40 by 20 pixels.
    click(w, object(4)->geometry().center());
    QWidget *e = object(4);
    const QRect start = e->geometry();
    // Plain Down moves 4 pixels, Shift+Right moves 1 pixel, and Ctrl+Shift+Left narrows by 1
    // pixel, as the ArrowKeyStep cases fix.
    EXPECT_TRUE(w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(w.eTrapKeyDown(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(w.eTrapKeyDown(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(e->geometry(), QRect(start.x() + 1, start.y() + 4, start.width() - 1, start.height()));
    const RecordBox &box = BoxOf(element(e)->record);
    // Each pixel is 0.25 mm: the top becomes 35 + 1 = 36 mm, the left 5 + 0.25 mm and the width 10
    // - 0.25 mm.
    EXPECT_EQ(box.top, "36,00");
    EXPECT_EQ(box.lft, "5,25");
    EXPECT_EQ(box.wid, "9,75");
    EXPECT_EQ(w.findChild<QLineEdit *>("eTop")->text(), "36,00");

    // Keys reach the window's handler before any control.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&w, &down);
    // The event path adds another 4 pixels to the 4 the direct call moved.
    EXPECT_EQ(e->y(), start.y() + 8);

    w.ClearSelection();
    w.document().CurrentObject = nullptr;
    // With nothing selected and no current object, the key is not consumed.
    EXPECT_FALSE(w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier));
}

TEST_F(CanvasTest, APositionFieldMovesTheCurrentObjectAndRefusesText)
{
    click(w, object(0)->geometry().center());
    QLineEdit *x = w.findChild<QLineEdit *>("eLeft");
    x->setText("12,5");
    // 12.5 mm at 4 pixels per mm puts the left edge at 50 pixels, and the field is rewritten with
    // two decimals.
    w.eLeftExit(1);
    EXPECT_EQ(object(0)->x(), 50);
    EXPECT_EQ(x->text(), "12,50");
    EXPECT_EQ(BoxOf(element(object(0))->record).lft, "12,50");
    // The selection is reduced to the current object.
    EXPECT_EQ(selected(), QList<QWidget *>{object(0)});
    EXPECT_TRUE(w.document().LayoutChanged);

    w.document().LayoutChanged = false;
    // An entry that does not parse changes neither the object nor the change flag, and the field
    // shows the last valid value again.
    x->setText("12,5x");
    w.eLeftExit(1);
    EXPECT_EQ(object(0)->x(), 50);
    EXPECT_EQ(x->text(), "12,50");
    EXPECT_FALSE(w.document().LayoutChanged);

    QLineEdit *h = w.findChild<QLineEdit *>("eHeight");
    h->setText("7,25");
    // With 4 the same handler applies the height field: 7.25 mm becomes 29 pixels and is stored as
    // written.
    w.eLeftExit(4);
    EXPECT_EQ(object(0)->height(), 29);
    EXPECT_EQ(BoxOf(element(object(0))->record).hei, "7,25");
}

TEST_F(CanvasTest, GroupingNumbersTheTextsKeepsThemTogetherAndLaysThemOut)
{
    // The card holds groups 1 and 4: E and F become group 5, laid out edge
    // to edge from E and on E's baseline.
    QWidget *e = object(4), *f = object(5);
    // F is clicked first and E second, yet the layout starts from E, the leftmost member.
    click(w, f->geometry().center());
    click(w, e->geometry().center(), Qt::ShiftModifier);
    w.GroupSelection(1);
    EXPECT_EQ(group(e), "5");
    EXPECT_EQ(group(f), "5");
    // E spans 20 to 60, so F's left edge moves to 60 and F takes E's top.
    EXPECT_EQ(f->x(), e->x() + e->width());
    EXPECT_EQ(f->y(), e->y());
    // The record's left edge is derived from the new pixel position at zoom 1.0.
    EXPECT_EQ(BoxOf(element(f)->record).lft, PixelsToMm(f->x(), 1.0));
    EXPECT_TRUE(w.document().LayoutChanged);

    // A grouped text is selected with its group; ungrouping takes the number away.
    w.ClearSelection();
    click(w, e->geometry().center());
    // Clicking one grouped text selects both members.
    EXPECT_EQ(w.SelectedObjectCount(), 2);
    w.GroupSelection(0);
    EXPECT_TRUE(group(e).isEmpty());
    EXPECT_TRUE(group(f).isEmpty());
}

TEST_F(CanvasTest, AGroupOfThreeRunsEdgeToEdgeInLeftEdgeOrder)
{
    // Grouping may reorder the stacking, so the loop below finds each text by its caption instead
    // of its index.
    click(w, object(0)->geometry().center()); // selects A, B and C
    w.GroupSelection(1);
    QWidget *a = objects(w).at(0), *b = nullptr, *c = nullptr;
    for (QWidget *t : objects(w)) {
        const QString caption = dynamic_cast<TextControl *>(t) ? dynamic_cast<TextControl *>(t)->label().caption() : "";
        if (caption == "A")
            a = t;
        else if (caption == "B")
            b = t;
        else if (caption == "C")
            c = t;
    }
    ASSERT_TRUE(a && b && c);
    // A, the leftmost member at 20 pixels, stays put. B follows at 60 and C at 100.
    EXPECT_EQ(a->x(), 20);
    EXPECT_EQ(b->x(), a->x() + a->width());
    EXPECT_EQ(c->x(), b->x() + b->width());
    EXPECT_EQ(group(a), "5");
    // The members stand together in the stacking order.
    const QList<QWidget *> order = objects(w);
    QList<qsizetype> places{order.indexOf(a), order.indexOf(b), order.indexOf(c)};
    std::sort(places.begin(), places.end());
    // Three contiguous places span exactly 2 indexes.
    EXPECT_EQ(places[2] - places[0], 2);
}

TEST_F(CanvasTest, StackingStepsMoveTheSelectionInTheDrawingOrder)
{
    click(w, object(4)->geometry().center()); // E, place 4
    QWidget *e = object(4);
    w.SendSelectionToBack();
    // E starts at index 4 of 7. The last index, 6, is the front.
    EXPECT_EQ(objects(w).indexOf(e), 0);
    w.BringSelectionForwardOneStep();
    EXPECT_EQ(objects(w).indexOf(e), 1);
    w.BringSelectionToFront();
    EXPECT_EQ(objects(w).indexOf(e), 6);
    w.SendSelectionBackOneStep();
    EXPECT_EQ(objects(w).indexOf(e), 5);
    EXPECT_TRUE(w.document().LayoutChanged);
}

TEST_F(CanvasTest, TwoObjectsTurnedLeftEndUpOneAboveTheOther)
{
    // D (20, 80) and E (20, 140) stand one above the other; turned left they lie side by side.
    click(w, object(3)->geometry().center());
    click(w, object(4)->geometry().center(), Qt::ShiftModifier);
    const QRect d = object(3)->geometry(), e = object(4)->geometry();
    const QPoint centre = d.united(e).center();
    w.spRot90LeftClick(90);
    // Each 40 by 20 object becomes 20 by 40.
    EXPECT_EQ(object(3)->size(), d.size().transposed());
    EXPECT_EQ(object(3)->y(), object(4)->y());
    EXPECT_LT(object(3)->x(), object(4)->x());
    const QPoint after = object(3)->geometry().united(object(4)->geometry()).center();
    // A tolerance of 2 pixels allows rounding when half sizes are odd.
    EXPECT_LE((after - centre).manhattanLength(), 2);
    EXPECT_EQ(std::get<TextRecord>(element(object(3))->record).angle, 90);
}

TEST_F(CanvasTest, MovingACopyLeavesTheOriginalsAndGivesTheCopiesANewGroup)
{
    click(w, object(0)->geometry().center()); // A, B, C of group 1
    const QList<QRect> originals{object(0)->geometry(), object(1)->geometry(), object(2)->geometry()};
    // 10 mm down as a copy adds three objects to the seven.
    ASSERT_TRUE(w.MoveSelectionByMm("0", "10", true));
    ASSERT_EQ(objects(w).size(), 10u);
    EXPECT_EQ(object(0)->geometry(), originals[0]);
    EXPECT_EQ(object(1)->geometry(), originals[1]);
    EXPECT_EQ(group(object(0)), "1");
    const QList<QWidget *> copies = selected();
    ASSERT_EQ(copies.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // 10 mm is 40 pixels. The copies keep the selection order of the originals, and the
        // selection now holds the copies.
        EXPECT_EQ(copies[i]->geometry(), originals[i].translated(0, 40));
        // Group 5 is one above the highest group on the card, so the copies do not join group 1.
        EXPECT_EQ(group(copies[i]), "5");
        EXPECT_EQ(dynamic_cast<TextControl *>(copies[i])->label().caption(),
                  dynamic_cast<TextControl *>(object(i))->label().caption());
    }
    // B's copy starts 10 mm below B's top at 5 mm.
    EXPECT_EQ(BoxOf(element(copies[0])->record).top, "15,00");

    // Not a number: nothing moves, nothing is copied, and the user is told.
    const size_t shown = messages.shown().size();
    EXPECT_FALSE(w.MoveSelectionByMm("abc", "1", true));
    EXPECT_EQ(objects(w).size(), 10u);
    // Exactly one message is shown for the refused entry.
    EXPECT_EQ(messages.shown().size(), shown + 1);
}

TEST_F(CanvasTest, ThePrintFlagIsWrittenForTheSelectionAndShownForIt)
{
    auto *box = w.findChild<QCheckBox *>("ckNotPrint");
    click(w, object(3)->geometry().center());
    click(w, object(4)->geometry().center(), Qt::ShiftModifier);
    // The call writes the flag into every selected record, not only the current one.
    w.ckNotPrintClick(true);
    EXPECT_FALSE(IsRecordPrinted(element(object(3))->record));
    EXPECT_FALSE(IsRecordPrinted(element(object(4))->record));
    w.ShowPropertyPage();
    EXPECT_EQ(box->checkState(), Qt::Checked);

    w.ClearSelection();
    click(w, object(4)->geometry().center());
    // Shift adds only B, which is printed, next to E, which is not, so the box shows the mixed
    // state.
    click(w, object(0)->geometry().center(), Qt::ShiftModifier);
    w.ShowPropertyPage();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
}

TEST_F(CanvasTest, ChoosingAnotherToolRemovesAnObjectNotYetPlaced)
{
    w.ToolButton1Click(KindText);
    // Choosing a creating tool makes a new, still hidden object current at once.
    QWidget *placing = w.document().CurrentObject;
    ASSERT_NE(placing, nullptr);
    EXPECT_TRUE(placing->isHidden());
    moveTo(w, QPoint(150, 150), Qt::NoButton);
    // The object appears once the mouse moves over the card, and it already counts among the
    // objects.
    EXPECT_FALSE(placing->isHidden());
    EXPECT_EQ(objects(w).size(), 8u);
    // Switching tools before a click removes the object and leaves no current object.
    w.ToolButton1Click(KindSelect);
    EXPECT_EQ(objects(w).size(), 7u);
    EXPECT_EQ(w.document().CurrentObject, nullptr);

    // A click on the card instead leaves it where it is, unselected.
    w.ToolButton1Click(KindShape);
    moveTo(w, QPoint(300, 200), Qt::NoButton);
    // The click places the shape, empties the selection and returns to the select tool.
    click(w, QPoint(2, 2));
    EXPECT_EQ(objects(w).size(), 8u);
    EXPECT_TRUE(w.selection().isEmpty());
    EXPECT_EQ(w.document().CurrentTool, KindSelect);
}

// A new text's box holds its whole caption: no glyph reaches its right edge.
TEST_F(CanvasTest, ANewTextsBoxHoldsItsWholeText)
{
    w.ToolButton1Click(KindText);
    auto *placing = dynamic_cast<TextControl *>(w.document().CurrentObject.data());
    ASSERT_NE(placing, nullptr);
    moveTo(w, QPoint(150, 150), Qt::NoButton);
    // The click that places a text opens a dialog, which is accepted here so the default caption
    // stays.
    vantix::test::OnNextModal([](QDialog *d) { d->accept(); });
    click(w, QPoint(150, 150));
    ASSERT_EQ(placing->label().caption(), "Text");
    const QFontMetrics metrics(placing->label().font());
    EXPECT_GT(placing->width(), metrics.horizontalAdvance("Text"));
    QImage drawn(placing->size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    placing->render(&drawn);
    // The two rightmost pixel columns must stay lighter than grey 160 from top to bottom, meaning
    // no dark glyph pixel touches the edge.
    for (int x : {drawn.width() - 2, drawn.width() - 1}) {
        for (int y = 0; y < drawn.height(); ++y)
            EXPECT_GT(qGray(drawn.pixel(x, y)), 160) << "a glyph at the edge, x " << x << " y " << y;
    }
}

TEST_F(CanvasTest, DraggingSeveralObjectsMovesThemTogetherOnTheGrid)
{
    click(w, object(3)->geometry().center());
    click(w, object(4)->geometry().center(), Qt::ShiftModifier);
    const QRect d = object(3)->geometry(), e = object(4)->geometry();
    const QPoint from = e.center();
    // D was clicked first, so it is the primary marker, and E is dragged by its centre.
    press(w, from);
    // Moving 10 by 3 pixels snaps to the 4-pixel grid as 8 by 0, because SnapToGrid cuts toward
    // zero.
    moveTo(w, from + QPoint(10, 3));
    // Without moving directly only the markers move, over ghost outlines of
    // where they were, until the release.
    EXPECT_EQ(object(4)->geometry(), e);
    // The overlay is found by its object name, and its picture shows what is drawn during the
    // drag.
    const OverlayPicture &drawn = w.findChild<SelectionOverlay *>("ShHook")->picture();
    EXPECT_EQ(drawn.ghosts, (QList<QRect>{d, e}));
    ASSERT_EQ(drawn.markers.size(), 2);
    EXPECT_EQ(drawn.markers[1].bounds, e.translated(8, 0));
    EXPECT_TRUE(drawn.markers[0].primary);
    release(w, from + QPoint(10, 3));
    EXPECT_TRUE(w.findChild<SelectionOverlay *>("ShHook")->picture().ghosts.isEmpty());
    // Both objects move by the same snapped offset on release.
    EXPECT_EQ(object(3)->geometry(), d.translated(8, 0));
    EXPECT_EQ(object(4)->geometry(), e.translated(8, 0));
    // E's left edge moves 8 pixels, which is 2 mm, from 5 mm to 7 mm.
    EXPECT_EQ(BoxOf(element(object(4))->record).lft, "7,00");
}

TEST(SelectionMarkers, ThePrimaryHasEightBlackHandlesTheOthersFourGrey)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The marker covers the whole 60 by 40 image. The boolean makes it the primary.
    PaintSelectionMarker(painter, {QRect(0, 0, 60, 40), true, -1});
    painter.end();
    // The handles are sampled 2 pixels inside the image edge, where they are drawn.
    EXPECT_EQ(image.pixel(58, 38), qRgb(0, 0, 0));   // corner
    EXPECT_EQ(image.pixel(30, 2), qRgb(0, 0, 0));    // top middle
    EXPECT_EQ(image.pixel(58, 20), qRgb(0, 0, 0));   // middle right
    // The middle of the marker stays unpainted.
    EXPECT_EQ(image.pixel(30, 20), qRgb(255, 255, 255));

    image.fill(Qt::white);
    painter.begin(&image);
    PaintSelectionMarker(painter, {QRect(0, 0, 60, 40), false, -1});
    painter.end();
    EXPECT_EQ(image.pixel(58, 38), qRgb(0x80, 0x80, 0x80));
    // A non-primary marker has only corner handles, which are grey.
    EXPECT_EQ(image.pixel(30, 2), qRgb(255, 255, 255)); // no middle handles
}
