#pragma once

#include "app/card_list/status_cell.h"

#include <QSqlRecord>
#include <QStyledItemDelegate>

#include <functional>

// The owner drawing of the card grids: the status, production-status and
// sync cells as bands with icons, masked columns as stars, long texts by
// their first line.
namespace vantix::app {

class CardGridDelegate : public QStyledItemDelegate
{
public:
    // The row's record, and the record whose photo column says whether the
    // row's person has a photo (the person's-cards grid reads the main list's).
    using RecordOf = std::function<QSqlRecord(int row)>;
    CardGridDelegate(RecordOf rowRecord, RecordOf photoRecord, std::function<StatusCellOptions()> options,
                     QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    RecordOf m_rowRecord;
    RecordOf m_photoRecord;
    std::function<StatusCellOptions()> m_options;
};

// The values the decoration reads from a row (photo from photoRecord).
StatusCellValues StatusCellValuesOf(const QSqlRecord &row, const QSqlRecord &photoRecord);

} // namespace vantix::app
