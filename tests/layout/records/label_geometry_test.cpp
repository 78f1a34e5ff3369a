/*
 * Checks how a label sheet's text fields become a label grid: label sizes in millimetres, the
 * editor's pixel margins and pitches, the first cell, and the error chosen for each kind of
 * unreadable or impossible sheet. It also checks reading the sheet keys from a header record and
 * splitting a layout's object lines between the first label and the sheet. Finally it checks the
 * editor's fallback of one label over a refused sheet. Lengths are passed as text, so both comma
 * and dot decimals appear.
 */
#include "layout/model/editor_services.h"
#include "layout/records/label_geometry.h"
#include "layout/records/layout_record.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantix;
using namespace vantix::layout;

namespace {

// Margins default to "0", so a call with only size and counts describes a sheet without margins.
LabelSheetSpec Sheet(const QString &width, const QString &height, const QString &columns, const QString &rows,
                     const QString &left = "0", const QString &top = "0", const QString &right = "0",
                     const QString &bottom = "0")
{
    return {width, height, columns, rows, left, top, right, bottom};
}

} // namespace

TEST(LabelGeometry, AFreshSheetHoldsThreeBySevenLabelsWithoutMargins)
{
    const LabelGeometry g = ComputeLabelGeometry(Sheet("210", "297", "3", "7"));
    ASSERT_TRUE(g.ok());
    EXPECT_DOUBLE_EQ(g.labelWidthMm, 70);
    // 297 / 7 is 42.428..., so only an approximate check fits.
    EXPECT_NEAR(g.labelHeightMm, 42.43, 0.005);
    EXPECT_EQ(g.firstCell.topLeft(), QPoint(0, 0));
}

TEST(LabelGeometry, MarginsGiveTheEditorsGridInPixels)
{
    // 210 x 297, 5 mm left and right, 8,5 mm top and bottom, 2 x 8 labels.
    const LabelGeometry g = ComputeLabelGeometry(Sheet("210", "297", "2", "8", "5", "8,5", "5", "8.5"));
    ASSERT_TRUE(g.ok());
    // The width is (210 - 5 - 5) / 2 = 100 and the height (297 - 8.5 - 8.5) / 8 = 35, with the
    // comma and the dot both read.
    EXPECT_DOUBLE_EQ(g.labelWidthMm, 100);
    EXPECT_DOUBLE_EQ(g.labelHeightMm, 35);
    // At the default of 4 pixels a millimetre, 5 mm gives left 20 and 8.5 mm gives top 34; the
    // pitches are 100 * 4 and 35 * 4.
    EXPECT_EQ(g.left, 20);
    EXPECT_EQ(g.top, 34);
    EXPECT_DOUBLE_EQ(g.pitchX, 400);
    EXPECT_DOUBLE_EQ(g.pitchY, 140);
    // Vertical grid lines at 20, 420, 820; horizontal ones every 140 from 34 to 1154.
    EXPECT_EQ(g.left + std::lround(2 * g.pitchX), 820);
    EXPECT_EQ(g.top + std::lround(8 * g.pitchY), 1154);
    // The cell is one pitch wide and high less a pixel: 20 + 400 - 1 = 419 and 34 + 140 - 1 = 173.
    EXPECT_EQ(g.firstCell, QRect(QPoint(20, 34), QPoint(419, 173)));
    // Column 1, row 3 shifts by 1 * 100 and 3 * 35 millimetres.
    EXPECT_EQ(g.labelShiftMm(1, 3), QPointF(100, 105));

    // At zoom 2 the margins are rounded at the larger scale.
    const LabelGeometry zoomed =
        ComputeLabelGeometry(Sheet("210", "297", "2", "8", "5", "8,5", "5", "8.5"), 8);
    // At 8 pixels a millimetre, 8.5 mm gives 68 and 35 mm gives 280.
    EXPECT_EQ(zoomed.top, 68);
    EXPECT_DOUBLE_EQ(zoomed.pitchY, 280);
}

