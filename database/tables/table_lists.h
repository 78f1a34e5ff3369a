#pragma once

#include <QString>

// Table lists of a connection and the name-quoting helpers the dialogs use.
namespace vantix::database {

class DbConnection;
class SqlDialect;

// Names of the tables and views, one per line (CR LF) or joined by the
// separator; system tables are left out.
QString GetTableNames(DbConnection &connection, const QString &separator = QStringLiteral("\r\n"));
bool TableExists(const QString &tableName, DbConnection &connection);
// Appends the names to three TAB lists by their kind; a closed connection
// leaves them as they are.
void ListSchemaTables(QString &tables, QString &views, QString &systemTables, DbConnection &connection);

// A name in the dialect's quotes, split at dots ("a.b" -> "a"."b").
QString QuoteFieldName(const SqlDialect &dialect, const QString &name);
// The same with given marks; both empty return the name unchanged.
QString QuoteFieldNameWith(const QString &name, const QString &open, const QString &close);
// Each TAB item quoted, rejoined with TAB.
QString QuoteFieldNames(const SqlDialect &dialect, const QString &tabList);
bool ListHasItem(const QString &item, const QString &tabList);

} // namespace vantix::database
