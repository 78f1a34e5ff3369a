/*
 * Drives the layout editor window through its undo and redo list on a five-object card whose data
 * text takes its display name from a table file. Each test changes the layout the way a user
 * would, by clicks, arrow keys, handle drags, deletion and snapshot-bracketed edits. It then
 * checks widget geometry, the millimetre values in the stored record, the tooltips naming each
 * step and the state of the buttons. SetUp builds one TMain per test. The helpers find controls by
 * caption or kind and select them by clicking their centre, so a control rebuilt by an undo has to
 * be looked up again rather than kept.
 */
#include "tests/editor/editor_fixture.h"

#include "layout/fields/field_name_map.h"
#include "layout/layout_units.h"

#include <QToolButton>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// Three texts, a shape and a barcode on a card of 85,50 x 54,00 mm.
QStringList undoCard()
{
    return tabLines({
        "typcsz|ver4.20|wid85,50|hei54,00|tblKunder|",
        "typftx|lft5,00|top5,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datA",
        "typftx|lft5,00|top20,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datB",
        "typdtx|lft5,00|top35,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datFält 1[DB]",
        "typshp|lft50,00|top10,00|wid20,00|hei10,00|bcl-1|pcl0|psz0,25|knd0|",
        "typbam|lft40,00|top35,00|wid40,00|hei10,00|btpcode39|ang0|tdt123|dat!!special:",
    });
}

class UndoTest : public EditorTest
{
protected:
    void SetUp() override
    {
        // The two table files map different display names to the same field, so switching the
        // table later changes a data text's caption without touching its record.
        dir.write("Kunder.tab", PlainLayoutBytes({QString::fromUtf8("Namn=Fält 1")}));
        dir.write("Andra.tab", PlainLayoutBytes({QString::fromUtf8("Efternamn=Fält 1")}));
        const QString path = writeLayout("undo.kvb", undoCard());
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        // Five objects in drawing order: three texts, then the shape, then the barcode. The index
        // check at the end of the first test relies on this order.
        ASSERT_EQ(objects(w).size(), 5u);
    }
    QWidget *text(const QString &caption)
    {
        // Only text controls are matched, by the caption they show. A data text shows its mapped
        // name in braces, so it is found as "{Namn[DB]}" and not by its stored field.
        for (QWidget *control : objects(w))
            if (auto *t = dynamic_cast<TextControl *>(control); t && t->label().caption() == caption)
                return control;
        // Null when no text shows that caption, as after a deletion.
        return nullptr;
    }
    QWidget *shape() { return ofKind(w, KindShape); }
    void select(QWidget *control, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The click goes through the window's own mouse handling; Shift adds to the selection
        // instead of replacing it.
        click(w, control->geometry().center(), modifiers);
    }
    QToolButton *undoButton() { return w.findChild<QToolButton *>("btUndo"); }
    QToolButton *redoButton() { return w.findChild<QToolButton *>("btRedo"); }

    TMain w;
};

} // namespace

