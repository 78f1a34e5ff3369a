#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class QSqlError;

// What only SQLite does with a table: the name of its row number, a table
// made wider without touching its rows, the names it cannot keep and the
// failures that mean its file could not grow. The import's private store
// uses them while it takes a source's rows.
namespace vantix::database {

class DbConnection;

// The name by which SQLite's row number of a table of these columns is
// reached ("rowid", "_rowid_" or "oid", whichever no column takes,
// ignoring case); empty when the table uses every one of them.
QString SqliteRowidName(const QStringList &columns);

// Where the name holds the first character that SQLite cannot keep in a
// table's or column's name: NUL, where a statement's text ends, or half of
// a UTF-16 pair, which it would keep as another character. -1 when there
// is none.
qsizetype SqliteUnnamableAt(QStringView name);

// True when a statement failed because a file of the database could not be
// made or written: its disk is full, the file may grow no more, or its
// folder is missing or closed.
bool SqliteFileFailed(const QSqlError &error);

// Gives the table the columns named, its own first and the new ones at the
// end, as ALTER TABLE ADD COLUMN adds them: rows stored before keep their
// fields and read NULL in the new columns, so a row costs the width it was
// stored with. One rewrite of the table's definition adds any number of
// columns, where ADD COLUMN adds one and parses the whole schema each time.
// The columns are untyped, so that they keep every value as it comes. Runs
// inside the caller's transaction; false with the reason for a table that
// is not there, a name SQLite cannot keep (the rewrite would leave a schema
// that no statement reads) or a connection to another engine.
bool WidenSqliteTable(DbConnection &connection, const QString &table, const QStringList &columns,
                      QString *error);

} // namespace vantix::database
