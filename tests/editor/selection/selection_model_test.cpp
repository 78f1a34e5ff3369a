/*
 * Exercises the editor's selection and marker dragging. Selection keeps object ids with marker
 * rectangles in selection order, and index 0 is the primary. HitTestMarker maps a point inside a
 * marker to a handle. A MarkerDrag is used in a fixed order: setHandle, then begin with the
 * selection, the grabbed marker's index and the press point, then step for each mouse point with a
 * DragGrid. Each step writes new bounds into the selection's markers. SnapDragCoordinate and
 * CommittedBounds are checked on their own as the rules the drag applies.
 */
#include "editor/selection/marker_drag.h"
#include "editor/selection/selection.h"

#include <gtest/gtest.h>

using namespace vantix::editor;

namespace {

// Three objects selected A, B, C in that order.
Selection threeSelected()
{
    Selection s;
    // select takes an object id and the marker rectangle for it.
    s.select(11, QRect(0, 0, 40, 20));
    s.select(12, QRect(100, 0, 40, 20));
    s.select(13, QRect(0, 100, 40, 20));
    return s;
}

} // namespace

TEST(Selection, FirstSelectedIsPrimaryAndRemovingItPromotesTheNext)
{
    Selection s = threeSelected();
    EXPECT_EQ(s.object(0), 11);
    s.deselect(11);
    EXPECT_EQ(s.object(0), 12);
    EXPECT_EQ(s.count(), 2);
    // An index past the end gives object 0, and a negative index gives a null marker.
    EXPECT_EQ(s.object(5), 0);
    EXPECT_EQ(s.marker(-1), nullptr);
}

TEST(Selection, SelectingTwiceChangesNothing)
{
    Selection s = threeSelected();
    // Selecting an already selected object returns false and keeps its first bounds.
    EXPECT_FALSE(s.select(12, QRect(5, 5, 5, 5)));
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.marker(1)->bounds, QRect(100, 0, 40, 20));
}

TEST(Selection, AnArmedSkipSwallowsOneSelectOfThatObjectAndSurvivesClear)
{
    Selection s;
    // The armed skip outlives clear: the next select of 7 returns false, and the one after
    // succeeds.
    s.skipOnce(7);
    s.clear();
    EXPECT_FALSE(s.select(7, QRect(0, 0, 1, 1)));
    EXPECT_TRUE(s.select(7, QRect(0, 0, 1, 1)));
}

TEST(Selection, MarkerAtFindsTheLastSelectedOnTop)
{
    Selection s;
    s.select(1, QRect(0, 0, 50, 50));
    s.select(2, QRect(20, 20, 50, 50));
    // (30, 30) lies in both markers and index 1, the later one, wins. (5, 5) is only in marker 0,
    // and (200, 5) is in neither, giving -1.
    EXPECT_EQ(s.markerAt(QPoint(30, 30)), 1);
    EXPECT_EQ(s.markerAt(QPoint(5, 5)), 0);
    EXPECT_EQ(s.markerAt(QPoint(200, 5)), -1);
}

TEST(Selection, ResizeNeverGoesBelowOnePixel)
{
    Selection s;
    s.select(1, QRect(10, 10, 2, 3));
    // Width 2 − 4 = −2 is clamped to 1; height 3 − 1 = 2 is kept.
    s.resizeBy(-4, -1);
    EXPECT_EQ(s.marker(0)->bounds, QRect(10, 10, 1, 2));
}

