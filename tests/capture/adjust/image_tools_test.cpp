/*
 * Checks the pure helpers behind the capture adjustments: converting standard values to engine
 * values, stepping and bounding the standard values, mapping values to knob positions and back for
 * both knob styles, reading typed memo text, previewing and pressing colour tiles, the fixed
 * quick-step table, and the timed colour counter. Every test builds its own values, so no state is
 * shared and the tests may run in any order.
 */
#include "capture/adjust/image_tools.h"

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

TEST(StandardValuesToEngine, TheColourAxesLoseTheirMeanTruncatedTowardsZero)
{
    struct Case
    {
        int cr, mg, yb, red, green, blue;
    };
    // Each colour axis loses the truncated mean of the three. For 20, 0, -10 the mean 10/3
    // truncates to 3, giving 17, -3, -13. For -10, 0, -10 the mean -20/3 truncates towards zero to
    // -6, giving -4, 6, -4. Equal axes cancel to zero.
    const Case cases[] = {{20, 0, -10, 17, -3, -13}, {-10, 0, -10, -4, 6, -4}, {30, 30, 30, 0, 0, 0}};
    for (const Case &c : cases) {
        StandardValues v;
        v.cr = c.cr;
        v.mg = c.mg;
        v.yb = c.yb;
        // lm, dl and sat pass through unchanged as contrast, brightness and saturation.
        v.lm = 5;
        v.dl = -7;
        v.sat = 12;
        const AdjustValues a = StandardToEngine(v);
        EXPECT_EQ(a.red, c.red);
        EXPECT_EQ(a.green, c.green);
        EXPECT_EQ(a.blue, c.blue);
        EXPECT_EQ(a.contrast, 5);
        EXPECT_EQ(a.brightness, -7);
        EXPECT_EQ(a.saturation, 12);
    }
}

TEST(StandardSteps, EachTagMovesItsValueByTenOrOneWhenFine)
{
    struct Case
    {
        int tag;
        int row;
        int delta;
    };
    // Tags go in pairs per row, one down and one up: 1/3, 4/6, 7/11, 8/12, 9/10, 21/22. The
    // expected deltas assume a default StandardValues reads zero on every row.
    const Case cases[] = {{1, 0, -10}, {3, 0, 10}, {4, 1, -10}, {6, 1, 10}, {7, 2, 10},   {11, 2, -10},
                          {8, 3, 10},  {12, 3, -10}, {9, 4, 10}, {10, 4, -10}, {21, 5, -10}, {22, 5, 10}};
    for (const Case &c : cases) {
        StandardValues v;
        ASSERT_TRUE(ApplyStandardStep(v, c.tag, false));
        EXPECT_EQ(StandardRowValue(v, c.row), c.delta) << c.tag;
        StandardValues fine;
        ApplyStandardStep(fine, c.tag, true);
        // A fine step is a tenth of the coarse one, so ±1.
        EXPECT_EQ(StandardRowValue(fine, c.row), c.delta / 10) << c.tag;
    }
    StandardValues v;
    // Tag 2 is not a step: it returns false and must leave the values untouched.
    EXPECT_FALSE(ApplyStandardStep(v, 2, false));
    EXPECT_EQ(v, StandardValues());
}

TEST(StandardSteps, OnlySaturationStopsAtItsLowerEnd)
{
    StandardValues v;
    // Each round moves sat by -10 coarse, then +1 and -1 fine, so it only falls. Row 0 falls by 10
    // per round, with no limit.
    for (int i = 0; i < 8; ++i) {
        ApplyStandardStep(v, 21, false);
        ApplyStandardStep(v, 1, false);
        ApplyStandardStep(v, 22, true);
        ApplyStandardStep(v, 21, true);
    }
    EXPECT_EQ(v.sat, kMinSaturation);
    EXPECT_EQ(v.lm, -80); // the other values are not limited
    // From the floor, ten fine +1 steps reach -40, which puts kMinSaturation at -50.
    for (int i = 0; i < 10; ++i)
        ApplyStandardStep(v, 22, true);
    EXPECT_EQ(v.sat, -40);
}

TEST(StandardKnobs, PlaceTheValueAlongTheTravelAndReadItBack)
{
    // On a travel of 100 the value is left minus 50, clamped to the track: 0 lies at 50, left 25
    // reads -25, and 90 and -80 stop at the ends.
    EXPECT_EQ(StandardKnobLeft(0, 100), 50);
    EXPECT_EQ(StandardKnobValue(25, 100), -25);
    EXPECT_EQ(StandardKnobLeft(-50, 100), 0);
    EXPECT_EQ(StandardKnobLeft(90, 100), 100); // beyond the track stays at its end
    EXPECT_EQ(StandardKnobLeft(-80, 100), 0);
    // An odd travel: every left maps to a value that maps back to it.
    for (int left = 0; left <= 73; ++left)
        EXPECT_EQ(StandardKnobLeft(StandardKnobValue(left, 73), 73), left) << left;
}

