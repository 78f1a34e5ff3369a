#pragma once

#include "database/sql/source_gate.h"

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
    // The number of rows; -1 when the text does not run or a step of its
    // rows fails before their end (failure() says why).
    qint64 count();
    // Why the text itself did not run, or its rows failed, when it was last
    // counted or read.
    const SourceRunFailure &failure() const { return m_failure; }
    // At most `rows` rows from row `first` on (fewer at the end), each as
    // its column values; false, with none, when the text does not run or a
    // step of its rows fails before them. A stepped run is kept for a page
    // that follows it.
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
    // The run's last step failed, rather than ended its rows: m_failure
    // then says why.
    bool stepFailed(const QSqlQuery &q);
    // cut: values cut to m_length here, where the engine did not.
    QVariantList rowValues(const QSqlQuery &q, int columns, bool cut) const;
    // False when a step failed before `rows` rows were read.
    bool readRows(QSqlQuery &q, int rows, std::vector<QVariantList> &out, bool cut) const;

    DbConnection &m_connection;
    QString m_query;
    bool m_wrapRefused = false;
    int m_length = 0; // 0: whole values
    QList<QMetaType> m_types;
    bool m_beginningsRefused = false;
    std::unique_ptr<QSqlQuery> m_run;
    qint64 m_runAt = 0; // index of the row the kept run gives next
    SourceRunFailure m_failure;
};

} // namespace vantix::database
