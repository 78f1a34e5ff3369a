/*
 * Runs go through RunOnSource and end with EndSourceRun. At most one stepped run is kept, in
 * m_run, with m_runAt as its position. count and read first try a wrapped text from the dialect
 * and fall back to running the text itself. A wrap that fails once sets its refused flag, so later
 * calls go straight to the next way.
 */
#include "database/sql/query_pages.h"

#include "database/connection/db_connection.h"

#include <QSqlRecord>

#include <algorithm>

namespace vantix::database {

namespace {

// A forward-only run: the engines then keep no row already passed.
std::unique_ptr<QSqlQuery> forwardRun(DbConnection &connection, const QString &sql,
                                      SourceRunFailure *failure = nullptr)
{
    // An empty text, or one that fails to run, gives null. A text that runs without giving rows is
    // dropped and its run ended, so callers treat it as not running.
    auto q = std::make_unique<QSqlQuery>(connection.database());
    q->setForwardOnly(true);
    if (sql.isEmpty() || !RunOnSource(*q, connection, sql, failure))
        return nullptr;
    if (!q->isSelect()) {
        q.reset();
        EndSourceRun(connection);
    }
    return q;
}

// A run read as far as it was wanted, its transaction ended with it.
void endRun(DbConnection &connection, std::unique_ptr<QSqlQuery> &q)
{
    // The query is dropped before EndSourceRun, so no result of it is still open when the run
    // ends.
    q.reset();
    EndSourceRun(connection);
}

} // namespace

std::optional<QSqlRecord> QueryPages::columns() const
{
    return DescribedColumns(m_connection, m_query);
}

QueryPages::QueryPages(DbConnection &connection, QString query)
    : m_connection(connection)
    , m_query(std::move(query))
{}

QueryPages::~QueryPages()
{
    release();
}

void QueryPages::release()
{
    if (m_run)
        endRun(m_connection, m_run);
    m_runAt = 0;
}

void QueryPages::readBeginnings(int length, QList<QMetaType> types)
{
    // A negative length is taken as 0, meaning whole values. A new length or column list gives the
    // engine-side cut a fresh try.
    m_length = std::max(length, 0);
    m_types = std::move(types);
    m_beginningsRefused = false;
}

QVariantList QueryPages::rowValues(const QSqlQuery &q, int columns, bool cut) const
{
    QVariantList row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        QVariant value = q.value(c);
        // Only text and binary values longer than m_length are cut: with m_length 100, a
        // 250-character string keeps its first 100. Nulls and other types stay whole.
        if (cut && m_length > 0 && !value.isNull()) {
            if (value.metaType().id() == QMetaType::QString && value.toString().size() > m_length)
                value = value.toString().left(m_length);
            else if (value.metaType().id() == QMetaType::QByteArray && value.toByteArray().size() > m_length)
                value = value.toByteArray().left(m_length);
        }
        row << value;
    }
    return row;
}

qint64 QueryPages::count()
{
    // A kept run is ended first, since counting makes runs of its own on the same connection.
    release();
    m_failure = SourceRunFailure();
    if (!m_wrapRefused) {
        auto q = forwardRun(m_connection, m_connection.dialect().countRowsOfSql(m_query));
        const bool counted = q && q->next();
        const qint64 n = counted ? q->value(0).toLongLong() : 0;
        endRun(m_connection, q);
        if (counted)
            return n;
        // A count that failed for the rows' own cause fails again below, told.
        m_wrapRefused = true;
    }
    auto q = forwardRun(m_connection, m_query, &m_failure);
    if (!q)
        return -1;
    qint64 n = 0;
    while (q->next())
        ++n;
    // next() also returns false on a failed step, so only a step that ended without error counts
    // as the end of the rows.
    const bool whole = !stepFailed(*q);
    endRun(m_connection, q);
    return whole ? n : -1;
}

bool QueryPages::stepFailed(const QSqlQuery &q)
{
    if (q.lastError().type() == QSqlError::NoError)
        return false;
    m_failure = SourceRunFailure();
    m_failure.error = q.lastError();
    m_failure.readCause =
        ReadFailureCause(q.lastError(), m_connection.dialect().kind() == DialectKind::Sqlite);
    return true;
}

bool QueryPages::stepTo(qint64 first)
{
    // A forward-only run cannot go back, so a page before the kept position starts a new run from
    // row 0. Kept at 40 and asked for 20, it reruns and steps 20 rows; asked for 60, it steps 20
    // more.
    if (!m_run || first < m_runAt) {
        m_run = forwardRun(m_connection, m_query, &m_failure);
        m_runAt = 0;
        if (!m_run)
            return false;
    }
    while (m_runAt < first && m_run->next())
        ++m_runAt;
    // Running out of rows before first is not a failure. It returns true with m_runAt short of
    // first, and read then gives an empty page.
    if (m_runAt < first && stepFailed(*m_run)) {
        release();
        return false;
    }
    return true;
}

bool QueryPages::readRows(QSqlQuery &q, int rows, std::vector<QVariantList> &out, bool cut) const
{
    const int columns = q.record().count();
    while (int(out.size()) < rows && q.next())
        out.push_back(rowValues(q, columns, cut));
    // Fewer rows than asked still count as whole when the rows simply ended.
    return int(out.size()) == rows || q.lastError().type() == QSqlError::NoError;
}

bool QueryPages::read(qint64 first, int rows, std::vector<QVariantList> &out)
{
    out.clear();
    m_failure = SourceRunFailure();
    // A negative start, or no rows asked, reads nothing and succeeds.
    if (first < 0 || rows <= 0)
        return true;
    // A wrap whose run or rows fail is left for the text itself, whose own
    // failure is then told.
    if (m_length > 0 && !m_beginningsRefused) {
        if (auto q = forwardRun(m_connection, m_connection.dialect().pageOfBeginningsSql(
                                                  m_query, m_types, m_length, rows, first))) {
            // The engine already cut these values, so they are not cut again here.
            const bool whole = readRows(*q, rows, out, false);
            endRun(m_connection, q);
            if (whole)
                return true;
            out.clear();
        }
        m_beginningsRefused = true;
    }
    if (!m_wrapRefused) {
        if (auto q = forwardRun(m_connection, m_connection.dialect().pageOfRowsSql(m_query, rows, first))) {
            const bool whole = readRows(*q, rows, out, true);
            endRun(m_connection, q);
            if (whole)
                return true;
            out.clear();
        }
        m_wrapRefused = true;
    }
    if (!stepTo(first))
        return false;
    const int columns = m_run->record().count();
    // The position check makes the page start exactly at first; when stepTo stopped short, nothing
    // is read.
    while (int(out.size()) < rows && m_runAt == first + qint64(out.size()) && m_run->next()) {
        out.push_back(rowValues(*m_run, columns, true));
        ++m_runAt;
    }
    // A short page fails only when the last step erred. The run is then dropped, so the next read
    // starts anew.
    if (int(out.size()) < rows && stepFailed(*m_run)) {
        out.clear();
        release();
        return false;
    }
    return true;
}

} // namespace vantix::database