TEST(ClassicKnobs, LieAtHalfTheValueAboveMinusFifty)
{
    // Left is (value + 50) / 2, so -45 gives 2.5, which rounds to 2.
    EXPECT_EQ(ClassicKnobLeft(0), 25);
    EXPECT_EQ(ClassicKnobLeft(50), 50);
    EXPECT_EQ(ClassicKnobLeft(-50), 0);
    EXPECT_EQ(ClassicKnobLeft(-45), 2); // 2.5 to the even neighbour
    // The reverse is 2 * left - 50, limited to 50, so left 60 gives 70 and reads 50.
    EXPECT_EQ(ClassicKnobValue(10), -30);
    EXPECT_EQ(ClassicKnobValue(60), 50);
}

TEST(ClassicMemo, TypedValuesAreLimitedAndWrongTextIsRefused)
{
    struct Case
    {
        const char *text;
        MemoInput result;
        int value;
    };
    // Out-of-range numbers are clamped to ±50. Empty text and a lone minus leave the value alone,
    // and any other non-number is refused.
    const Case cases[] = {{"75", MemoInput::Value, 50}, {"-60", MemoInput::Value, -50}, {"12", MemoInput::Value, 12},
                          {"", MemoInput::Leave, 0},    {"-", MemoInput::Leave, 0},     {"1a", MemoInput::Invalid, 0},
                          {"$10", MemoInput::Invalid, 0}};
    for (const Case &c : cases) {
        int value = 0;
        EXPECT_EQ(ReadClassicMemo(QString::fromLatin1(c.text), value), c.result) << c.text;
        // value is only checked for accepted text, because Leave and Invalid give it no defined
        // result.
        if (c.result == MemoInput::Value) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ColourTiles, HoveringWithoutPressingChangesNothing)
{
    ColourTiles tiles;
    tiles.values.red = 4;
    // Tile 7 adds 6 to red and takes 3 from green and from blue, so the preview shows 4 + 6 = 10
    // red while values keeps red at 4.
    tiles.enter(7);
    EXPECT_EQ(tiles.previewValues().red, 10);
    EXPECT_EQ(tiles.previewValues().green, -3);
    tiles.leave();
    EXPECT_EQ(tiles.values, (ClassicValues{0, 0, 4, 0, 0}));
}

TEST(ColourTiles, EachPressMovesTheValuesOneStepOnceTheMouseLeaves)
{
    ColourTiles tiles;
    tiles.enter(7); // "Mer rött"
    // Each press adds one more tile step on top of the last: 6/-3/-3, then 12/-6/-6.
    const ClassicValues first = tiles.press();
    EXPECT_EQ(first, (ClassicValues{0, 0, 6, -3, -3}));
    const ClassicValues second = tiles.press();
    EXPECT_EQ(second, (ClassicValues{0, 0, 12, -6, -6}));
    tiles.leave();
    EXPECT_EQ(tiles.values, (ClassicValues{0, 0, 12, -6, -6}));
}

TEST(ColourTiles, NeutralTilesPreviewZeroAndSetZeroOnAPress)
{
    ColourTiles tiles;
    tiles.values = {20, -10, 5, 6, 7};
    // Tile 0 zeros the first two fields only in the preview, and values stays as it was until a
    // press.
    tiles.enter(0); // contrast and brightness
    EXPECT_EQ(tiles.previewValues(), (ClassicValues{0, 0, 5, 6, 7}));
    EXPECT_EQ(tiles.values, (ClassicValues{20, -10, 5, 6, 7}));
    tiles.leave();
    // Tile 13 zeros the three colour fields on a press and leaves contrast and brightness as they
    // are.
    tiles.enter(13); // colours
    EXPECT_EQ(tiles.press(), (ClassicValues{20, -10, 0, 0, 0}));
    tiles.leave();
    EXPECT_EQ(tiles.values, (ClassicValues{20, -10, 0, 0, 0}));
}

TEST(QuickSteps, ChangeByTenOrGrayOrStretch)
{
    const auto &steps = QuickSteps();
    ASSERT_EQ(steps.size(), 14u);
    EXPECT_EQ(steps[0].values.brightness, 10);
    EXPECT_EQ(steps[0].values.contrast, 10);
    EXPECT_EQ(steps[5].values.contrast, -10);
    EXPECT_TRUE(steps[6].gray);
    EXPECT_TRUE(steps[7].stretch);
    EXPECT_EQ(steps[9].values.red, -10);
    EXPECT_EQ(steps[13].values.blue, -10);
}

TEST(ColourCounter, OneSlowCountSwitchesCountingOffForTheCountersLife)
{
    qint64 now = 0;
    qint64 costOfNextCount = 10;
    // Each clock reading returns now and then moves it on by costOfNextCount, so the test controls
    // how long a count appears to take.
    ColourCounter counter([&] {
        const qint64 t = now;
        now += costOfNextCount; // each reading advances by the cost
        return t;
    });
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(4, 5, 6));
    // Cheap counts report the distinct colours, here two.
    EXPECT_EQ(counter.count(image), 2);
    // Once readings lie 301 apart the count reports 0 and switches off. From then on a fast clock
    // brings counting back neither.
    costOfNextCount = 301;
    EXPECT_EQ(counter.count(image), 0);
    EXPECT_TRUE(counter.switchedOff());
    costOfNextCount = 1;
    EXPECT_EQ(counter.count(image), 0);
}

} // namespace
} // namespace vantix::capture
