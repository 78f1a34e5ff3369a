#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The property page the selection shows, and what an edit on a page records
// for undo: the selection's description and the name of the property that
// changed. Snapshot values are texts in the page's order, the object's
// record last.
namespace vantix::editor {

enum PropertyPage : int {
    PageNada = 0,
    PageText = 1,
    PageShape = 3,
    PageCard = 4,
    PageBarcode = 5,
    PageInterfaceField = 7,
    PageImage = 8,
};

// The page of one object kind; 0 for kinds without a page.
int PropertyPageForKind(int kind);
// The page for the selection: the current object's page when something is
// selected, there is a current object (currentKind not 0) and every
// selected object is of its kind; else 0.
int PropertyPageFor(const QList<int> &selectedKinds, int currentKind);

// "text" for one text, "texts" for any other count, and so on by page
// (translated); "" for pages 0 and 7.
QString SelectionDescription(int page, int count);

// The name of the last property whose value differs between the first
// object's snapshots before and after an edit on that page; "" when none
// of the named ones differs.
QString ChangedPropertyName(int page, const QStringList &before, const QStringList &after);

} // namespace vantix::editor
