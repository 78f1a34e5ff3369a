#include "exchange/invoicing/invoice_row_model.h"

#include "database/connection/db_connection.h"
#include "database/sql/sql_dialect.h"

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>
#include <QSqlQuery>

#include <algorithm>

namespace vantix::exchange {

namespace {

bool runInvoiceSql(QSqlQuery &q, const database::SqlFragment &sql)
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

database::SqlFragment invoiceSelect(const QString &columns, const InvoiceQuery &query)
{
    database::SqlFragment sql{
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + query.table, {}, {}};
    if (!query.where.isEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + query.where.text;
        sql.values = query.where.values;
    }
    return sql;
}

} // namespace

InvoiceRowModel::InvoiceRowModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

bool InvoiceRowModel::setQuery(database::DbConnection &connection, const InvoiceQuery &query)
{
    beginResetModel();
    m_pages.clear();
    m_keys.clear();
    m_error = QSqlError();
    m_connection = &connection;
    m_query = query;
    QVector<Row> first;
    QSqlRecord names;
    bool ok = readKeys(m_keys);
    if (ok)
        ok = readByKeys(m_keys.mid(0, m_pageSize), first, &names);
    if (!ok) {
        m_keys.clear();
        if (!m_error.isValid())
            m_error = QSqlError(QStringLiteral("The invoicing basis could not be read"), QString(),
                                QSqlError::UnknownError);
        names = QSqlRecord();
    }
    names.clearValues();
    m_record = names;
    m_alignRight = columnIndex(QStringLiteral("Antal"));
    if (ok)
        keep(0, std::move(first));
    endResetModel();
    return ok;
}

void InvoiceRowModel::clear()
{
    beginResetModel();
    m_pages.clear();
    m_keys.clear();
    m_record = QSqlRecord();
    m_connection = nullptr;
    m_query = {};
    endResetModel();
}

QStringList InvoiceRowModel::columnNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names << m_record.fieldName(i);
    return names;
}

