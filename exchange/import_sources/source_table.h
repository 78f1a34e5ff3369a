#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Rows that the import reads from a file, a sheet or a directory, held in an
// in-memory SQLite database so that the import's SQL runs on them as on any
// database.
namespace vantix::database {
class DbConnection;
}

namespace vantix::exchange {

struct SourceTable
{
    QString name;
    QStringList columns;
    std::vector<QVariantList> rows; // a row may be shorter than columns (the rest NULL)
};

// Column names as the source gives them: an empty or repeated name (SQLite
// ignores case) becomes F<position>, as the file drivers name unnamed columns.
QStringList UniqueColumnNames(const QStringList &names);

// The most columns the import can store: SQLite's column limit, as the
// table that holds a source is built.
int ImportColumnLimit();
// False, with a message that gives both numbers, when the source named has
// more columns than the import can store; readers ask before any work.
bool SourceColumnsFit(const QString &sourceName, qsizetype columns, QString *error);

// A new private in-memory database; nullptr with the reason in *error.
std::unique_ptr<database::DbConnection> OpenMemoryDatabase(QString *error);

// Creates the table (replacing one of that name) and fills it; the values
// are bound, the names quoted by the connection's dialect. A row costs what
// it holds, not the width of the widest row; rows keep the source's order.
bool StoreSourceTable(database::DbConnection &memory, const SourceTable &table, QString *error);

} // namespace vantix::exchange
