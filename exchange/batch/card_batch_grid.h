#pragma once

#include "exchange/invoicing/invoicing.h"
#include "exchange/reports/report_query.h"

#include <QObject>
#include <QStyledItemDelegate>

class QStandardItemModel;
class QTableView;
class QTimer;

namespace vantix::database {
class CardFields;
}

// The grid of the delivery and print-all dialogs: the cards of a query
// with the main card list's columns and titles (a grid column is the
// query's column of the same number, shown where the list shows it),
// marked by click, Ctrl, Shift and double
// click (equal values), sorted by a click on a column title. The marks are
// kept by CardID, so they stay on their cards when the rows move.
namespace vantix::exchange {

class CardBatchGrid : public QObject
{
    Q_OBJECT
public:
    // dayColumns: columns compared by their first 10 characters (the date)
    // on a double click.
    CardBatchGrid(QTableView *view, database::CardFields &fields, QStringList dayColumns, QObject *parent);

    // Shows the rows; marks of cards still listed stay.
    void setData(const ReportDataSet &data);
    const ReportDataSet &data() const { return m_data; }
    RowMarks &marks() { return m_marks; }
    const RowMarks &marks() const { return m_marks; }

    // Sorts by the data column: ascending, then descending on the next call.
    void toggleSort(int dataColumn);
    void markAll();
    void markNone();
    // The marked CardIDs in the grid's current order.
    QList<qint64> markedCardIds() const { return m_marks.markedKeys(); }
    // The current row (a plain click, the wheel or the arrow keys).
    int currentRow() const;
    void clickRow(int row, bool shift, bool ctrl);
    void doubleClickCell(int row, int dataColumn);
    int dataColumnOf(int gridColumn) const;
    int gridColumnOf(int dataColumn) const;
    void redraw();

signals:
    void marksChanged();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void fill();

    QTableView *m_view;
    database::CardFields &m_fields;
    QStringList m_dayColumns;
    QStandardItemModel *m_model;
    QTimer *m_noClick;
    ReportDataSet m_data;
    RowMarks m_marks;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_doubleClicked = false;
};

// Draws the status column: the status icon with its frames on a light
// blue band for unmarked rows.
class CardStatusDelegate : public QStyledItemDelegate
{
public:
    CardStatusDelegate(const CardBatchGrid &grid, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const CardBatchGrid &m_grid;
};

} // namespace vantix::exchange