int InvoiceRowModel::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_record.count(); ++i)
        if (m_record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void InvoiceRowModel::rowsChanged(const QList<RowRange> &ranges)
{
    const int last = columnCount() - 1;
    if (last < 0)
        return;
    for (const RowRange &range : ranges)
        emit dataChanged(index(range.first, 0), index(range.second, last),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

void InvoiceRowModel::setTitles(const QStringList &titles)
{
    m_titles = titles;
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int InvoiceRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int InvoiceRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant InvoiceRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool marked = m_marks && m_marks->isMarked(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        ++m_cellReads;
        const Row *row = rowAt(index.row());
        return row && index.column() < row->size() ? CellText(row->at(index.column())) : QString();
    }
    case Qt::BackgroundRole:
        return marked ? QVariant(QGuiApplication::palette().brush(QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
        return marked ? QVariant(QGuiApplication::palette().brush(QPalette::HighlightedText)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == m_alignRight ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant InvoiceRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    return section < m_titles.size() ? m_titles[section] : m_record.fieldName(section);
}

QString InvoiceRowModel::CellText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

bool InvoiceRowModel::forEachCell(int column, const std::function<void(qint64, const QString &)> &each) const
{
    if (!m_connection || column < 0 || column >= m_record.count())
        return false;
    const auto quoted = m_connection->dialect().quoteIdentifier(m_record.fieldName(column));
    QSqlQuery q(m_connection->database());
    if (!runInvoiceSql(q, invoiceSelect(m_query.key + QStringLiteral(", ") + quoted, m_query))) {
        m_error = q.lastError();
        return false;
    }
    while (q.next())
        each(q.value(0).toLongLong(), CellText(q.value(1)));
    if (q.lastError().isValid()) {
        m_error = q.lastError();
        return false;
    }
    return true;
}

bool InvoiceRowModel::forEachRow(const QList<qint64> &keys,
                                 const std::function<bool(const QVector<QVariant> &)> &each) const
{
    for (qsizetype first = 0; first < keys.size(); first += m_pageSize) {
        QVector<Row> rows;
        if (!readByKeys(keys.mid(first, m_pageSize), rows))
            return false;
        for (const Row &row : rows)
            if (!row.isEmpty() && !each(row))
                return true;
    }
    return true;
}

void InvoiceRowModel::setPaging(int pageSize, int maxPages)
{
    m_pageSize = std::max(1, pageSize);
    m_maxPages = std::max(2, maxPages);
    m_pages.clear();
}

const InvoiceRowModel::Row *InvoiceRowModel::rowAt(int row) const
{
    if (row < 0 || row >= m_keys.size() || !m_connection)
        return nullptr;
    const int number = row / m_pageSize;
    auto found = m_pages.find(number);
    if (found == m_pages.end()) {
        QVector<Row> rows;
        // A page that cannot be read shows empty; the grid goes on.
        readByKeys(m_keys.mid(qsizetype(number) * m_pageSize, m_pageSize), rows);
        keep(number, std::move(rows));
        found = m_pages.find(number);
    }
    found->lastUse = ++m_useClock;
    const int at = row % m_pageSize;
    return at < found->rows.size() && !found->rows[at].isEmpty() ? &found->rows[at] : nullptr;
}

bool InvoiceRowModel::readKeys(QList<qint64> &keys) const
{
    const database::SqlDialect &dialect = m_connection->dialect();
    // One text of every key where the engine makes it, else a row a key.
    const QString list = dialect.orderedNumberList(m_query.key, m_query.orderBy);
    database::SqlFragment sql = invoiceSelect(list.isEmpty() ? m_query.key : list, m_query);
    if (list.isEmpty())
        sql.text += QStringLiteral(" ORDER BY ") + m_query.orderBy;
    QSqlQuery q(m_connection->database());
    if (!runInvoiceSql(q, sql)) {
        m_error = q.lastError();
        return false;
    }
    bool numbers = true;
    while (numbers && q.next()) {
        if (list.isEmpty()) {
            keys.push_back(q.value(0).toLongLong(&numbers));
            continue;
        }
        const QString text = q.value(0).toString();
        if (text.isEmpty())
            continue;
        keys.reserve(keys.size() + text.count(QLatin1Char(',')) + 1);
        for (qsizetype from = 0; numbers && from <= text.size();) {
            qsizetype comma = text.indexOf(QLatin1Char(','), from);
            if (comma < 0)
                comma = text.size();
            keys.push_back(QStringView(text).mid(from, comma - from).toLongLong(&numbers));
            from = comma + 1;
        }
    }
    if (!numbers) {
        m_error = QSqlError(QStringLiteral("The key %1 is not a number").arg(m_query.keyField));
        return false;
    }
    // A read that stops on an error is no end of the list.
    if (q.lastError().isValid()) {
        m_error = q.lastError();
        return false;
    }
    keys.squeeze();
    return true;
}

bool InvoiceRowModel::readByKeys(const QList<qint64> &keys, QVector<Row> &rows, QSqlRecord *names) const
{
    if (!m_connection)
        return false;
    // The keys are the database's own numbers, written in as such.
    QString list;
    QHash<qint64, int> at;
    at.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        list += (i ? QStringLiteral(", ") : QString()) + QString::number(keys[i]);
        at.insert(keys[i], i);
    }
    // No keys: no rows, but the names of the columns.
    const database::SqlFragment sql{
        QStringLiteral("SELECT ") + m_query.columns + QStringLiteral(" FROM ") + m_query.table +
            QStringLiteral(" WHERE ") +
            (keys.isEmpty() ? QStringLiteral("1 = 0")
                            : m_query.key + QStringLiteral(" IN (") + list + QLatin1Char(')')),
        {},
        {}};
    QSqlQuery q(m_connection->database());
    if (!runInvoiceSql(q, sql)) {
        m_error = q.lastError();
        return false;
    }
    const QSqlRecord record = q.record();
    if (names)
        *names = record;
    const int keyIndex = record.indexOf(m_query.keyField);
    const int columns = record.count();
    rows = QVector<Row>(keys.size());
    while (keyIndex >= 0 && q.next()) {
        const auto place = at.constFind(q.value(keyIndex).toLongLong());
        if (place == at.constEnd() || !rows[*place].isEmpty())
            continue;
        Row &row = rows[*place];
        row.resize(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        ++m_rowsRead;
    }
    if (q.lastError().isValid()) {
        m_error = q.lastError();
        return false;
    }
    return true;
}

void InvoiceRowModel::keep(int number, QVector<Row> rows) const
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

} // namespace vantix::exchange