// The handle under the mouse for a 40 x 20 marker: c = 20, m = 10.
TEST(MarkerHitTest, HandlesByPositionForASingleSelection)
{
    struct Case
    {
        QPoint p;
        MarkerHandle handle;
    } cases[] = {
        {{0, 0}, MarkerHandle::TopLeft},      {{4, 4}, MarkerHandle::TopLeft},
        {{5, 0}, MarkerHandle::Body},         {{19, 2}, MarkerHandle::TopMiddle},
        {{21, 2}, MarkerHandle::TopMiddle},   {{22, 2}, MarkerHandle::Body},
        {{36, 0}, MarkerHandle::TopRight},    {{35, 0}, MarkerHandle::Body},
        {{2, 9}, MarkerHandle::MiddleLeft},   {{2, 8}, MarkerHandle::Body},
        {{38, 11}, MarkerHandle::MiddleRight}, {{0, 16}, MarkerHandle::BottomLeft},
        {{20, 19}, MarkerHandle::BottomMiddle}, {{39, 19}, MarkerHandle::BottomRight},
        {{20, 10}, MarkerHandle::Body},
    };
    // Corners are 5 px squares: (4, 4) is a corner and (5, 0) is body. Middle handles cover c ± 1
    // and m ± 1: x 19–21 and y 9–11 hit, while x 22 and y 8 do not. The last argument is the
    // number of selected objects.
    for (const Case &c : cases)
        EXPECT_EQ(HitTestMarker(QSize(40, 20), c.p, 1), c.handle) << c.p.x() << "," << c.p.y();
}

TEST(MarkerHitTest, TwoSelectedObjectsOnlyMove)
{
    // With two or more objects selected every point is Body, so only moving is possible.
    EXPECT_EQ(HitTestMarker(QSize(40, 20), QPoint(0, 0), 2), MarkerHandle::Body);
    EXPECT_EQ(HitTestMarker(QSize(40, 20), QPoint(39, 19), 3), MarkerHandle::Body);
    EXPECT_EQ(CursorForHandle(MarkerHandle::Body), Qt::SizeAllCursor);
    EXPECT_EQ(CursorForHandle(MarkerHandle::TopRight), Qt::SizeBDiagCursor);
}

TEST(DragSnap, SnapsTowardZeroAndSkipsStepsBelowOnePixel)
{
    struct Case
    {
        int value;
        double step, zoom;
        int expected;
    } cases[] = {
        {17, 1.0, 1.0, 16},  {-17, 1.0, 1.0, -16}, {17, 0.0, 1.0, 17},  {17, -1.0, 1.0, 17},
        {17, 0.1, 1.0, 17},  // 0.4 px rounds to 0: no snapping
        {17, 0.1, 5.0, 16},  // 2 px
        {45, 2.5, 1.0, 40},  // 10 px
        {13, 1.0, 1.5, 12},  // 6 px
        {23, 0.75, 1.0, 21}, // 3 px
    };
    // The pixel step is round(step × 4 × zoom). The value moves toward zero to a multiple of it:
    // 45 with 2.5 gives 10 px and 40, and −17 gives −16. A zero or negative step, or one rounding
    // to 0 px, leaves the value alone.
    for (const Case &c : cases)
        EXPECT_EQ(SnapDragCoordinate(c.value, c.step, c.zoom), c.expected) << c.value << " " << c.step;
}

// One marker at (40, 40, 40, 20) dragged by a handle from the press point to
// the mouse, with a 1 mm grid (4 px) at 100 %.
TEST(MarkerDrag, EachHandleMovesItsEdgesAndOnlyTheTopLeftOnesSnap)
{
    struct Case
    {
        MarkerHandle handle;
        QPoint press, mouse;
        QRect expected;
    } cases[] = {
        // body: moves, both edges snapped (45 -> 44, 47 -> 44)
        {MarkerHandle::Body, {50, 50}, {55, 57}, {44, 44, 40, 20}},
        // top-left: both snapped, opposite edges stay (right 80, bottom 60)
        {MarkerHandle::TopLeft, {41, 41}, {47, 43}, {44, 40, 36, 20}},
        // top-middle: top snapped only
        {MarkerHandle::TopMiddle, {60, 41}, {60, 47}, {40, 44, 40, 16}},
        // top-right: not snapped
        {MarkerHandle::TopRight, {78, 41}, {81, 46}, {40, 45, 43, 15}},
        // middle-left: left snapped
        {MarkerHandle::MiddleLeft, {41, 50}, {47, 50}, {44, 40, 36, 20}},
        // middle-right, bottom-left, bottom-middle, bottom-right: not snapped
        {MarkerHandle::MiddleRight, {78, 50}, {83, 50}, {40, 40, 45, 20}},
        {MarkerHandle::BottomLeft, {41, 58}, {46, 61}, {45, 40, 35, 23}},
        {MarkerHandle::BottomMiddle, {60, 58}, {60, 63}, {40, 40, 40, 25}},
        {MarkerHandle::BottomRight, {78, 58}, {81, 63}, {40, 40, 43, 25}},
    };
    // Steps of 1.0 at zoom 1.0, which is the 4 px grid the test assumes.
    const DragGrid grid{1.0, 1.0, 1.0};
    for (const Case &c : cases) {
        Selection s;
        s.select(1, QRect(40, 40, 40, 20));
        MarkerDrag drag;
        drag.setHandle(c.handle);
        drag.begin(s, 0, c.press);
        // For top-right the top moves 41 → 46 (delta 5) to 45 and the right moves 80 → 83, both
        // unsnapped, giving (40, 45, 43, 15).
        drag.step(s, c.mouse, grid);
        EXPECT_EQ(s.marker(0)->bounds, c.expected) << int(c.handle);
        // The ghost outline keeps the bounds taken at begin, whatever the step did.
        EXPECT_EQ(drag.ghostOutlines(), QList<QRect>{QRect(40, 40, 40, 20)});
    }
}

