#include "printing/card_printing/card_offsets.h"

#include "foundation/files/stored_path.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/engine/print_engine.h"
#include "printing/print_buttons/print_buttons.h"

#include <QFileInfo>

#include <cmath>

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

QString MmText(double mm)
{
    return FloatToStr(mm);
}

} // namespace

namespace {

// The page a card layout is drawn on and the orientation it asks for ("1"
// portrait, "2" landscape, "" the printer's): its mould's when the mould
// loaded, else its front's.
struct LayoutPage
{
    QSizeF size;
    QString orientation;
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
            return {HeaderSizeMm(page), layout::GetLayoutValueRaw(QStringLiteral("ori"), page).trimmed()};
        }
    }
    return {HeaderSizeMm(header), layout::GetLayoutValueRaw(QStringLiteral("ori"), header).trimmed()};
}

} // namespace

QSizeF CardLayoutPageMm(const QString &layoutFile)
{
    return LayoutPageOf(layoutFile).size;
}

QSizeF CardPrintPageMm(const QString &layoutFile, int orientation)
{
    const LayoutPage page = LayoutPageOf(layoutFile);
    if (!page.size.isValid())
        return {};
    // The layout's own orientation wins over the button's, as the print job
    // sets the printer's page.
    QString chosen = page.orientation;
    if (chosen.isEmpty())
        chosen = orientation == 1 ? QStringLiteral("1") : orientation == 2 ? QStringLiteral("2") : QString();
    const bool landscape = page.size.width() > page.size.height();
    const bool portrait = page.size.height() > page.size.width();
    if ((chosen == QLatin1String("1") && landscape) || (chosen == QLatin1String("2") && portrait))
        return page.size.transposed();
    return page.size;
}

OffsetEdge OffsetOffPage(double left, double top, const QSizeF &page)
{
    if (!page.isValid())
        return OffsetEdge::None;
    if (!(std::abs(left) < page.width()))
        return OffsetEdge::Left;
    if (!IsSpecialTopOffset(top) && !(std::abs(top) < page.height()))
        return OffsetEdge::Top;
    return OffsetEdge::None;
}

QString OffsetEdgeLabel(OffsetEdge edge)
{
    return edge == OffsetEdge::Left ? QStringLiteral("Vänsterkant") : QStringLiteral("Överkant");
}

QString OffsetRangeText(OffsetEdge edge, const QSizeF &page, const QString &layoutName)
{
    const double limit = edge == OffsetEdge::Left ? page.width() : page.height();
    return QStringLiteral("%1 ska vara större än %2 och mindre än %3 millimeter: sidan i layouten %4 är %5 x %6 mm.")
        .arg(OffsetEdgeLabel(edge), MmText(-limit), MmText(limit), layoutName, MmText(page.width()),
             MmText(page.height()));
}

bool CardOffsetsOnPage(const PrintDefinition &d, int buttonIndex, bool copy, const QString &layoutFile)
{
    const QSizeF page = CardPrintPageMm(layoutFile, d.orientation);
    const OffsetEdge edge = OffsetOffPage(d.offsetX, d.offsetY, page);
    if (edge == OffsetEdge::None)
        return true;
    const QString button = GetItem(buttonIndex, PrintButtonLists().PrintButtonNames);
    const QString where = copy ? QStringLiteral("kopian för skrivarknappen %1").arg(button)
                               : QStringLiteral("skrivarknappen %1").arg(button);
    ShowMessageBoxFlags(QStringLiteral("%1 %2 mm på %3 lägger kortet utanför sidan, som är %4 x %5 mm i layouten %6. "
                                       "Kortet skrivs inte ut.")
                            .arg(OffsetEdgeLabel(edge), MmText(edge == OffsetEdge::Left ? d.offsetX : d.offsetY),
                                 where, MmText(page.width()), MmText(page.height()),
                                 QFileInfo(layoutFile).completeBaseName()),
                        MbIconError);
    return false;
}

} // namespace vantix::printing
