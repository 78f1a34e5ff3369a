/*
 * Checks the input grid's layout helpers and the field-layout dialog. AutoColumnCount picks a
 * column count from the number of fields and the height. OrderByPosition sorts panels by top, then
 * by left. FieldDisplayLabel and FieldItemName read "name=label" list items. The dialog tests drag
 * panels with synthetic mouse events, and they run ChooseFieldLayout with test::OnNextModal acting
 * on the modal dialog, checking the tab-separated list it writes back.
 */
#include "app/card_editor/field_layout_dialog.h"
#include "app/card_editor/input_grid.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::app;

namespace {

TEST(InputGrid, AutomaticColumnsAreTheFirstCountWhoseRowsFit)
{
    struct Case
    {
        int count;
        int height;
        int columns;
    };
    // Each entry is a field count, a height and the expected columns. 4 fields need 1 column at
    // height 176 but 2 at 175. 0 fields still give 1 column.
    const Case cases[] = {
        {10, 200, 3}, {10, 150, 4}, {9, 150, 3}, {9, 100, 4}, {4, 176, 1}, {4, 175, 2}, {0, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoColumnCount(c.count, c.height), c.columns) << c.count << " in " << c.height;
    EXPECT_EQ(InputColumnCount(2, 10, 1000), 2) << "a chosen count is kept";
}

TEST(InputGrid, PanelsOrderByTopThenLeftAlsoPastTwoHundredRows)
{
    std::vector<PlacedPanel> panels;
    // 210 rows of one column: the last tops reach past 9,000 pixels, where
    // a 4-digit text key would no longer sort.
    for (int i = 0; i < 210; ++i)
        panels.push_back({i * kInputRowHeight, 0, QStringLiteral("Field%1").arg(i)});
    // Dragged to just above the first row and between two later rows.
    panels[209].top = -3;
    // Field5 is moved one pixel above Field205's top, so it sorts just before that panel.
    panels[5].top = 205 * kInputRowHeight - 1;
    const QStringList order = OrderByPosition(panels);
    ASSERT_EQ(order.size(), 210);
    // The negative top puts Field209 ahead of Field0, whose top is 0.
    EXPECT_EQ(order.first(), "Field209");
    EXPECT_EQ(order[1], "Field0");
    EXPECT_EQ(order.indexOf("Field5"), order.indexOf("Field205") - 1);
    // Same top: by left.
    EXPECT_EQ(OrderByPosition({{44, 300, "b"}, {44, 10, "a"}, {0, 500, "top"}}), QStringList({"top", "a", "b"}));
}

TEST(InputGrid, LabelsComeFromTheListItems)
{
    const QStringList items{"Field1=Förnamn", "Field2", "ClientName=Kund"};
    // The name lookup ignores letter case. An item without "=" shows its bare name, and a name not
    // in the list gives an empty label.
    EXPECT_EQ(FieldDisplayLabel(items, "field1"), "Förnamn");
    EXPECT_EQ(FieldDisplayLabel(items, "Field2"), "Field2");
    EXPECT_EQ(FieldDisplayLabel(items, "Field3"), "");
    EXPECT_EQ(FieldItemName("ClientName=Kund"), "ClientName");
}

class FieldLayoutDialogTest : public testing::Test
{
protected:
    // Drags the panel of column by the mouse to the content point target.
    static void drag(TdlgFieldLayout &dialog, const QString &column, const QPoint &target)
    {
        // Presses at (10, 10) inside the panel, then moves to target − pos + grab in panel
        // coordinates, which carries the panel's top-left corner to target. The release is sent at
        // the grab point, which is where the mouse sits inside the moved panel.
        QFrame *panel = dialog.panelOf(column);
        ASSERT_NE(panel, nullptr);
        const QPoint grab(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, grab, panel->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        const QPoint to = target - panel->pos() + grab;
        QMouseEvent move(QEvent::MouseMove, to, panel->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        const QPoint at = grab;
        QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(panel, &release);
    }
};

TEST_F(FieldLayoutDialogTest, DraggingAPanelAboveTheFirstRowPutsItFirst)
{
    TdlgFieldLayout dialog(1, {"Field1=Förnamn", "Field2=Efternamn", "Field3"});
    dialog.show();
    ASSERT_EQ(dialog.fieldOrder(), QStringList({"Field1", "Field2", "Field3"}));
    drag(dialog, "Field3", QPoint(0, -5));
    EXPECT_EQ(dialog.fieldOrder(), QStringList({"Field3", "Field1", "Field2"}));
    // The panels stand in their cells again.
    EXPECT_EQ(dialog.panelOf("Field3")->pos(), QPoint(0, 0));
    EXPECT_EQ(dialog.panelOf("Field2")->pos(), QPoint(0, 2 * kInputRowHeight));
}

TEST_F(FieldLayoutDialogTest, OkReturnsBareNamesInTheNewOrderAndCancelChangesNothing)
{
    int columns = 0;
    QString list = "Field1=Förnamn\tField2=Efternamn\tField3\t";
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgFieldLayout *>(d);
        // Index 1 gives a column count of 1, as the check after accept shows.
        dialog->cbFieldLayout()->setCurrentIndex(1);
        drag(*dialog, "Field1", QPoint(0, 3 * kInputRowHeight));
        dialog->accept();
    });
    ASSERT_TRUE(ChooseFieldLayout(columns, list));
    EXPECT_EQ(columns, 1);
    // Labels are stripped from the list, and Field1, dropped below the other two, comes last; the
    // list ends with a tab.
    EXPECT_EQ(list, "Field2\tField3\tField1\t");

    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgFieldLayout *>(d);
        dialog->cbFieldLayout()->setCurrentIndex(3);
        drag(*dialog, "Field1", QPoint(0, -5));
        dialog->reject();
    });
    // A rejected dialog returns false and leaves both the count and the list as they were.
    EXPECT_FALSE(ChooseFieldLayout(columns, list));
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(list, "Field2\tField3\tField1\t");

    // An empty list can still be accepted, and it leaves a count of 2 and the empty text
    // unchanged.
    int none = 2;
    QString empty;
    test::OnNextModal([](QDialog *d) { d->accept(); });
    ASSERT_TRUE(ChooseFieldLayout(none, empty));
    EXPECT_EQ(none, 2);
    EXPECT_EQ(empty, "");
}

} // namespace
