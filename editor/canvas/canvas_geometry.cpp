/*
 * Geometry helpers for the editor canvas: grid snapping, arrow-key moves, and the angles, shape
 * kinds and rectangles of objects turned by a quarter. No state is kept; every result comes from
 * the arguments alone.
 */
#include "editor/canvas/canvas_geometry.h"

#include "foundation/numbers/rounding.h"

#include <algorithm>

namespace vantix::editor {

namespace {

int intoQuarterRange(int angle)
{
    // C++ "%" keeps the sign of the dividend, so -90 stays -90 and is then shifted to 270. The
    // result is always between 0 and 359.
    angle %= 360;
    return angle < 0 ? angle + 360 : angle;
}

} // namespace

int SnapToGrid(int step, int value)
{
    if (step <= 0)
        return value;
    // Truncates toward zero: 13 with step 5 gives 10, but -13 gives -10.
    return value - value % step;
}

int GridStepPixels(double stepMm, double zoom)
{
    // For example, 2 mm at zoom 1.5 gives 12 pixels.
    return static_cast<int>(RoundHalfEven(stepMm * 4.0 * zoom));
}

QPoint PlacedObjectPosition(const QPoint &mouse, const QSize &size, int stepX, int stepY)
{
    // Centres the object on the mouse, then snaps its top-left corner.
    return QPoint(SnapToGrid(stepX, mouse.x() - size.width() / 2), SnapToGrid(stepY, mouse.y() - size.height() / 2));
}

std::optional<ArrowStep> ArrowKeyStep(int key, Qt::KeyboardModifiers modifiers)
{
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return std::nullopt;
    }
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // Shift moves 1 pixel and no Shift moves 4; Ctrl is only reported to the caller.
    const int size = modifiers.testFlag(Qt::ShiftModifier) ? 1 : 4;
    return ArrowStep{ctrl, dx * size, dy * size};
}

int TurnedTextAngle(int angle, int turn)
{
    return intoQuarterRange(angle + turn);
}

int TurnedImageAngle(int ang, int turn)
{
    // Images turn the opposite way from text: an angle of 90 with a turn of 90 gives 0 here and
    // 180 for text.
    return intoQuarterRange(ang - turn);
}

int PictureTurnAngle(int turn)
{
    return intoQuarterRange(-turn);
}

int TurnedShapeKind(int kind)
{
    // Swaps kinds 1 and 5 and kinds 2 and 3; all other kinds stay as they are.
    switch (kind) {
    case 1:
        return 5;
    case 5:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return kind;
    }
}

QRect TurnedInPlace(const QRect &bounds)
{
    const int width = bounds.height(), height = bounds.width();
    // Keeps the centre: 100x40 at (0,0) becomes 40x100 at (30,-30). With an odd difference,
    // integer division moves the centre by half a pixel.
    const int shift = (height - width) / 2;
    return QRect(bounds.left() + shift, bounds.top() - shift, width, height);
}

QList<QRect> TurnedGroup(const QList<QRect> &before, const QList<QSize> &turnedSizes, int turn)
{
    QList<QRect> result;
    if (before.isEmpty() || turnedSizes.size() < before.size())
        return before;
    // L, T, R and B become the bounding box of the whole group.
    int L = before.first().left(), T = before.first().top();
    int R = L + before.first().width(), B = T + before.first().height();
    for (const QRect &r : before) {
        L = std::min(L, r.left());
        T = std::min(T, r.top());
        R = std::max(R, r.left() + r.width());
        B = std::max(B, r.top() + r.height());
    }
    // a and b re-centre the turned group within the old box.
    const int a = ((B - T) - (R - L)) / 2;
    const int b = ((R - L) - (B - T)) / 2;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int dx = before[i].left() - L, dy = before[i].top() - T;
        const QSize size = turnedSizes[i];
        // Example: a single rect (0,0,100,40) turned to 40x100 gives a=-30 and b=30, hence
        // (30,-30,40,100), the same result TurnedInPlace gives.
        if (turn > 0)
            result.append(QRect(L + dy + b, B - dx - size.height() - a, size.width(), size.height()));
        else
            result.append(QRect(R - dy - size.width() - b, T + dx + a, size.width(), size.height()));
    }
    return result;
}

} // namespace vantix::editor
