#pragma once

#include "database/connection/data_source.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <memory>

// The source of a data import, connected once and queried as often as the
// user changes the table or the SQL. Databases (SQLite, Access through
// mdbtools, ODBC, SQL Server, PostgreSQL) are opened for reading only and
// queried directly, each query through RunOnSource (a SQLite file left
// with a hot journal through a private copy); text files,
// spreadsheets and dBASE tables are read into a private SQLite database
// on connecting, directory searches on each query.
namespace vantix::database {
class DbConnection;
class QueryPages;
class SqliteSourceCopy;
struct SourceRunFailure;
}

namespace vantix::exchange {

// Where the failure of a connect or a query came from.
struct SourceError
{
    QString text;        // description
    int number = 0;      // the driver's error number, 0 when none
    bool fromDriver = false;  // the driver's error, else the program's own words
    bool unreachable = false; // a directory server that could not be reached
    bool isEmpty() const { return text.isEmpty(); }
};

// 1 DB, 2 text, 3 spreadsheet, by the path's extension (ignoring case):
// txt, csv, prn, dat and skv are text, xls and xlsx spreadsheets.
enum FileSourceType : int { FileSourceDb = 1, FileSourceText = 2, FileSourceExcel = 3 };
int GetFileSourceType(const QString &path);

class ImportSource
{
public:
    // Connects the source named by the setting; options is a property
    // string (FieldNamesIncluded, Delimiter). nullptr with *error for a
    // source that cannot be reached or read, or one no driver here reads
    // (Paradox, and every web page or unnamed source).
    static std::unique_ptr<ImportSource> Connect(const QString &setting, const QString &user,
                                                 const QString &password, const QString &options,
                                                 SourceError *error);
    ~ImportSource();
    ImportSource(const ImportSource &) = delete;
    ImportSource &operator=(const ImportSource &) = delete;

    database::DatabaseKind kind() const { return m_kind; }
    // The source as its failures name it (SourceName of its setting).
    const QString &name() const { return m_name; }
    bool isActiveDirectory() const { return m_kind == database::KindActiveDirectory; }
    bool isTextFile() const { return m_text; }
    // Tables and views of the source (system tables left out); a text file
    // gives its file name, a directory "(Active Directory)".
    QStringList tableNames() const;

    // Runs the query text (closing the previous query), forward-only; false
    // with *error. A text the driver refuses that holds "[" and "]" is run
    // once more without them; *usedText then tells the text that ran.
    bool openQuery(const QString &sql, SourceError *error, QString *usedText = nullptr);
    // As openQuery, but only the query's columns are learnt, where the
    // source can tell them without reading a row (QueryPages::columns);
    // otherwise the text is run and its run ended at once, so that no row
    // of it is held. The query then runs on rewind() or narrowQuery(); its
    // rows are read through pages().
    bool describeQuery(const QString &sql, SourceError *error, QString *usedText = nullptr);
    // The running query, or nullptr (after describeQuery, until rewind()).
    // After pages() it reads nothing until rewind() runs it again.
    QSqlQuery *query() const { return m_query.get(); }
    // A query is open, running or described.
    bool isQueryOpen() const { return !m_queryText.isEmpty(); }
    // The open query's columns, as a run of it gives them.
    const QSqlRecord &columns() const { return m_columns; }
    // The open query's rows for a view: counted and read a page at a time
    // by statements of their own. The open query's run ends first, since
    // some engines lose or refuse a second run on one connection. nullptr
    // without an open query.
    std::unique_ptr<database::QueryPages> pages();
    // Rows of the open query, as pages() counts them (-1 when they cannot
    // be counted); the query is left before its first row.
    int rowCount();
    // Runs the open query again so that its next row is its first; false
    // with *error when it does not run.
    bool rewind(SourceError *error = nullptr);
    // The open query, a "select * ...", run naming only these of its
    // columns (quoted by the source's dialect), its rows in the same order.
    // Only a file read into the private store is narrowed: a database may
    // answer the narrowed text from an index, in the index's order. False,
    // with the query as it was, for a database source, when the query is
    // no "select *" or the narrowed text does not run.
    bool narrowQuery(const QStringList &columns);
    void closeQuery();

private:
    ImportSource() = default;
    bool open(const QString &sql, bool run, SourceError *error, QString *usedText);
    bool runQuery(const QString &sql, SourceError *error);
    bool takeQuery(const QString &sql, bool run, SourceError *error);
    bool searchDirectory(const QString &sql, bool run, SourceError *error);
    // The open query's column of that name, as its record names it.
    int columnIndex(const QString &name) const;

    database::DatabaseKind m_kind = database::KindNone;
    QString m_name;
    bool m_text = false;
    bool m_fileRead = false; // read into the private store, rows in the file's order
    QString m_fileName;
    QString m_user;
    QString m_password;
    // A SQLite file read from a private copy: it outlives the connection.
    std::unique_ptr<database::SqliteSourceCopy> m_copy;
    std::unique_ptr<database::DbConnection> m_db;
    std::unique_ptr<QSqlQuery> m_query;
    QString m_queryText;
    QSqlRecord m_columns;
};

// The source named for the user: a PostgreSQL database as "server/database"
// ("dbhost:5432/kort"), every other source by its setting (a file by its path).
QString SourceName(const QString &setting);

// Why a text did not run on the source: the program's refusal in its own
// words, else the driver's error; rows that failed before their end, the
// first row's step included, in the program's words naming the source
// (SourceName) and the cause.
SourceError RunErrorOf(const database::SourceRunFailure &failure, const QString &source = QString());

// "Could not connect to " and the (quoted) address for a directory that
// cannot be reached, otherwise the number, a TAB and the description.
QString ConnectErrorText(const SourceError &error, const QString &address);

} // namespace vantix::exchange
