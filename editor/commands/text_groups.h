#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Text groups: texts with the same group number ("grp") that run on one
// line edge to edge. Which texts belong together, in which order, and where
// each lands when the group is laid out again.
namespace vantix::editor {

// One more than the largest group value that is an integer (from 0, so the
// first group is "1"); values that are not integers are ignored.
QString NextGroupNumber(const QStringList &groupValues);

struct GroupMember
{
    int object = 0;
    QString lft; // the left edge as the record holds it, mm
};

// The members ordered by their left edge at 100 % (mm x 4, rounded). Of two
// members with the same edge only the later one stays in the list.
QList<int> OrderGroupMembers(const QList<GroupMember> &members);

// The members laid out edge to edge in the order given (a right-aligned
// group from its right end, going left): each takes its text's width; the
// first keeps its left edge, every further one is placed against the
// running edge. Tops and heights stay.
QList<QRect> ReflowGroupBounds(const QList<QRect> &bounds, const QList<int> &textWidths, bool rightAligned);

} // namespace vantix::editor
