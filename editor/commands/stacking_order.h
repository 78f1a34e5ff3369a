#pragma once

#include <QList>
#include <QSet>

// The stacking order of the card's objects, bottom first, as a list of
// object identities: the steps of the "to back" and "to front" commands and
// of keeping a text group together. The window then restacks its controls
// in the resulting order.
namespace vantix::editor {

// From the last selected to the first, each to the bottom: the selection
// ends at the bottom in selection order.
void SendSelectionToBack(QList<int> &order, const QList<int> &selection);
// Each selected object, in stacking order, changes places with the object
// directly below it.
void SendSelectionBackOneStep(QList<int> &order, const QSet<int> &selected);
// In selection order, each to the top.
void BringSelectionToFront(QList<int> &order, const QList<int> &selection);
// From the top down, each selected object changes places with the object
// directly above it; one already on top stays.
void BringSelectionForwardOneStep(QList<int> &order, const QSet<int> &selected);

// Puts the object at place p + 1 (p = -1: one step up from its own place),
// the others keeping their relative order: the object goes to the top, then
// whatever stands at p + 1 goes to the top until the object stands there.
void MoveComponentAbove(QList<int> &order, int object, int p);
// Every member after the first is moved just above the first member's
// place (taken once, before any move), in turn; members in their group order.
void KeepGroupTogether(QList<int> &order, const QList<int> &members);

} // namespace vantix::editor
