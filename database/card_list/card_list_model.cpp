#include "database/card_list/card_list_model.h"

#include "database/connection/db_connection.h"
#include "database/sql/sql_dialect.h"
#include "foundation/text/text_case.h"

#include <QColor>
#include <QSqlQuery>

#include <algorithm>

namespace vantix::database {

namespace {

// The condition of the list, with an extra one ANDed when given.
SqlFragment combined(const SqlFragment &where, const SqlFragment &extra)
{
    if (extra.isEmpty())
        return where;
    if (where.isEmpty())
        return extra;
    return {QLatin1Char('(') + where.text + QStringLiteral(") AND (") + extra.text + QLatin1Char(')'),
            where.values + extra.values,
            {}};
}

void appendWhere(SqlFragment &sql, const SqlFragment &where)
{
    if (where.isEmpty())
        return;
    sql.text += QStringLiteral(" WHERE ") + where.text;
    sql.values += where.values;
}

bool run(QSqlQuery &q, const SqlFragment &sql)
{
    // Forward only, so that the PostgreSQL driver reads rows as they come
    // rather than collecting a scrollable result.
    q.setForwardOnly(true);
    if (!q.prepare(sql.text))
        return false;
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

QString CardListQuery::orderBy(const SqlDialect &dialect) const
{
    QString order;
    if (!sortColumn.isEmpty()) {
        const QString column = table + QLatin1Char('.') + sortColumn;
        order = dialect.orderTerm(sortIsText ? dialect.textSortExpr(column) : column, descending) +
                QStringLiteral(", ");
    }
    return order + table + QLatin1Char('.') + key +
           (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

SqlFragment CardListQuery::statement(const SqlDialect &dialect) const
{
    SqlFragment sql{QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + from, {}, {}};
    appendWhere(sql, where);
    sql.text += QStringLiteral(" ORDER BY ") + orderBy(dialect);
    return sql;
}

CardListModel::CardListModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void CardListModel::resetState()
{
    m_pages.clear();
    std::vector<qint64>().swap(m_keys);
    m_rowCount = 0;
    m_error = QSqlError();
}

bool CardListModel::setQuery(DbConnection &connection, const CardListQuery &query)
{
    // A shown list whose server connection is gone stays as it is: the user
    // still sees the cards, and nothing changed in them. The connection is
    // tried before the list lets go of anything, so that the new list is
    // never read while the old one is still held.
    if (m_connection == &connection && m_rowCount > 0 && connection.lost()) {
        m_error = QSqlError(QString(), ConnectionLostText(), QSqlError::ConnectionError);
        return false;
    }
    beginResetModel();
    const QSqlRecord previous = m_record;
    resetState();
    m_connection = &connection;
    m_query = query;
    // The condition and the sort run once, for the keys; the first page
    // and every later one are read by key.
    QVector<Row> first;
    QSqlRecord names;
    bool ok = readKeys(m_keys);
    if (ok) {
        m_rowCount = int(std::min<size_t>(m_keys.size(), INT_MAX));
        ok = readByKeys(0, std::min(m_pageSize, m_rowCount), first, &names);
    }
    if (!ok) {
        const QSqlError error = m_error.isValid() ? m_error : connection.database().lastError();
        resetState();
        // Always a reason to show, also when the driver gave none.
        m_error = error.isValid() ? error
                                  : QSqlError(QStringLiteral("The card list could not be read"), QString(),
                                              QSqlError::UnknownError);
        names = QSqlRecord();
    }
    names.clearValues();
    m_record = names;
    bool sameColumns = previous.count() == m_record.count();
    for (int i = 0; sameColumns && i < m_record.count(); ++i)
        sameColumns = previous.fieldName(i) == m_record.fieldName(i);
    if (!sameColumns)
        m_headers.clear();
    m_headers.resize(m_record.count());
    if (ok)
        keep(0, std::move(first));
    endResetModel();
    return ok;
}

void CardListModel::clear()
{
    beginResetModel();
    resetState();
    m_connection = nullptr;
    m_query = {};
    m_record = QSqlRecord();
    m_headers.clear();
    endResetModel();
}

int CardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int CardListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row *row = rowAt(index.row());
    if (!row || index.column() < 0 || index.column() >= row->size())
        return {};
    return row->at(index.column());
}

QVariant CardListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A title set for editing shows too, as in Qt's SQL models.
    const QHash<int, QVariant> &titles = m_headers.at(section);
    if (const auto stored = titles.constFind(role); stored != titles.constEnd())
        return *stored;
    if (const auto edit = titles.constFind(Qt::EditRole);
        role == Qt::DisplayRole && edit != titles.constEnd())
        return *edit;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_record.fieldName(section);
    // The title of the sorted column is blue.
    if (role == Qt::ForegroundRole && !m_query.sortField.isEmpty() &&
        SameTextCI(m_record.fieldName(section), m_query.sortField))
        return QColor(Qt::blue);
    return {};
}

bool CardListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return false;
    m_headers[section].insert(role, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

QSqlRecord CardListModel::record(int row) const
{
    QSqlRecord result = m_record;
    if (const Row *values = rowAt(row))
        for (int i = 0; i < values->size() && i < result.count(); ++i)
            result.setValue(i, values->at(i));
    return result;
}

QString CardListModel::sortText() const
{
    if (m_query.sortField.isEmpty())
        return {};
    return m_query.sortField + (m_query.descending ? QStringLiteral(" DESC") : QString());
}

void CardListModel::requestSort(const QString &sortText)
{
    if (m_sortHandler)
        m_sortHandler(sortText);
}

void CardListModel::setPaging(int pageSize, int maxPages)
{
    m_pageSize = std::max(1, pageSize);
    m_maxPages = std::max(2, maxPages);
    m_pages.clear();
}

int CardListModel::heldRows() const
{
    int rows = 0;
    for (const Page &p : m_pages)
        rows += int(p.rows.size());
    return rows;
}

const CardListModel::Row *CardListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rowCount || !m_connection)
        return nullptr;
    const Page &p = page(row / m_pageSize);
    const int at = row % m_pageSize;
    return at < p.rows.size() ? &p.rows[at] : nullptr;
}

const CardListModel::Page &CardListModel::page(int number) const
{
    auto found = m_pages.find(number);
    if (found == m_pages.end()) {
        keep(number, readPage(number));
        found = m_pages.find(number);
    }
    found->lastUse = ++m_useClock;
    return *found;
}

QVector<CardListModel::Row> CardListModel::readPage(int number) const
{
    const qint64 start = qint64(number) * m_pageSize;
    const int count = int(std::min<qint64>(m_pageSize, m_rowCount - start));
    QVector<Row> rows;
    // A page that cannot be read is an error, not a shorter list.
    if (count > 0 && !readByKeys(start, count, rows) && m_readErrorHandler)
        m_readErrorHandler(m_error);
    return rows;
}

bool CardListModel::readKeys(std::vector<qint64> &keys) const
{
    if (!m_connection)
        return false;
    const SqlDialect &dialect = m_connection->dialect();
    const QString key = m_query.table + QLatin1Char('.') + m_query.key;
    const QString order = m_query.orderBy(dialect);
    // One text of every key where the engine makes it, else a row a key.
    const QString list = dialect.orderedNumberList(key, order);
    SqlFragment sql{QStringLiteral("SELECT ") + (list.isEmpty() ? key : list) + QStringLiteral(" FROM ") +
                        m_query.from,
                    {},
                    {}};
    appendWhere(sql, m_query.where);
    if (list.isEmpty())
        sql.text += QStringLiteral(" ORDER BY ") + order;
    QSqlQuery q(m_connection->database());
    if (!run(q, sql)) {
        m_error = q.lastError();
        return false;
    }
    bool numbers = true;
    while (numbers && q.next()) {
        if (list.isEmpty()) {
            keys.push_back(q.value(0).toLongLong(&numbers));
            continue;
        }
        // Read in place, into room made for exactly the keys given.
        const QString text = q.value(0).toString();
        if (text.isEmpty())
            continue;
        keys.reserve(keys.size() + size_t(text.count(QLatin1Char(','))) + 1);
        for (qsizetype from = 0; numbers && from <= text.size();) {
            qsizetype comma = text.indexOf(QLatin1Char(','), from);
            if (comma < 0)
                comma = text.size();
            keys.push_back(QStringView(text).mid(from, comma - from).toLongLong(&numbers));
            from = comma + 1;
        }
    }
    if (!numbers) {
        m_error = QSqlError(QStringLiteral("The card list's key %1 is not a number").arg(m_query.keyField));
        return false;
    }
    // A read that stops on an error (a damaged page) is no end of the list.
    if (q.lastError().isValid()) {
        m_error = q.lastError();
        return false;
    }
    return true;
}

bool CardListModel::readByKeys(qint64 first, int count, QVector<Row> &rows, QSqlRecord *names) const
{
    if (!m_connection)
        return false;
    // The keys are the database's own numbers, written in as such.
    QString list;
    QHash<qint64, int> at;
    at.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 key = m_keys[size_t(first + i)];
        list += (i ? QStringLiteral(", ") : QString()) + QString::number(key);
        at.insert(key, i);
    }
    const QString k = m_query.table + QLatin1Char('.') + m_query.key;
    // No keys: no rows, but the names of the columns.
    const QString where =
        count > 0 ? k + QStringLiteral(" IN (") + list + QLatin1Char(')') : QStringLiteral("1 = 0");
    const SqlFragment sql{QStringLiteral("SELECT ") + m_query.columns + QStringLiteral(" FROM ") +
                              m_query.from + QStringLiteral(" WHERE ") + where,
                          {},
                          {}};
    QSqlQuery q(m_connection->database());
    if (!run(q, sql)) {
        m_error = q.lastError();
        return false;
    }
    const QSqlRecord record = q.record();
    if (names)
        *names = record;
    const int keyIndex = record.indexOf(m_query.keyField);
    const int columns = record.count();
    rows = QVector<Row>(count);
    while (keyIndex >= 0 && q.next()) {
        const auto place = at.constFind(q.value(keyIndex).toLongLong());
        if (place == at.constEnd() || !rows[*place].isEmpty())
            continue;
        Row &row = rows[*place];
        row.resize(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
    }
    if (q.lastError().isValid()) {
        m_error = q.lastError();
        return false;
    }
    return true;
}

int CardListModel::rowOfKey(qint64 key) const
{
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    return found == m_keys.end() ? -1 : int(found - m_keys.begin());
}

int CardListModel::rowOfCard(qint64 cardId) const
{
    if (!m_connection || m_rowCount == 0)
        return -1;
    return rowOfKey(cardId);
}

qint64 CardListModel::cardIdAt(int row) const
{
    if (row < 0 || row >= m_rowCount || std::size_t(row) >= m_keys.size())
        return -1;
    return m_keys[std::size_t(row)];
}

int CardListModel::firstRowWhere(const SqlFragment &condition) const
{
    if (!m_connection || m_rowCount == 0 || !condition.ok())
        return -1;
    const SqlDialect &dialect = m_connection->dialect();
    SqlFragment sql{QStringLiteral("SELECT ") + m_query.table + QLatin1Char('.') + m_query.key +
                        QStringLiteral(" FROM ") + m_query.from,
                    {},
                    {}};
    appendWhere(sql, combined(m_query.where, condition));
    sql.text += QStringLiteral(" ORDER BY ") + m_query.orderBy(dialect) + dialect.pageSuffix(1, 0);
    QSqlQuery q(m_connection->database());
    if (!run(q, sql) || !q.next())
        return -1;
    // A card that meets the condition only since the list was opened is
    // not in it.
    return rowOfKey(q.value(0).toLongLong());
}

void CardListModel::keep(int number, QVector<Row> rows) const
{
    m_pages.insert(number, Page{std::move(rows), ++m_useClock});
    // The least recently used pages go.
    while (m_pages.size() > m_maxPages) {
        auto oldest = m_pages.end();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it.key() != number && (oldest == m_pages.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        m_pages.erase(oldest);
    }
}

} // namespace vantix::database
