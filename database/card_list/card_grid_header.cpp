/*
 * Paints the card grids' header sections. The status, production-status and sync columns get a
 * coloured band and a dividing line instead of the usual caption. Each section's field name is
 * read from the model's header data, and StatusColumnOf decides whether it is one of those three.
 * Every other section is left to QHeaderView's own painting.
 */
#include "database/card_list/card_grid_header.h"

#include "database/fields/card_fields.h"

#include <QPainter>

namespace vantix::database {

namespace {

// The band is kImageWidth + 5 = 21 pixels wide, and its line sits at kImageWidth + 7 - 3 = 20
// pixels from the section's left edge.
constexpr int kImageWidth = 16;

} // namespace

StatusColumn StatusColumnOf(const QString &fieldName)
{
    if (fieldName.compare(QLatin1String("status"), Qt::CaseInsensitive) == 0)
        return StatusColumn::Status;
    if (fieldName.compare(QLatin1String("prodstatus"), Qt::CaseInsensitive) == 0)
        return StatusColumn::ProdStatus;
    if (fieldName.compare(QLatin1String("ExtSync"), Qt::CaseInsensitive) == 0)
        return StatusColumn::ExtSync;
    return StatusColumn::None;
}

CardGridHeader::CardGridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void CardGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The column name role is asked first, and the display text only when that role has nothing;
    // with no model the name stays invalid and the section paints normally.
    QVariant name =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal, kGridColumnNameRole) : QVariant();
    if (!name.isValid() && model())
        name = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole);
    const StatusColumn column = StatusColumnOf(name.toString());
    if (column == StatusColumn::None) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The pen and font are changed below, and restore() keeps them from reaching the next section
    // painted.
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    const QRect band(rect.left(), rect.top(), kImageWidth + 5, rect.height());
    painter->fillRect(band.intersected(rect), column == StatusColumn::ExtSync ? kSyncBand : kStatusBand);
    painter->setPen(palette().color(QPalette::WindowText));
    const int line = rect.left() + kImageWidth + 7 - 3;
    // A section narrower than the line's offset gets no line, so it never draws into its
    // neighbour.
    if (line <= rect.right())
        painter->drawLine(line, rect.top(), line, rect.bottom());
    if (column == StatusColumn::ExtSync) {
        QFont small = font();
        small.setPixelSize(8);
        painter->setFont(small);
        // "Ext" is centred in the top half. "Sync" is centred in the area from 6 pixels down,
        // which puts it below "Ext" in the 8-pixel font.
        const int half = rect.height() / 2;
        painter->drawText(QRect(rect.left(), rect.top(), rect.width(), half), Qt::AlignCenter,
                          QStringLiteral("Ext"));
        painter->drawText(QRect(rect.left(), rect.top() + 6, rect.width(), rect.height() - 6),
                          Qt::AlignCenter, QStringLiteral("Sync"));
    }
    painter->restore();
}

} // namespace vantix::database
