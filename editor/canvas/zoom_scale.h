#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

// The arithmetic of zooming the card and of the markers on the editor's
// rulers. Values go to the nearest integer with halves to even; halves of
// a width or height are taken toward zero.
namespace vantix::editor {

// A record length at the zoom: the millimetres as 100 % pixels first, then
// those times the zoom (85,6 mm at 200 % is 342 x 2 = 684).
int RescaledLength(const QString &mm, double zoom);
int RescaledLength(double mm, double zoom);
// A text's font height in pixels at the zoom from its size in points.
int ZoomedFontPixels(double points, double zoom);

// Where the position markers stand on the rulers for an object's bounds:
// the left edge, middle and right edge on the top ruler, the top edge,
// middle and bottom edge on the left one. rulerOrigin: where the card's
// top-left corner lies on the two marker strips (x on the top one, y on
// the left one). Each is the place of the marker's own left or top.
struct PositionMarkerPlaces
{
    int left = 0, centreX = 0, right = 0;
    int top = 0, centreY = 0, bottom = 0;
};
PositionMarkerPlaces PlacePositionMarkers(const QRect &bounds, const QPoint &rulerOrigin);
// The mouse markers for a point on the card: x on the top ruler, y on the left.
QPoint PlaceMouseMarkers(const QPoint &mouse, const QPoint &rulerOrigin);

} // namespace vantix::editor
