/*
 * Renders small card layouts to a 300 dpi image and checks where dark or coloured pixels land, to
 * test how text objects are drawn. Each test builds tab-separated object records, and the
 * fixture's Render puts a header record in front, writes the layout, draws only the front side and
 * returns the canvas. Assertions then count pixels inside millimetre rectangles built by Mm. Field
 * values are set through the field table before rendering. SetUp and TearDown empty both the
 * layout cache and that table, so no values or loaded layouts carry from one test to the next.
 */
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "tests/printing/card_fixture.h"

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;
// Every canvas, Px conversion and Mm rectangle uses this resolution, so the pixel bounds in the
// assertions only hold together at one shared value.
constexpr int kTextDpi = 300;

class TextRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        layout::ClearFieldTable();
    }
    void TearDown() override
    {
        FreeLayoutCache();
        layout::ClearFieldTable();
    }
    // The header record is always prepended with a width of 86 and a height of 54, matching the
    // canvas from CardPixels(86, 54). A failed render is recorded as a test failure, but the
    // canvas is still returned.
    QImage Render(const QStringList &objects)
    {
        QStringList records{"typcsz\twid86\thei54\t"};
        records += objects;
        const QString file = WriteLayout(dir, "texts.kvb", records);
        QImage image = CanvasAt(CardPixels(86, 54, kTextDpi), kTextDpi);
        EXPECT_TRUE(RenderToImage(file, image, kTextDpi, SideFrontOnly));
        return image;
    }
    // The parameters are given top first, but QRect takes x (left) first, so they are swapped
    // here; Mm(5, 10, ...) starts 10 mm from the left and 5 mm from the top.
    static QRect Mm(double top, double left, double width, double height)
    {
        return QRect(Px(left, kTextDpi), Px(top, kTextDpi), Px(width, kTextDpi), Px(height, kTextDpi));
    }
    test::TempDir dir;
};

// The two renders differ only in the afs1 field. The box runs from 5 to 25 mm across. The plain
// line must spill more than 20 px past 25 mm, while the shrunk one must end within 1 px of it and
// be shorter, because its font got smaller.
TEST_F(TextRender, ShrinkToFitKeepsALongLineInsideItsBox)
{
    const QString text = "\tdatA RATHER LONG LINE OF TEXT\tfnmDejaVu Sans\tfsz5\t";
    QRect plain;
    QRect shrunk;
    ASSERT_GT(CountDark(Render({"typftx\ttop5\tlft5\twid20\thei6" + text}), Mm(0, 0, 86, 54), &plain), 0);
    ASSERT_GT(CountDark(Render({"typftx\ttop5\tlft5\twid20\thei6\tafs1" + text}), Mm(0, 0, 86, 54), &shrunk),
              0);
    EXPECT_GT(plain.right(), Px(25, kTextDpi) + 20);
    EXPECT_LE(shrunk.right(), Px(25, kTextDpi) + 1);
    EXPECT_LT(shrunk.height(), plain.height());
}

TEST_F(TextRender, GroupedTextsFlowAfterOneAnother)
{
    const QString font = "\tfnmDejaVu Sans\tfsz4\tgrpG\t";
    QRect first;
    QRect second;
    const QImage one = Render({"typftx\ttop5\tlft5\twid30\thei6\tdatAAAA" + font});
    ASSERT_GT(CountDark(one, Mm(0, 0, 86, 54), &first), 0);
    // The second member's own position (60 mm) is ignored: it follows the first.
    const QImage both = Render({"typftx\ttop5\tlft5\twid30\thei6\tdatAAAA" + font,
                                "typftx\ttop30\tlft60\twid30\thei6\tdatBBBB" + font});
    // The search area starts one pixel right of the first text, so the second text is found only
    // if it follows on the same line rather than at its own position.
    ASSERT_GT(CountDark(both, QRect(first.right() + 1, 0, Px(86, kTextDpi), Px(54, kTextDpi)), &second), 0);
    EXPECT_LT(second.left() - first.right(), Px(2, kTextDpi));
    // This rectangle covers the second record's own place (top 30, left 60), which must stay
    // empty.
    EXPECT_EQ(CountDark(both, Mm(28, 55, 30, 10)), 0);
    EXPECT_LT(std::abs(second.bottom() - first.bottom()), 3); // one baseline
}

// The *** value ends the memo list, so memokd5 is never drawn. Each line takes the 5 mm box
// height: "a" at 5 to 10 mm, a blank gap for the empty second value, "c" at 15 to 20 mm, and
// nothing below.
TEST_F(TextRender, MemoLinesSkipEmptyValuesKeepingTheirPlace)
{
    layout::AddFieldValue("memokd1", "a");
    layout::AddFieldValue("memokd2", "");
    layout::AddFieldValue("memokd3", "c");
    layout::AddFieldValue("memokd4", "***");
    layout::AddFieldValue("memokd5", "d");
    const QImage image = Render({"typdtx\ttop5\tlft5\twid30\thei5\tdatmemokd[DB]\tfnmDejaVu Sans\tfsz4\t"});
    EXPECT_GT(CountDark(image, Mm(5, 5, 30, 5)), 0);
    EXPECT_EQ(CountDark(image, Mm(10.5, 5, 30, 4)), 0);
    EXPECT_GT(CountDark(image, Mm(15, 5, 30, 5)), 0);
    EXPECT_EQ(CountDark(image, Mm(20.5, 0, 86, 30)), 0);
}

// Title is empty, so the object tied to it through dbl is not drawn at all. The wrapped box spans
// 5 to 30 mm across, and a height above 8 mm shows the long value broke into several lines.
TEST_F(TextRender, DisplayConditionAndWordWrap)
{
    layout::AddFieldValue("Title", "");
    layout::AddFieldValue("Long", "one two three four five six seven eight");
    const QImage image =
        Render({"typftx\ttop5\tlft5\twid30\thei5\tdatHIDDEN\tdblTitle[DB]\tfsz4\t",
                "typdtx\ttop20\tlft5\twid25\thei25\tdatLong[DB]\twwp1\tfnmDejaVu Sans\tfsz4\t"});
    EXPECT_EQ(CountDark(image, Mm(0, 0, 86, 15)), 0);
    QRect wrapped;
    ASSERT_GT(CountDark(image, Mm(15, 0, 86, 39), &wrapped), 0);
    EXPECT_LE(wrapped.right(), Px(30, kTextDpi) + 1);
    EXPECT_GT(wrapped.height(), Px(8, kTextDpi)); // several lines
}

TEST_F(TextRender, OpacityAndColour)
{
    // Red (stored 255) at 50 %: pink over white.
    const QImage image = Render(
        {"typftx\ttop5\tlft5\twid60\thei20\tdat\u2588\u2588\u2588\tfnmDejaVu Sans\tfsz15\tcol255\topa50\t"});
    QRect bounds;
    // Half of full red over white gives about (255, 128, 128). At least 100 pixels must match
    // within a tolerance of 12, and no pixel may be close to full red.
    ASSERT_GT(CountColour(image, Mm(0, 0, 86, 54), QColor(255, 128, 128), 12, &bounds), 100);
    EXPECT_EQ(CountColour(image, Mm(0, 0, 86, 54), QColor(255, 0, 0), 20), 0);
}

} // namespace
} // namespace vantix::printing
