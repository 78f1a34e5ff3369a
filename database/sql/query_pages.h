#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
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

    // The number of rows; -1 when the text does not run.
    qint64 count();
    // At most `rows` rows from row `first` on (fewer at the end), each as
    // its column values; false when the text does not run. A stepped run is
    // kept for a page that follows it.
    bool read(qint64 first, int rows, std::vector<QVariantList> &out);
    // Ends the kept run: nothing of this is left running on the connection.
    void release();

private:
    bool stepTo(qint64 first);

    DbConnection &m_connection;
    QString m_query;
    bool m_wrapRefused = false;
    std::unique_ptr<QSqlQuery> m_run;
    qint64 m_runAt = 0; // index of the row the kept run gives next
};

} // namespace vantix::database
