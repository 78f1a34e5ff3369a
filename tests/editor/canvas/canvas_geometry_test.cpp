/*
 * Checks the pure helpers behind the canvas without any window: grid snapping and placement,
 * arrow-key steps, quarter turns of angles, shapes and groups, band selection and its order, and
 * the enabled state of commands for a given selection. Each case builds its input inline and
 * compares exact results, so the numbers below double as worked examples.
 */
#include "editor/selection/band_selection.h"
#include "editor/canvas/canvas_geometry.h"
#include "editor/commands/command_states.h"

#include <gtest/gtest.h>

using namespace vantix::editor;

TEST(CanvasGeometry, SnapToGridKeepsTheSignOfTheRemainder)
{
    struct Case
    {
        int step, value, expected;
    } cases[] = {{4, 17, 16}, {4, -17, -16}, {4, 16, 16}, {0, 17, 17}, {-4, 17, 17}, {6, 5, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(SnapToGrid(c.step, c.value), c.expected) << c.step << " " << c.value;
    // 1 mm at 4 pixels per mm at zoom 1 gives a 4-pixel step. 0.1 mm gives 0.4 pixels, which
    // rounds to 0, a step that disables snapping.
    EXPECT_EQ(GridStepPixels(1.0, 1.0), 4);
    EXPECT_EQ(GridStepPixels(0.1, 1.0), 0);
    EXPECT_EQ(GridStepPixels(0.625, 1.0), 2); // 2.5 to even
}

TEST(CanvasGeometry, ANewObjectIsHeldCentredUnderTheMouseOnTheGrid)
{
    // 1 mm grid at 100 %: the left edge lands on multiples of 4 pixels.
    EXPECT_EQ(PlacedObjectPosition(QPoint(50, 50), QSize(21, 11), 4, 4), QPoint(40, 44));
    EXPECT_EQ(PlacedObjectPosition(QPoint(50, 50), QSize(21, 11), 0, 0), QPoint(40, 45));
}

TEST(CanvasGeometry, ArrowKeysMoveOrResizeByOneOrFourPixels)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool resize;
        int dx, dy;
    } cases[] = {
        {Qt::Key_Down, Qt::NoModifier, false, 0, 4},
        {Qt::Key_Down, Qt::ShiftModifier, false, 0, 1},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, true, -1, 0},
        {Qt::Key_Right, Qt::ControlModifier, true, 4, 0},
        {Qt::Key_Up, Qt::AltModifier, false, 0, -4},
    };
    for (const Case &c : cases) {
        const auto step = ArrowKeyStep(c.key, c.modifiers);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->resize, c.resize);
        EXPECT_EQ(QPoint(step->dx, step->dy), QPoint(c.dx, c.dy)) << c.key;
    }
    // Keys other than the arrows give no step.
    EXPECT_FALSE(ArrowKeyStep(Qt::Key_A, Qt::NoModifier).has_value());
}

TEST(QuarterTurns, AnglesStayInZeroToTwoSeventy)
{
    EXPECT_EQ(TurnedTextAngle(0, 90), 90);
    // Text angles grow by 90 for a left turn and wrap, so 270 + 90 becomes 0 and 0 - 90 becomes
    // 270.
    EXPECT_EQ(TurnedTextAngle(270, 90), 0);
    EXPECT_EQ(TurnedTextAngle(0, -90), 270);
    // Image angles count the other way, so a left turn of 90 gives 270.
    EXPECT_EQ(TurnedImageAngle(0, 90), 270); // clockwise degrees
    EXPECT_EQ(TurnedImageAngle(270, -90), 0);
    EXPECT_EQ(PictureTurnAngle(90), 270);
    EXPECT_EQ(PictureTurnAngle(-90), 90);
}

TEST(QuarterTurns, LinesTradePlacesAndOtherShapesStay)
{
    // Kinds 1 and 5 swap, as do 2 and 3. Kinds 0 and 4 stay as they are.
    EXPECT_EQ(TurnedShapeKind(1), 5);
    EXPECT_EQ(TurnedShapeKind(5), 1);
    EXPECT_EQ(TurnedShapeKind(2), 3);
    EXPECT_EQ(TurnedShapeKind(3), 2);
    EXPECT_EQ(TurnedShapeKind(0), 0);
    EXPECT_EQ(TurnedShapeKind(4), 4);
}

TEST(QuarterTurns, ATurnedObjectKeepsItsCentre)
{
    // The centre stays at 20, 5: the 10 by 40 result starts at 20 - 5 and 5 - 20.
    EXPECT_EQ(TurnedInPlace(QRect(0, 0, 40, 10)), QRect(15, -15, 10, 40));
    EXPECT_EQ(TurnedInPlace(QRect(100, 50, 10, 40)), QRect(85, 65, 40, 10));
}

