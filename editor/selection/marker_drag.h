#pragma once

#include "editor/selection/selection.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <Qt>

// Moving and resizing the selection through its markers: the hit test that
// tells which handle lies under the mouse, the grid snap and the drag
// itself, which changes only the markers; the objects take the markers'
// places when the drag ends.
namespace vantix::editor {

enum class MarkerHandle : int {
    Body = 0, // moves
    TopLeft = 1,
    TopMiddle = 2,
    TopRight = 3,
    MiddleLeft = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomMiddle = 7,
    BottomRight = 8,
};

// The handle at a point inside a marker of that size; with two or more
// objects selected every point is the body (resizing needs one object).
MarkerHandle HitTestMarker(const QSize &marker, const QPoint &inside, int selectedCount);
Qt::CursorShape CursorForHandle(MarkerHandle handle);

// Grid steps in millimetres (0 or less: no snapping on that axis) and the zoom.
struct DragGrid
{
    double stepXMm = 0.0;
    double stepYMm = 0.0;
    double zoom = 1.0;
};

// The coordinate snapped toward zero onto the grid. A step of 0 or less,
// or one that rounds to less than a pixel at the zoom, leaves it unchanged.
int SnapDragCoordinate(int value, double stepMm, double zoom);

class MarkerDrag
{
public:
    bool inProgress() const { return m_inProgress; }
    MarkerHandle handle() const { return m_handle; }
    // The handle found by the hit test while no drag runs.
    void setHandle(MarkerHandle handle) { m_handle = handle; }
    int draggedIndex() const { return m_index; }

    // Starts dragging the marker at index from the card point; the ghost
    // outlines keep every marker's bounds as they are now.
    void begin(const Selection &selection, int index, const QPoint &cardPoint);
    // One mouse move to the card point: the markers move or resize.
    void step(Selection &selection, const QPoint &cardPoint, const DragGrid &grid);
    void end();
    const QList<QRect> &ghostOutlines() const { return m_ghosts; }

private:
    bool m_inProgress = false;
    MarkerHandle m_handle = MarkerHandle::Body;
    int m_index = -1;
    QPoint m_press; // inside the dragged marker
    QList<QRect> m_ghosts;
    QList<QPoint> m_offsets; // of each marker from the primary one
};

// What an object takes from its marker when a drag ends: the place, and the
// size too when it is the only object selected.
QRect CommittedBounds(const QRect &object, const QRect &marker, int selectedCount);

} // namespace vantix::editor
