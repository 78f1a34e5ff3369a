/*
 * Tests the object list dialog against a real editor window: first the pure filter and picture
 * helpers, then a fixture that loads an eight-object card and shows its list. Rows follow the
 * card's stacking order from back to front, so row i and objects(w).at(i) are the same object
 * until something is moved or deleted. Selection, ticks, moves and deletes made in the list are
 * checked on the card, in the position edits and in the saved records.
 */
#include "tests/editor/editor_fixture.h"

#include "editor/object_list/object_list.h"
#include "editor/object_list/object_list_dialog.h"
#include "layout/layout_units.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// Two texts, five barcodes and a shape, back to front.
QStringList listCard()
{
    QStringList lines = tabLines({
        "typcsz|ver4.20|wid85,50|hei54,00|",
        "typftx|lft5,00|top2,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datA",
        "typftx|lft30,00|top2,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datB",
    });
    // Five code39 barcodes with tops 10, 17, 24, 31 and 38 and tdt values 100 to 104. They become
    // objects 2 to 6, so row 2 ends in " (100)".
    for (int i = 0; i < 5; ++i)
        lines << tabs(QStringLiteral("typbam|lft5,00|top%1,00|wid30,00|hei5,00|btpcode39|ang0|tdt%2|dat!!special:")
                          .arg(10 + 7 * i)
                          .arg(100 + i)
                          .toUtf8()
                          .constData());
    // The shape comes last, so it sits frontmost at index 7.
    lines << tabs("typshp|lft50,00|top20,00|wid20,00|hei10,00|bcl-1|pcl0|psz0,25|knd0|");
    return lines;
}

class ObjectListTest : public EditorTest
{
protected:
    void SetUp() override
    {
        const QString path = writeLayout("list.kvb", listCard());
        // Eight objects are asserted before the dialog is built, so the tests can index rows 0 to
        // 7.
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        ASSERT_EQ(objects(w).size(), 8u);
        dialog = std::make_unique<TdlgObjectList>(w);
        dialog->ShowObjects(w.cardPanel());
    }
    QTreeWidgetItem *row(int i) { return dialog->list()->topLevelItem(i); }
    int rows() { return dialog->list()->topLevelItemCount(); }
    // Asks the card's selection by object identity, not the list.
    bool selectedOnCard(QWidget *control) { return w.selection().isSelected(element(control)->identity()); }

    TMain w;
    std::unique_ptr<TdlgObjectList> dialog;
};

} // namespace

TEST(ObjectList, FiltersListTheirKindsAndRowsTheirPictures)
{
    EXPECT_TRUE(ObjectListFilterPasses(0, KindDataField));
    EXPECT_TRUE(ObjectListFilterPasses(1, KindDataText));
    EXPECT_FALSE(ObjectListFilterPasses(1, KindDataField));
    EXPECT_TRUE(ObjectListFilterPasses(3, KindBarcode));
    EXPECT_TRUE(ObjectListFilterPasses(7, KindCardObject));
    EXPECT_FALSE(ObjectListFilterPasses(5, KindDynamicImage));
    EXPECT_EQ(ObjectListPicture(KindText), 0);
    EXPECT_EQ(ObjectListPicture(KindDataField), 8);
    EXPECT_EQ(ObjectListPicture(KindInterleaved2of5), -1);
    EXPECT_EQ(LastVisibleRowIndex(30, 4, 10), 13);
    EXPECT_EQ(LastVisibleRowIndex(8, 0, 10), -1);
}

TEST_F(ObjectListTest, RowsFollowTheStackingOrderWithDescriptionAndText)
{
    ASSERT_EQ(rows(), 8);
    EXPECT_TRUE(row(0)->text(0).endsWith(" (A)")) << row(0)->text(0).toStdString();
    EXPECT_TRUE(row(2)->text(0).endsWith(" (100)")) << row(2)->text(0).toStdString();
    EXPECT_EQ(dialog->objectOf(row(7)), objects(w).at(7));
    EXPECT_EQ(row(3)->checkState(0), Qt::Unchecked);
    // The filter holds eight choices. Index 0 shows everything and index 3 shows only barcodes.
    EXPECT_EQ(dialog->filter()->count(), 8);
    EXPECT_EQ(dialog->filter()->itemText(0), "{Visa allt}");
    EXPECT_EQ(dialog->filter()->itemText(3), "Streckkod");
    EXPECT_FALSE(dialog->upButton()->isEnabled());
}

