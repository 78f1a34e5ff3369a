#include "printing/card_printing/card_offsets.h"

#include "foundation/files/stored_path.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_print_run.h"
#include "printing/card_printing/chip_station.h"
#include "printing/engine/print_engine.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_info.h"
#include "printing/printers/printer_selection.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>

#include <cmath>
#include <memory>
#include <optional>

namespace vantix::printing {

namespace {

QSizeF HeaderSizeMm(const QString &header)
{
    const double width = layout::ParseLayoutNumber(layout::GetLayoutValueRaw(QStringLiteral("wid"), header)).value;
    const double height = layout::ParseLayoutNumber(layout::GetLayoutValueRaw(QStringLiteral("hei"), header)).value;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return {};
    return {width, height};
}

// 998 shows the printer test and 9982 writes the printer's capabilities,
// drawing no card; -999 places the card at the paper's edge.
bool IsSpecialTopOffset(double top)
{
    return top == 998 || top == 9982 || top == kPaperEdgeOffset;
}

// A page in whole points is no whole number of millimetres: a tenth is
// enough to read.
QString MmText(double mm)
{
    return FloatToStr(std::round(mm * 10) / 10);
}

} // namespace

namespace {

// The page a card layout is drawn on: its mould's when the mould loaded,
// else its front's; its header line and size.
struct LayoutPage
{
    QSizeF size;
    QString header;
};

LayoutPage LayoutPageOf(const QString &layoutFile)
{
    if (LoadCardSides(layoutFile).front != layout::LayoutLoad::Loaded)
        return {};
    const PrintEngine &engine = Engine();
    const QString header = engine.frontLines.value(0);
    const QString mould = layout::GetLayoutValueRaw(QStringLiteral("mal"), header);
    if (!mould.isEmpty() && mould != QLatin1String("BacksideNewPage")) {
        const QString mouldFile =
            FindPathIgnoringCase(layout::GetFileFolder(layoutFile) + mould + QStringLiteral(".kvm"));
        const QString key = LayoutCacheKeyOf(mouldFile);
        // The card is drawn on its mould's page only when the mould loaded.
        if (!key.isEmpty() && key == engine.pageCacheKey) {
            const QString page = engine.pageLines.value(0);
            return {HeaderSizeMm(page), page};
        }
    }
    return {HeaderSizeMm(header), header};
}

QRectF PointsToMm(const QRectF &points)
{
    const double mm = 25.4 / 72;
    return {points.x() * mm, points.y() * mm, points.width() * mm, points.height() * mm};
}

// The station that draws a card with these chip settings on its DataCard
// job's page; none when the card goes through the print job.
ChipStation *DataCardStationFor(const QString &chipSettings)
{
    ChipStation *station = InstalledChipStation();
    return station && !chipSettings.isEmpty() && DrawsOnDataCardPage(*station, chipSettings) ? station : nullptr;
}

// An answer about a printer that the run's next cards share: asked once a
// run (each time outside one).
template <typename T, typename Ask>
T AskedOnceARun(const QString &key, Ask ask)
{
    if (const std::optional<QVariant> kept = RunPrinterAnswer(key))
        return kept->value<T>();
    const T answer = ask();
    KeepRunPrinterAnswer(key, QVariant::fromValue(answer));
    return answer;
}

// The printer a card goes to when its button names none: the one chosen by
// name, else the system's default (asked of the scheduler).
QString CurrentPrinterOfRun()
{
    const QString &chosen = Engine().currentPrinterName;
    if (!chosen.isEmpty())
        return chosen;
    return AskedOnceARun<QString>(QStringLiteral("current"), [] { return GetCurrentPrinterName(); });
}

// A page kept for the run only once it is known: a printer not found is
// asked about again for the next card.
std::optional<QRectF> KeptPage(const QString &key)
{
    const std::optional<QVariant> kept = RunPrinterAnswer(key);
    return kept ? std::optional<QRectF>(kept->toRectF()) : std::nullopt;
}

// The page the job's printer gives it: the PDF printer's from the layout,
// never turned; a queue's paper as the job turns it. Invalid when unknown.
QRectF PrinterPageMm(const QString &layoutFile, const QString &printer, int orientation, const QString &pageHeader)
{
    const bool pdf =
        AskedOnceARun<bool>(QStringLiteral("pdf\t") + printer.toLower(), [&printer] { return PrinterIsPdf(printer); });
    if (pdf) {
        const QPageSize page = PdfLayoutPageSize(layoutFile);
        return page.isValid() ? PointsToMm(QRectF(QPointF(0, 0), page.sizePoints())) : QRectF();
    }
    const QString key = QStringLiteral("queue\t%1\t%2\t%3")
                            .arg(printer.toLower())
                            .arg(orientation)
                            .arg(layout::GetLayoutValueRaw(QStringLiteral("ori"), pageHeader).trimmed());
    if (const std::optional<QRectF> kept = KeptPage(key))
        return *kept;
    const std::unique_ptr<QPrinter> queue = CreatePrinterNamed(printer);
    if (!queue)
        return {};
    TurnCardPage(*queue, orientation, pageHeader);
    const QRectF page = PointsToMm(queue->pageLayout().fullRectPoints());
    KeepRunPrinterAnswer(key, page);
    return page;
}

// The paper a DataCard job's printer gives the card, in the millimetres
// the offsets place it in: the job draws from the printer's margins (only
// a queue's own job takes them off) and never turns the page, so the
// paper's top left corner lies at minus the margins. Invalid when unknown.
QRectF StationPaperMm(ChipStation &station, const QString &named, const QString &printer)
{
    const QString key = QStringLiteral("station\t") + printer.toLower();
    if (const std::optional<QRectF> kept = KeptPage(key))
        return *kept;
    const std::unique_ptr<QPrinter> opened = station.OpenDataCardPrinter(named);
    if (!opened || !opened->isValid() || opened->resolution() <= 0)
        return {};
    const DeviceCaps caps = CapsOfPrinter(*opened);
    const double mmPerPixel = 25.4 / opened->resolution();
    const QRectF paper(-caps.physicalOffsetX * mmPerPixel, -caps.physicalOffsetY * mmPerPixel,
                       caps.physicalWidth * mmPerPixel, caps.physicalHeight * mmPerPixel);
    KeepRunPrinterAnswer(key, paper);
    return paper;
}

} // namespace

QSizeF CardLayoutPageMm(const QString &layoutFile)
{
    return LayoutPageOf(layoutFile).size;
}

CardOnPage PlaceCardOnPrinterPage(const QString &layoutFile, const QString &printer, int orientation,
                                  double left, double top, const QString &chipSettings)
{
    CardOnPage placed;
    placed.printer = printer.isEmpty() ? CurrentPrinterOfRun() : printer;
    const LayoutPage drawn = LayoutPageOf(layoutFile);
    if (!drawn.size.isValid())
        return placed;
    // An offset is one from the paper's edge (on a queue the job takes the
    // physical offsets off); -999 puts the card at that edge, and 998 and
    // 9982 draw no card: they are let through, whatever the left one.
    QPointF at = IsSpecialTopOffset(top) ? QPointF(0, 0) : QPointF(left, top);
    if (ChipStation *station = DataCardStationFor(chipSettings)) {
        // Measured from the paper's corner, as on every other printer.
        const QRectF paper = StationPaperMm(*station, printer, placed.printer);
        if (paper.isValid()) {
            placed.shift = -paper.topLeft();
            at += placed.shift;
            placed.page = QRectF(QPointF(0, 0), paper.size());
        }
    } else {
        placed.page = PrinterPageMm(layoutFile, placed.printer, orientation, drawn.header);
    }
    placed.card = QRectF(at, drawn.size);
    return placed;
}

namespace {

// The offsets along one edge that keep a part of the card on the page,
// both open: above `above` and below `below`. Named to the tenth of a
// millimetre, and rounded inward so that the sentence and the check agree
// and no offset taken leaves the card off the page.
struct OffsetLimits
{
    double above = 0;
    double below = 0;
};

OffsetLimits LimitsAlong(bool left, const CardOnPage &placed)
{
    const double card = left ? placed.card.width() : placed.card.height();
    const double pageFrom = left ? placed.page.x() : placed.page.y();
    const double page = left ? placed.page.width() : placed.page.height();
    const double shift = left ? placed.shift.x() : placed.shift.y();
    // A millionth keeps a limit already on a tenth where it is.
    constexpr double kSlack = 1e-6;
    return {std::ceil((pageFrom - card - shift) * 10 - kSlack) / 10,
            std::floor((pageFrom + page - shift) * 10 + kSlack) / 10};
}

bool WithinLimits(bool left, const CardOnPage &placed)
{
    const OffsetLimits limits = LimitsAlong(left, placed);
    const double offset = (left ? placed.card.x() : placed.card.y()) - (left ? placed.shift.x() : placed.shift.y());
    // An offset typed as a limit is on it, whatever the sums' last bits.
    constexpr double kSlack = 1e-6;
    return offset > limits.above + kSlack && offset < limits.below - kSlack;
}

} // namespace

OffsetEdge OffsetOffPage(const CardOnPage &placed)
{
    if (!placed.page.isValid() || !placed.card.isValid())
        return OffsetEdge::None;
    if (!WithinLimits(true, placed))
        return OffsetEdge::Left;
    if (!WithinLimits(false, placed))
        return OffsetEdge::Top;
    return OffsetEdge::None;
}

QString OffsetEdgeLabel(OffsetEdge edge)
{
    return edge == OffsetEdge::Left ? QStringLiteral("Vänsterkant") : QStringLiteral("Överkant");
}

QString OffsetRangeText(OffsetEdge edge, const CardOnPage &placed, const QString &layoutName)
{
    // The limits the check uses, as it uses them.
    const OffsetLimits limits = LimitsAlong(edge == OffsetEdge::Left, placed);
    return QStringLiteral("%1 ska vara större än %2 och mindre än %3 millimeter: layouten %4 är %5 x %6 mm och "
                          "sidan på skrivaren %7 är %8 x %9 mm.")
        .arg(OffsetEdgeLabel(edge), MmText(limits.above), MmText(limits.below), layoutName,
             MmText(placed.card.width()), MmText(placed.card.height()), placed.printer, MmText(placed.page.width()),
             MmText(placed.page.height()));
}

bool CardOffsetsOnPage(const PrintDefinition &d, int buttonIndex, bool copy, const QString &layoutFile)
{
    // The print job draws on the current printer, chosen by its name before;
    // the DataCard station opens the printer the button names.
    const QString printer = DataCardStationFor(d.chipSettings) ? d.printer : QString();
    const CardOnPage placed =
        PlaceCardOnPrinterPage(layoutFile, printer, d.orientation, d.offsetX, d.offsetY, d.chipSettings);
    const OffsetEdge edge = OffsetOffPage(placed);
    if (edge == OffsetEdge::None)
        return true;
    const QString button = GetItem(buttonIndex, PrintButtonLists().PrintButtonNames);
    const QString where = copy ? QStringLiteral("kopian för skrivarknappen %1").arg(button)
                               : QStringLiteral("skrivarknappen %1").arg(button);
    ShowMessageBoxFlags(QStringLiteral("%1 %2 mm på %3 lägger kortet (layouten %4, %5 x %6 mm) utanför sidan på "
                                       "skrivaren %7, som är %8 x %9 mm. Kortet skrivs inte ut.")
                            .arg(OffsetEdgeLabel(edge), MmText(edge == OffsetEdge::Left ? d.offsetX : d.offsetY),
                                 where, QFileInfo(layoutFile).completeBaseName(), MmText(placed.card.width()),
                                 MmText(placed.card.height()), placed.printer, MmText(placed.page.width()),
                                 MmText(placed.page.height())),
                        MbIconError);
    return false;
}

} // namespace vantix::printing
