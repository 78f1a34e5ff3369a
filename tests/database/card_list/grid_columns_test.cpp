/*
 * Checks how a grid's column layout is planned from settings text, applied to a QTableView through
 * a GridDataModel, and read back. PlanGridColumnLayout turns width lists, labels, a hidden-field
 * text, a default width and alignment codes into an ordered plan. The Apply functions put that
 * layout on the header and the model, and GetGridColumnWidth(s) read widths back. NextGridSort and
 * ToggleGridSort cycle a column's sort between ascending and descending.
 */
#include "database/card_list/grid_columns.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>

using namespace vantix::database;

namespace {

// Flattens a plan into field names in display order, with a trailing minus on hidden columns, so
// one comparison checks both order and visibility.
QStringList order(const std::vector<GridColumnLayout> &plan)
{
    QStringList names;
    for (const auto &c : plan)
        names << c.field + (c.visible ? "" : "-");
    return names;
}

TEST(GridColumnPlanTest, WidthsOrderAndHideFields)
{
    const QStringList fields = {"ID", "Group", "Name", "Note"};
    // Fields named in the width text come first, in that order, with their widths. With "*" as the
    // hidden text, the unnamed ID and Note are hidden.
    auto plan = PlanGridColumnLayout(fields, "Name=120;Group=60", {}, "*", 90, {});
    EXPECT_EQ(order(plan), QStringList({"Name", "Group", "ID-", "Note-"}));
    EXPECT_EQ(plan[0].width, 120);
    EXPECT_EQ(plan[1].width, 60);

    // Names match without regard to case, so "name" finds Name. "Missing" is skipped, and "abc" is
    // not a number, so Name gets the default width of 90. Only ID is hidden here.
    plan = PlanGridColumnLayout(fields, "Missing=10;name=abc", "Note=Anteckning", "ID", 90, "Note=R;Group=C");
    EXPECT_EQ(order(plan), QStringList({"ID-", "Name", "Group", "Note"})); // Name moves to place 1
    EXPECT_EQ(plan[1].width, 90);                                          // not a number
    EXPECT_EQ(plan[3].width, 90);                                          // not named
    EXPECT_EQ(plan[3].label, "Anteckning");
    EXPECT_EQ(plan[3].alignment, int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(plan[2].alignment, int(Qt::AlignHCenter | Qt::AlignVCenter));
    // Name has no alignment code, so -1 leaves the cell's own alignment.
    EXPECT_EQ(plan[1].alignment, -1);
}

TEST(GridColumnPlanTest, AlignmentCodesAndSortToggle)
{
    // A letter and a number are two spellings of the same alignment code, and an unknown code
    // gives -1.
    EXPECT_EQ(GridAlignmentCode("L"), GridAlignmentCode("-1"));
    EXPECT_EQ(GridAlignmentCode("c"), GridAlignmentCode("0"));
    EXPECT_EQ(GridAlignmentCode("R"), GridAlignmentCode("1"));
    EXPECT_EQ(GridAlignmentCode("x"), -1);
    QString sort;
    // A new field sorts ascending, and the same field again, matched without regard to case, adds
    // DESC. The third call returns to ascending, and the field keeps the case it was passed in.
    sort = NextGridSort(sort, "Name");
    EXPECT_EQ(sort, "Name");
    sort = NextGridSort(sort, "name");
    EXPECT_EQ(sort, "name DESC");
    sort = NextGridSort(sort, "Name");
    EXPECT_EQ(sort, "Name");
    EXPECT_EQ(NextGridSort("Name", "Group"), "Group");
    EXPECT_EQ(SortTextField("Name DESC"), "Name");
}

class GridWidgetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        source.setHorizontalHeaderLabels({"ID", "Name", "Group"});
        // The rows are out of order and "anna" is lowercase, so "anna" coming first in ascending
        // order shows that sorting ignores case.
        const QStringList rows[] = {{"1", "Cecilia", "B"}, {"2", "anna", "A"}, {"3", "Bertil", "C"}};
        for (const QStringList &r : rows) {
            QList<QStandardItem *> items;
            for (const QString &v : r)
                items << new QStandardItem(v);
            source.appendRow(items);
        }
        // The view reads through GridDataModel, which supplies labels, alignment, sort and title
        // colours over the plain source.
        model.setSourceModel(&source);
        grid.setModel(&model);
    }
    QString cell(int row, const QString &field) const
    {
        // Finds the column by field name, so the check holds whatever order the header shows.
        return model.index(row, model.fieldColumn(field)).data().toString();
    }
    QStandardItemModel source;
    GridDataModel model;
    QTableView grid;
};

TEST_F(GridWidgetTest, AppliesAndReadsBackTheLayout)
{
    ASSERT_TRUE(ApplyGridColumnSettingsAligned("Group=60;Name=120", "Name=Namn", "ID", 80, nullptr, &grid,
                                               "Group=R"));
    QHeaderView *h = grid.horizontalHeader();
    // Visual place 0 shows logical column 2 (Group) and place 1 shows Name. ID, at logical 0, is
    // hidden.
    EXPECT_EQ(h->logicalIndex(0), 2);
    EXPECT_EQ(h->logicalIndex(1), 1);
    EXPECT_TRUE(h->isSectionHidden(0));
    EXPECT_EQ(h->sectionSize(1), 120);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Namn");
    // "Group=R" aligns every cell of the Group column, right and vertically centred.
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(GetGridColumnWidth("name", &grid), 120);
    EXPECT_EQ(GetGridColumnWidth("Missing", &grid), 0);

    QString widths = "old";
    // The old text is replaced. Each entry ends with a tab, and hidden columns appear only when
    // the last argument is true, as ID=80 at the default width.
    ASSERT_TRUE(GetGridColumnWidths(widths, &grid, false));
    EXPECT_EQ(widths, "Group=60\tName=120\t");
    ASSERT_TRUE(GetGridColumnWidths(widths, &grid, true));
    EXPECT_EQ(widths, "Group=60\tName=120\tID=80\t");

    // With no grid, nothing is applied and false is returned.
    EXPECT_FALSE(ApplyGridColumnSettings({}, {}, {}, 50, nullptr, nullptr));
    ApplyGridColumnSettingsEx({}, {}, {}, 50, nullptr, &grid, true, {});
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));
}

TEST_F(GridWidgetTest, OneColumnGivesNoWidths)
{
    QStandardItemModel single;
    single.setHorizontalHeaderLabels({"Only"});
    GridDataModel m;
    m.setSourceModel(&single);
    QTableView g;
    g.setModel(&m);
    QString widths = "kept";
    // A grid with a single column gives false and leaves the text as it was.
    EXPECT_FALSE(GetGridColumnWidths(widths, &g, true));
    EXPECT_EQ(widths, "kept");
}

TEST_F(GridWidgetTest, TitleClicksCycleTheSort)
{
    // Each toggle re-sorts the model and colours the sorted column's title blue, while other
    // titles stay black.
    ToggleGridSort("Name", &grid);
    EXPECT_EQ(model.sortText(), "Name");
    EXPECT_EQ(cell(0, "Name"), "anna");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    ToggleGridSort("Name", &grid);
    EXPECT_EQ(model.sortText(), "Name DESC");
    EXPECT_EQ(cell(0, "Name"), "Cecilia");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    ToggleGridSort("Name", &grid);
    EXPECT_EQ(cell(0, "Name"), "anna");

    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({"a", "b", "c"});
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    // Counts only the selected items, here 2 of 3.
    EXPECT_EQ(CountSelectedItems(&list), 2);
}

} // namespace
