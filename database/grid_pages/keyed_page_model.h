#pragma once

#include "database/grid_pages/key_list.h"
#include "database/grid_pages/paged_table_model.h"
#include "database/grid_pages/row_marks.h"

#include <QSet>

#include <functional>

// A grid over a keyed query of the register: opening it reads the keys of
// its rows once, in the grid's order (ending in the key, so the order is
// total); row n is the n-th key, and the rows are read a page at a time by
// their keys as the grid shows them, a bounded number of pages kept. The
// key of a row and the row of a key need no read. Where the grid marks,
// its marks are kept by key, so that they stay on their rows through a
// re-sort or a new run of the query.
namespace vantix::database {

class KeyedPageModel : public PagedTableModel
{
    Q_OBJECT
public:
    explicit KeyedPageModel(QObject *parent = nullptr);

    // Opens the grid on the connection (which must outlive it or a
    // clear()): its rows are those that meet the condition now. False when
    // the statement fails: the grid is then empty and queryError() says
    // why (the driver's reason, else failureText).
    bool setQuery(DbConnection &connection, const KeyedQuery &query,
                  const QString &failureText = QStringLiteral("The rows could not be read"));
    // Reads the rows of the query again in a new order (a re-sort): the
    // keys are read whole before anything changes, so that a read that
    // fails leaves the rows, their marks and the pages held as they were;
    // false with the reason in error then.
    bool reorder(const KeyedQuery &query, QSqlError &error);
    void clear();
    const QSqlError &queryError() const { return readError(); }
    const KeyedQuery &keyedQuery() const { return m_query; }

    // The keys of the rows in their order.
    const QList<qint64> &keys() const { return m_keys; }
    // The key of a row, -1 outside the grid; the row of a key, -1 when it
    // is not listed. Neither reads a row.
    qint64 keyAt(int row) const;
    int rowOfKey(qint64 key) const;

    // The marks of the grid's rows (may be null): they follow the keys of
    // every new query, and marked rows are drawn in the highlight colours.
    void setMarks(RowMarks *marks);
    RowMarks *marks() const { return m_marks; }
    // The rows' marks changed: the grid repaints those it shows.
    void rowsChanged(const QList<RowRange> &ranges);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Calls each(key, value) for one column of every row of the query,
    // reading the key and that column alone, in no particular order.
    bool forEachValue(int column, const std::function<void(qint64, const QVariant &)> &each) const;
    // Calls each(values) for the rows of the keys in the keys' order,
    // reading a page of them at a time; a row gone since is left out; each
    // returning false stops.
    bool forEachRow(const QList<qint64> &keys, const std::function<bool(const GridRow &)> &each) const;
    // Takes the rows of the keys out without reading the query again (a
    // recording that took its cards out of the condition), a run of rows at
    // a time as removed rows; their marks go, the others' stay. The rows
    // held stay by key: a page shown after reads the rows it lacks and asks
    // only whether the others' keys are still there.
    void removeKeys(const QList<qint64> &keys);
    // Reads the keys the table holds now (one statement) and marks the
    // listed keys it lacks as gone, as a page read would; false, with the
    // reason in error, when they could not be read.
    bool findGoneKeys(QSqlError &error);
    // The rows read by key so far, for measuring.
    qint64 rowsRead() const { return m_rowsRead; }

    // Rows whose key no row has any more (another workstation deleted the
    // card) are found as their page is read, or marked so by the owner; they
    // show GoneText() in every column until their owner takes them out
    // (removeKeys). Neither reads anything.
    bool isRowGone(int row) const;
    QList<qint64> goneKeys() const { return m_gone.values(); }
    // A listed key found gone elsewhere; nothing for a key not listed.
    void markGone(qint64 key);
    static QString GoneText();


signals:
    // Rows were found gone, as a page was read (perhaps while a view
    // paints: an owner that takes them out does so queued).
    void rowsGone() const;

protected:
    void letGoOfKeptRows() override { m_kept.clear(); }
    void pageShownAgain(int number) override;
    bool readRows(qint64 first, int count, QVector<GridRow> &rows, QSqlError &error) const override;

private:
    // The keys of the query and the rows of its first page with the
    // columns' names; false with the reason in error.
    bool readQuery(DbConnection &connection, const KeyedQuery &query, QList<qint64> &keys, QVector<GridRow> &first,
                   QSqlRecord &names, QSqlError &error);
    // Takes the new keys, the first page and the columns as the grid's.
    void takeRows(DbConnection &connection, QVector<GridRow> first, const QSqlRecord &names);
    // The rows of count keys in their order; a row gone is an empty row.
    bool readByKeys(const qint64 *keys, int count, QVector<GridRow> &rows, QSqlError &error,
                    QSqlRecord *names = nullptr) const;
    // Which of the keys a row still has, reading the keys alone.
    bool readPresentKeys(const QVector<qint64> &keys, QSet<qint64> &present, QSqlError &error) const;

    KeyedQuery m_query;
    QList<qint64> m_keys;
    RowMarks *m_marks = nullptr;
    mutable qint64 m_rowsRead = 0;
    mutable QSet<qint64> m_gone; // keys listed whose rows are gone
    // Rows held when rows were taken out, by key: the page shown after takes
    // them instead of reading them again, once their keys are found still
    // there; those read with the rows found gone need no asking.
    struct KeptRow
    {
        GridRow values;
        bool justRead = false;
    };
    mutable QHash<qint64, KeptRow> m_kept;
    // The keys of the rows read by the reads that found rows gone, until
    // those are taken out.
    mutable QSet<qint64> m_readWithGone;
};

} // namespace vantix::database
