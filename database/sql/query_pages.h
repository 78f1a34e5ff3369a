#pragma once

#include <QList>
#include <QMetaType>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// The rows of a whole query text (a user's own SELECT over a source) read a
// page at a time, so that a view of them holds no more than it shows: the
// database counts them and reads each page with the text as a subquery
// where its engine takes one; otherwise one forward-only run of the text is
// stepped through, keeping no row but the page's.
namespace vantix::database {

class DbConnection;

// A user's query as the source's driver runs it. SQLite's driver takes one
// statement and nothing after it but white space, where PostgreSQL also
// takes comments and empty statements after a ";": on SQLite such a text
// gives its first statement without the ";" that ends it. When another
// statement follows, or none is there (comments and ";" only), *refusal
// names the query in the program's words. Elsewhere, and where the first
// statement does not compile, the text as it is, for RunOnSource.
QString RunnableQueryText(DbConnection &connection, const QString &query, QString *refusal);

// Why a text did not run on a source: the program's words naming it, where
// its engine found that it would change the source, that it is no query or
// that it holds more or less than one statement; otherwise the driver's.
struct SourceRunFailure
{
    QString refusal;
    QSqlError error;
};

// Runs a text (a user's query or the program's wrap of one) on a source
// the import only reads, such that its engine lets it only read. SQLite
// (the source opened read-only) runs it only when it compiles to one
// statement that gives rows and writes nothing. PostgreSQL runs it only
// when the server parses it as one statement that gives rows, and in a
// READ ONLY transaction of its own, which stays open while its rows are
// read and is rolled back by the next run or EndSourceRun: what a
// statement would change, the session's settings included, never reaches
// the next, nor does an advisory lock it took for the session. ODBC runs it
// unless the driver describes it as giving no rows, in a transaction of its
// own where the driver has them, rolled back as PostgreSQL's. Other engines
// run it as it is. False, with *failure, when it did not run or gave no
// rows; every refusal leaves the source as it was.
bool RunOnSource(QSqlQuery &q, DbConnection &connection, const QString &sql,
                 SourceRunFailure *failure = nullptr);
// Ends the transaction of the last run, letting go of its rows and locks.
void EndSourceRun(DbConnection &connection);

// The columns of a query as its engine holds their names, where those
// differ from the names the driver gives (SQLite's driver reads names in
// UTF-16, through a conversion that gives U+FFFD for U+FFFE and U+FFFF).
// Empty for other engines and for a text that does not compile.
QStringList StoredColumnNames(DbConnection &connection, const QString &query);

class QueryPages
{
public:
    // The connection outlives this.
    QueryPages(DbConnection &connection, QString query);
    ~QueryPages();
    QueryPages(const QueryPages &) = delete;
    QueryPages &operator=(const QueryPages &) = delete;

    // The columns a run of the text gives, as Qt's driver gives them (names,
    // types and tables, every character as the driver reads it), learnt
    // without reading its rows' values: SQLite compiles the text and tells
    // them, a column without a declared type typed by its first row's
    // storage class; PostgreSQL's server and an ODBC driver describe the
    // prepared statement. nullopt for other engines and where the text is
    // not described as a query (it does not compile, it writes, it gives no
    // rows, it takes parameters): the caller then runs it.
    std::optional<QSqlRecord> columns() const;
    // The number of rows; -1 when the text does not run (failure() says why).
    qint64 count();
    // Why the text itself did not run when it was last counted.
    const SourceRunFailure &failure() const { return m_failure; }
    // At most `rows` rows from row `first` on (fewer at the end), each as
    // its column values; false when the text does not run. A stepped run is
    // kept for a page that follows it.
    bool read(qint64 first, int rows, std::vector<QVariantList> &out);
    // Ends the kept run and its transaction: nothing of this is left
    // running on the connection.
    void release();
    // From now on values are read only as far as a view shows them: a text
    // past `length` characters, a binary value past `length` bytes, is cut
    // there, by the engine where its dialect can say so, else as each row
    // is read. `types`: the query's columns as its record gives them.
    void readBeginnings(int length, QList<QMetaType> types);

private:
    bool stepTo(qint64 first);
    // cut: values cut to m_length here, where the engine did not.
    QVariantList rowValues(const QSqlQuery &q, int columns, bool cut) const;
    void readRows(QSqlQuery &q, int rows, std::vector<QVariantList> &out, bool cut) const;

    DbConnection &m_connection;
    QString m_query;
    bool m_wrapRefused = false;
    int m_length = 0; // 0: whole values
    QList<QMetaType> m_types;
    bool m_beginningsRefused = false;
    std::unique_ptr<QSqlQuery> m_run;
    qint64 m_runAt = 0;
    SourceRunFailure m_failure; // index of the row the kept run gives next
};

} // namespace vantix::database
