#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// A print button's offsets (millimetres, "Vänsterkant" and "Överkant")
// against the page a card job really draws on: the PDF printer's page is
// the layout's own size, a queue's page is its paper turned as the job
// turns it, a DataCard chip station's page is its printer's paper as it
// comes. A card none of which lands on that page would print blank.
namespace vantix::printing {

struct PrintDefinition;

enum class OffsetEdge { None, Left, Top };

// The page a card layout is drawn on, in millimetres: its print mould's
// when it has one that loads, else its front's. Invalid when the front
// cannot be loaded or names no size. Read through the engine's cache.
QSizeF CardLayoutPageMm(const QString &layoutFile);

// Where a card job of the layout on a printer puts the card: the printer's
// page and the drawn layout's rectangle on it, in millimetres from the
// paper's top left corner, placed by the offsets as the job places them
// (the top's paper-edge value at the corner). page is invalid when it is
// not known (the layout does not load, the printer is not found).
struct CardOnPage
{
    QRectF page;
    QRectF card;
    QString printer; // as named
    // What the offsets are moved by before the card is placed: a DataCard
    // station's margins; nothing on other printers.
    QPointF shift;
};
// printer "" is the current printer. The top's diagnostic values (998,
// 9982) draw no card and its paper-edge value (-999) puts it at the
// corner: each is placed there, whatever the left offset. With chip
// settings that the installed chip station encodes on a DataCard printer,
// the card is drawn on that job's page: the printer's paper as the station
// opens it, never turned, the card placed from the printer's margins. What
// is asked of the scheduler is asked once a run (CardPrintRun).
CardOnPage PlaceCardOnPrinterPage(const QString &layoutFile, const QString &printer, int orientation,
                                  double left, double top, const QString &chipSettings = {});

// The offset that leaves nothing of the card on its page, its limits
// rounded inward to the tenth of a millimetre as OffsetRangeText names
// them: Left when the card misses the page across, else Top when it misses
// it down; None while the page is unknown.
OffsetEdge OffsetOffPage(const CardOnPage &placed);

// "Vänsterkant" or "Överkant", as the print button editor names them.
QString OffsetEdgeLabel(OffsetEdge edge);
// "Överkant ska vara större än -54 och mindre än 54 millimeter ...": the
// editor's refusal, naming the field, the range, the printer and its page
// and the layout.
QString OffsetRangeText(OffsetEdge edge, const CardOnPage &placed, const QString &layoutName);

// Before a card is printed through the definition of button buttonIndex
// (its copy printer's with copy) on the current printer: false, told, when
// the definition's offsets put nothing of the card on that printer's page.
bool CardOffsetsOnPage(const PrintDefinition &d, int buttonIndex, bool copy, const QString &layoutFile);

} // namespace vantix::printing
