#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <Qt>

#include <optional>

// The arithmetic of editing on the card: grid steps, where a new object
// lands under the mouse, what an arrow key does and where quarter turns
// put objects. Positions are editor pixels (4 per mm times the zoom).
namespace vantix::editor {

// value - (value mod step), the remainder taking value's sign; value itself
// for a step of 0 or less.
int SnapToGrid(int step, int value);
// A grid step in millimetres as pixels at the zoom (halves to even).
int GridStepPixels(double stepMm, double zoom);

// The top-left corner of a new object of that size held centred under the
// mouse, snapped to the pixel grid steps.
QPoint PlacedObjectPosition(const QPoint &mouse, const QSize &size, int stepX, int stepY);

// Ctrl+Shift resizes by 1 pixel, Ctrl alone by 4; Shift alone moves by 1,
// no modifier by 4 (Alt is ignored). Up and Left go negative.
struct ArrowStep
{
    bool resize = false;
    int dx = 0;
    int dy = 0;
};
std::optional<ArrowStep> ArrowKeyStep(int key, Qt::KeyboardModifiers modifiers);

// Quarter turns: turn is +90 (counter-clockwise, "Rotera vänster") or -90.
// A text's angle counts counter-clockwise, an image's ang clockwise; both
// are brought into 0..270.
int TurnedTextAngle(int angle, int turn);
int TurnedImageAngle(int ang, int turn);
// The clockwise angle the picture itself is turned by.
int PictureTurnAngle(int turn);
// Shape kinds: the horizontal and vertical line trade places, so do the
// two diagonals; rectangle and ellipse stay.
int TurnedShapeKind(int kind);
// Width and height swapped about the same centre (halves toward zero).
QRect TurnedInPlace(const QRect &bounds);
// Two or more objects turned together about the centre of their bounding
// box: before holds their bounds before the turn, turnedSizes their sizes
// after it; the result holds their new bounds.
QList<QRect> TurnedGroup(const QList<QRect> &before, const QList<QSize> &turnedSizes, int turn);

} // namespace vantix::editor
