#pragma once

#include "database/sql/sql_query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <functional>
#include <vector>

// The main card list as a window over its statement: a refresh reads the
// keys of the listed cards once, in the list's order (the one run of the
// condition and the sort), and pages of rows are read by their keys as the
// grid asks for them. Only the most recently used pages are kept, so a list
// of a hundred thousand cards holds its keys (8 bytes a card) and a few
// pages, and every page, the last one too, costs a read by key.
namespace vantix::database {

class DbConnection;
class SqlDialect;

// A card list statement in parts. The order is the sort column (NULL
// lowest) and then the key, so it is total.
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
    bool sortIsText = false; // the sort column holds text: ordered as the dialect orders text
    bool descending = false;

    QString orderBy(const SqlDialect &dialect) const;
    // The ordered statement without paging.
    SqlFragment statement(const SqlDialect &dialect) const;
};

class CardListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CardListModel(QObject *parent = nullptr);

    // Opens the list on the connection (which must outlive it or a
    // clear()): the listed cards are those that meet the condition now;
    // their rows are read when shown. False when the statement fails: the
    // list is then empty and queryError() says why; a shown list whose
    // connection to the server is gone (DbConnection::lost) stays as it was.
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

    // The row of a card in the list's order; -1 when the card is not listed.
    int rowOfCard(qint64 cardId) const;
    // The card of a row, from the keys the list holds: no row is read; -1
    // outside the list.
    qint64 cardIdAt(int row) const;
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
    // The keys of the statement's cards in the list's order.
    bool readKeys(std::vector<qint64> &keys) const;
    // The rows of the keys [first, first + count) in their order; a card
    // gone since the keys were read is an empty row.
    bool readByKeys(qint64 first, int count, QVector<Row> &rows, QSqlRecord *names = nullptr) const;
    int rowOfKey(qint64 key) const;
    void keep(int number, QVector<Row> rows) const;
    void resetState();

    DbConnection *m_connection = nullptr;
    CardListQuery m_query;
    QSqlRecord m_record;
    mutable QSqlError m_error;
    std::vector<qint64> m_keys; // the listed cards in order
    int m_rowCount = 0;
    int m_pageSize = 256;
    int m_maxPages = 8;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useClock = 0;
    QVector<QHash<int, QVariant>> m_headers;
    std::function<void(const QString &)> m_sortHandler;
    std::function<void(const QSqlError &)> m_readErrorHandler;
};

} // namespace vantix::database