TEST(QuarterTurns, TwoObjectsSideBySideTurnLeftIntoOneAboveTheOther)
{
    const QList<QRect> before{QRect(0, 0, 10, 10), QRect(20, 0, 10, 10)};
    const QList<QRect> left = TurnedGroup(before, {QSize(10, 10), QSize(10, 10)}, 90);
    // The group's centre is 15, 5. Turning left moves the first box from left of it to below it
    // and the second to above it, and turning right mirrors that.
    EXPECT_EQ(left, (QList<QRect>{QRect(10, 10, 10, 10), QRect(10, -10, 10, 10)}));
    const QList<QRect> right = TurnedGroup(before, {QSize(10, 10), QSize(10, 10)}, -90);
    EXPECT_EQ(right, (QList<QRect>{QRect(10, -10, 10, 10), QRect(10, 10, 10, 10)}));
}

TEST(BandSelection, EitherDirectionGivesTheSameBand)
{
    // The band is normalised, so either corner may come first.
    EXPECT_EQ(BandBetween(QPoint(10, 20), QPoint(50, 60)), QRect(10, 20, 40, 40));
    EXPECT_EQ(BandBetween(QPoint(50, 60), QPoint(10, 20)), QRect(10, 20, 40, 40));
}

TEST(BandSelection, TouchingTakesOverlappingEnabledObjectsInsideTakesEnclosedOnesLockedToo)
{
    const QList<BandCandidate> candidates{
        {1, QRect(20, 20, 10, 10), true},  // inside
        {2, QRect(45, 45, 20, 20), true},  // overlaps the corner
        {3, QRect(60, 10, 10, 10), true},  // only meets the right edge: not touching
        {4, QRect(30, 30, 5, 5), false},   // locked, inside
        {5, QRect(10, 25, 5, 5), true},    // shares the left edge: touching, not inside
    };
    const QRect band(10, 10, 50, 50);
    // Results are ordered by top, then left: 1 at top 20, then 5 at top 25, then 2 at top 45. The
    // locked object 4 is left out.
    EXPECT_EQ(ObjectsTouchingBand(candidates, band), (QList<int>{1, 5, 2}));
    // Enclosure also takes the locked object, again ordered by top.
    EXPECT_EQ(ObjectsInsideBand(candidates, band), (QList<int>{1, 4}));
}

TEST(BandSelection, TopThenLeftThenStackingPlaceDecideTheOrder)
{
    const QList<BandCandidate> candidates{
        {1, QRect(50, 20, 5, 5), true},
        {2, QRect(10, 20, 5, 5), true},
        {3, QRect(10, 5, 5, 5), true},
        {4, QRect(10, 20, 8, 8), true},
    };
    // 3 comes first at top 5. Objects 2 and 4 share top 20 and left 10, so their order in the list
    // decides, and 1, further right at top 20, comes last.
    EXPECT_EQ(ObjectsTouchingBand(candidates, QRect(0, 0, 100, 100)), (QList<int>{3, 2, 4, 1}));
}

TEST(CommandStates, TheSelectionDecidesWhichCommandsWork)
{
    const SelectedObjectInfo text{107, false, false}, groupedText{107, true, false}, image{104, false, false};
    // An empty selection enables none of the selection commands.
    const CommandStates none = ComputeCommandStates({}, 0, {});
    EXPECT_FALSE(none.copy || none.remove || none.align || none.positionFields || none.printFlag || none.rotate);

    // Two texts can be grouped even when one already is. Ungrouping needs a selection where every
    // object is grouped, which the single grouped text below provides.
    const CommandStates two = ComputeCommandStates({text, groupedText}, 107, {});
    EXPECT_TRUE(two.group);
    EXPECT_FALSE(two.ungroup);
    EXPECT_TRUE(two.align);
    EXPECT_TRUE(two.rotate);
    EXPECT_FALSE(two.opacity);

    // A text with an image cannot be grouped.
    const CommandStates mixed = ComputeCommandStates({text, image}, 107, {});
    EXPECT_FALSE(mixed.group);
    EXPECT_TRUE(ComputeCommandStates({groupedText}, 107, {}).ungroup);

    EXPECT_TRUE(ComputeCommandStates({image}, 104, {}).opacity);
    // The same-shaped entries with 113 and "QrCode", and with 131, refuse opacity and rotation
    // respectively.
    EXPECT_FALSE(ComputeCommandStates({{113, false, false}}, 113, "QrCode").opacity);
    EXPECT_FALSE(ComputeCommandStates({{131, false, false}}, 131, {}).rotate);
}

TEST(CommandStates, ObjectMenuAndPrintFlagFollowTheSelection)
{
    // Exporting an image needs exactly one image selected.
    EXPECT_TRUE(ComputeObjectMenuState({{104, false, false}}).exportImage);
    EXPECT_FALSE(ComputeObjectMenuState({{104, false, false}, {104, false, false}}).exportImage);
    EXPECT_TRUE(ComputeObjectMenuState({{107, false, false}}).labelText);
    EXPECT_TRUE(ComputeObjectMenuState({{104, false, false}, {107, false, false}}).align);

    // The third field decides the box: none set gives unchecked, all set gives checked, and a mix
    // gives partially checked.
    EXPECT_EQ(PrintFlagState({}), Qt::Unchecked);
    EXPECT_EQ(PrintFlagState({{107, false, true}}), Qt::Checked);
    EXPECT_EQ(PrintFlagState({{107, false, false}, {104, false, false}}), Qt::Unchecked);
    EXPECT_EQ(PrintFlagState({{107, false, true}, {104, false, false}}), Qt::PartiallyChecked);
}