TEST(MarkerDrag, ResizingFollowsTheMouseOverSeveralSteps)
{
    Selection s;
    s.select(1, QRect(0, 0, 40, 20));
    MarkerDrag drag;
    drag.setHandle(MarkerHandle::BottomRight);
    drag.begin(s, 0, QPoint(38, 18));
    const DragGrid none{0.0, 0.0, 1.0};
    drag.step(s, QPoint(45, 25), none);
    drag.step(s, QPoint(50, 22), none);
    // Each step works from the press point, not the previous step. The final (50, 22) − (38, 18) =
    // (12, 4) grows 40 × 20 to 52 × 24.
    EXPECT_EQ(s.marker(0)->bounds, QRect(0, 0, 52, 24));
}

TEST(MarkerDrag, SeveralMarkersFollowThePrimaryAtTheirOffsets)
{
    Selection s;
    s.select(1, QRect(10, 10, 20, 20));
    s.select(2, QRect(50, 30, 10, 10));
    MarkerDrag drag;
    drag.setHandle(MarkerHandle::Body);
    // Dragging the second marker by (+9, +6): the primary moves and snaps
    // (19 -> 16, 16 -> 16); the other keeps its offset (40, 20).
    drag.begin(s, 1, QPoint(55, 35));
    // Although marker 1 was grabbed, it ends at the primary plus (40, 20), i.e. 56, 36, not at its
    // own dragged position of 59, 36.
    drag.step(s, QPoint(64, 41), DragGrid{1.0, 1.0, 1.0});
    EXPECT_EQ(s.marker(0)->bounds, QRect(16, 16, 20, 20));
    EXPECT_EQ(s.marker(1)->bounds, QRect(56, 36, 10, 10));
}

TEST(MarkerDrag, AGridThatRoundsToNoPixelDoesNotSnap)
{
    Selection s;
    s.select(1, QRect(0, 0, 40, 20));
    MarkerDrag drag;
    drag.setHandle(MarkerHandle::Body);
    drag.begin(s, 0, QPoint(10, 10));
    // A 0.1 step is 0.4 px, which rounds to 0, so the raw delta (3, 7) is applied.
    drag.step(s, QPoint(13, 17), DragGrid{0.1, 0.1, 1.0});
    EXPECT_EQ(s.marker(0)->bounds, QRect(3, 7, 40, 20));
}

TEST(MarkerDrag, ObjectsTakeTheSizeOnlyWhenAloneInTheSelection)
{
    // With one object the committed rect is the marker's. With more, only the position is taken
    // and the old 10 × 10 size stays.
    EXPECT_EQ(CommittedBounds(QRect(0, 0, 10, 10), QRect(5, 6, 30, 40), 1), QRect(5, 6, 30, 40));
    EXPECT_EQ(CommittedBounds(QRect(0, 0, 10, 10), QRect(5, 6, 30, 40), 2), QRect(5, 6, 10, 10));
}
