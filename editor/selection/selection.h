#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The layout editor's selection: one marker per selected object, in the
// order the objects were selected; the first marker stands for the primary
// object. Objects are named by their identity (never 0). A marker keeps its
// own bounds, which a drag or a command changes before the objects take
// them. No widgets here: the window draws the markers and moves the objects.
namespace vantix::editor {

struct SelectionMarker
{
    int object = 0;
    QRect bounds;
};

class Selection
{
public:
    int count() const { return int(m_markers.size()); }
    bool isEmpty() const { return m_markers.isEmpty(); }
    // Null outside the list.
    const SelectionMarker *marker(int index) const;
    // 0 outside the list.
    int object(int index) const;
    int indexOf(int object) const;
    bool isSelected(int object) const { return indexOf(object) >= 0; }
    QList<int> objects() const;
    QList<QRect> bounds() const;
    void setBounds(int index, const QRect &bounds);
    // One rectangle per marker, in selection order; a shorter list leaves the rest.
    void setAllBounds(const QList<QRect> &bounds);

    // Appends a marker with the object's bounds. False when nothing changed:
    // the object was armed to be skipped once (which disarms it) or is
    // selected already.
    bool select(int object, const QRect &bounds);
    // False when the object was not selected. The next marker becomes primary.
    bool deselect(int object);
    // Empties the list; an armed skip stays armed.
    void clear() { m_markers.clear(); }
    // The next select() of this very object is swallowed.
    void skipOnce(int object) { m_skipOnce = object; }
    int skipOnceObject() const { return m_skipOnce; }

    void moveBy(int dx, int dy);
    void resizeBy(int dw, int dh);
    // The marker drawn on top at the point (the last selected one holding
    // it), -1 when none holds it.
    int markerAt(const QPoint &point) const;

private:
    QList<SelectionMarker> m_markers;
    int m_skipOnce = 0;
};

} // namespace vantix::editor