TEST_F(UndoTest, AMoveAndAResizeByHandleAreUndoneAndRedoneWithTheirCaptions)
{
    EXPECT_FALSE(undoButton()->isEnabled());
    QWidget *s = shape();
    const QRect start = s->geometry();
    select(s);
    // An arrow key moves the selection one grid step and records one undo step, named after the
    // action and the object kind.
    ASSERT_TRUE(w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(undoButton()->isEnabled());
    EXPECT_EQ(undoButton()->toolTip(), QString::fromUtf8("Ångra flytta figur"));

    // A drag on the bottom-right handle changes the size: recorded as such.
    const QRect moved = s->geometry();
    // Pressing exactly on the bottom-right corner hits the resize handle rather than the body, so
    // the step is recorded as a size change.
    press(w, moved.bottomRight());
    moveTo(w, moved.bottomRight() + QPoint(12, 8));
    release(w, moved.bottomRight() + QPoint(12, 8));
    const QRect resized = s->geometry();
    ASSERT_NE(resized.size(), moved.size());
    EXPECT_EQ(undoButton()->toolTip(), QString::fromUtf8("Ångra storlek figur"));

    // Undo restores the widget and the stored record together, so the width is back to 20,00 mm,
    // and the redo tooltip names the step just undone.
    w.Undo1Click();
    EXPECT_EQ(s->geometry(), moved);
    EXPECT_EQ(BoxOf(element(s)->record).wid, "20,00");
    EXPECT_EQ(redoButton()->toolTip(), QString::fromUtf8("Gör om storlek figur"));
    w.Undo1Click();
    EXPECT_EQ(s->geometry(), start);
    EXPECT_EQ(BoxOf(element(s)->record).top, "10,00");
    // With nothing left to undo the button is disabled and carries no tooltip.
    EXPECT_FALSE(undoButton()->isEnabled());
    EXPECT_TRUE(undoButton()->toolTip().isEmpty());
    // The marker follows its object.
    EXPECT_EQ(w.selection().marker(0)->bounds, start);

    // Two redos replay the move and then the resize in order, leaving nothing to redo.
    w.Redo1Click();
    w.Redo1Click();
    EXPECT_EQ(s->geometry(), resized);
    EXPECT_FALSE(redoButton()->isEnabled());
    // The shape kept its place in the drawing order.
    EXPECT_EQ(objects(w).indexOf(s), 3);
}

TEST_F(UndoTest, ADragThatEndsWhereItBeganRecordsNothing)
{
    select(shape());
    const QPoint centre = shape()->geometry().center();
    press(w, centre);
    moveTo(w, centre + QPoint(12, 0));
    moveTo(w, centre);
    release(w, centre);
    // Only the net change between press and release counts, so the 12 px detour in between records
    // no step.
    EXPECT_TRUE(w.undoList().isEmpty());
    EXPECT_FALSE(undoButton()->isEnabled());
}

TEST_F(UndoTest, ElevenMovesKeepTheLastTenAndANewChangeDropsWhatWasUndone)
{
    QWidget *s = shape();
    select(s);
    const int top = s->y();
    // Each Down press moves 4 px, so eleven presses move 44 px in all, but the list keeps at most
    // ten steps and drops the oldest.
    for (int i = 0; i < 11; ++i)
        w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(w.undoList().count(), 10);
    for (int i = 0; i < 10; ++i)
        w.Undo1Click();
    EXPECT_EQ(s->y(), top + 4); // the first move fell off the list
    EXPECT_FALSE(undoButton()->isEnabled());
    for (int i = 0; i < 10; ++i)
        w.Redo1Click();
    EXPECT_EQ(s->y(), top + 44);

    w.Undo1Click();
    w.Undo1Click();
    EXPECT_TRUE(redoButton()->isEnabled());
    // After two undos there are eight steps and two redo entries. A new move discards both redo
    // entries and appends itself, giving nine.
    w.eTrapKeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(redoButton()->isEnabled());
    EXPECT_EQ(w.undoList().count(), 9);
}

TEST_F(UndoTest, ThreeDeletedObjectsComeBackSelectedAndAnEarlierMoveStillFindsOne)
{
    QWidget *a = text("A");
    const QRect aStart = a->geometry();
    select(a);
    w.eTrapKeyDown(Qt::Key_Right, Qt::NoModifier);
    w.ClearSelection();
    select(text("A"));
    const QRect aMoved = text("A")->geometry();
    ASSERT_EQ(aMoved.topLeft(), aStart.topLeft() + QPoint(4, 0));
    select(text("B"), Qt::ShiftModifier);
    select(shape(), Qt::ShiftModifier);
    // Deletion asks for confirmation first; the scripted Yes lets it go ahead.
    messages.answer(IdYes);
    ASSERT_TRUE(w.AskDeleteSelection());
    EXPECT_EQ(objects(w).size(), 2u);
    EXPECT_EQ(undoButton()->toolTip(), QString::fromUtf8("Ångra ta bort"));

    // Undo rebuilds the three deleted objects as new widgets, so each one is looked up again by
    // caption instead of reusing the pointer a.
    w.Undo1Click();
    ASSERT_EQ(objects(w).size(), 5u);
    ASSERT_NE(text("A"), nullptr);
    ASSERT_NE(text("B"), nullptr);
    // The rebuilt objects come back as the selection in their original order, with A first, and A
    // keeps its moved place.
    EXPECT_EQ(w.SelectedObjectCount(), 3);
    EXPECT_EQ(w.GetSelectedObject(0), text("A"));
    EXPECT_EQ(text("A")->geometry(), aMoved);

    // The move names the rebuilt text by its new identity.
    w.Undo1Click();
    EXPECT_EQ(text("A")->geometry(), aStart);

    // Redo replays the move on the rebuilt text and then the deletion, which also clears the
    // selection.
    w.Redo1Click();
    EXPECT_EQ(text("A")->geometry(), aStart.translated(4, 0));
    w.Redo1Click();
    EXPECT_EQ(objects(w).size(), 2u);
    EXPECT_EQ(text("A"), nullptr);
    EXPECT_TRUE(w.selection().isEmpty());
}

TEST_F(UndoTest, AnUndoAfterZoomingPlacesTheObjectAtTheNewZoom)
{
    QWidget *s = shape();
    select(s);
    w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier); // 1 mm down
    w.SetZoom(200);
    // At 200 % one millimetre is 8 px. Left 50 mm gives 400, top 10 mm plus the 1 mm move gives
    // 88, and 20 by 10 mm gives 160 by 80.
    EXPECT_EQ(s->geometry(), QRect(400, 88, 160, 80));
    // Undo computes pixels from the restored record at the current zoom, so the shape returns to
    // 80 px, not to the 40 px it had at 100 %.
    w.Undo1Click();
    EXPECT_EQ(s->geometry(), QRect(400, 80, 160, 80));
    EXPECT_EQ(BoxOf(element(s)->record).top, "10,00");
    w.Redo1Click();
    EXPECT_EQ(s->y(), 88);

    // A text restored at a zoom keeps the zoomed font.
    QWidget *b = text("B");
    select(b);
    w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier);
    // The restored text is drawn at the current 200 % zoom, not at the size it had when the step
    // was recorded.
    w.Undo1Click();
    EXPECT_EQ(dynamic_cast<TextControl *>(b)->label().font().pixelSize(), 21); // 8 pt x 96 / 72 x 2
}

