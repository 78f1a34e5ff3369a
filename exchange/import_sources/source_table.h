#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

// Rows that the import reads from a file, a sheet or a directory, held in a
// private SQLite database so that the import's SQL runs on them as on any
// database. Readers hand each row to the store as they read it; none holds
// a whole source, and the store keeps in memory only what its cache holds.
class QSqlError;
class QSqlQuery;

namespace vantix::database {
class DbConnection;
class SqliteWriteStatement;
}

namespace vantix::exchange {

// False, with a message that gives both numbers, when the source named has
// more columns than the import can store; readers ask before any work.
bool SourceColumnsFit(const QString &sourceName, qsizetype columns, QString *error);

// A new private database for the rows of a source: SQLite's temporary
// database, whose cache keeps about 250,000 rows of a dozen short values in
// memory; rows past that wait in a file of the temporary folder
// (QDir::tempPath()) that only its owner can read and that is out of the
// folder as soon as it is open, so that nothing of it stays once the
// connection or the process ends. nullptr with the reason in *error.
std::unique_ptr<database::DbConnection> OpenPrivateStore(QString *error);

// A row as the values it has, each with its column (from 0, ascending, each
// once); the columns between them are NULL.
struct SourceCells
{
    std::vector<qsizetype> columns;
    QVariantList values;
    void clear()
    {
        columns.clear();
        values.clear();
    }
};

class SourceTableSet;

// One table of the private database, taking the rows of a source as they
// come: begin, add each row, finish. The values are bound, texts as UTF-8;
// the store's statements name the columns by their places, and the
// source's names are written once, into the finished table's definition,
// so that a line of long names costs about what it holds. A name SQLite
// cannot keep is refused before anything is stored. A file that cannot be
// written (a full temporary folder) is told by the folder's name. A row
// costs what it holds, not the width of the widest row: rows go into
// tables of their own width (up to twice it) and meet in one table,
// narrowest first, when it is finished; rows keep their order. A small
// table (a sheet of a few hundred rows) is held until it is finished and
// then stored in one table as wide as it is. Everything happens in one
// transaction (a savepoint in a set's that holds one): a table that is not
// finished (a failure, a reader that stops) leaves no trace, and a table
// of the same name that was there stays as it was.
class SourceTableStore
{
public:
    // With a set, the table is stored when it is finished and takes its
    // name and columns with the set's other tables.
    explicit SourceTableStore(database::DbConnection &store, SourceTableSet *set = nullptr);
    ~SourceTableStore();
    SourceTableStore(const SourceTableStore &) = delete;
    SourceTableStore &operator=(const SourceTableStore &) = delete;

    // Starts the table; names are the source's column names as far as the
    // source gives them (as UniqueColumnNames makes them unique), columns
    // past them are named as unnamed ones are. False, with a message naming
    // the table and the column, for a name that SQLite cannot keep (a NUL
    // character, half of a UTF-16 pair, a table's "sqlite_" at the start).
    bool begin(const QString &table, const QStringList &names, QString *error);
    bool isBegun() const { return m_open; }
    // The next row. A row may be shorter than the columns (the rest NULL)
    // and longer than the names.
    bool add(const QVariantList &row, QString *error);
    bool add(const SourceCells &row, QString *error);
    // The same, letting each value go as soon as it is bound, so that a
    // long row is not held whole as text of two encodings.
    bool add(SourceCells &&row, QString *error);
    // Gives the table its columns up to width (the widest row at least) and
    // commits it, replacing a table of that name; with a set, commits its
    // rows, and the set's finish() gives it its name and columns.
    bool finish(qsizetype width, QString *error);
    // Takes back what was stored.
    void abandon();

private:
    struct Part;

    bool fail(const QString &why, QString *error);
    bool fail(const QSqlError &why, QString *error);
    bool namesFit(QString *error) const;
    Part *newPart(int key, qsizetype width, QString *error);
    Part *partFor(qsizetype width, QString *error);
    bool widenPart(Part &part, qsizetype width, QString *error);
    database::SqliteWriteStatement *insertFor(Part &part, const SourceCells &row, bool named, QString *error);
    // Stores the row, taking its values.
    bool insert(Part &part, SourceCells &row, QString *error);
    bool addCells(SourceCells &row, QString *error);
    // The rows held so far go to the parts, and the rows after them.
    bool spill(QString *error);
    // The rows held go into one part, width columns wide.
    bool storeHeld(qsizetype width, QString *error);

    database::DbConnection &m_database;
    SourceTableSet *m_set;
    QString m_table;
    QStringList m_names;
    std::map<int, std::unique_ptr<Part>> m_parts; // by width class
    SourceCells m_row;                            // a row given whole, as its cells
    std::vector<SourceCells> m_held;              // while the table is small
    qint64 m_heldBytes = 0;
    bool m_holding = false;
    qint64 m_rows = 0;
    qsizetype m_widest = 0;
    bool m_open = false;
    bool m_savepoint = false; // kept in the set's transaction
};

} // namespace vantix::exchange
