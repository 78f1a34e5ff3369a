/*
 * Tests the pure list operations behind the arrange commands. AlignMarkers and AlignBaselines move
 * rectangles relative to the first one, the primary. The text-group helpers number, order and
 * reflow grouped texts, and the stacking-order helpers rearrange a list of ids. The stacking lists
 * run from back to front, so the first id is the lowest and the last is on top, as the to-back and
 * to-front results show.
 */
#include "editor/commands/alignment.h"
#include "editor/commands/stacking_order.h"
#include "editor/commands/text_groups.h"

#include <gtest/gtest.h>

using namespace vantix::editor;

namespace {

// Reduces each rectangle to its top so that spacing results compare as plain numbers.
QList<int> tops(const QList<QRect> &rects)
{
    QList<int> result;
    for (const QRect &r : rects)
        result.append(r.top());
    return result;
}

} // namespace

// Primary (10, 10, 40, 21), others as listed; each command's result.
TEST(Alignment, EachCommandLinesOthersUpWithThePrimary)
{
    // The primary's right edge is 10 + 40 = 50 and its bottom 10 + 21 = 31; right alignment gives
    // 50 - 20 = 30 and 50 - 30 = 20, and bottom alignment gives 31 - 6 = 25 and 31 - 9 = 22.
    const QList<QRect> markers{QRect(10, 10, 40, 21), QRect(70, 50, 20, 6), QRect(5, 90, 30, 9)};
    struct Case
    {
        int command;
        QList<QRect> expected;
    } cases[] = {
        {AlignLeftEdges, {QRect(10, 10, 40, 21), QRect(10, 50, 20, 6), QRect(10, 90, 30, 9)}},
        {AlignTopEdges, {QRect(10, 10, 40, 21), QRect(70, 10, 20, 6), QRect(5, 10, 30, 9)}},
        {AlignRightEdges, {QRect(10, 10, 40, 21), QRect(30, 50, 20, 6), QRect(20, 90, 30, 9)}},
        {AlignBottomEdges, {QRect(10, 10, 40, 21), QRect(70, 25, 20, 6), QRect(5, 22, 30, 9)}},
        {AlignSameWidth, {QRect(10, 10, 40, 21), QRect(70, 50, 40, 6), QRect(5, 90, 40, 9)}},
        {AlignSameHeight, {QRect(10, 10, 40, 21), QRect(70, 50, 20, 21), QRect(5, 90, 30, 21)}},
        {AlignSameSize, {QRect(10, 10, 40, 21), QRect(70, 50, 40, 21), QRect(5, 90, 40, 21)}},
        // 10 + 10 - 3 = 17 and 10 + 10 - 4 = 16
        {AlignCentreHorizontally, {QRect(10, 10, 40, 21), QRect(70, 17, 20, 6), QRect(5, 16, 30, 9)}},
        // 20 + 10 - 10 = 20 and 20 + 10 - 15 = 15
        {AlignCentreVertically, {QRect(10, 10, 40, 21), QRect(20, 50, 20, 6), QRect(15, 90, 30, 9)}},
    };
    // Every case starts from the same markers, and in each expected list the primary is unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(AlignMarkers(markers, c.command), c.expected) << c.command;
}

TEST(Alignment, EvenSpacingStepsFromThePrimaryToTheLastSelected)
{
    const auto at = [](std::initializer_list<int> values) {
        QList<QRect> r;
        for (int v : values)
            r.append(QRect(v, v, 5, 5));
        return r;
    };
    // The step (30 - 10) / 2 = 10, taken from the primary to the last selected, gives 10, 20, 30.
    EXPECT_EQ(tops(AlignMarkers(at({10, 17, 30}), AlignSpaceTops)), (QList<int>{10, 20, 30}));
    // Selection order, not position order: the step is truncated.
    EXPECT_EQ(tops(AlignMarkers(at({10, 30, 17}), AlignSpaceTops)), (QList<int>{10, 13, 16}));
    QList<QRect> lefts = AlignMarkers(at({10, 17, 30}), AlignSpaceLefts);
    EXPECT_EQ(lefts[1].left(), 20);
    // Spacing lefts leaves the tops alone, so the middle marker keeps its top of 17.
    EXPECT_EQ(lefts[1].top(), 17);
    // Two markers are too few to space.
    EXPECT_EQ(AlignMarkers(at({10, 30}), AlignSpaceTops), at({10, 30}));
}

TEST(Alignment, NothingHappensWithOneMarkerOrAnUnknownCommand)
{
    const QList<QRect> one{QRect(1, 2, 3, 4)};
    EXPECT_EQ(AlignMarkers(one, AlignLeftEdges), one);
    const QList<QRect> two{QRect(1, 2, 3, 4), QRect(9, 9, 9, 9)};
    // 4013 and 4014 fall outside the menu's 4001 to 4012 and leave the list unchanged.
    EXPECT_EQ(AlignMarkers(two, 4013), two);
    EXPECT_EQ(AlignMarkers(two, 4014), two);
}

TEST(Alignment, BaselinesMeetThePrimaryTextsBaseline)
{
    const QList<QRect> markers{QRect(0, 20, 50, 30), QRect(60, 0, 20, 12), QRect(90, 80, 20, 40)};
    // The primary's baseline is 20 + 24 = 44, so the others' tops become 44 - 9 = 35 and 44 - 31 =
    // 13.
    const QList<QRect> aligned = AlignBaselines(markers, {24, 9, 31});
    EXPECT_EQ(tops(aligned), (QList<int>{20, 35, 13}));
}

