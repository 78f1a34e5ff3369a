#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Selecting by rubber band: which objects a band takes and in which order
// they are selected (top to bottom, then left to right, then by stacking
// place), so the first one becomes the primary object.
namespace vantix::editor {

struct BandCandidate
{
    int object = 0;
    QRect bounds;
    bool enabled = true; // locked objects are disabled
};

// The band between the press point and the mouse, drawn in any direction.
QRect BandBetween(const QPoint &press, const QPoint &mouse);

// Candidates in stacking order. Touching: the enabled objects that overlap
// the band (edges that only meet do not count). Inside: the objects lying
// wholly inside it without touching its edges, locked ones included.
QList<int> ObjectsTouchingBand(const QList<BandCandidate> &candidates, const QRect &band);
QList<int> ObjectsInsideBand(const QList<BandCandidate> &candidates, const QRect &band);

} // namespace vantix::editor
