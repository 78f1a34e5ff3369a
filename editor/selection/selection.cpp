/*
 * Keeps the editor's selection as an ordered list of markers, each pairing an object identity with
 * a rectangle of its own, plus one identity armed to be skipped once. select() and deselect()
 * change which objects are listed, and the index lookups and markerAt() read the list. moveBy(),
 * resizeBy() and the two setters change only the markers' rectangles, leaving the objects to take
 * them later.
 */
#include "editor/selection/selection.h"

#include <algorithm>

namespace vantix::editor {

const SelectionMarker *Selection::marker(int index) const
{
    // Any index below 0, or at count() or above, gives null, and object() turns that into 0.
    return index >= 0 && index < count() ? &m_markers[index] : nullptr;
}

int Selection::object(int index) const
{
    const SelectionMarker *m = marker(index);
    return m ? m->object : 0;
}

int Selection::indexOf(int object) const
{
    for (int i = 0; i < count(); ++i)
        if (m_markers[i].object == object)
            return i;
    return -1;
}

QList<int> Selection::objects() const
{
    QList<int> result;
    for (const SelectionMarker &m : m_markers)
        result.append(m.object);
    return result;
}

QList<QRect> Selection::bounds() const
{
    QList<QRect> result;
    for (const SelectionMarker &m : m_markers)
        result.append(m.bounds);
    return result;
}

void Selection::setBounds(int index, const QRect &bounds)
{
    if (index >= 0 && index < count())
        m_markers[index].bounds = bounds;
}

void Selection::setAllBounds(const QList<QRect> &bounds)
{
    for (int i = 0; i < count() && i < bounds.size(); ++i)
        m_markers[i].bounds = bounds[i];
}

bool Selection::select(int object, const QRect &bounds)
{
    if (object == 0)
        return false;
    // Only a select of the armed object disarms it; selecting any other object leaves the skip
    // armed.
    if (object == m_skipOnce) {
        m_skipOnce = 0;
        return false;
    }
    if (isSelected(object))
        return false;
    m_markers.append({object, bounds});
    return true;
}

bool Selection::deselect(int object)
{
    const int index = indexOf(object);
    if (index < 0)
        return false;
    // Later markers shift down one place, so removing index 0 makes the old second marker primary.
    m_markers.removeAt(index);
    return true;
}

void Selection::moveBy(int dx, int dy)
{
    for (SelectionMarker &m : m_markers)
        m.bounds.translate(dx, dy);
}

// For example, a 3 by 2 marker resized by -5, -5 becomes 1 by 1, and its top-left corner stays
// put.
void Selection::resizeBy(int dw, int dh)
{
    // An object never shrinks below one pixel, where it could no longer be picked.
    for (SelectionMarker &m : m_markers)
        m.bounds.setSize(QSize(std::max(1, m.bounds.width() + dw), std::max(1, m.bounds.height() + dh)));
}

int Selection::markerAt(const QPoint &point) const
{
    // Scans from the last marker back, so among overlapping markers the one selected latest wins.
    for (int i = count() - 1; i >= 0; --i)
        if (m_markers[i].bounds.contains(point))
            return i;
    return -1;
}

} // namespace vantix::editor
