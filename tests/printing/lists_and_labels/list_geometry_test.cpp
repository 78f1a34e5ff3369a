#include "printing/lists_and_labels/list_geometry.h"

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

TEST(ListGeometry, RowsPerPageOfAListLayout)
{
    const struct
    {
        int caller;
        const char *rco;
        int rows;
    } cases[] = {
        {-1, "", 50},  {-1, "abc", 50}, {-1, "12,5", 50}, {-1, "30", 30}, {20, "30", 20},
        {0, "30", 30}, {-1, "2", 2},    {-1, "1", 1},     {-1, "0", 1},   {-1, "-4", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListStyleRowsPerPage(c.caller, c.rco), c.rows) << c.caller << " " << c.rco;
}

TEST(ListGeometry, StackedRecordsFillThePrintableHeight)
{
    // A 54 mm record at 300 dpi is 638 pixels; a printable height of 3390
    // pixels holds five of them.
    EXPECT_EQ(StackedRowsPerPage(-1, 3390, 100, 0, 638), 5);
    // A 30 mm page layout (354 pixels) leaves room for four.
    EXPECT_EQ(StackedRowsPerPage(-1, 3390, 100, 354, 638), 4);
    // The preview page of 1128 pixels at half scale holds 564.
    EXPECT_EQ(StackedRowsPerPage(-1, 1128, 50, 0, 204), 2);
    EXPECT_EQ(StackedRowsPerPage(7, 3390, 100, 0, 638), 7);
    // A page layout taller than the page, or a record without height, still
    // prints one record per page.
    EXPECT_EQ(StackedRowsPerPage(-1, 3390, 100, 4000, 638), 1);
    EXPECT_EQ(StackedRowsPerPage(-1, 3390, 100, 0, 0), 1);

    EXPECT_EQ(StackedColumnsFor(-1, 86).extraColumns, 0);
    EXPECT_DOUBLE_EQ(StackedColumnsFor(-1, 86).stepMm, 86);
    EXPECT_DOUBLE_EQ(StackedColumnsFor(1, 86).stepMm, 86);
    EXPECT_EQ(StackedColumnsFor(3, 86).extraColumns, 2);
    EXPECT_DOUBLE_EQ(StackedColumnsFor(3, 86).stepMm, 70);
}

TEST(ListGeometry, PageCountFromRowsOrFromTheCaller)
{
    EXPECT_EQ(ListPageCountText(-1, 101, 50), "3");
    EXPECT_EQ(ListPageCountText(-1, 100, 50), "2");
    EXPECT_EQ(ListPageCountText(-1, 0, 50), "0");
    EXPECT_EQ(ListPageCountText(-1, -1, 50), "");
    EXPECT_EQ(ListPageCountText(7, 101, 50), "7");
    EXPECT_EQ(ListPageCountText(0, 101, 50), "0");
}

// A table 100 x 50 mm at 10 pixels per millimetre.
ListTableSpec TenPixelTable()
{
    ListTableSpec tableSpec;
    tableSpec.box = QRect(200, 300, 1000, 500);
    tableSpec.pixelsPerMmX = 10;
    tableSpec.pixelsPerMmY = 10;
    tableSpec.ron = "1";
    return tableSpec;
}

TEST(ListGeometry, ColumnsThatDoNotFitAreLeftOutWithAllAfterThem)
{
    ListTableSpec tableSpec = TenPixelTable();
    // 40 mm, 40 mm, 100 mm (does not fit), then 5 mm (would fit, but follows).
    tableSpec.columnWidths = {"160", "160", "400", "20"};
    const ListTableGeometry g = ComputeListTable(tableSpec);
    EXPECT_EQ(g.lineWidth, 2); // 0,25 mm = 2,5 pixels, halves to even, at least 2
    EXPECT_EQ(g.columnLineWidth, 2);
    EXPECT_EQ(g.cellMargin, 2);
    ASSERT_EQ(g.columns.size(), 2);
    EXPECT_EQ(g.columns[0].left, 202);
    EXPECT_EQ(g.columns[0].width, 400);
    EXPECT_EQ(g.columns[1].left, 604);
    EXPECT_EQ(g.drawnWidth, 806);

    // Without column lines the widths alone count.
    tableSpec.con = "0";
    tableSpec.columnWidths = {"2000", "1"};
    EXPECT_TRUE(ComputeListTable(tableSpec).columns.isEmpty()); // 500 mm do not fit 100 mm
    tableSpec.columnWidths = {"400", "1"};
    EXPECT_EQ(ComputeListTable(tableSpec).columns.size(), 1); // exactly full: nothing after it
    EXPECT_EQ(ComputeListTable(tableSpec).columns[0].left, 200);
}

TEST(ListGeometry, RowHeightAndRowsFromTheListObject)
{
    ListTableSpec tableSpec = TenPixelTable();
    tableSpec.psz = "0,5";
    // Row height 5 mm by default: (500 - 5 - 50 - 5) div 50 rows.
    ListTableGeometry g = ComputeListTable(tableSpec);
    EXPECT_EQ(g.lineWidth, 5);
    EXPECT_EQ(g.rowLineWidth, 5);
    EXPECT_EQ(g.rowHeight, 50);
    EXPECT_EQ(g.rows, 8);
    EXPECT_EQ(g.captionTop(), 305);
    EXPECT_EQ(g.rowTop(0), 355);
    EXPECT_EQ(g.rowTop(2), 455);

    tableSpec.rhe = "4";
    tableSpec.ron = "0";
    g = ComputeListTable(tableSpec);
    EXPECT_EQ(g.rowLineWidth, 0);
    EXPECT_EQ(g.rows, (500 - 40 - 5) / 40);

    // rco sets the row height from the table's height.
    tableSpec.rco = "11";
    tableSpec.ron = "1";
    g = ComputeListTable(tableSpec);
    EXPECT_EQ(g.rows, 11);
    EXPECT_EQ(g.rowHeight, (500 - 5) / 10);

    // One row or none: no division by zero, one row of the row height.
    for (const char *one : {"1", "0", "-3"}) {
        tableSpec.rco = one;
        g = ComputeListTable(tableSpec);
        EXPECT_EQ(g.rows, 1) << one;
        EXPECT_EQ(g.rowHeight, 40) << one;
    }

    // A row height of 0 is one pixel, not a division by zero.
    tableSpec.rco.clear();
    tableSpec.rhe = "0";
    g = ComputeListTable(tableSpec);
    EXPECT_EQ(g.rowHeight, 1);
    EXPECT_GT(g.rows, 0);
}

TEST(ListGeometry, SizesBeyondAnyPageRefuseTheTableAsDamaged)
{
    struct Case
    {
        const char *rhe, *psz, *rco, *width;
        bool damaged;
    };
    const Case cases[] = {
        {"1e300", "", "", "160", true}, // cast to int was undefined
        {"-1e300", "", "", "160", true},
        {"10001", "", "", "160", true},
        {"", "1e300", "", "160", true},
        {"", "", "", "1e300", true},
        {"", "", "", "-1e20", true},
        {"", "", "", "-1", true}, // negative widths add up past any table
        {"", "", "", "-40000", true},
        {"-5", "", "", "160", true},
        {"", "-0,25", "", "160", true},
        {"", "", "", "40001", true},
        {"", "", "1001", "160", true},
        {"", "", "2147483647", "160", true},
        // Neighbours that still make a table.
        {"10000", "", "", "160", false},
        {"", "", "", "40000", false},
        {"", "", "", "0", false},
        {"", "", "1000", "160", false},
        {"5", "0,25", "", "160", false},
        {"fem", "x", "y", "z", false}, // unreadable: the defaults, as before
        {"inf", "nan", "", "1e400", false},
    };
    for (const Case &c : cases) {
        ListTableSpec tableSpec = TenPixelTable();
        tableSpec.rhe = c.rhe;
        tableSpec.psz = c.psz;
        tableSpec.rco = c.rco;
        tableSpec.columnWidths = {"160", c.width};
        const ListTableGeometry g = ComputeListTable(tableSpec);
        EXPECT_EQ(g.damaged, c.damaged) << c.rhe << " " << c.psz << " " << c.rco << " " << c.width;
        if (!g.damaged) {
            EXPECT_GE(g.rowHeight, 1) << c.rhe;
            EXPECT_LE(g.drawnWidth, tableSpec.box.width()) << c.width;
        }
    }
    EXPECT_FALSE(DamagedListTableText().isEmpty());
}

// Columns of -10,000 mm passed the bound, and past 18,200 of them at 300
// dpi their sum left the int range. Widths are never negative now, so the
// first column that does not fit ends the list however many follow.
TEST(ListGeometry, ManyWideColumnsEndAtTheFirstThatDoesNotFit)
{
    ListTableSpec tableSpec = TenPixelTable();
    tableSpec.pixelsPerMmX = tableSpec.pixelsPerMmY = 300 / 25.4;
    tableSpec.columnWidths = QStringList(18200, "-40000");
    EXPECT_TRUE(ComputeListTable(tableSpec).damaged);

    tableSpec.columnWidths = QStringList(18200, "40000");
    tableSpec.columnWidths.prepend("160");
    const ListTableGeometry g = ComputeListTable(tableSpec);
    ASSERT_FALSE(g.damaged);
    ASSERT_EQ(g.columns.size(), 1);
    EXPECT_EQ(g.columns[0].width, 472);
    EXPECT_LE(g.drawnWidth, tableSpec.box.width());
}

TEST(ListGeometry, CellTextsAreCutFromTheEndAndAligned)
{
    const TextMeasure tenPerChar = [](const QString &text) { return int(text.size()) * 10; };
    EXPECT_EQ(CutToWidth("ABCDEFG", 45, tenPerChar), "ABCD");
    EXPECT_EQ(CutToWidth("ABC", 30, tenPerChar), "ABC");
    EXPECT_EQ(CutToWidth("ABC", 5, tenPerChar), "");
    EXPECT_EQ(CutToWidth("ABC", -4, tenPerChar), "");

    const ListColumnPlace column{100, 60};
    EXPECT_EQ(CellTextX(column, 20, CellAlignFromText("0"), 3), 120);
    EXPECT_EQ(CellTextX(column, 20, CellAlignFromText("1"), 3), 137);
    EXPECT_EQ(CellTextX(column, 20, CellAlignFromText("-1"), 3), 103);
    EXPECT_EQ(CellTextX(column, 20, CellAlignFromText(""), 3), 103);
}

TEST(ListGeometry, OrientationIsChosenBeforeTheDocumentBegins)
{
    const QString portrait = "typcsz\twid210\thei297\t";
    const QString landscape = "typcsz\twid297,00\thei210\t";
    const QString ownPortrait = "typcsz\twid210\thei297\tori1\t";
    const QString ownLandscape = "typcsz\twid210\thei297\tori2\t";
    const struct
    {
        int caller;
        QString layout;
        QString page;
        QPageLayout::Orientation expected;
    } cases[] = {
        {0, portrait, "", QPageLayout::Portrait},
        {0, landscape, "", QPageLayout::Landscape},
        {2, portrait, "", QPageLayout::Landscape},
        {1, landscape, "", QPageLayout::Portrait},
        {2, ownPortrait, "", QPageLayout::Portrait},
        {0, ownLandscape, "", QPageLayout::Landscape},
        {0, landscape + "ori1\t", "", QPageLayout::Landscape},  // "1" on a 297 x 210 layout
        {2, ownPortrait, ownLandscape, QPageLayout::Landscape}, // the page layout's ori wins
        {0, ownLandscape, portrait, QPageLayout::Landscape},    // no ori there: the layout's
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListPageOrientation(c.caller, c.layout, c.page), c.expected)
            << c.caller << " " << c.layout.toStdString() << " " << c.page.toStdString();
}

TEST(ListGeometry, HeaderSizeOfTheFirstHeaderLine)
{
    const QStringList lines = {"typftx\twid5\thei6\t", "typcsz\twid86\thei54\t", "typcsz\twid1\thei1\t"};
    EXPECT_DOUBLE_EQ(GetHeaderWidth(lines), 86);
    EXPECT_DOUBLE_EQ(GetHeaderHeight(lines), 54);
    EXPECT_DOUBLE_EQ(GetHeaderHeight({"typftx\thei6\t"}), 0);
    EXPECT_DOUBLE_EQ(GetHeaderWidth({}), 0);
}

} // namespace
} // namespace vantix::printing
