#pragma once

#include <QHeaderView>

// The titles of the card grids: the status, production-status and sync
// columns show the band of their cells instead of a caption, the sync
// column with "Ext" over "Sync".
namespace vantix::app {

class CardGridHeader : public QHeaderView
{
public:
    explicit CardGridHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace vantix::app
