/*
 * Serves a card list to a Qt grid by reading it from the database in pages as the grid asks for
 * rows. setQuery reads the first page and, when that page comes back full, counts every row with
 * COUNT(*). rowAt then asks page(), which reads a missing page through readPage and caches it with
 * keep, dropping the least recently used pages beyond m_maxPages. readPage prefers a keyset read
 * that continues from a held neighbouring page, using a condition built by before(), and otherwise
 * reads with an OFFSET from whichever end of the list is nearer. rowOfCard and firstRowWhere find
 * a row's position by counting the rows before it with rowBefore, and the page cache and last
 * error are mutable so const accessors can read from the database.
 */
#include "database/card_list_model.h"

#include "database/db_connection.h"
#include "database/sql_dialect.h"
#include "foundation/text_case.h"

#include <QColor>
#include <QSqlQuery>

#include <algorithm>

namespace vantix::database {

namespace {

// The condition of the list, with an extra one ANDed when given.
SqlFragment combined(const SqlFragment &where, const SqlFragment &extra)
{
    // With no extra condition the list's own fragment is returned unchanged, bind values included.
    if (extra.isEmpty())
        return where;
    if (where.isEmpty())
        return extra;
    // Both conditions are parenthesised so that an OR inside either cannot bind across the AND,
    // and the values follow in the same order as their placeholders appear in the text.
    return {QLatin1Char('(') + where.text + QStringLiteral(") AND (") + extra.text + QLatin1Char(')'),
            where.values + extra.values,
            {}};
}

// Adds a WHERE only when there is a condition and appends its bind values after any already in
// sql, so that positional placeholders stay in text order.
void appendWhere(SqlFragment &sql, const SqlFragment &where)
{
    if (where.isEmpty())
        return;
    sql.text += QStringLiteral(" WHERE ") + where.text;
    sql.values += where.values;
}

// Prepares the statement, binds the values positionally in the fragment's order and executes it;
// it returns false on a failed prepare or exec, leaving the reason in q.lastError().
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

// The effective direction is the list's own direction flipped when reversed is set, so a
// descending list read reversed uses ASC terms. The sort column term comes from the dialect, and
// the key always follows as a tie breaker so that the order is total.
QString CardListQuery::orderBy(const SqlDialect &dialect, bool reversed) const
{
    const bool descending = this->descending != reversed;
    QString order;
    if (!sortColumn.isEmpty())
        order = dialect.orderTerm(table + QLatin1Char('.') + sortColumn, descending) + QStringLiteral(", ");
    return order + table + QLatin1Char('.') + key +
           (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

// The same SELECT that readRows builds, but with no extra condition and no paging suffix.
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

// Clears only what belongs to one opened statement; the connection, query, record and header
// titles are left to the callers, and the paging settings stay.
void CardListModel::resetState()
{
    m_pages.clear();
    m_rowCount = 0;
    m_keyIndex = -1;
    m_sortIndex = -1;
    m_error = QSqlError();
}

bool CardListModel::setQuery(DbConnection &connection, const CardListQuery &query)
{
    // All of setQuery runs inside one model reset, so views see the new row count and the new
    // columns together.
    beginResetModel();
    // The old column names are kept to decide further down whether the stored header titles still
    // fit.
    const QSqlRecord previous = m_record;
    resetState();
    m_connection = &connection;
    m_query = query;
    QVector<Row> first;
    QSqlRecord names;
    // Reads the first page from offset 0 and also takes the result's column names.
    bool ok = readRows({}, false, 0, m_pageSize, first, &names);
    // A short first page is the whole list, so no count query is needed; for example, a page size
    // of 256 and 40 rows give a row count of 40.
    if (ok && first.size() < m_pageSize) {
        m_rowCount = int(first.size());
    } else if (ok) {
        // A page that came back full: the database counts the rest.
        SqlFragment count{QStringLiteral("SELECT COUNT(*) FROM ") + m_query.from, {}, {}};
        appendWhere(count, m_query.where);
        QSqlQuery q(m_connection->database());
        ok = run(q, count) && q.next();
        // The count is clamped to INT_MAX because the row count is an int.
        if (ok)
            m_rowCount = int(std::min<qint64>(q.value(0).toLongLong(), INT_MAX));
        else
            m_error = q.lastError();
    }
    // On any failure the state is cleared again, but the error is saved first because resetState
    // wipes it.
    if (!ok) {
        const QSqlError error = m_error;
        resetState();
        // Always a reason to show, also when the driver gave none.
        m_error = error.isValid() ? error
                                  : QSqlError(QStringLiteral("The card list could not be read"), QString(),
                                              QSqlError::UnknownError);
        // No columns either, so the view shows an empty list.
        names = QSqlRecord();
    }
    // Only the names are kept here; record() fills in the values row by row.
    names.clearValues();
    m_record = names;
    // Titles set through setHeaderData survive a reopen only when every column name matches in the
    // same order.
    bool sameColumns = previous.count() == m_record.count();
    for (int i = 0; sameColumns && i < m_record.count(); ++i)
        sameColumns = previous.fieldName(i) == m_record.fieldName(i);
    if (!sameColumns)
        m_headers.clear();
    // One title table per column, so that setHeaderData and headerData can index it by section.
    m_headers.resize(m_record.count());
    // -1 when the key is not in the result: readPage then cannot continue from neighbouring pages,
    // and firstRowWhere returns -1.
    m_keyIndex = m_record.indexOf(m_query.keyField);
    m_sortIndex = m_query.sortField.isEmpty() ? -1 : m_record.indexOf(m_query.sortField);
    // The first page, already read, becomes page 0, so the view's first requests need no second
    // read.
    if (ok)
        keep(0, std::move(first));
    endResetModel();
    return ok;
}

// Also forgets the connection, so rowAt returns null and readRows fails until setQuery is called
// again.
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
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rowCount;
}

int CardListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles carry values, and both give the same cell value.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // rowAt may read a page from the database here; a row it cannot supply shows as empty.
    const Row *row = rowAt(index.row());
    if (!row || index.column() < 0 || index.column() >= row->size())
        return {};
    return row->at(index.column());
}

QVariant CardListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A title set for editing shows too, as in Qt's SQL models.
    const QHash<int, QVariant> &titles = m_headers.at(section);
    // A title stored for exactly this role wins.
    if (const auto stored = titles.constFind(role); stored != titles.constEnd())
        return *stored;
    if (const auto edit = titles.constFind(Qt::EditRole);
        role == Qt::DisplayRole && edit != titles.constEnd())
        return *edit;
    // Without a stored title, the column's name in the result is shown.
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
    // Checked against m_headers, which setQuery sizes to the column count, so nothing can be set
    // before a query is opened.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return false;
    // Replaces any earlier value stored for the same role.
    m_headers[section].insert(role, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

QSqlRecord CardListModel::record(int row) const
{
    // Starts from the names without values, so a row outside the list returns the names alone.
    QSqlRecord result = m_record;
    if (const Row *values = rowAt(row))
        for (int i = 0; i < values->size() && i < result.count(); ++i)
            result.setValue(i, values->at(i));
    return result;
}

// Built from the query as it was opened; for example, sort field Name with descending set gives
// "Name DESC".
QString CardListModel::sortText() const
{
    if (m_query.sortField.isEmpty())
        return {};
    return m_query.sortField + (m_query.descending ? QStringLiteral(" DESC") : QString());
}

// Only passes the text on to the handler; the model itself never reorders.
void CardListModel::requestSort(const QString &sortText)
{
    if (m_sortHandler)
        m_sortHandler(sortText);
}

void CardListModel::setPaging(int pageSize, int maxPages)
{
    // Pages are cleared because page numbers depend on the page size; the rows are read again on
    // demand.
    m_pageSize = std::max(1, pageSize);
    m_maxPages = std::max(2, maxPages);
    m_pages.clear();
}

int CardListModel::heldRows() const
{
    // The sum over the cached pages, which is at most maxPages times pageSize rows.
    int rows = 0;
    for (const Page &p : m_pages)
        rows += int(p.rows.size());
    return rows;
}

const CardListModel::Row *CardListModel::rowAt(int row) const
{
    // Null outside the counted rows or without a connection.
    if (row < 0 || row >= m_rowCount || !m_connection)
        return nullptr;
    // The row maps to page row / pageSize and slot row % pageSize; for example, row 600 with 256
    // rows per page is slot 88 of page 2.
    const Page &p = page(row / m_pageSize);
    const int at = row % m_pageSize;
    // A page that came back shorter than expected leaves its missing slots as null rows.
    return at < p.rows.size() ? &p.rows[at] : nullptr;
}

// A missing page is read and cached, even when its read failed and it holds fewer rows or none, so
// it is not read again until it is evicted or the list is reopened.
const CardListModel::Page &CardListModel::page(int number) const
{
    auto found = m_pages.find(number);
    if (found == m_pages.end()) {
        keep(number, readPage(number));
        found = m_pages.find(number);
    }
    // Each use takes the next clock value, and keep evicts the page with the smallest value.
    found->lastUse = ++m_useClock;
    return *found;
}

QVector<CardListModel::Row> CardListModel::readPage(int number) const
{
    // Computed as qint64 so that number * pageSize cannot overflow an int.
    const qint64 start = qint64(number) * m_pageSize;
    // At most one page, fewer on the last one; for example, 600 rows and page 2 give start 512 and
    // count 88.
    const int count = int(std::min<qint64>(m_pageSize, m_rowCount - start));
    QVector<Row> rows;
    // A page past the counted rows is empty and needs no query.
    if (count <= 0)
        return rows;
    // When the sort column is missing from the result, a row counts as having a NULL sort value.
    auto sortIsNull = [this](const Row &r) { return m_sortIndex < 0 || r.at(m_sortIndex).isNull(); };
    // Scrolling on from a held page: the rows after its last one (or before
    // the first one of the page below), which needs no OFFSET.
    if (m_keyIndex >= 0) {
        const auto previous = m_pages.constFind(number - 1);
        // Only a full previous page is used, so that its last row is the one right before this
        // page.
        if (previous != m_pages.constEnd() && previous->rows.size() == m_pageSize) {
            const Row &last = previous->rows.last();
            // before() with reversed set yields the rows after the given one in list order, read
            // forward from offset 0.
            if (readRows(before(last.at(m_keyIndex), sortIsNull(last), true), false, 0, count, rows))
                return rows;
            // A failed keyset read falls through to the next way of reading, starting again from
            // no rows.
            rows.clear();
        }
        const auto next = m_pages.constFind(number + 1);
        if (next != m_pages.constEnd() && !next->rows.isEmpty()) {
            const Row &first = next->rows.first();
            // These are the rows before the next page's first row, read in reversed order so that
            // the nearest ones come first, then turned back into list order.
            if (readRows(before(first.at(m_keyIndex), sortIsNull(first), false), true, 0, count, rows)) {
                std::reverse(rows.begin(), rows.end());
                return rows;
            }
            rows.clear();
        }
    }
    // A jump: counted from the nearer end, so the last page is as quick
    // as the first.
    const qint64 fromEnd = m_rowCount - start - count;
    bool read = false;
    if (fromEnd < start) {
        read = readRows({}, true, fromEnd, count, rows);
        if (read)
            std::reverse(rows.begin(), rows.end());
    } else {
        read = readRows({}, false, start, count, rows);
    }
    // A page that cannot be read is an error, not a shorter list.
    if (!read && m_readErrorHandler)
        m_readErrorHandler(m_error);
    return rows;
}

// The dialect's page suffix limits the statement to count rows from offset, and the loop also
// stops at count. On failure the reason is stored in m_error and false is returned.
bool CardListModel::readRows(const SqlFragment &extra, bool reversed, qint64 offset, int count,
                             QVector<Row> &rows, QSqlRecord *names) const
{
    if (!m_connection)
        return false;
    const SqlDialect &dialect = m_connection->dialect();
    SqlFragment sql{
        QStringLiteral("SELECT ") + m_query.columns + QStringLiteral(" FROM ") + m_query.from, {}, {}};
    // The extra condition is ANDed with the list's own, and the list's values come first.
    appendWhere(sql, combined(m_query.where, extra));
    sql.text +=
        QStringLiteral(" ORDER BY ") + m_query.orderBy(dialect, reversed) + dialect.pageSuffix(count, offset);
    QSqlQuery q(m_connection->database());
    if (!run(q, sql)) {
        m_error = q.lastError();
        return false;
    }
    // Column names are taken only when asked for, as setQuery does for the first page.
    if (names)
        *names = q.record();
    const int columns = q.record().count();
    while (rows.size() < count && q.next()) {
        Row row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        rows.push_back(std::move(row));
    }
    // A read that stops on an error (a damaged page) is no end of the list.
    if (q.lastError().isValid()) {
        m_error = q.lastError();
        return false;
    }
    return true;
}

SqlFragment CardListModel::before(const QVariant &key, bool sortIsNull, bool reversed) const
{
    // The list's order (or its reverse): the sort column with NULL lowest,
    // then the key.
    const bool descending = m_query.descending != reversed;
    const QString k = m_query.table + QLatin1Char('.') + m_query.key;
    // In descending order, "before" means a larger value.
    const QString lessOrMore = descending ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
    // Key order only: one comparison of the key against the bound key.
    if (m_query.sortColumn.isEmpty())
        return {k + lessOrMore, {key}, {}};
    const QString s = m_query.table + QLatin1Char('.') + m_query.sortColumn;
    // The row's own sort value is read by the database, so it compares with
    // the column's type and collation exactly as the ORDER BY does.
    const QString value = QStringLiteral("(SELECT k_row.%1 FROM %2 k_row WHERE k_row.%3 = ?)")
                              .arg(m_query.sortColumn, m_query.table, m_query.key);
    if (!descending) {
        // With NULL lowest, a row whose sort value is NULL has before it only the other NULL rows
        // with a smaller key.
        if (sortIsNull)
            return {QStringLiteral("(%1 IS NULL AND %2 < ?)").arg(s, k), {key}, {}};
        // A non-NULL row has before it every NULL row, every row with a smaller sort value, and
        // equal ones with a smaller key. The key is bound three times, once for each placeholder:
        // two in the subquery copies and one in the key comparison.
        return {QStringLiteral("(%1 IS NULL OR %1 < %3 OR (%1 = %3 AND %2 < ?))").arg(s, k, value),
                {key, key, key},
                {}};
    }
    // Descending puts NULL last, so a NULL row has before it every non-NULL row and the NULL rows
    // with a larger key.
    if (sortIsNull)
        return {QStringLiteral("(%1 IS NOT NULL OR %2 > ?)").arg(s, k), {key}, {}};
    // For a non-NULL row in descending order, the rows before it are larger sort values or equal
    // ones with a larger key; NULL rows lie after it.
    return {QStringLiteral("(%1 > %3 OR (%1 = %3 AND %2 > ?))").arg(s, k, value), {key, key, key}, {}};
}

// A card's row index equals the number of listed rows before it in list order, so COUNT(*) gives
// the position directly; three rows before it means row 3.
int CardListModel::rowBefore(const QVariant &key, bool sortIsNull) const
{
    SqlFragment count{QStringLiteral("SELECT COUNT(*) FROM ") + m_query.from, {}, {}};
    appendWhere(count, combined(m_query.where, before(key, sortIsNull, false)));
    QSqlQuery q(m_connection->database());
    // -1 on a failed query, and in this case the error is not stored in m_error.
    if (!run(q, count) || !q.next())
        return -1;
    const qint64 row = q.value(0).toLongLong();
    // A card counted past the list as it was opened was added since.
    return row < m_rowCount ? int(row) : -1;
}

// Reads the card's sort value, or its key when unsorted, only to learn whether it is NULL, then
// counts the rows before it. A card that fails the list's condition yields no row and gives -1.
int CardListModel::rowOfCard(qint64 cardId) const
{
    if (!m_connection || m_rowCount == 0)
        return -1;
    const QString k = m_query.table + QLatin1Char('.') + m_query.key;
    const QString column =
        m_query.sortColumn.isEmpty() ? k : m_query.table + QLatin1Char('.') + m_query.sortColumn;
    SqlFragment sql{QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + m_query.from, {}, {}};
    appendWhere(sql, combined(m_query.where, {k + QStringLiteral(" = ?"), {cardId}, {}}));
    QSqlQuery q(m_connection->database());
    if (!run(q, sql) || !q.next())
        return -1;
    return rowBefore(cardId, !m_query.sortColumn.isEmpty() && q.value(0).isNull());
}

int CardListModel::firstRowWhere(const SqlFragment &condition) const
{
    // Needs the key in the result, and a condition whose ok() is false gives -1.
    if (!m_connection || m_rowCount == 0 || m_keyIndex < 0 || !condition.ok())
        return -1;
    QVector<Row> rows;
    // Reads only the first match in list order.
    if (!readRows(condition, false, 0, 1, rows) || rows.isEmpty())
        return -1;
    const Row &first = rows.first();
    return rowBefore(first.at(m_keyIndex), m_sortIndex < 0 || first.at(m_sortIndex).isNull());
}

// Stores or replaces the page with a fresh use stamp, then evicts down to maxPages, never the page
// just stored; with maxPages of at least 2 another page is always found.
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
