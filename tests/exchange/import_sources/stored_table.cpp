/*
 * Reads tables of the import's private database back into memory for tests to check. Each table is
 * read through a forward-only SELECT *, keeping its column names and each row's values in the
 * order the query returns them; texts() flattens those rows into comparable strings.
 */
#include "tests/exchange/import_sources/stored_table.h"

#include "database/connection/db_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace vantix::test {

// Joins each row's values with "|", writing the null text for NULL values; with "-", a row (1,
// NULL) gives "1|-".
QStringList StoredTable::texts(const QString &null) const
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList values;
        for (const QVariant &value : row)
            values << (value.isNull() ? null : value.toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

StoredTable ReadStoredTable(database::DbConnection &memory, const QString &table)
{
    StoredTable out;
    out.name = table;
    QSqlQuery q(memory.database());
    q.setForwardOnly(true);
    // A failed query returns with exists false and no columns or rows.
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(memory.dialect().quoteIdentifier(table))))
        return out;
    out.exists = true;
    // The record's field count fixes how many values each row reads.
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        out.columns << record.fieldName(i);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << q.value(i);
        out.rows.push_back(row);
    }
    return out;
}

std::vector<StoredTable> ReadStoredTables(database::DbConnection &memory)
{
    std::vector<StoredTable> out;
    for (const QString &table : memory.database().tables())
        out.push_back(ReadStoredTable(memory, table));
    return out;
}

} // namespace vantix::test
