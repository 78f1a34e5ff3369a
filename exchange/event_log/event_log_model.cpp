#include "exchange/event_log/event_log_model.h"

#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "database/sql/sql_query.h"

#include <QSqlQuery>

#include <algorithm>

namespace vantix::exchange {

EventLogModel::EventLogModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

bool EventLogModel::open(database::DbConnection &connection)
{
    beginResetModel();
    m_pages.clear();
    m_rowCount = 0;
    m_lastId = 0;
    m_record = QSqlRecord();
    m_titles.clear();
    m_connection = &connection;
    const database::SqlDialect &dialect = connection.dialect();
    const auto table = connection.tableName(QStringLiteral("Log"));
    const auto id = table ? connection.columnName(*table, QStringLiteral("LogID")) : std::nullopt;
    // A database without the table still runs the query, so its error is shown.
    const QString from = dialect.quoteIdentifier(table.value_or(QStringLiteral("Log")));
    const QString key = dialect.quoteIdentifier(id.value_or(QStringLiteral("LogID")));
    // The count and the bound in one statement, so that they agree.
    std::unique_ptr<QSqlQuery> counted;
    const bool ok = database::OpenQuery(
        connection, {QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2").arg(key, from), {}, {}}, counted);
    if (ok && counted->next()) {
        m_rowCount = int(std::min<qint64>(counted->value(0).toLongLong(), INT_MAX));
        m_lastId = counted->value(1).toLongLong();
        counted.reset();
        QSqlQuery names(connection.database());
        if (names.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(from)))
            m_record = names.record();
    }
    m_select = QStringLiteral("SELECT * FROM %1 WHERE %2 <= ? ORDER BY %2 DESC").arg(from, key);
    endResetModel();
    return ok;
}

int EventLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int EventLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant EventLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row *row = rowAt(index.row());
    if (!row || index.column() < 0 || index.column() >= row->size())
        return {};
    return row->at(index.column());
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_titles.value(section, m_record.fieldName(section));
    return {};
}

bool EventLogModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_titles.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

QString EventLogModel::fieldName(int column) const
{
    return m_record.fieldName(column);
}

int EventLogModel::fieldColumn(const QString &field) const
{
    for (int i = 0; i < m_record.count(); ++i)
        if (m_record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList EventLogModel::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names << m_record.fieldName(i);
    return names;
}

void EventLogModel::setPaging(int pageSize, int maxPages)
{
    m_pageSize = std::max(1, pageSize);
    m_maxPages = std::max(2, maxPages);
    m_pages.clear();
}

int EventLogModel::heldRows() const
{
    int rows = 0;
    for (const Page &page : m_pages)
        rows += int(page.rows.size());
    return rows;
}

const EventLogModel::Row *EventLogModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rowCount || !m_connection)
        return nullptr;
    const int number = row / m_pageSize;
    auto found = m_pages.find(number);
    if (found == m_pages.end()) {
        found = m_pages.insert(number, Page{readPage(number), 0});
        // The least recently used pages go.
        while (m_pages.size() > m_maxPages) {
            auto oldest = m_pages.end();
            for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
                if (it.key() != number && (oldest == m_pages.end() || it->lastUse < oldest->lastUse))
                    oldest = it;
            m_pages.erase(oldest);
        }
        found = m_pages.find(number);
    }
    found->lastUse = ++m_useClock;
    const int at = row % m_pageSize;
    return at < found->rows.size() ? &found->rows[at] : nullptr;
}

QVector<EventLogModel::Row> EventLogModel::readPage(int number) const
{
    QVector<Row> rows;
    QSqlQuery q(m_connection->database());
    // Forward only, so that the PostgreSQL driver hands over the page's
    // rows as they come.
    q.setForwardOnly(true);
    if (!q.prepare(m_select + m_connection->dialect().pageSuffix(m_pageSize, qint64(number) * m_pageSize)))
        return rows;
    q.addBindValue(m_lastId);
    if (!q.exec())
        return rows;
    const int columns = q.record().count();
    while (q.next()) {
        Row row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        rows << row;
    }
    return rows;
}

} // namespace vantix::exchange
