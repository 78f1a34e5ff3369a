#pragma once

#include "exchange/invoicing/invoicing.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <functional>
#include <vector>

namespace vantix::database {
class DbConnection;
}

// The invoicing grid as a window over its statement, as the main card list
// is: opening a view reads the keys of its cards once, in the grid's order,
// and pages of rows are read by their keys as the grid shows them. Row n
// is the n-th key; the marks of the rows live in a RowMarks beside it.
namespace vantix::exchange {

class InvoiceRowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit InvoiceRowModel(QObject *parent = nullptr);

    // Opens the view: the listed cards are those that meet the condition
    // now. False (the list empty, queryError() saying why) when the
    // statement fails.
    bool setQuery(database::DbConnection &connection, const InvoiceQuery &query);
    void clear();
    const QSqlError &queryError() const { return m_error; }
    // The keys of the rows, in their order.
    const QList<qint64> &keys() const { return m_keys; }
    // The column names of the result.
    QStringList columnNames() const;
    int columnIndex(const QString &name) const; // ignoring case; -1 when none

    // Marked rows are drawn in the highlight colours; marks may be null.
    void setMarks(const RowMarks *marks) { m_marks = marks; }
    // The rows' background changed: the grid repaints those it shows.
    void rowsChanged(const QList<RowRange> &ranges);
    void setTitles(const QStringList &titles);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a cell shows: NULL as "", dates as yyyy-mm-dd.
    static QString CellText(const QVariant &value);

    // Calls each(key, text) for the column's shown text of every card of
    // the view, reading the key and that column alone, row by row.
    bool forEachCell(int column, const std::function<void(qint64, const QString &)> &each) const;
    // Calls each(values) for the cards of the keys in the keys' order,
    // reading a page of them at a time; a card gone since is left out.
    bool forEachRow(const QList<qint64> &keys,
                    const std::function<bool(const QVector<QVariant> &)> &each) const;

    // Rows per page and pages kept (at least 1 and 2).
    void setPaging(int pageSize, int maxPages);
    // What the grid has asked for and what was read, for measuring.
    qint64 cellReads() const { return m_cellReads; }
    qint64 rowsRead() const { return m_rowsRead; }

private:
    using Row = QVector<QVariant>;
    struct Page
    {
        QVector<Row> rows;
        quint64 lastUse = 0;
    };

    const Row *rowAt(int row) const;
    bool readKeys(QList<qint64> &keys) const;
    bool readByKeys(const QList<qint64> &keys, QVector<Row> &rows, QSqlRecord *names = nullptr) const;
    void keep(int number, QVector<Row> rows) const;

    database::DbConnection *m_connection = nullptr;
    InvoiceQuery m_query;
    QSqlRecord m_record;
    QStringList m_titles;
    int m_alignRight = -1; // the column "Antal"
    mutable QSqlError m_error;
    QList<qint64> m_keys;
    const RowMarks *m_marks = nullptr;
    int m_pageSize = 256;
    int m_maxPages = 8;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useClock = 0;
    mutable qint64 m_cellReads = 0;
    mutable qint64 m_rowsRead = 0;
};

} // namespace vantix::exchange
