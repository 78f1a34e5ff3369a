#pragma once

#include "layout/files/packed_layout_file.h"
#include "printing/engine/print_engine.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPrinter;

// Card sides and the card print job: a layout's front, back and print
// mould drawn onto the printer, a preview bitmap, a PDF or a canvas the
// caller prepared, with the magnetic-track text.
namespace vantix::printing {

// Which sides a job draws (CardSideSelection).
enum CardSideSelection : int {
    SidesFrontThenBack = 0,
    SideFrontOnly = 1,
    SideBackOnly = 2,
    SidesPreviewFront = 3,
    SidesPreviewBack = 4,
    SideBackSamePage = 22,
};

inline constexpr double kPaperEdgeOffset = -999;

// Draws one side (header first) onto the context's painter. False when an
// object could not be drawn (context.failure names it); the rest of the
// side is then left out.
bool DrawCardSide(DrawContext &context, const QStringList &lines, int rotation, bool drawCards,
                  double offsetXMm, double offsetYMm, bool imagesFirst = false);

// The canvas the caller prepared for output kinds 5 (PDF page) and 25 (the
// DataCard page): drawn at the given resolution.
void SetCallerCanvas(QPainter *painter, double dpi);

// Shows the cropped preview bitmap: (bitmap, offer Print, offer Next) ->
// Print chosen. The default is the preview dialog.
using PreviewShower = std::function<bool(QImage &, bool, bool)>;
void SetPreviewShower(PreviewShower shower);

// What a job on a printer met there.
enum class PrinterFault {
    None,
    NoDocument, // the printer took no document (told)
    // The printer chosen by name is not found, when the document is made
    // or when its queue takes it: nothing went to another printer, and
    // nothing is told (the caller asks about it).
    Missing,
};

// True when the job ran to its end (printed, saved or shown, a missing back
// or mould left out); false when it failed or was cancelled.
// On the printer the card is queued whole at the end: a queue that refuses
// it is told, and *printerFault says what the printer did; without it a
// missing printer is told as well.
// *failureTold says whether a failure was told to the user: not for an
// output kind without its target, nor for a cancelled PDF file dialog.
bool PrintCardJob(const QString &layoutFile, int outputKind, int orientation, bool showNextButton,
                  int sideSelection, bool subtractPhysicalOffsets, double scalePercent, double offsetXMm,
                  double offsetYMm, PrinterFault *printerFault = nullptr, bool *failureTold = nullptr);
bool PrintCardLayout(const QString &layoutFile, int outputKind, int orientation, bool subtractPhysicalOffsets,
                     double scalePercent, double offsetXMm, double offsetYMm, bool *failureTold = nullptr);
// Turns the printer's page as a card job does before its document begins:
// the "ori" of the page drawn (pageHeader: the mould's header when a mould
// loaded, else the front's; "1" portrait, "2" landscape) wins over the
// button's orientation (1 portrait, 2 landscape, 0 the printer's).
void TurnCardPage(QPrinter &printer, int orientation, const QString &pageHeader);

// Draws the layout's front into the bitmap, fitted by its longer side.
void RenderLayoutThumbnail(const QString &layoutFile, QImage &bitmap);

// The loader of the cache: true when it read the file (the key changed or
// force). It says nothing; *outcome tells what became of the read (Loaded
// when the cache served). A file that could not be loaded leaves the lines
// empty and is never cached: the next call reads it again.
bool LoadCachedLayout(const QString &fileName, QStringList &lines, QString &cacheKey, bool force,
                      bool clearStore, layout::LayoutLoad *outcome = nullptr);
// Tells that the layout file could not be loaded, naming it by name (the
// file's base name when empty): "Layouten ... är trasig och går inte att
// ladda." for a file that cannot be read, the loader's words for a damaged
// or missing one.
void TellLayoutNotLoaded(layout::LayoutLoad load, const QString &fileName, const QString &name = {});

// Back and page layouts that could not be loaded and that the user would
// print without: left out unread while a holder lives (a card's job, a run
// of cards), so that the broken file is opened once. An inner holder joins
// the outer one.
class LeftOutSides
{
public:
    LeftOutSides();
    ~LeftOutSides();
    LeftOutSides(const LeftOutSides &) = delete;
    LeftOutSides &operator=(const LeftOutSides &) = delete;

private:
    bool m_outer = false;
};
// Nothing is kept while no holder lives.
void LeaveSideOut(const QString &sideFile);

// What a card job of the layout loads of its sides, read through the cache
// before anything is printed.
struct CardSidesLoad
{
    layout::LayoutLoad front = layout::LayoutLoad::Loaded; // Unreadable too for a front without records
    QString brokenSide; // a back or page layout that exists and cannot be loaded, "" when none
    bool backLeftOut = false; // the back is one a holder leaves out (not read)
};
// Loads the sides as the card job does, saying nothing; the engine's
// cache keeps what loaded. Nothing is read while a job holds the engine.
CardSidesLoad LoadCardSides(const QString &layoutFile);
// Replaces the field table by the lines of a ".dat" table (name TAB value).
bool LoadFieldTableFile(const QString &fileName);

} // namespace vantix::printing