TEST(LabelGeometry, InvalidSheetsAreReportedNotDivided)
{
    // Counts must be whole numbers from 1 that fit an int. Margins that meet or pass the sheet's
    // size are refused, such as 110 + 100 on a 210 wide sheet.
    const struct
    {
        LabelSheetSpec sheet;
        LabelSheetError error;
    } cases[] = {
        {Sheet("210", "297", "0", "7"), LabelSheetError::ColumnsInvalid},
        {Sheet("210", "297", "-2", "7"), LabelSheetError::ColumnsInvalid},
        {Sheet("210", "297", "", "7"), LabelSheetError::ColumnsInvalid},
        {Sheet("210", "297", "drei", "7"), LabelSheetError::ColumnsInvalid},
        {Sheet("210", "297", "2,5", "7"), LabelSheetError::ColumnsInvalid},
        {Sheet("210", "297", "3", "0"), LabelSheetError::RowsInvalid},
        {Sheet("210", "297", "3", "x"), LabelSheetError::RowsInvalid},
        {Sheet("A4", "297", "3", "7"), LabelSheetError::SheetSizeUnreadable},
        {Sheet("210", "297", "3", "7", "5 mm"), LabelSheetError::MarginUnreadable},
        {Sheet("210", "297", "3", "7", "110", "0", "100"), LabelSheetError::MarginsExceedSheet},
        {Sheet("210", "297", "3", "7", "0", "200", "0", "120"), LabelSheetError::MarginsExceedSheet},
        {Sheet("", "", "3", "7"), LabelSheetError::MarginsExceedSheet},
        // Counts whose product wrapped an int (65536 x 65536 is 0) and neighbours.
        {Sheet("210", "297", "65536", "65536"), LabelSheetError::TooManyLabels},
        {Sheet("210", "297", "2147483647", "2"), LabelSheetError::TooManyLabels},
        {Sheet("210", "297", "1001", "1"), LabelSheetError::TooManyLabels},
        {Sheet("210", "297", "1", "1001"), LabelSheetError::TooManyLabels},
        {Sheet("210", "297", "2147483648", "2"), LabelSheetError::ColumnsInvalid},
    };
    // Each failing sheet must still come back with finite pitches, non-negative label sizes and a
    // message text.
    for (const auto &c : cases) {
        const LabelGeometry g = ComputeLabelGeometry(c.sheet);
        const std::string name =
            (c.sheet.width + "x" + c.sheet.height + " " + c.sheet.columns + "x" + c.sheet.rows).toStdString();
        EXPECT_FALSE(g.ok()) << name;
        EXPECT_EQ(g.error, c.error) << name;
        EXPECT_FALSE(LabelSheetErrorText(g.error).isEmpty()) << name;
        EXPECT_TRUE(std::isfinite(g.pitchX) && std::isfinite(g.pitchY)) << name;
        EXPECT_GE(g.labelWidthMm, 0) << name;
        EXPECT_GE(g.labelHeightMm, 0) << name;
    }
    // Only None has an empty message.
    EXPECT_TRUE(LabelSheetErrorText(LabelSheetError::None).isEmpty());
}

TEST(LabelGeometry, TheMostLabelsASheetHoldsAreStillASheet)
{
    // 1000 by 1000 is the largest count accepted; 1001 on either side was refused above. Each
    // label here is 1000 / 1000 = 1 mm wide.
    const LabelGeometry g = ComputeLabelGeometry(Sheet("1000", "1000", "1000", "1000"));
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g.columns * g.rows, 1000000);
    EXPECT_DOUBLE_EQ(g.labelWidthMm, 1);
}

TEST(LabelGeometry, HeaderKeysAreReadUnscaled)
{
    const QString header = "typcsz\twid210\thei297\tetk3\tetr8\teml4,5\temt10\temr4,5\temb10\tori1\t";
    // Halving the layout scale must not change the millimetres read from the header.
    ScopedLayoutScale half(50);
    // In this header etk gives the columns, etr the rows and eml the left margin.
    const LabelSheetSpec sheet = LabelSheetSpecFromHeader(header);
    EXPECT_EQ(sheet.width, "210");
    EXPECT_EQ(sheet.marginLeft, "4,5");
    EXPECT_EQ(sheet.columns, "3");
    EXPECT_EQ(sheet.rows, "8");
    const LabelGeometry g = ComputeLabelGeometry(sheet);
    // (210 - 4.5 - 4.5) / 3 = 67 and (297 - 10 - 10) / 8 = 34.625.
    EXPECT_DOUBLE_EQ(g.labelWidthMm, 67);
    EXPECT_DOUBLE_EQ(g.labelHeightMm, 34.625);
}

