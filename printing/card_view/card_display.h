#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace vantix::layout {
class ImageControl;
}

// The card display: a layout's front and back as live controls on two
// panels, at any zoom, with the record's photo and signature in the
// layout's picture boxes. It reads layouts through the print engine's
// cache (file name and modification time), so showing the same unchanged
// layout again reads no file. One display is current at a time.
namespace vantix::printing {

struct CardDisplayState
{
    // Full paths of the layout last shown; the back one empty without a back side.
    QString ShownFrontLayoutFile;
    QString ShownBackLayoutFile;
    // The side of the last layout asked for that exists and could not be
    // loaded (a failed read, a damaged file): nothing of it is shown. ""
    // when none.
    QString UnloadedLayoutFile;
    // An object of the shown front has an opa value.
    bool LayoutViewUsesOpacity = false;
    // The card size in screen pixels of the last header built.
    int ViewCardWidth = 0;
    int ViewCardHeight = 0;
};
CardDisplayState &CardDisplay();

// The smallest zoom the hosts offer; a card that cannot be fitted is shown at it.
inline constexpr int kSmallestLayoutZoom = 25;
// The zoom percent that fits the card into the area with room for its
// margins: min((W - 4) / card width, (H - 8) / card height) x 100, rounded,
// minus 2; the smallest zoom when the card has no size or nothing fits.
int FitLayoutZoom(const QSize &area, int cardWidth, int cardHeight);

// Builds both sides of the layout file on the panels (either may be
// absent). The back side is the header's bak name with ".kvc" beside the
// layout; without one the back panel is hidden. False, with the panels
// keeping what they show, when the file does not exist or a print job
// holds the engine. A side that cannot be loaded is said nowhere here: its
// panel is emptied (the back one hidden), UnloadedLayoutFile names it, and
// a front gives false.
// Each side is opened first (LayoutFileReadsNow): one that cannot be read
// now is not shown from the cache.
bool ShowLayoutWithData(const QString &layoutFile, QWidget *front, QWidget *back, double scalePercent);
// Whether a layout file can be read now: opened and its first byte read.
// The cache key (name and modification time) stays as it was when a
// file's rights are taken away or its disk fails, so the display asks this
// once for every card it shows; the lines are parsed again only when the
// key changes.
bool LayoutFileReadsNow(const QString &file);
// -1 keeps the current zoom, 0 fits the card into the front panel's
// parent (the visible part of a scroll area), any other value is used.
// The values are applied again, as sizes and positions changed.
bool SetLayoutViewZoom(int zoom, QWidget *front, QWidget *back);
// Sizes the panel and its controls for the factor (1.0 = 100 %) from their
// hints; metafile pictures are drawn again, bitmaps stretched.
void ScaleLayoutPanel(QWidget *panel, double factor);
// The source's picture into the picture boxes of kind ("34" photo, which
// also takes boxes without a kind; "41" signature) on both panels; labels
// with the tag show the kind.
void PlaceLayoutImages(const QString &kind, int tag, const layout::ImageControl *source, QWidget *front,
                       QWidget *back);

} // namespace vantix::printing
