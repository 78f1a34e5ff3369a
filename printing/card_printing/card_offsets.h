#pragma once

#include <QSizeF>
#include <QString>

// A print button's offsets (millimetres, "Vänsterkant" and "Överkant")
// against the page its card layout is drawn on: an offset as large as the
// page moves the whole card off it, and the print would come out blank.
namespace vantix::printing {

struct PrintDefinition;

enum class OffsetEdge { None, Left, Top };

// The page a card layout is drawn on, in millimetres: its print mould's
// when it has one that loads, else its front's. Invalid when the front
// cannot be loaded or names no size. Read through the engine's cache.
QSizeF CardLayoutPageMm(const QString &layoutFile);
// That page as the card is printed on it: turned to the orientation the
// layout (its mould's or its front's "ori") or else the button (1 portrait,
// 2 landscape, 0 the printer's: as the layout) gives the printer's page.
QSizeF CardPrintPageMm(const QString &layoutFile, int orientation);

// The offset that puts a card off a page of that size: a left one whose
// size is at least the page's width, a top one at least its height. The
// top's diagnostic values (998, 9982) and its paper-edge value (-999) are
// no positions. None while the page is unknown.
OffsetEdge OffsetOffPage(double left, double top, const QSizeF &page);

// "Vänsterkant" or "Överkant", as the print button editor names them.
QString OffsetEdgeLabel(OffsetEdge edge);
// "Överkant ska vara större än -54 och mindre än 54 millimeter ...": the
// editor's refusal, naming the field, the range and the layout.
QString OffsetRangeText(OffsetEdge edge, const QSizeF &page, const QString &layoutName);

// Before a card is printed through the definition of button buttonIndex
// (its copy printer's with copy): false, told, when the definition's
// offsets put the card off the page of layoutFile.
bool CardOffsetsOnPage(const PrintDefinition &d, int buttonIndex, bool copy, const QString &layoutFile);

} // namespace vantix::printing
