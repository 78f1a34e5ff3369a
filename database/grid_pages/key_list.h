#pragma once

#include "database/sql/sql_query.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// The statement of a keyed grid and the one read of its keys: a grid over
// the register holds the keys of its rows in the grid's order (8 bytes a
// row) and reads the rows themselves a page at a time by key.
namespace vantix::database {

class DbConnection;

struct KeyedQuery
{
    QString columns;   // the select list
    QString from;      // the table with its joins
    SqlFragment where; // the whole condition; empty for every row
    QString orderBy;   // the grid's order, ending in the key so that it is total
    QString key;       // the unique key column as the statement names it ("Data"."CardID")
    QString keyField;  // its name as the result names it

    // The ordered statement without paging.
    SqlFragment statement() const;
    // SELECT what FROM from, under the condition and, when given, one more
    // ANDed to it.
    SqlFragment select(const QString &what, const SqlFragment &extra = {}) const;
};

// Appends the keys of the statement in its order: one text of every key
// where the engine makes it, else a row a key. False with the reason in
// error when the statement fails or a key is no number; keys then holds
// what was read.
bool ReadKeyList(DbConnection &connection, const KeyedQuery &query, QList<qint64> &keys, QSqlError &error);

// Appends the numbers of a text of numbers joined by commas; false at the
// first that is no number.
bool AppendKeyList(const QString &text, QList<qint64> &keys);

// Runs the statement forward only, so that the PostgreSQL driver reads rows
// as they come rather than collecting a scrollable result; prepared only when
// it has values to bind.
bool RunForward(QSqlQuery &q, const SqlFragment &sql);

} // namespace vantix::database
