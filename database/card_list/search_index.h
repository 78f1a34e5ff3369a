#pragma once

#include "database/sql/sql_dialect.h"
#include "database/sql/sql_query.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The index of the card search: the words of every column of "Data" that
// can become visible in the card list, kept by the database itself
// (triggers), so that every writer keeps it, the program's or another's.
// SQLite holds them in an FTS5 table over "Data", PostgreSQL as a tsvector
// per card in a side table with a GIN index. The index only narrows: the
// search's own condition stays the check of every row it returns, so the
// rows found are those of the scan. SQL Server and Access keep the scan.
namespace vantix::database {

class ColumnCatalogue;
class DbConnection;

// The index's own tables, kept out of the program's table lists.
bool IsSearchIndexTable(const QString &name);

// The columns of "Data" the index covers: all but the ones that never
// show (CardID, PersonID, Group) and those whose text the engine's index
// would not read as the search does.
QStringList SearchIndexColumns(const ColumnCatalogue &catalogue, DialectKind kind);

// The statements that create the index over the columns, empty rows; none
// where the engine keeps the scan. PostgreSQL's name the schema they are
// created in (current_schema()), so that a caller with no search path,
// autovacuum or a restore, finds the functions the index calls.
QStringList SearchIndexDefinition(const SqlDialect &dialect, const QStringList &columns, const QString &schema);

// The columns of the index the database holds, when it is exactly the one
// SearchIndexDefinition gives for the catalogue's columns; else none. An
// index made before the functions named their schema is used as well;
// *toMend then says whether this login owns it and should mend it.
QStringList ReadVerifiedSearchIndexColumns(const QSqlDatabase &db, const SqlDialect &dialect,
                                           const ColumnCatalogue &catalogue, bool *toMend = nullptr);

// Builds the index when the database lacks it or it covers other columns
// than the catalogue's: in one transaction, filled with a progress window.
// True when the index is in place (or the engine keeps the scan); on false
// the search scans.
bool EnsureSearchIndex(DbConnection &connection);
// Removes the index and its triggers (before a column they name goes).
bool DropSearchIndex(DbConnection &connection);

// "Data"."CardID" among the cards the index finds for the search text's
// terms; empty when no term narrows, there is no index or it lacks one of
// the searched columns.
SqlFragment SearchIndexLookup(const SqlNames &names, const QStringList &visibleColumns, const QString &text);

// BuildSearchFilter with the index lookup ANDed in front of it.
SqlFragment BuildIndexedSearchFilter(const SqlNames &names, const QStringList &visibleColumns,
                                     const QString &text);

} // namespace vantix::database
