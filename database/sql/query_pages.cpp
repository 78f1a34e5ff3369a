#include "database/sql/query_pages.h"

#include "database/connection/db_connection.h"

#include <QSqlRecord>

namespace vantix::database {

namespace {

// A forward-only run: the engines then keep no row already passed.
std::unique_ptr<QSqlQuery> forwardRun(DbConnection &connection, const QString &sql)
{
    auto q = std::make_unique<QSqlQuery>(connection.database());
    q->setForwardOnly(true);
    if (sql.isEmpty() || !q->exec(sql) || !q->isSelect())
        return nullptr;
    return q;
}

QVariantList rowValues(const QSqlQuery &q, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row << q.value(c);
    return row;
}

} // namespace

QueryPages::QueryPages(DbConnection &connection, QString query)
    : m_connection(connection)
    , m_query(std::move(query))
{}

QueryPages::~QueryPages() = default;

void QueryPages::release()
{
    m_run.reset();
    m_runAt = 0;
}

qint64 QueryPages::count()
{
    release();
    if (!m_wrapRefused) {
        if (auto q = forwardRun(m_connection, m_connection.dialect().countRowsOfSql(m_query)); q && q->next())
            return q->value(0).toLongLong();
        m_wrapRefused = true;
    }
    auto q = forwardRun(m_connection, m_query);
    if (!q)
        return -1;
    qint64 n = 0;
    while (q->next())
        ++n;
    return n;
}

bool QueryPages::stepTo(qint64 first)
{
    if (!m_run || first < m_runAt) {
        m_run = forwardRun(m_connection, m_query);
        m_runAt = 0;
        if (!m_run)
            return false;
    }
    while (m_runAt < first && m_run->next())
        ++m_runAt;
    return true;
}

bool QueryPages::read(qint64 first, int rows, std::vector<QVariantList> &out)
{
    out.clear();
    if (first < 0 || rows <= 0)
        return true;
    if (!m_wrapRefused) {
        if (auto q = forwardRun(m_connection, m_connection.dialect().pageOfRowsSql(m_query, rows, first))) {
            const int columns = q->record().count();
            while (int(out.size()) < rows && q->next())
                out.push_back(rowValues(*q, columns));
            return true;
        }
        m_wrapRefused = true;
    }
    if (!stepTo(first))
        return false;
    const int columns = m_run->record().count();
    while (int(out.size()) < rows && m_runAt == first + qint64(out.size()) && m_run->next()) {
        out.push_back(rowValues(*m_run, columns));
        ++m_runAt;
    }
    return true;
}

} // namespace vantix::database
