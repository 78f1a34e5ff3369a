#pragma once

#include <QString>

// What a text column takes, the same on every engine: SQLite does not hold
// a text to its declared size, PostgreSQL cannot take a NUL, and a text
// that is not valid Unicode would be stored altered. The editor, the
// imports and the replacement check their values here before any statement.
namespace vantix::database {

class DbConnection;
class SqlDialect;
struct ColumnInfo;

// The value as a message shows it: cut after 40 characters (a refused
// value may be very long), a NUL shown as \0.
QString ValueForMessage(const QString &value);

// 'The value "..." cannot be stored in the field "column".', with the
// reason after a colon when one is given.
QString CannotStoreValue(const QString &column, const QString &value, const QString &reason = {});

// Why the engine cannot take the text as it is (a NUL on PostgreSQL, a
// lone surrogate anywhere); empty when it can.
QString TextFault(const QString &text, const SqlDialect &dialect);

// The whole message when the text does not fit the column (longer than
// its declared size, or a TextFault); empty when it fits. Columns that
// hold no text are not checked here.
QString ColumnTextProblem(const ColumnInfo &column, const QString &text, const SqlDialect &dialect);

// The declared size of a text column of the table, 0 when it has none or
// is unknown.
int TextColumnSize(DbConnection &connection, const QString &table, const QString &column);

// A value read from an import source that holds U+FFFD: its bytes were
// not valid text in the source's encoding and were replaced while reading.
// The message naming the column, or empty.
QString UndecodedTextProblem(const QString &column, const QString &value);

} // namespace vantix::database
