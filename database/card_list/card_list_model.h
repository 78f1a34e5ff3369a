#pragma once

#include "database/grid_pages/keyed_page_model.h"
#include "database/sql/sql_query.h"

#include <QSqlError>
#include <QSqlRecord>

#include <functional>
#include <vector>

// The main card list as a window over its statement: a refresh reads the
// keys of the listed cards once, in the list's order (the one run of the
// condition and the sort), and pages of rows are read by their keys as the
// grid asks for them (the keyed page model). Only the most recently used
// pages are kept, so a list of a hundred thousand cards holds its keys
// (8 bytes a card) and a few pages, and every page, the last one too, costs
// a read by key.
namespace vantix::database {

class DbConnection;
class SqlDialect;

// A card list statement in parts. The order is the sort column (NULL
// lowest) and then the key, so it is total.
struct CardListQuery
{
    QString columns;    // the select list
    QString from;       // the table with its joins
    // The whole condition, the user type's restriction included; empty for
    // every row. It is the restriction of the cards the list holds, which
    // the commands on "the cards in the list" act on.
    SqlFragment where;
    // The condition asked for, without the user type's restriction: a
    // re-sort runs it again.
    SqlFragment condition;
    // The user type's restriction it was made under: a list read for
    // another user's rules is no list of the cards this user may reach.
    SqlFragment rules;
    // Why the condition could not be made; the list then holds no card.
    QString refused;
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

class CardListModel : public KeyedPageModel
{
    Q_OBJECT
public:
    explicit CardListModel(QObject *parent = nullptr);

    // Opens the list on the connection (which must outlive it or a
    // clear()): the listed cards are those that meet the condition now;
    // their rows are read when shown. False when the statement fails: the
    // list is then empty and queryError() says why; a shown list whose
    // connection to the server is gone (DbConnection::lost), or whose new
    // keys cannot be read, stays as it was.
    bool setQuery(DbConnection &connection, const CardListQuery &query);
    void clear();
    // The query of the rows shown: it changes only with them, so a list
    // kept through a failed read keeps its own; empty (no `from`) while the
    // list holds the rows of no query.
    const CardListQuery &query() const { return m_query; }

    // The title of the sorted column is blue.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of a card in the list's order; -1 when the card is not listed.
    int rowOfCard(qint64 cardId) const;
    // The card of a row, from the keys the list holds: no row is read; -1
    // outside the list.
    qint64 cardIdAt(int row) const { return keyAt(row); }
    // The first row in the list's order that also meets the condition; -1
    // when none does.
    int firstRowWhere(const SqlFragment &condition) const;

    // The sort as a sort text ("Field" or "Field DESC"); empty for key order.
    QString sortText() const;
    // A grid asks for another sort: the owner of the statement reopens it
    // in that order. Without an owner nothing changes.
    void setSortHandler(std::function<void(const QString &)> handler) { m_sortHandler = std::move(handler); }
    void requestSort(const QString &sortText);

private:
    CardListQuery m_query;
    std::function<void(const QString &)> m_sortHandler;
};

} // namespace vantix::database
