#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// Stored tables taking their names and their source's column names: one
// table as its store finishes it, or the tables of a source that holds
// many (the sheets of a workbook) all at once. A table takes its name and
// columns in a change of the schema, after which SQLite parses its whole
// schema again, so that naming each table of many as it is stored would
// cost the square of the tables.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

// A table stored under names of the store's own, in parts of its rows'
// widths, that has yet to take its name and columns.
struct StoredSourceTable
{
    QString name;                                     // the name it takes
    std::vector<std::pair<QString, qsizetype>> parts; // narrowest first: the table and its columns
    qsizetype width = 0;                              // its columns once named
    qint64 namesRow = -1;                             // in a set: where its column names wait
};

// Why a stored table could not be named: the table and SQLite's error, or
// a reason of the store's own.
struct StoreFailure
{
    QString table;
    QSqlError error;
    QString why;
};
// "Could not read the data of <table>: ...", a full or missing temporary
// folder told by its name.
QString StoreFailureText(const StoreFailure &failure);

// Gives each table its name and columns, inside the caller's transaction:
// the rows of its wider parts join its narrowest part in rounds (in each,
// one rewrite of the schema widens every table that takes the rows of its
// next part), a table named as one after it or as a table that was there
// replaces it, and one rewrite names them all. names(i, &names, failure)
// gives the column names of tables[i], as far as the source gave them, or
// false.
bool NameStoredTables(database::DbConnection &store, std::vector<StoredSourceTable> &tables,
                      const std::function<bool(std::size_t, QStringList *, StoreFailure *)> &names,
                      StoreFailure *failure);

// The tables of a source that holds many, each stored by a store of its
// own (SourceTableStore given the set) and all named when the last is
// stored. Until finish() they wait under names of the store's own, their
// column names in a table of the set's; a set not finished takes them out
// again.
class SourceTableSet
{
public:
    // names: the names the tables will take, which the set's own table
    // does not take (ignoring case).
    SourceTableSet(database::DbConnection &store, const QStringList &names);
    ~SourceTableSet();
    SourceTableSet(const SourceTableSet &) = delete;
    SourceTableSet &operator=(const SourceTableSet &) = delete;

    // Makes the set's own table, before any table of the set is begun.
    // With whole, the set holds one transaction from here to finish() and
    // each store keeps its table to a savepoint in it: a commit in the
    // private store goes over every page changed since the store was made,
    // which would make a commit for each table cost ever more.
    bool begin(QString *error, bool whole = false);
    // Whether the stores keep their tables to savepoints in the set's
    // transaction.
    bool holdsTransaction() const { return m_whole; }
    // Gives every table stored its name and columns, in one transaction: a
    // table replaces one of its name that was there, and one stored
    // earlier under the same name.
    bool finish(QString *error);

    // For the stores: a table's column names, kept (inside the store's
    // transaction) until the set is finished; the row that holds them, or
    // -1 with the reason.
    qint64 keepNames(QStringList names, StoreFailure *failure);
    // A table stored, once its store's transaction is committed.
    void add(StoredSourceTable table) { m_waiting.push_back(std::move(table)); }

private:
    QStringList namesOf(qint64 row, StoreFailure *failure);
    void discard();

    database::DbConnection &m_database;
    QStringList m_avoid; // case-folded
    QString m_namesTable;
    std::vector<StoredSourceTable> m_waiting;
    bool m_whole = false;
};

} // namespace vantix::exchange
