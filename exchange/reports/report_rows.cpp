#include "exchange/reports/report_rows.h"

#include "database/connection/db_connection.h"
#include "database/sql/sql_query.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vantix::exchange {

namespace {

constexpr int kRowsPerRead = 500;

QString rowsStripBrackets(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Forward only, so that the PostgreSQL driver hands rows over as they come
// instead of collecting the whole result. A statement that fails is a read
// that failed, told in the program's words.
bool runForward(database::DbConnection &connection, QSqlQuery &q, const database::SqlFragment &sql, QString *error)
{
    q.setForwardOnly(true);
    bool ok = q.prepare(sql.text);
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok && error)
        *error = ReportCardsNotReadText(connection, q.lastError());
    return ok;
}

// The shown columns of the page, as OpenReportQuery orders them.
QList<int> visibleOf(const ReportDataSet &page, const QStringList &fields, const QStringList &shown)
{
    QList<int> visible;
    for (const QString &name : shown) {
        if (!fields.isEmpty() && !fields.contains(name, Qt::CaseInsensitive))
            continue;
        const int index = page.columnIndex(rowsStripBrackets(name));
        if (index >= 0 && !visible.contains(index))
            visible << index;
    }
    return visible;
}

} // namespace

QStringList ReportShownColumns(const ReportQueryRequest &request)
{
    return request.fields.isEmpty() ? ReportFieldNames() : request.fields;
}

ReportRows::~ReportRows() = default;

std::unique_ptr<ReportRows> ReportRows::Of(const ReportDataSet &data)
{
    std::unique_ptr<ReportRows> rows(new ReportRows);
    rows->m_page = data;
    rows->m_count = data.rowCount();
    return rows;
}

std::unique_ptr<ReportRows> ReportRows::Open(const ReportQueryRequest &request, const QStringList &columns,
                                             QString *error)
{
    // A name the database does not have: the report itself is wrong.
    const auto wrong = [error] {
        if (error)
            *error = ReportErrorText(*error);
        return nullptr;
    };
    const auto parts = ReportQueryPartsOf(request, error);
    if (!parts)
        return wrong();
    database::DbConnection &connection = *parts->connection;
    const ReportContext &c = CurrentReportContext();
    const database::SqlNames names(connection.dialect(), connection.catalogue(), c.tableName);
    const QString keyName = QStringLiteral("CardID");
    QStringList wanted;
    for (const QString &name : columns)
        if (!wanted.contains(rowsStripBrackets(name), Qt::CaseInsensitive))
            wanted << rowsStripBrackets(name);
    if (!wanted.contains(keyName, Qt::CaseInsensitive))
        wanted << keyName;
    const auto select = ReportColumnList(wanted, error);
    const auto key = names.column(keyName);
    const auto keyField = names.storedColumn(keyName);
    if (!select || !key || !keyField)
        return wrong();

    std::unique_ptr<ReportRows> rows(new ReportRows);
    rows->m_byKey = true;
    rows->m_connection = &connection;
    rows->m_select = QStringLiteral("SELECT ") + *select + QStringLiteral(" FROM ") + parts->table;
    rows->m_keyColumn = *key;
    rows->m_keyField = *keyField;
    rows->m_fields = request.fields;
    rows->m_shown = request.columnOrder.isEmpty() ? request.fields : request.columnOrder;
    if (request.fields.isEmpty() && request.columnOrder.isEmpty())
        rows->m_shown = ReportFieldNames();

    // The keys, and so the count, in one statement; it and each page of rows
    // are short reads that end before the user sees anything, so that no
    // read holds the database (SQLite's read lock) while a preview is on
    // screen.
    {
        database::SelectQuery keys;
        keys.columns = *key;
        keys.from = parts->table;
        keys.where = parts->where;
        // The key last: rows of equal sort values come in one order, the
        // same for the preview, the print chosen in it and a file.
        keys.orderBy = parts->orderBy.isEmpty() ? *key : parts->orderBy + QStringLiteral(", ") + *key;
        QSqlQuery q(connection.database());
        if (!runForward(connection, q, keys.render(connection.dialect()), error))
            return nullptr;
        while (q.next())
            rows->m_keys.push_back(q.value(0).toLongLong());
        if (q.lastError().isValid()) {
            if (error)
                *error = ReportCardsNotReadText(connection, q.lastError());
            return nullptr;
        }
    }
    rows->m_keys.shrink_to_fit();
    rows->m_count = int(rows->m_keys.size());
    // The column names, also for a report without rows.
    if (!rows->readPage()) {
        if (error)
            *error = rows->m_error;
        return nullptr;
    }
    return rows;
}

bool ReportRows::readPage()
{
    const size_t first = m_nextKey;
    const size_t count = std::min<size_t>(kRowsPerRead, m_keys.size() - first);
    QString list;
    QHash<qint64, int> at;
    at.reserve(int(count));
    for (size_t i = 0; i < count; ++i) {
        const qint64 key = m_keys[first + i];
        // The database's own numbers, written in as such.
        list += (i ? QStringLiteral(",") : QString()) + QString::number(key);
        at.insert(key, int(i));
    }
    const QString where = count > 0 ? m_keyColumn + QStringLiteral(" IN (") + list + QLatin1Char(')')
                                    : QStringLiteral("1 = 0");
    QSqlQuery q(m_connection->database());
    if (!runForward(*m_connection, q, {m_select + QStringLiteral(" WHERE ") + where, {}, {}}, &m_error))
        return false;
    const QSqlRecord record = q.record();
    m_page.columns.clear();
    for (int i = 0; i < record.count(); ++i)
        m_page.columns << record.fieldName(i);
    const int keyIndex = record.indexOf(m_keyField);
    QList<QVariantList> placed(static_cast<qsizetype>(count));
    while (keyIndex >= 0 && q.next()) {
        const auto place = at.constFind(q.value(keyIndex).toLongLong());
        if (place == at.constEnd())
            continue;
        QVariantList &row = placed[*place];
        for (int i = 0; i < record.count(); ++i)
            row << q.value(i);
    }
    if (q.lastError().isValid()) {
        m_error = ReportCardsNotReadText(*m_connection, q.lastError());
        return false;
    }
    m_page.rows.clear();
    // A row the read no longer finds is left out.
    for (QVariantList &row : placed)
        if (!row.isEmpty())
            m_page.rows << std::move(row);
    if (m_page.visible.isEmpty())
        m_page.visible = visibleOf(m_page, m_fields, m_shown);
    m_nextKey = first + count;
    m_row = -1;
    return true;
}

bool ReportRows::next()
{
    if (failed())
        return false;
    if (m_row + 1 < m_page.rowCount()) {
        ++m_row;
        return true;
    }
    if (!m_byKey || m_nextKey >= m_keys.size())
        return false;
    if (!readPage())
        return false;
    return next();
}

} // namespace vantix::exchange
