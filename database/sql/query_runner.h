#pragma once

#include "database/sql/column_catalogue.h"
#include "database/sql/sql_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <memory>

// Running queries with the program's one error convention, and the small
// routines built on it: counts, distinct values, recordset text, column
// descriptions and text-column changes.
namespace vantix::database {

class DbConnection;

// The error text of the last OpenQuery that failed (cleared by every call).
QString LastQueryError();
// The driver's error of the last OpenQuery whose statement failed (cleared
// by every call), so that a caller can tell a lock or a lost server.
QSqlError LastQuerySqlError();

// "%d (%08X) %s - %s": the number, its 32-bit pattern, description, source.
QString FormatErrorLine(qint64 number, const QString &description, const QString &source);
// The error lines of a driver error; empty when there is none.
QString ErrorLines(const QSqlError &error, const QString &source);
// A read that failed, as told: the sentence saying what could not be read,
// an empty line, then why in the program's words (the lock, the lost
// server), else the driver's error lines, else the reason given.
QString ReadFailureText(DbConnection &connection, const QString &sentence, const QSqlError &error,
                        const QString &reason = {});
// Error lines ("DB Error" when none), then an empty line and "SQL: " + sql.
QString QueryErrorText(const QSqlError &error, const QString &source, const QString &sql, bool withSql);
QString GetConnectionErrors(DbConnection &connection);
QString GetQueryErrorText(const QSqlQuery &query, bool withSql);
void ShowQueryError(const QSqlQuery &query, bool withSql);

// Prepares, binds and runs the statement. On failure the error text with
// the SQL goes to LastQueryError, is shown unless quiet, and false comes
// back with `query` untouched.
bool OpenQuery(DbConnection &connection, const SqlFragment &sql, std::unique_ptr<QSqlQuery> &query,
               bool quiet = false);
// Runs a statement that returns no rows; errors as OpenQuery.
bool ExecuteSql(DbConnection &connection, const SqlFragment &sql, bool quiet = false);

// Rows of the table matching the condition; -1 (and a message) on failure.
int CountTableRows(DbConnection &connection, const SqlFragment &where, const QString &tableName);

// Distinct values of one or more fields (TAB list), one row per line,
// columns TAB apart; empty on any failure, without a message.
QString SelectDistinctValues(DbConnection &connection, const QString &fieldNames, const SqlFragment &where,
                             const QString &tableName, int topCount = 0, bool ordered = true);

// Rows of the open query from its first row: TAB between columns, CR
// between rows, NULL as empty. maxRows < 1 means all. The query's current
// row is kept.
QString GetRecordsetText(QSqlQuery &query, int maxRows = 0);
QString TidyLines(const QString &text, bool removeEmpty, bool sort);
bool DataSetHasField(const QString &fieldName, const QSqlRecord &record);

// What DescribeField reports of one column.
struct FieldDescription
{
    ColumnInfo column;
    QString table;
    QString displayLabel;
    bool visible = true;
};
QString DescribeField(const FieldDescription &field, bool simpleTypeOnly);
int FieldDataSize(const ColumnInfo &column);

// Actions of ChangeTextColumn.
enum TextColumnAction : int { DropTextColumn = -1, ResizeTextColumn = 0, AddTextColumn = 1 };
// Adds, resizes (size 0: long text) or drops a text column. Shows the
// error and returns false on failure; a resize that existing data does not
// fit changes nothing.
bool ChangeTextColumn(DbConnection &connection, const QString &table, const QString &column, int size,
                      int action);

} // namespace vantix::database
