#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlError>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What only SQLite does with a table: a table made wider without touching
// its rows, rows written with their texts as UTF-8, the names it cannot
// keep and the failures that mean its file could not grow. The import's
// private store uses them while it takes a source's rows.
namespace vantix::database {

class DbConnection;

// The SQLite database beneath the connection; nullptr on other engines.
sqlite3 *SqliteHandle(const DbConnection &connection);

// Where the name holds the first character that SQLite cannot keep in a
// table's or column's name: NUL, where a statement's text ends, or half of
// a UTF-16 pair, which it would keep as another character. -1 when there
// is none.
qsizetype SqliteUnnamableAt(QStringView name);

// True when a statement failed because a file of the database could not be
// made or written: its disk is full, the file may grow no more, or its
// folder is missing or closed.
bool SqliteFileFailed(const QSqlError &error);

// Gives the table the columns named: its own first, under the names
// given for them (no index, view or trigger may name them), and the new
// ones at the end, as ALTER TABLE ADD COLUMN adds them: rows stored before
// keep their fields and read NULL in the new columns, so a row costs the
// width it was stored with. One rewrite of the table's definition adds any
// number of columns, where ADD COLUMN adds one and parses the whole schema
// each time. The columns are untyped, so that they keep every value as it
// comes. Runs inside the caller's transaction; false with the reason for a
// table that is not there, a name SQLite cannot keep (the rewrite would
// leave a schema that no statement reads) or a connection to another
// engine. The definition is written as UTF-8, dropping each of the names
// once written: a caller that hands over the only copy of long names does
// not hold them twice.
bool WidenSqliteTable(DbConnection &connection, const QString &table, QStringList columns, QString *error);

// Tables given new names and columns together, as WidenSqliteTable gives
// one its columns, with one parse of the schema for all of them: SQLite
// parses its whole schema again after each such change, so that changing
// the tables of a large schema one by one costs the square of their number.
// Each table is redefined once, found by the name it has when the rewrite
// begins, so that tables may trade names; no two may have one name (SQLite
// ignores case in ASCII letters) once it is finished. Runs inside the
// caller's transaction; until finish() the connection still reads the
// schema as it was, and a rewrite not finished leaves the schema to be
// read again from what the transaction holds.
class SqliteSchemaRewrite
{
public:
    explicit SqliteSchemaRewrite(DbConnection &connection);
    ~SqliteSchemaRewrite();
    SqliteSchemaRewrite(const SqliteSchemaRewrite &) = delete;
    SqliteSchemaRewrite &operator=(const SqliteSchemaRewrite &) = delete;

    // The table takes newName and the columns named; false with the reason
    // as WidenSqliteTable gives it.
    bool redefine(const QString &table, const QString &newName, QStringList columns, QString *error);
    // Makes the new definitions the schema: a new schema version, and the
    // connection reads the schema again at once.
    bool finish(QString *error);

private:
    bool begin(QString *error);

    DbConnection &m_connection;
    bool m_begun = false;
    qint64 m_version = 0;
    QHash<QString, qint64> m_entries; // each table's row of sqlite_master, by name
};

// A statement that writes rows, prepared on the SQLite handle of the
// connection. Values are bound as Qt's driver binds them, but a text goes
// to SQLite as UTF-8, the database's own encoding: given UTF-16, SQLite
// would make a UTF-8 copy of each text and keep it, at up to twice the
// text's UTF-16 bytes, until the statement runs again. The statement is
// finalized when this goes, which must be before the connection closes.
class SqliteWriteStatement
{
public:
    explicit SqliteWriteStatement(DbConnection &connection);
    ~SqliteWriteStatement();
    SqliteWriteStatement(const SqliteWriteStatement &) = delete;
    SqliteWriteStatement &operator=(const SqliteWriteStatement &) = delete;

    // False with lastError() when the text does not compile or the
    // connection is not SQLite's.
    bool prepare(const QString &sql);
    // The value of the parameter at (from 0) for the next exec(). The
    // value taken as an rvalue is dropped as soon as it is bound, so that
    // a row's texts are not held as UTF-16 and UTF-8 at once.
    void bind(int at, const QVariant &value);
    void bind(int at, QVariant &&value);
    void bindInteger(int at, qint64 value);
    // A text already in UTF-8.
    void bindUtf8(int at, QByteArray &&text);
    // Runs the statement to its end with the values bound, then lets them
    // go; false with lastError(), whose native code is SQLite's extended
    // result code, as Qt's driver gives it.
    bool exec();
    const QSqlError &lastError() const { return m_error; }
    // The rows the last exec() wrote.
    qint64 changes() const { return m_changes; }

private:
    void bindText(int at, QByteArray &&utf8);
    void bindString(int at, const QString &text);
    void bindResult(int code);
    bool failed(const QString &what, int code);

    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    std::vector<QByteArray> m_held; // the bytes bound, alive until the statement has run
    int m_bindFailure = 0;          // the first bind that failed, as SQLite's code
    qint64 m_changes = 0;
    QStringEncoder m_encoder;
    QSqlError m_error;
};

} // namespace vantix::database
