/*
 * Builds lists of a connection's table names from its catalogue, tests whether a name is in such a
 * list, and quotes names part by part for SQL. Lookups use the same TAB lists that GetTableNames
 * produces with a TAB separator.
 */
#include "database/tables/table_lists.h"

#include "database/connection/db_connection.h"
#include "foundation/text/property_string.h"

namespace vantix::database {

QString GetTableNames(DbConnection &connection, const QString &separator)
{
    return connection.catalogue().tableNames(true).join(separator);
}

bool TableExists(const QString &tableName, DbConnection &connection)
{
    // The names are joined with TAB for IndexOfItem, and a negative index means the table is not
    // there.
    return IndexOfItem(tableName, GetTableNames(connection, QStringLiteral("\t"))) >= 0;
}

void ListSchemaTables(QString &tables, QString &views, QString &systemTables, DbConnection &connection)
{
    if (!connection.isOpen())
        return;
    const ColumnCatalogue &c = connection.catalogue();
    for (const QString &name : c.tableNames(true)) {
        // A view goes to the views list and any other table to the tables list; table(name) is
        // dereferenced, so every name that tableNames returns needs a catalogue entry.
        QString &list = c.table(name)->isView ? views : tables;
        list = AppendItem(name, list, QStringLiteral("\t"));
    }
    for (const QString &name : c.systemTables())
        systemTables = AppendItem(name, systemTables, QStringLiteral("\t"));
}

QString QuoteFieldName(const SqlDialect &dialect, const QString &name)
{
    return dialect.quoteQualified(name);
}

QString QuoteFieldNameWith(const QString &name, const QString &open, const QString &close)
{
    if (name.isEmpty() || (open.isEmpty() && close.isEmpty()))
        return name;
    // The name is split at every dot and each part is quoted on its own: with "[" and "]", "a.b"
    // becomes "[a].[b]" and "x]y" becomes "[x]]y]".
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &part : parts) {
        // A closing mark inside the name is doubled, so it cannot end the name.
        if (!close.isEmpty())
            part.replace(close, close + close);
        part = open + part + close;
    }
    return parts.join(QLatin1Char('.'));
}

QString QuoteFieldNames(const SqlDialect &dialect, const QString &tabList)
{
    QStringList items = SplitItems(tabList);
    for (QString &item : items)
        item = QuoteFieldName(dialect, item);
    return items.join(QLatin1Char('\t'));
}

bool ListHasItem(const QString &item, const QString &tabList)
{
    return IndexOfItem(item, tabList) >= 0;
}

} // namespace vantix::database