TEST(LabelGeometry, ObjectsStrictlyInsideTheFirstLabelFormTheLabel)
{
    const LabelGeometry g = ComputeLabelGeometry(Sheet("210", "297", "3", "8", "5", "10", "5", "10"));
    ASSERT_TRUE(g.ok()); // labels 66,67 x 34,625 mm from (5, 10)
    // The first label spans 5 to 71.67 mm across and 10 to 44.625 mm down. An object belongs to it
    // only when its position lies strictly inside those bounds.
    const QStringList lines = {
        "typcsz\twid210\thei297\tetk3\tetr8\t",
        "typdtx\ttop12\tlft8\tdatName\t",      // inside
        "typftx\ttop12\tlft5\tdatOnTheLine\t", // lft = eml: the sheet's
        "typftx\ttop2\tlft8\tdatHeading\t",    // above the first label
        "typdtx\ttop40\tlft70\tdatTown\t",     // inside, near the far corner
        "typdtx\ttop44,625\tlft8\tdatNext\t",  // on the bottom edge: the sheet's
        "typftx\tdatNowhere\t",                // no place: 0, 0
        "typdtx\ttop12\tlft72\tdatSecond\t",   // in the second label's place
    };
    QStringList label;
    QStringList sheet;
    // The header line heads both lists, and the other lines keep their order in each.
    SplitLabelSheet(lines, g, label, sheet);
    ASSERT_EQ(label.size(), 3);
    EXPECT_EQ(label[0], lines[0]);
    EXPECT_EQ(label[1], lines[1]);
    EXPECT_EQ(label[2], lines[4]);
    ASSERT_EQ(sheet.size(), 6);
    EXPECT_EQ(sheet[0], lines[0]);
    EXPECT_EQ(sheet[1], lines[2]);
    EXPECT_EQ(sheet[5], lines[7]);
}

// A sheet size or margin of 2e100 mm made pixels past an int (undefined
// behaviour and wrong label cells, without a message). Every length is
// held to 10 m either way, as the label counts are held to 1,000.
TEST(LabelGeometry, LengthsPastTenMetresAreRefusedAsDamaged)
{
    const struct
    {
        LabelSheetSpec sheet;
        bool refused;
    } cases[] = {
        {Sheet("210", "2e100", "1", "1"), true},
        {Sheet("2e100", "297", "1", "1"), true},
        {Sheet("210", "297", "1", "1", "-2e100"), true},
        {Sheet("210", "297", "1", "1", "0", "-2e100"), true},
        {Sheet("210", "297", "1", "1", "0", "0", "-2e100"), true},
        {Sheet("210", "297", "1", "1", "0", "0", "0", "-2e100"), true},
        {Sheet("10000,01", "297", "1", "1", "0", "0", "9800"), true},
        {Sheet("210", "297", "1", "1", "-10000,01"), true},
        // At the bound the sheet is still a sheet.
        {Sheet("10000", "297", "1", "1", "0", "0", "9800"), false},
        {Sheet("210", "10000", "1", "1", "-10000", "-10000", "10000", "-10000"), false},
    };
    for (const auto &c : cases) {
        const std::string name = (c.sheet.width + " " + c.sheet.height + " " + c.sheet.marginLeft + " " +
                                  c.sheet.marginTop + " " + c.sheet.marginRight + " " + c.sheet.marginBottom)
                                     .toStdString();
        // At this scale 10000 mm is 472500 pixels. The second accepted case has 10000 + 10000 +
        // 10000 = 30000 mm of label height, 1417500 pixels, still within an int.
        const LabelGeometry g = ComputeLabelGeometry(c.sheet, 47.25); // 1200 dpi
        // CheckLabelSheetLengths and ComputeLabelGeometry must agree on which sheets are refused.
        EXPECT_EQ(CheckLabelSheetLengths(c.sheet) == LabelSheetError::LengthOutOfRange, c.refused) << name;
        if (c.refused) {
            EXPECT_EQ(g.error, LabelSheetError::LengthOutOfRange) << name;
            EXPECT_TRUE(LabelSheetErrorText(g.error).contains("10000")) << name;
        } else {
            ASSERT_TRUE(g.ok()) << name;
            EXPECT_GT(g.firstCell.width(), 0) << name;
            EXPECT_GT(g.firstCell.height(), 0) << name;
        }
    }
}

// The editor holds a refused sheet as one label covering it; a side past
// the bound is no side there either, so the cell stays a size of pixels.
TEST(LabelGeometry, TheEditorsOneLabelOfARefusedSheetStaysInPixels)
{
    LabelSheetSettings settings;
    settings.LabelPageWidth = "210";
    settings.LabelPageHeight = "2e100";
    settings.LabelColumns = 1;
    settings.LabelRows = 1;
    // 210 mm at 8 pixels a millimetre gives the 1680 pixel width; the refused height gives 0
    // pixels and a 0 pitch.
    const LabelGeometry g = ApplyLabelGeometry(settings, 2);
    EXPECT_EQ(g.error, LabelSheetError::LengthOutOfRange);
    EXPECT_EQ(settings.LabelFirstCell, QRect(0, 0, 1680, 0));
    EXPECT_DOUBLE_EQ(settings.LabelPitchY, 0);

    settings.LabelPageHeight = "297";
    settings.LabelMarginLeft = "300"; // no room: one label over the sheet
    // A 300 mm left margin on a 210 mm sheet is refused, so the cell becomes the whole sheet, 297
    // * 8 = 2376 pixels high.
    ApplyLabelGeometry(settings, 2);
    EXPECT_EQ(settings.LabelFirstCell, QRect(0, 0, 1680, 2376));
}