TEST_F(ObjectListTest, SelectingFilteredRowsSelectsExactlyThoseAndKeepsTheRest)
{
    QWidget *a = objects(w).at(0);
    // Selects text A on the card first, so the list must add to the card's selection rather than
    // replace it.
    click(w, a->geometry().center());
    dialog->filter()->setCurrentIndex(3);
    ASSERT_EQ(rows(), 5);
    // Filtered rows 1 and 3 are the second and fourth barcodes, objects 3 and 5. With A that makes
    // 3 selected.
    row(1)->setSelected(true);
    row(3)->setSelected(true);
    EXPECT_EQ(w.SelectedObjectCount(), 3);
    EXPECT_TRUE(selectedOnCard(a));
    EXPECT_TRUE(selectedOnCard(objects(w).at(3)));
    EXPECT_TRUE(selectedOnCard(objects(w).at(5)));
    EXPECT_TRUE(dialog->upButton()->isEnabled());
    EXPECT_TRUE(dialog->downButton()->isEnabled());

    // A row let go takes its object out; with no row left the card keeps its selection.
    row(1)->setSelected(false);
    EXPECT_FALSE(selectedOnCard(objects(w).at(3)));
    // Clearing every row leaves the card's selection as it was.
    dialog->list()->clearSelection();
    EXPECT_TRUE(selectedOnCard(objects(w).at(5)));
    EXPECT_FALSE(dialog->downButton()->isEnabled());

    // A double click makes the first selected object the current one.
    w.document().CurrentObject = nullptr;
    dialog->lvObjectListDblClick();
    EXPECT_EQ(w.document().CurrentObject, w.GetSelectedObject(0));
}

TEST_F(ObjectListTest, ARowChosenInTheListShowsItsObjectsPosition)
{
    // A click on A fills the position edits with A's values, so the later check shows that they
    // changed.
    click(w, objects(w).at(0)->geometry().center());
    ASSERT_EQ(w.findChild<QLineEdit *>("eLeft")->text(), "5,00");
    dialog->list()->clearSelection();
    row(7)->setSelected(true);
    EXPECT_EQ(w.document().CurrentObject, objects(w).at(7));
    EXPECT_EQ(w.findChild<QLineEdit *>("eLeft")->text(), "50,00");
    EXPECT_EQ(w.findChild<QLineEdit *>("eTop")->text(), "20,00");
    EXPECT_EQ(w.findChild<QLineEdit *>("eWidth")->text(), "20,00");
    EXPECT_EQ(w.findChild<QLineEdit *>("eHeight")->text(), "10,00");
}

TEST_F(ObjectListTest, ATickedRowLocksItsObjectOnTheCard)
{
    QWidget *shape = objects(w).at(7);
    row(7)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(shape->isEnabled());
    // A plain band leaves it out, and a press on it starts a band.
    drag(w, QPoint(0, 0), QPoint(341, 215));
    EXPECT_EQ(w.SelectedObjectCount(), 7);
    EXPECT_FALSE(selectedOnCard(shape));
    // A press on a locked object starts a band instead of selecting it, so nothing ends up
    // selected.
    click(w, shape->geometry().center());
    EXPECT_TRUE(w.selection().isEmpty());
    // The lock is saved with the object.
    EXPECT_TRUE(objectRecords(w).last().contains("ena0")) << objectRecords(w).last().toStdString();

    row(7)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(shape->isEnabled());
    click(w, shape->geometry().center());
    EXPECT_TRUE(selectedOnCard(shape));
}

TEST_F(ObjectListTest, MovingTheBackmostRowDownBringsItOneStepForward)
{
    QWidget *back = objects(w).at(0);
    row(0)->setSelected(true);
    // Down moves the object one step to the front. Its row moves with it and stays selected.
    dialog->btDownClick();
    EXPECT_EQ(objects(w).indexOf(back), 1);
    EXPECT_EQ(dialog->objectOf(row(1)), back);
    EXPECT_TRUE(row(1)->isSelected());
    dialog->btUpClick();
    EXPECT_EQ(objects(w).indexOf(back), 0);
    EXPECT_EQ(dialog->objectOf(row(0)), back);
}

TEST_F(ObjectListTest, DeleteAsksOnceForTheSelectedRows)
{
    for (int i : {2, 3, 4})
        row(i)->setSelected(true);
    // With No, the single prompt deletes nothing.
    messages.answer(IdNo);
    EXPECT_TRUE(dialog->FormKeyDown(Qt::Key_Delete));
    EXPECT_EQ(rows(), 8);
    EXPECT_EQ(objects(w).size(), 8u);
    messages.answer(IdYes);
    dialog->FormKeyDown(Qt::Key_Delete);
    // One prompt for each key press, however many rows are selected.
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(objects(w).size(), 5u);
    // After objects 2 to 4 are deleted, the last two barcodes move down to indexes 2 and 3.
    EXPECT_EQ(ofKind(w, KindBarcode), objects(w).at(2)); // two barcodes remain
}

TEST_F(EditorTest, TheListOfAnEmptyCardIsEmptyAndEnterOrEscapeClosesIt)
{
    TMain w;
    const QString path = writeLayout("empty.kvb", tabLines({"typcsz|ver4.20|wid85,50|hei54,00|"}));
    ASSERT_TRUE(w.PrepareLayout(path, path, {}));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        bool seen = false;
        // ObjectList1Click shows the list as a modal dialog. The handler presses the key, and a
        // list that is still open counts as a failure.
        vantix::test::OnNextModal([&seen, key](QDialog *dialog) {
            auto *list = dialog->findChild<QTreeWidget *>("lvObjectList");
            seen = list && list->topLevelItemCount() == 0;
            QTest::keyClick(list, key);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the key did not close the list";
                dialog->reject();
            }
        });
        w.ObjectList1Click();
        EXPECT_TRUE(seen);
    }
}
