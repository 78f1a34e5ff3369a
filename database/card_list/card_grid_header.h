#pragma once

#include <QColor>
#include <QHeaderView>
#include <QString>

// The titles of the card grids (the main card list and the grids of the
// delivery and print-all dialogs): the status, production-status and sync
// columns show the band of their cells instead of a caption, the sync
// column with "Ext" over "Sync". The grid's header data carries each
// column's field name under kGridColumnNameRole, as SetupGridColumns
// leaves it.
namespace vantix::database {

enum class StatusColumn { None, Status, ProdStatus, ExtSync };

// "status", "prodstatus", "ExtSync" (ignoring case); None for others.
StatusColumn StatusColumnOf(const QString &fieldName);

// Band colours and the line along the band.
inline const QColor kStatusBand(180, 220, 255);
inline const QColor kStatusBandLine(0, 128, 255);
inline const QColor kSyncBand(240, 255, 240);

class CardGridHeader : public QHeaderView
{
public:
    explicit CardGridHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace vantix::database