TEST_F(UndoTest, AFontChangeIsOneEditStepNamedByWhatChanged)
{
    auto *a = dynamic_cast<TextControl *>(text("A"));
    select(a);
    // SnapshotBefore and PushUndo bracket a direct change. The step is built from what differs
    // between the snapshot and the state at PushUndo.
    w.SnapshotBefore(UndoEdit);
    QFont font = a->label().font();
    font.setFamily("Courier New");
    a->label().setFont(font);
    w.PushUndo(UndoEdit);
    EXPECT_EQ(undoButton()->toolTip(), QString::fromUtf8("Ångra ändra text typsnitt"));

    // Nothing changed: nothing recorded.
    w.SnapshotBefore(UndoEdit);
    // An empty bracket leaves the list holding only the font step.
    w.PushUndo(UndoEdit);
    EXPECT_EQ(w.undoList().count(), 1);

    w.Undo1Click();
    EXPECT_EQ(a->label().font().family(), "Arial");
    w.Redo1Click();
    EXPECT_EQ(a->label().font().family(), "Courier New");

    // Several objects: the plural, the first object's change names the step.
    select(text("B"), Qt::ShiftModifier);
    w.SnapshotBefore(UndoEdit);
    a->setColorValue(255);
    w.PushUndo(UndoEdit);
    EXPECT_EQ(undoButton()->toolTip(), QString::fromUtf8("Ångra ändra texter färg"));
    w.Undo1Click();
    EXPECT_EQ(a->colorValue(), 0);
}

TEST_F(UndoTest, StepsTakenBeforeTheFieldTableChangedAreDropped)
{
    // Through the Kunder table the data field shows as Namn.
    auto *data = dynamic_cast<TextControl *>(text("{Namn[DB]}"));
    ASSERT_NE(data, nullptr);
    select(data);
    w.SnapshotBefore(UndoEdit);
    data->setColorValue(255);
    w.PushUndo(UndoEdit);

    // The layout's table changes: the objects are shown through the new map.
    LayoutDocument &doc = w.document();
    doc.TableName = "Andra";
    // The snapshot, reload and restore rebuild the objects through the Andra map, which changes
    // the caption while the colour stays 255.
    ASSERT_TRUE(w.model().SaveTempSnapshot());
    ASSERT_TRUE(doc.FieldList.LoadFieldNameMap(FindTableFile(doc.TableName)));
    ASSERT_TRUE(w.model().RestoreTempSnapshot());
    ASSERT_EQ(data->label().caption(), "{Efternamn[DB]}");

    // The step would bring back the old display name; it is dropped instead.
    w.Undo1Click();
    EXPECT_EQ(data->label().caption(), "{Efternamn[DB]}");
    EXPECT_EQ(data->colorValue(), 255);
    // The only step was recorded before the table change, so dropping it empties the list and
    // disables the undo button.
    EXPECT_TRUE(w.undoList().isEmpty());
    EXPECT_FALSE(undoButton()->isEnabled());

    // New steps work as before.
    w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier);
    const QRect moved = data->geometry();
    w.Undo1Click();
    EXPECT_EQ(data->geometry(), moved.translated(0, -4));
    EXPECT_EQ(data->label().caption(), "{Efternamn[DB]}");

    // Clearing the list also clears redo, so the entry left by the undo above is gone.
    w.ClearUndoList();
    EXPECT_FALSE(redoButton()->isEnabled());
}

// Ctrl+Z and Ctrl+Y, and the platform's own undo and redo keys, reach the
// undo list.
TEST_F(UndoTest, TheUndoAndRedoKeysStepThroughTheList)
{
    QWidget *s = shape();
    select(s);
    const QRect start = s->geometry();
    ASSERT_TRUE(w.eTrapKeyDown(Qt::Key_Right, Qt::NoModifier));
    const QRect moved = s->geometry();
    ASSERT_NE(moved, start);

    // eTrapKeyDown returns true when the window handled the key as an editor command.
    EXPECT_TRUE(w.eTrapKeyDown(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(s->geometry(), start);
    EXPECT_TRUE(w.eTrapKeyDown(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(s->geometry(), moved);
    // Each of the platform's undo bindings is tried in turn. The first redo binding puts the move
    // back, so every pass starts from the moved shape.
    for (const QKeySequence &undo : QKeySequence::keyBindings(QKeySequence::Undo)) {
        SCOPED_TRACE(undo.toString().toStdString());
        EXPECT_TRUE(w.eTrapKeyDown(undo[0].key(), undo[0].keyboardModifiers()));
        EXPECT_EQ(s->geometry(), start);
        const QKeySequence redo = QKeySequence::keyBindings(QKeySequence::Redo).value(0);
        EXPECT_TRUE(w.eTrapKeyDown(redo[0].key(), redo[0].keyboardModifiers()));
        EXPECT_EQ(s->geometry(), moved);
    }
}
