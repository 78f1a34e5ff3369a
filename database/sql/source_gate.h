#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

// What a source the import only reads lets a text do: each engine asked of
// the text itself, before and while it runs, so that no query changes the
// source, and what a run holds or takes is let go with it.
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
    // The text ran, and a step of its rows failed before their end: why,
    // as ReadFailureCause tells it (error holds the engine's).
    QString readCause;
};

// Why a step of a source's rows failed, told apart from their end: in the
// program's words, the engine's text after them (SQLite's damaged file as
// such), its error number after that where it has one.
QString ReadFailureCause(const QSqlError &error, bool sqlite);
// The source, as the user named it, could not be read to the end of its
// rows, for that cause.
QString SourceReadFailureText(const QString &source, const QString &cause);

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

// The columns a run of the text would give, as Qt's driver gives them,
// learnt without reading a row's values where the engine describes the
// text (see QueryPages::columns); nullopt otherwise.
std::optional<QSqlRecord> DescribedColumns(DbConnection &connection, const QString &query);

} // namespace vantix::database
