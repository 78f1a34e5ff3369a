#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// A table of the import's private database as the import's SQL reads it
// back: what the readers stored, checked on the rows themselves.
namespace vantix::database {
class DbConnection;
}

namespace vantix::test {

struct StoredTable
{
    bool exists = false;
    QString name;
    QStringList columns;
    std::vector<QVariantList> rows; // in the table's order
    // Each row's values "|" apart, NULL as null.
    QStringList texts(const QString &null = QStringLiteral("-")) const;
};

// SELECT * of the table; exists is false when there is no such table.
StoredTable ReadStoredTable(database::DbConnection &memory, const QString &table);
// Every table of the database, in the order the import's table list has them.
std::vector<StoredTable> ReadStoredTables(database::DbConnection &memory);

} // namespace vantix::test
