/*
 * Rearranges a bottom-first list of object identities in place to carry out the stacking commands.
 * The whole-list moves skip identities that are not found in the order. The one-step moves swap
 * neighbours in a single pass. MoveComponentAbove is built from repeated moves to the top through
 * toTop, and KeepGroupTogether calls it once for each later member.
 */
#include "editor/commands/stacking_order.h"

namespace vantix::editor {

namespace {

void toTop(QList<int> &order, qsizetype place)
{
    order.move(place, order.size() - 1);
}

} // namespace

void SendSelectionToBack(QList<int> &order, const QList<int> &selection)
{
    // Walking the selection backwards keeps the selection order at the bottom. Selection [a,b] and
    // order [x,a,y,b] give [b,x,a,y] after b moves, then [a,b,x,y] after a moves.
    for (qsizetype i = selection.size() - 1; i >= 0; --i) {
        const qsizetype place = order.indexOf(selection[i]);
        if (place >= 0)
            order.move(place, 0);
    }
}

void SendSelectionBackOneStep(QList<int> &order, const QSet<int> &selected)
{
    // The loop starts at index 1, so an object already at the bottom stays there. For example,
    // [x,s,y] with s selected becomes [s,x,y].
    for (qsizetype i = 1; i < order.size(); ++i)
        if (selected.contains(order[i]))
            order.swapItemsAt(i, i - 1);
}

void BringSelectionToFront(QList<int> &order, const QList<int> &selection)
{
    for (int object : selection) {
        const qsizetype place = order.indexOf(object);
        if (place >= 0)
            toTop(order, place);
    }
}

void BringSelectionForwardOneStep(QList<int> &order, const QSet<int> &selected)
{
    // The loop starts one below the top, so the top object is never swapped. A list of zero or one
    // element skips the loop.
    for (qsizetype i = order.size() - 2; i >= 0; --i)
        if (selected.contains(order[i]))
            order.swapItemsAt(i, i + 1);
}

void MoveComponentAbove(QList<int> &order, int object, int p)
{
    const qsizetype own = order.indexOf(object);
    if (own < 0)
        return;
    // The target is computed from the object's place before it moves. Order [a,b,c,d] with object
    // b and p = -1 gives target 2. toTop makes [a,c,d,b], then d goes to the top, giving
    // [a,c,b,d], and the loop stops.
    const qsizetype target = (p == -1 ? own : p) + 1;
    toTop(order, own);
    // Once the object is on top, a target at or past the top leaves it there. Each further pass
    // lifts whatever stands at the target, so the object sinks one place per pass until it reaches
    // the target.
    if (target < 0 || target >= order.size() - 1)
        return;
    while (order[target] != object)
        toTop(order, target);
}

void KeepGroupTogether(QList<int> &order, const QList<int> &members)
{
    if (members.isEmpty())
        return;
    // Each later member is placed directly above the first member in turn, pushing earlier-placed
    // members up. Order [g1,x,g2,g3] ends as [g1,g3,g2,x].
    const qsizetype p = order.indexOf(members.first());
    if (p < 0)
        return;
    for (qsizetype i = 1; i < members.size(); ++i)
        MoveComponentAbove(order, members[i], int(p));
}

} // namespace vantix::editor
