/*
 * Handles mouse drags over selection markers. The hit test picks a handle, MarkerDrag changes
 * marker bounds inside the Selection, and CommittedBounds says what each object takes from its
 * marker afterwards. step does nothing until begin has run; it uses the press point, the handle
 * set beforehand and the offsets begin recorded, and end clears them. Snapping works in pixels
 * derived from millimetre grid steps and the zoom.
 */
#include "editor/selection/marker_drag.h"

#include "foundation/numbers/rounding.h"

#include <algorithm>

namespace vantix::editor {

namespace {

// Depth in pixels of the grip zone along each marker edge.
constexpr int kHandleSize = 5;

// Left and top edges snap; the opposite edge stays where it is.
void snapLeftEdge(QRect &r, const DragGrid &grid)
{
    // Only the left edge moves onto the grid; the right edge keeps its place through the new
    // width.
    const int left = SnapDragCoordinate(r.left(), grid.stepXMm, grid.zoom);
    const int right = r.left() + r.width();
    r = QRect(left, r.top(), right - left, r.height());
}

void snapTopEdge(QRect &r, const DragGrid &grid)
{
    const int top = SnapDragCoordinate(r.top(), grid.stepYMm, grid.zoom);
    const int bottom = r.top() + r.height();
    r = QRect(r.left(), top, r.width(), bottom - top);
}

QRect atLeastOnePixel(const QRect &r)
{
    // A zero or negative width or height, as when an edge is dragged past the opposite one,
    // becomes 1.
    return QRect(r.left(), r.top(), std::max(1, r.width()), std::max(1, r.height()));
}

} // namespace

MarkerHandle HitTestMarker(const QSize &marker, const QPoint &p, int selectedCount)
{
    // Resizing needs a single object, so several selected objects only move.
    if (selectedCount >= 2)
        return MarkerHandle::Body;
    const int w = marker.width(), h = marker.height();
    const int c = w / 2, m = h / 2;
    const int x = p.x(), y = p.y();
    const bool top = y < kHandleSize, bottom = y > h - kHandleSize;
    const bool left = x < kHandleSize, right = x > w - kHandleSize;
    // A middle grip is three pixels wide: for width 20, c is 10 and x from 9 to 11 hits it.
    // Corners are tested before middles, so where zones overlap on a small marker the corner wins.
    const bool centreX = c - 2 < x && x < c + 2, middleY = m - 2 < y && y < m + 2;
    if (left && top)
        return MarkerHandle::TopLeft;
    if (centreX && top)
        return MarkerHandle::TopMiddle;
    if (right && top)
        return MarkerHandle::TopRight;
    if (left && middleY)
        return MarkerHandle::MiddleLeft;
    if (right && middleY)
        return MarkerHandle::MiddleRight;
    if (left && bottom)
        return MarkerHandle::BottomLeft;
    if (centreX && bottom)
        return MarkerHandle::BottomMiddle;
    if (right && bottom)
        return MarkerHandle::BottomRight;
    return MarkerHandle::Body;
}

Qt::CursorShape CursorForHandle(MarkerHandle handle)
{
    switch (handle) {
    case MarkerHandle::TopLeft:
    case MarkerHandle::BottomRight:
        return Qt::SizeFDiagCursor;
    case MarkerHandle::TopRight:
    case MarkerHandle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case MarkerHandle::TopMiddle:
    case MarkerHandle::BottomMiddle:
        return Qt::SizeVerCursor;
    case MarkerHandle::MiddleLeft:
    case MarkerHandle::MiddleRight:
        return Qt::SizeHorCursor;
    case MarkerHandle::Body:
        break;
    }
    return Qt::SizeAllCursor;
}

int SnapDragCoordinate(int value, double stepMm, double zoom)
{
    if (stepMm <= 0.0)
        return value;
    // Grid pixels are 4 per millimetre times zoom: a step of 2.6 mm at zoom 1 gives 10.4, which
    // rounds to 10 pixels.
    const auto pixels = RoundHalfEven(stepMm * 4.0 * zoom);
    if (pixels < 1)
        return value;
    // Integer division goes toward zero: value 37 gives q 3, and -7 gives 0.
    const auto q = value / pixels; // toward zero
    // The product uses the unrounded step, so q 3 with 10.4 pixels gives 31, not 30.
    return static_cast<int>(RoundHalfEven(double(q) * stepMm * 4.0 * zoom));
}

void MarkerDrag::begin(const Selection &selection, int index, const QPoint &cardPoint)
{
    const SelectionMarker *dragged = selection.marker(index);
    if (!dragged)
        return;
    m_inProgress = true;
    m_index = index;
    m_press = cardPoint - dragged->bounds.topLeft();
    m_ghosts = selection.bounds();
    m_offsets.clear();
    // Offsets are measured from marker 0, so a move of several objects keeps the group's shape.
    const QPoint primary = selection.marker(0)->bounds.topLeft();
    for (const QRect &r : m_ghosts)
        m_offsets.append(r.topLeft() - primary);
}

void MarkerDrag::step(Selection &selection, const QPoint &cardPoint, const DragGrid &grid)
{
    const SelectionMarker *dragged = selection.marker(m_index);
    if (!m_inProgress || !dragged)
        return;
    QRect r = dragged->bounds;
    // The mouse inside the dragged marker, as the marker stands now.
    const int x = cardPoint.x() - r.left(), y = cardPoint.y() - r.top();
    // x and y are measured from the marker's present corner. A handle that moves the left or top
    // edge therefore keeps m_press valid, while handles that move the right or bottom edge store
    // the new x or y so the next step measures only further movement. Example: MiddleRight with
    // left 100 and width 50, pressed at card x 140, has m_press x 40; a move to 150 gives dx 10,
    // width 60 and m_press x 50.
    const int dx = x - m_press.x(), dy = y - m_press.y();
    int left = r.left(), top = r.top(), width = r.width(), height = r.height();

    if (m_handle == MarkerHandle::Body && selection.count() > 1) {
        QRect primary = selection.marker(0)->bounds;
        // Only the primary marker is snapped; every other marker is placed at its offset from it,
        // so all of them shift together.
        primary.moveTo(SnapDragCoordinate(primary.left() + dx, grid.stepXMm, grid.zoom),
                       SnapDragCoordinate(primary.top() + dy, grid.stepYMm, grid.zoom));
        for (int i = 0; i < selection.count(); ++i) {
            QRect m = selection.marker(i)->bounds;
            m.moveTo(primary.topLeft() + m_offsets.value(i));
            selection.setBounds(i, m);
        }
        return;
    }

    switch (m_handle) {
    case MarkerHandle::TopLeft:
        top += dy, height -= dy, left += dx, width -= dx;
        break;
    case MarkerHandle::TopMiddle:
        top += dy, height -= dy;
        break;
    case MarkerHandle::TopRight:
        top += dy, height -= dy, width += dx;
        m_press.setX(x);
        break;
    case MarkerHandle::MiddleLeft:
        left += dx, width -= dx;
        break;
    case MarkerHandle::MiddleRight:
        width += dx;
        m_press.setX(x);
        break;
    case MarkerHandle::BottomLeft:
        left += dx, width -= dx, height += dy;
        m_press.setY(y);
        break;
    case MarkerHandle::BottomMiddle:
        height += dy;
        m_press.setY(y);
        break;
    case MarkerHandle::BottomRight:
        width += dx, height += dy;
        m_press = QPoint(x, y);
        break;
    case MarkerHandle::Body:
        left += dx, top += dy;
        break;
    }
    r = QRect(left, top, width, height);
    // Only TopLeft, TopMiddle and MiddleLeft snap the edges they moved, and Body snaps its corner;
    // handles that move a right or bottom edge, TopRight and BottomLeft included, do not snap.
    switch (m_handle) {
    case MarkerHandle::TopLeft:
        snapLeftEdge(r, grid);
        snapTopEdge(r, grid);
        break;
    case MarkerHandle::TopMiddle:
        snapTopEdge(r, grid);
        break;
    case MarkerHandle::MiddleLeft:
        snapLeftEdge(r, grid);
        break;
    case MarkerHandle::Body:
        r.moveTo(SnapDragCoordinate(r.left(), grid.stepXMm, grid.zoom),
                 SnapDragCoordinate(r.top(), grid.stepYMm, grid.zoom));
        break;
    default:
        break;
    }
    selection.setBounds(m_index, atLeastOnePixel(r));
}

void MarkerDrag::end()
{
    m_inProgress = false;
    m_index = -1;
    m_ghosts.clear();
    m_offsets.clear();
}

QRect CommittedBounds(const QRect &object, const QRect &marker, int selectedCount)
{
    // With one object selected, it takes the marker's size too; otherwise it keeps its own size
    // and moves to the marker's corner.
    if (selectedCount == 1)
        return marker;
    return QRect(marker.topLeft(), object.size());
}

} // namespace vantix::editor
