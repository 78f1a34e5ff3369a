/*
 * Rounds millimetre and point sizes to pixel lengths at a zoom. It also turns an object's bounds
 * or the mouse point into marker places on the rulers by adding the ruler origin.
 */
#include "editor/canvas/zoom_scale.h"

#include "foundation/numbers/rounding.h"
#include "layout/layout_units.h"

namespace vantix::editor {

int RescaledLength(const QString &mm, double zoom)
{
    return static_cast<int>(RoundHalfEven(layout::MmToPixelsAtFullSize(mm) * zoom));
}

int RescaledLength(double mm, double zoom)
{
    // The length is rounded to 100% pixels before zooming, so a zoomed length is a whole 100%
    // length times the zoom, rounded again.
    return static_cast<int>(RoundHalfEven(RoundHalfEven(mm * layout::kPixelsPerMm) * zoom));
}

int ZoomedFontPixels(double points, double zoom)
{
    // Points become pixels at 96 per inch, then the zoom applies: 9 pt at zoom 1.5 gives 12 times
    // 1.5, so 18.
    return static_cast<int>(RoundHalfEven(points * 96.0 / 72.0 * zoom));
}

PositionMarkerPlaces PlacePositionMarkers(const QRect &bounds, const QPoint &rulerOrigin)
{
    // The top markers are 5 pixels wide and the left ones 5 high: their
    // middle pixel points at the edge.
    const int x = rulerOrigin.x() - 2, y = rulerOrigin.y() - 2;
    const int l = bounds.left(), t = bounds.top(), w = bounds.width(), h = bounds.height();
    // Integer halves: with origin x 30, bounds left 10 and width 51, x is 28, and the markers
    // stand at 38, 63 and 89.
    return {x + l, x + l + w / 2, x + l + w, y + t, y + t + h / 2, y + t + h};
}

QPoint PlaceMouseMarkers(const QPoint &mouse, const QPoint &rulerOrigin)
{
    // The mouse markers sit 2 pixels left of the point and 1 pixel above it.
    return {rulerOrigin.x() + mouse.x() - 2, rulerOrigin.y() + mouse.y() - 1};
}

} // namespace vantix::editor
