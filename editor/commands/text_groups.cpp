/*
 * Computes the values behind text groups: the next free group number, the left-to-right order of
 * the members, and the rectangles they take when laid out again edge to edge. The three functions
 * share no state. ReflowGroupBounds expects bounds and widths listed index by index in the order
 * in which they are to be laid out.
 */
#include "editor/commands/text_groups.h"

#include "foundation/numbers/number_text.h"
#include "layout/layout_units.h"

#include <QMap>

#include <algorithm>

namespace vantix::editor {

QString NextGroupNumber(const QStringList &groupValues)
{
    qint64 highest = 0;
    for (const QString &value : groupValues) {
        bool ok = false;
        // Values are trimmed before parsing, so " 7 " counts. ["2","x","5"] gives "6", and an
        // empty list gives "1". Negative numbers never raise the result above 0.
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return QString::number(highest + 1);
}

QList<int> OrderGroupMembers(const QList<GroupMember> &members)
{
    // Keyed by the edge: a later member with the same key replaces the earlier.
    QMap<int, int> byEdge;
    for (const GroupMember &m : members)
        byEdge.insert(layout::MmToPixelsAtFullSize(m.lft), m.object);
    return byEdge.values();
}

QList<QRect> ReflowGroupBounds(const QList<QRect> &bounds, const QList<int> &textWidths, bool rightAligned)
{
    QList<QRect> result = bounds;
    // Fewer widths than bounds returns the bounds unchanged. Extra widths are ignored.
    if (result.isEmpty() || textWidths.size() < result.size())
        return result;
    QRect &first = result.first();
    first.setWidth(textWidths.first());
    // Left-aligned: a first member at left 10 with widths [30,20] puts the second at left 40,
    // width 20. Right-aligned: the edge starts at the first member's left, so the second member
    // gets left 10 - 20 = -10.
    int edge = rightAligned ? first.left() : first.left() + first.width();
    for (qsizetype i = 1; i < result.size(); ++i) {
        QRect &m = result[i];
        const int width = textWidths[i];
        if (rightAligned) {
            edge -= width;
            m = QRect(edge, m.top(), width, m.height());
        } else {
            m = QRect(edge, m.top(), width, m.height());
            edge += width;
        }
    }
    return result;
}

} // namespace vantix::editor
