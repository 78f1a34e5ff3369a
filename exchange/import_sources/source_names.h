#pragma once

#include <QString>
#include <QStringList>

// The names of the private store's tables and columns: the places by which
// its own statements know a table's columns, the names that a source's
// tables and columns take in it, and the most columns a table takes.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

// The store's own tables name their columns by their places (from 0), so
// that no statement repeats a source's names, however long; a table takes
// the source's names once, when it is named.
QString SourceColumnPlace(qsizetype column);
QStringList SourceColumnPlaces(qsizetype width);

// A table's name as SQLite tells names apart: ASCII letters without case.
QString SqliteFoldedName(QString name);

// Column names as the source gives them: an empty or repeated name (SQLite
// ignores case) becomes F<position>, as the file drivers name unnamed columns.
QStringList UniqueColumnNames(const QStringList &names);

// The names under which tables named so are kept, in order: a name that
// SQLite takes for one before it (ASCII letters without case: "Data" and
// "DATA", two empty names) is followed by "_", "__" or "___", then by "_"
// and a count from 5 ("S_5", the fifth sheet named "S"), the first of
// these that no name before it takes and no other in the list is, so that
// the first of them keeps its name and none is lost. Each suffix is tried
// once for a name, however many twins it has: the cost follows the names'
// length.
QStringList DistinctTableNames(const QStringList &names);

// A name made of base that no table of the database has (ignoring case),
// for a table of the import's own while it reads.
QString UnusedTableName(database::DbConnection &store, const QString &base);

// The most columns the import can store: SQLite's column limit, as the
// table that holds a source is built.
int ImportColumnLimit();

} // namespace vantix::exchange
