#pragma once

#include "database/sql_query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <functional>

// The main card list as a window over its statement: a count query gives
// the rows, pages of rows are read in the list's order as the grid asks for
// them and only the most recently used pages are kept, so a list of a
// hundred thousand cards costs no more memory than one of a few pages.
namespace vantix::database {

class DbConnection;
class SqlDialect;

// A card list statement in parts. The order is the sort column (NULL
// lowest) and then the key, so it is total and a row's position can be
// counted.
struct CardListQuery
{
    QString columns;    // the select list
    QString from;       // the table with its joins
    SqlFragment where;  // the whole condition; empty for every row
    QString table;      // quoted table that holds the key and the sort column
    QString key;        // quoted unique key column of table ("CardID")
    QString keyField;   // its name as the result names it
    QString sortColumn; // quoted column of table; empty: key order only
    QString sortField;  // its name as the result names it
    bool descending = false;

    QString orderBy(const SqlDialect &dialect, bool reversed = false) const;
    // The ordered statement without paging.
    SqlFragment statement(const SqlDialect &dialect) const;
};

class CardListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CardListModel(QObject *parent = nullptr);

    // Opens the list on the connection (which must outlive it or a
    // clear()). False when the statement fails: the list is then empty and
    // queryError() says why.
    bool setQuery(DbConnection &connection, const CardListQuery &query);
    void clear();
    const QSqlError &queryError() const { return m_error; }
    const CardListQuery &query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The row's values under the column names; the names alone for a row
    // outside the list.
    QSqlRecord record(int row) const;
    QSqlRecord record() const { return m_record; }

    // The row of a card in the list's order, counted by the database; -1
    // when the card is not listed.
    int rowOfCard(qint64 cardId) const;
    // The first row in the list's order that also meets the condition; -1
    // when none does.
    int firstRowWhere(const SqlFragment &condition) const;

    // The sort as a sort text ("Field" or "Field DESC"); empty for key order.
    QString sortText() const;
    // A grid asks for another sort: the owner of the statement reopens it
    // in that order. Without an owner nothing changes.
    void setSortHandler(std::function<void(const QString &)> handler) { m_sortHandler = std::move(handler); }
    void requestSort(const QString &sortText);
    // Called when a page of rows could not be read (the error also in
    // queryError()); the list then shows the rows it lacks as empty.
    void setReadErrorHandler(std::function<void(const QSqlError &)> handler)
    {
        m_readErrorHandler = std::move(handler);
    }

    // Rows per page and pages kept (at least 1 and 2).
    void setPaging(int pageSize, int maxPages);
    int pageSize() const { return m_pageSize; }
    int maxPages() const { return m_maxPages; }
    // The rows held in memory now.
    int heldRows() const;

private:
    struct Page
    {
        QVector<QVector<QVariant>> rows;
        quint64 lastUse = 0;
    };
    using Row = QVector<QVariant>;

    const Row *rowAt(int row) const;
    const Page &page(int number) const;
    QVector<Row> readPage(int number) const;
    // Rows (at most count) of the statement with an extra condition, in the
    // list's order or reversed, from offset.
    bool readRows(const SqlFragment &extra, bool reversed, qint64 offset, int count, QVector<Row> &rows,
                  QSqlRecord *names = nullptr) const;
    // Rows before (or, reversed, after) a row given by its key and whether
    // its sort value is NULL.
    SqlFragment before(const QVariant &key, bool sortIsNull, bool reversed) const;
    int rowBefore(const QVariant &key, bool sortIsNull) const;
    void keep(int number, QVector<Row> rows) const;
    void resetState();

    DbConnection *m_connection = nullptr;
    CardListQuery m_query;
    QSqlRecord m_record;
    mutable QSqlError m_error;
    int m_rowCount = 0;
    int m_keyIndex = -1;
    int m_sortIndex = -1;
    int m_pageSize = 256;
    int m_maxPages = 8;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useClock = 0;
    QVector<QHash<int, QVariant>> m_headers;
    std::function<void(const QString &)> m_sortHandler;
    std::function<void(const QSqlError &)> m_readErrorHandler;
};

} // namespace vantix::database