TEST(Alignment, TheMenusOfferNoEdgeToEdgeCommands)
{
    QList<int> commands;
    for (const AlignMenuItem &item : AlignMenuItems())
        commands.append(item.command);
    EXPECT_EQ(commands.size(), 12);
    EXPECT_EQ(commands.first(), 4001);
    EXPECT_EQ(commands.last(), 4012);
}

TEST(TextGroups, NextNumberIsOneAboveTheLargestIntegerGroup)
{
    EXPECT_EQ(NextGroupNumber({}), QString("1"));
    // Non-integers such as x7 and the empty string are skipped, and the largest integer, 4, gives
    // 5.
    EXPECT_EQ(NextGroupNumber({"1", "4", "x7", ""}), QString("5"));
    // -3 gives 1, not -2.
    EXPECT_EQ(NextGroupNumber({"-3"}), QString("1"));
}

TEST(TextGroups, MembersOrderByLeftEdgeAndTheLaterOfTwoEqualEdgesStays)
{
    const QList<GroupMember> members{{1, "20,00"}, {2, "5,00"}, {3, "40,00"}, {4, "5,00"}};
    // Ordered by left edge, 2 and 4 tie at 5,00; only 4, the later one, remains, so 2 drops out.
    EXPECT_EQ(OrderGroupMembers(members), (QList<int>{4, 1, 3}));
}

TEST(TextGroups, ALeftAlignedGroupRunsEdgeToEdgeFromItsFirstMember)
{
    // Texts at 5, 20 and 40 mm (20, 80, 160 px) with text widths 30, 25, 12.
    const QList<QRect> bounds{QRect(20, 10, 50, 8), QRect(80, 12, 50, 8), QRect(160, 9, 50, 8)};
    // The first member keeps its left of 20, each width becomes its text width, and the next
    // member starts where the last ends: 20 + 30 = 50 and 50 + 25 = 75. Tops and heights are kept.
    const QList<QRect> placed = ReflowGroupBounds(bounds, {30, 25, 12}, false);
    EXPECT_EQ(placed, (QList<QRect>{QRect(20, 10, 30, 8), QRect(50, 12, 25, 8), QRect(75, 9, 12, 8)}));
}

TEST(TextGroups, ARightAlignedGroupRunsLeftFromItsRightmostMember)
{
    // Given rightmost first.
    const QList<QRect> bounds{QRect(160, 10, 50, 8), QRect(80, 10, 50, 8)};
    const QList<QRect> placed = ReflowGroupBounds(bounds, {30, 25}, true);
    // The rightmost member keeps its left of 160 with width 30; the next ends at 160 and so starts
    // at 160 - 25 = 135.
    EXPECT_EQ(placed, (QList<QRect>{QRect(160, 10, 30, 8), QRect(135, 10, 25, 8)}));
}

TEST(StackingOrder, ToBackAndToFrontKeepTheSelectionOrder)
{
    QList<int> order{1, 2, 3, 4, 5};
    SendSelectionToBack(order, {4, 2});
    // The moved ids go to the back end of the list in selection order, 4 before 2.
    EXPECT_EQ(order, (QList<int>{4, 2, 1, 3, 5}));
    order = {1, 2, 3, 4, 5};
    BringSelectionToFront(order, {4, 2});
    // To the front they go to the end of the list, again 4 and then 2.
    EXPECT_EQ(order, (QList<int>{1, 3, 5, 4, 2}));
}

TEST(StackingOrder, OneStepMovesPastTheNeighbour)
{
    QList<int> order{1, 2, 3, 4, 5};
    SendSelectionBackOneStep(order, {3, 5});
    // Each selected id swaps with the one below it: 3 past 2 and 5 past 4; an id already at the
    // back stays put.
    EXPECT_EQ(order, (QList<int>{1, 3, 2, 5, 4}));
    SendSelectionBackOneStep(order, {1});
    EXPECT_EQ(order, (QList<int>{1, 3, 2, 5, 4}));
    order = {1, 2, 3, 4, 5};
    BringSelectionForwardOneStep(order, {1, 3});
    // 1 swaps with 2, then 3 with 4; 5 is already on top and cannot rise.
    EXPECT_EQ(order, (QList<int>{2, 1, 4, 3, 5}));
    BringSelectionForwardOneStep(order, {5});
    EXPECT_EQ(order, (QList<int>{2, 1, 4, 3, 5}));
}

TEST(StackingOrder, MoveComponentAboveKeepsTheOthersInOrder)
{
    QList<int> order{1, 2, 3, 4, 5};
    MoveComponentAbove(order, 2, -1); // one step up
    EXPECT_EQ(order, (QList<int>{1, 3, 2, 4, 5}));
    order = {1, 2, 3, 4, 5};
    MoveComponentAbove(order, 5, 0);
    // A place of 0 puts 5 right after the first entry.
    EXPECT_EQ(order, (QList<int>{1, 5, 2, 3, 4}));
    order = {1, 2, 3, 4, 5};
    MoveComponentAbove(order, 1, 3); // second-to-last place: to the top
    EXPECT_EQ(order, (QList<int>{2, 3, 4, 5, 1}));
}

TEST(StackingOrder, AGroupGathersAboveItsFirstMember)
{
    // Group members 2, 4, 6 in group order; 3 and 5 lay between them.
    QList<int> order{1, 2, 3, 4, 5, 6, 7};
    KeepGroupTogether(order, {2, 4, 6});
    // 6 and 4 are pulled in directly after 2, 6 first, and the non-members 3 and 5 follow them.
    EXPECT_EQ(order, (QList<int>{1, 2, 6, 4, 3, 5, 7}));
}
