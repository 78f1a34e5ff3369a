#pragma once

#include "exchange/batch/card_batch.h"

#include "database/grid_pages/keyed_page_model.h"
#include "database/grid_pages/row_marks.h"

#include <QObject>
#include <QStyledItemDelegate>

class QTableView;
class QTimer;

namespace vantix::database {
class CardDatabase;
class CardFields;
class SqlDialect;
} // namespace vantix::database

// The grid of the delivery and print-all dialogs: the cards of a query
// with the main card list's columns and titles (a grid column is the
// query's column of the same number, shown where the list shows it),
// marked by click, Ctrl, Shift and double
// click (equal values), sorted by a click on a column title. The query's
// keys are read once in the grid's order and the rows a page at a time by
// key as they are shown; row n is the n-th key. The marks are kept by
// CardID, so they stay on their cards when the rows move.
namespace vantix::exchange {

class CardBatchGrid : public QObject
{
    Q_OBJECT
public:
    // dayColumns: columns compared by their first 10 characters (the date)
    // on a double click.
    CardBatchGrid(QTableView *view, database::CardDatabase &cards, QStringList dayColumns, QObject *parent);

    // Reads the keys of the query's cards in the grid's order; marks of
    // cards still listed stay. False, the grid empty, when it cannot be read.
    bool open(const CardBatchQuery &query, QString *error = nullptr);
    // The sentence a page that cannot be read is told with, before why.
    void setUnreadSubject(const QString &sentence);
    // Takes the cards out of the grid without reading the query again.
    void takeOut(const QList<qint64> &cardIds);

    int rowCount() const { return m_model->rowCount(); }
    // The CardIDs of the rows in the grid's order.
    const QList<qint64> &keys() const { return m_model->keys(); }
    // The query's column of the name, ignoring case; -1 when none.
    int columnIndex(const QString &name) const { return m_model->fieldColumn(name); }
    // A cell as the grid shows it (NULL as "", dates as yyyy-mm-dd).
    QString text(int row, int dataColumn) const;
    database::RowMarks &marks() { return m_marks; }
    const database::RowMarks &marks() const { return m_marks; }
    const database::KeyedPageModel &model() const { return *m_model; }
    // Rows per page and pages kept.
    void setPaging(int pageSize, int maxPages) { m_model->setPaging(pageSize, maxPages); }
    // How often the whole query was read (an open, a sort), for measuring.
    qint64 queryReads() const { return m_queryReads; }

    // Sorts by the data column: ascending, then descending on the next call.
    void toggleSort(int dataColumn);
    void markAll();
    void markNone();
    // The marked CardIDs in the grid's current order.
    QList<qint64> markedCardIds() const { return m_marks.markedKeys(); }
    // The current row (a plain click, the wheel or the arrow keys).
    int currentRow() const;
    void setCurrentRow(int row);
    void clickRow(int row, bool shift, bool ctrl);
    void doubleClickCell(int row, int dataColumn);
    int dataColumnOf(int gridColumn) const;
    int gridColumnOf(int dataColumn) const;

signals:
    void marksChanged();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The grid's statement in the current sort.
    database::KeyedQuery keyedQuery(const database::SqlDialect &dialect) const;
    bool readKeys(QString *error);
    void showMarks(const database::RowMarks::Bits &before);

    QTableView *m_view;
    database::CardDatabase &m_cards;
    QStringList m_dayColumns;
    database::KeyedPageModel *m_model;
    QTimer *m_noClick;
    CardBatchQuery m_query;
    database::RowMarks m_marks;
    QString m_sortField;
    bool m_sortDescending = false;
    bool m_doubleClicked = false;
    bool m_planWhenShown = false;
    qint64 m_queryReads = 0;
    QString m_unreadSubject; // what a read that fails could not read
};

// Draws the cells: hidden contents as "*", values as the grid shows them,
// and the status column as the status icon with its frames on a light blue
// band for unmarked rows.
class CardStatusDelegate : public QStyledItemDelegate
{
public:
    CardStatusDelegate(const CardBatchGrid &grid, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const CardBatchGrid &m_grid;
};

} // namespace vantix::exchange
