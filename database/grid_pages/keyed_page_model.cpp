#include "database/grid_pages/keyed_page_model.h"

#include "database/connection/db_connection.h"
#include "foundation/language/language.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSqlQuery>

#include <algorithm>

namespace vantix::database {

KeyedPageModel::KeyedPageModel(QObject *parent)
    : PagedTableModel(parent)
{}

bool KeyedPageModel::setQuery(DbConnection &connection, const KeyedQuery &query, const QString &failureText)
{
    beginResetModel();
    m_keys = QList<qint64>(); // let go of the old keys before the new ones are read
    m_gone.clear();
    m_kept.clear();
    m_readWithGone.clear();
    resetRows(&connection, 0);
    m_query = query;
    QVector<GridRow> first;
    QSqlRecord names;
    QSqlError error;
    const bool ok = readQuery(connection, m_query, m_keys, first, names, error);
    if (!ok) {
        m_keys.clear();
        // Always a reason to show, also when the driver gave none.
        if (!error.isValid())
            error = QSqlError(failureText, QString(), QSqlError::UnknownError);
        names = QSqlRecord();
    }
    takeRows(connection, std::move(first), names);
    setError(ok ? QSqlError() : error);
    endResetModel();
    return ok;
}

bool KeyedPageModel::reorder(const KeyedQuery &query, QSqlError &error)
{
    DbConnection *on = connection();
    if (!on) {
        error = QSqlError(QStringLiteral("The grid has no connection"), QString(), QSqlError::ConnectionError);
        return false;
    }
    QList<qint64> keys;
    QVector<GridRow> first;
    QSqlRecord names;
    if (!readQuery(*on, query, keys, first, names, error)) {
        if (!error.isValid())
            error = QSqlError(QStringLiteral("The rows could not be read"), QString(), QSqlError::UnknownError);
        return false;
    }
    beginResetModel();
    m_keys = std::move(keys);
    m_gone.clear();
    m_kept.clear();
    m_readWithGone.clear();
    m_query = query;
    takeRows(*on, std::move(first), names);
    setError(QSqlError());
    endResetModel();
    return true;
}

bool KeyedPageModel::readQuery(DbConnection &connection, const KeyedQuery &query, QList<qint64> &keys,
                               QVector<GridRow> &first, QSqlRecord &names, QSqlError &error)
{
    // The condition and the order run once, for the keys; the first page
    // and every later one are read by key, on the grid's connection.
    const KeyedQuery held = m_query;
    m_query = query; // the columns and key the rows are read by
    bool ok = ReadKeyList(connection, query, keys, error);
    if (ok)
        ok = readByKeys(keys.constData(), int(std::min<qsizetype>(pageSize(), keys.size())), first, error, &names);
    m_query = held;
    if (!ok && !error.isValid())
        error = connection.database().lastError();
    return ok;
}

void KeyedPageModel::takeRows(DbConnection &connection, QVector<GridRow> first, const QSqlRecord &names)
{
    resetRows(&connection, int(std::min<qsizetype>(m_keys.size(), INT_MAX)));
    setColumns(names);
    if (!m_keys.isEmpty())
        keepFirstPage(std::move(first));
    if (m_marks)
        m_marks->setRows(m_keys);
}

void KeyedPageModel::clear()
{
    beginResetModel();
    m_keys = QList<qint64>(); // let go of the old keys before the new ones are read
    m_gone.clear();
    m_kept.clear();
    m_readWithGone.clear();
    resetRows(nullptr, 0);
    m_query = {};
    setColumns({});
    if (m_marks)
        m_marks->setRows(m_keys);
    endResetModel();
}

qint64 KeyedPageModel::keyAt(int row) const
{
    return row >= 0 && row < m_keys.size() ? m_keys[row] : -1;
}

int KeyedPageModel::rowOfKey(qint64 key) const
{
    const qsizetype row = m_keys.indexOf(key);
    return row < 0 ? -1 : int(row);
}

void KeyedPageModel::setMarks(RowMarks *marks)
{
    m_marks = marks;
    if (m_marks)
        m_marks->setRows(m_keys);
}

void KeyedPageModel::rowsChanged(const QList<RowRange> &ranges)
{
    const int last = columnCount() - 1;
    if (last < 0)
        return;
    for (const RowRange &range : ranges)
        emit dataChanged(index(range.first, 0), index(range.second, last), {Qt::BackgroundRole, Qt::ForegroundRole});
}

QVariant KeyedPageModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && m_marks && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        if (!m_marks->isMarked(index.row()))
            return {};
        return QGuiApplication::palette().brush(role == Qt::BackgroundRole ? QPalette::Highlight
                                                                           : QPalette::HighlightedText);
    }
    // Read first: the read of its page finds a row gone. Never an empty row
    // or the values of a card that is no more.
    const QVariant value = PagedTableModel::data(index, role);
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole) && !m_gone.isEmpty() &&
        isRowGone(index.row()))
        return GoneText();
    return value;
}

QString KeyedPageModel::GoneText()
{
    return TranslateText(QStringLiteral("(deleted)"), QStringLiteral("(borttaget)"));
}

bool KeyedPageModel::isRowGone(int row) const
{
    return row >= 0 && row < m_keys.size() && m_gone.contains(m_keys[row]);
}

void KeyedPageModel::markGone(qint64 key)
{
    const int row = rowOfKey(key);
    if (row < 0 || m_gone.contains(key))
        return;
    m_gone.insert(key);
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit rowsGone();
}

bool KeyedPageModel::readRows(qint64 first, int count, QVector<GridRow> &rows, QSqlError &error) const
{
    if (first < 0 || first + count > m_keys.size())
        return false;
    const qint64 *keys = m_keys.constData() + first;
    QVector<int> unkept; // the rows read by key
    QVector<qint64> unkeptKeys;
    QVector<qint64> toAsk; // kept rows shown again: are their cards still there?
    for (int i = 0; i < count; ++i) {
        const auto kept = m_kept.constFind(keys[i]);
        if (kept == m_kept.constEnd()) {
            unkept << i;
            unkeptKeys << keys[i];
        } else if (!kept->justRead) {
            toAsk << keys[i];
        }
    }
    if (unkept.size() == count) {
        if (!readByKeys(keys, count, rows, error))
            return false;
    } else {
        // Rows held are shown again only while their cards are there: their
        // keys are read, the rest of them is not. Beside a lock the grid
        // knows, rows all held show as they were: its retry reads the rows
        // shown again once the lock goes.
        const bool ask = !toAsk.isEmpty() && !(unkeptKeys.isEmpty() && readsRefused());
        QSet<qint64> present;
        if (ask && !readPresentKeys(toAsk, present, error))
            return false;
        QVector<GridRow> read;
        if (!unkeptKeys.isEmpty() && !readByKeys(unkeptKeys.constData(), int(unkeptKeys.size()), read, error))
            return false;
        rows = QVector<GridRow>(count);
        for (int j = 0; j < unkept.size(); ++j)
            rows[unkept[j]] = std::move(read[j]);
        for (int i = 0; i < count; ++i)
            if (rows[i].isEmpty()) {
                KeptRow held = m_kept.take(keys[i]);
                if (held.justRead || !ask || present.contains(keys[i]))
                    rows[i] = std::move(held.values);
            }
    }
    // A key whose row is no more: the card was deleted since the keys were
    // read.
    bool found = false;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].isEmpty() && !m_gone.contains(m_keys[first + i])) {
            m_gone.insert(m_keys[first + i]);
            found = true;
        }
    if (found) {
        // The rows beside them were read just now: taking the gone out asks
        // nothing more of them.
        for (int i = 0; i < rows.size(); ++i)
            if (!rows[i].isEmpty())
                m_readWithGone.insert(m_keys[first + i]);
        emit rowsGone();
    }
    return true;
}

bool KeyedPageModel::readPresentKeys(const QVector<qint64> &keys, QSet<qint64> &present, QSqlError &error) const
{
    if (!connection()) {
        error = QSqlError(QStringLiteral("The grid has no connection"), QString(), QSqlError::ConnectionError);
        return false;
    }
    // The keys are the database's own numbers, written in as such.
    QString list;
    for (const qint64 key : keys)
        list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(key);
    QSqlQuery q(connection()->database());
    if (!RunForward(q, {QStringLiteral("SELECT ") + m_query.key + QStringLiteral(" FROM ") + m_query.from +
                            QStringLiteral(" WHERE ") + m_query.key + QStringLiteral(" IN (") + list +
                            QLatin1Char(')'),
                        {},
                        {}})) {
        error = q.lastError();
        return false;
    }
    while (q.next())
        present.insert(q.value(0).toLongLong());
    if (q.lastError().isValid()) {
        error = q.lastError();
        return false;
    }
    return true;
}

void KeyedPageModel::pageShownAgain(int number)
{
    const QVector<GridRow> *rows = heldPage(number);
    if (!rows)
        return;
    // The rows stay; only whether their cards are still there is read.
    const qint64 first = qint64(number) * pageSize();
    QVector<qint64> keys;
    for (int i = 0; i < rows->size() && first + i < m_keys.size(); ++i)
        if (!rows->at(i).isEmpty() && !m_gone.contains(m_keys[first + i]))
            keys << m_keys[first + i];
    if (keys.isEmpty())
        return;
    QSet<qint64> present;
    QSqlError error;
    if (!readPresentKeys(keys, present, error)) {
        heldRowsRefused(error);
        return;
    }
    bool found = false;
    for (const qint64 key : std::as_const(keys))
        found = !present.contains(key) || found;
    if (!found)
        return;
    // Asked about just now: taking the gone out asks nothing more of them.
    for (const qint64 key : std::as_const(keys))
        if (present.contains(key))
            m_readWithGone.insert(key);
    for (const qint64 key : std::as_const(keys))
        if (!present.contains(key))
            markGone(key);
}

bool KeyedPageModel::findGoneKeys(QSqlError &error)
{
    if (!connection()) {
        error = QSqlError(QStringLiteral("The grid has no connection"), QString(), QSqlError::ConnectionError);
        return false;
    }
    // Every key of the table, whatever the condition: a card that no longer
    // meets it is no card gone.
    KeyedQuery every = m_query;
    every.where = {};
    every.orderBy = m_query.key;
    QList<qint64> there;
    if (!ReadKeyList(*connection(), every, there, error))
        return false;
    std::sort(there.begin(), there.end());
    bool found = false;
    for (const qint64 key : std::as_const(m_keys))
        if (!std::binary_search(there.cbegin(), there.cend(), key) && !m_gone.contains(key)) {
            m_gone.insert(key);
            found = true;
        }
    if (found) {
        if (columnCount() > 0 && rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit rowsGone();
    }
    return true;
}

bool KeyedPageModel::forEachValue(int column, const std::function<void(qint64, const QVariant &)> &each) const
{
    if (!connection() || column < 0 || column >= columnCount())
        return false;
    const auto quoted = connection()->dialect().quoteIdentifier(fieldName(column));
    QSqlQuery q(connection()->database());
    if (!RunForward(q, m_query.select(m_query.key + QStringLiteral(", ") + quoted))) {
        setError(q.lastError());
        return false;
    }
    while (q.next())
        each(q.value(0).toLongLong(), q.value(1));
    if (q.lastError().isValid()) {
        setError(q.lastError());
        return false;
    }
    return true;
}

bool KeyedPageModel::forEachRow(const QList<qint64> &keys, const std::function<bool(const GridRow &)> &each) const
{
    for (qsizetype first = 0; first < keys.size(); first += pageSize()) {
        QVector<GridRow> rows;
        QSqlError error;
        if (!readByKeys(keys.constData() + first, int(std::min<qsizetype>(pageSize(), keys.size() - first)), rows,
                        error)) {
            setError(error);
            return false;
        }
        for (const GridRow &row : rows)
            if (!row.isEmpty() && !each(row))
                return true;
    }
    return true;
}

bool KeyedPageModel::readByKeys(const qint64 *keys, int count, QVector<GridRow> &rows, QSqlError &error,
                                QSqlRecord *names) const
{
    if (!connection()) {
        error = QSqlError(QStringLiteral("The grid has no connection"), QString(), QSqlError::ConnectionError);
        return false;
    }
    // The keys are the database's own numbers, written in as such.
    QString list;
    QHash<qint64, int> at;
    at.reserve(count);
    for (int i = 0; i < count; ++i) {
        list += (i ? QStringLiteral(", ") : QString()) + QString::number(keys[i]);
        at.insert(keys[i], i);
    }
    // No keys: no rows, but the names of the columns.
    const SqlFragment sql{QStringLiteral("SELECT ") + m_query.columns + QStringLiteral(" FROM ") + m_query.from +
                              QStringLiteral(" WHERE ") +
                              (count > 0 ? m_query.key + QStringLiteral(" IN (") + list + QLatin1Char(')')
                                         : QStringLiteral("1 = 0")),
                          {},
                          {}};
    QSqlQuery q(connection()->database());
    if (!RunForward(q, sql)) {
        error = q.lastError();
        return false;
    }
    const QSqlRecord record = q.record();
    if (names)
        *names = record;
    const int keyIndex = record.indexOf(m_query.keyField);
    const int columns = record.count();
    rows = QVector<GridRow>(count);
    while (keyIndex >= 0 && q.next()) {
        const auto place = at.constFind(q.value(keyIndex).toLongLong());
        if (place == at.constEnd() || !rows[*place].isEmpty())
            continue;
        GridRow &row = rows[*place];
        row.resize(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        ++m_rowsRead;
    }
    if (q.lastError().isValid()) {
        error = q.lastError();
        return false;
    }
    return true;
}

void KeyedPageModel::removeKeys(const QList<qint64> &keys)
{
    if (keys.isEmpty() || m_keys.isEmpty())
        return;
    std::vector<qint64> gone(keys.cbegin(), keys.cend());
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    // The rows of the keys, in one pass over the grid's keys.
    std::vector<int> rows;
    for (int row = 0; row < m_keys.size() && rows.size() < gone.size(); ++row)
        if (std::binary_search(gone.cbegin(), gone.cend(), m_keys[row]))
            rows.push_back(row);
    // The rows held stay by key (not those taken out), and a page shown
    // after takes them: only rows not held are read again, and the keys of
    // the others asked for but for those read with the rows found gone.
    // Kept rows never asked for go at a later removal beyond a cache's worth.
    if (m_kept.size() > qsizetype(pageSize()) * maxPages())
        m_kept.clear();
    forEachHeldRow([&](int row, const GridRow &values) {
        if (!values.isEmpty() && row < m_keys.size() && !std::binary_search(gone.cbegin(), gone.cend(), m_keys[row]))
            m_kept.insert(m_keys[row], {values, m_readWithGone.contains(m_keys[row])});
    });
    m_readWithGone.clear();
    // A run of rows at a time from the last, so that the rows of the runs
    // before it keep their numbers; a view keeps its place and the marks
    // move with their rows, never looked up by key.
    for (size_t end = rows.size(); end > 0;) {
        size_t start = end - 1;
        while (start > 0 && rows[start - 1] == rows[start] - 1)
            --start;
        const int first = rows[start];
        const int count = int(end - start);
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        for (int row = first; row < first + count; ++row)
            m_gone.remove(m_keys[row]);
        m_keys.remove(first, count);
        removeHeldRows(count);
        if (m_marks)
            m_marks->removeRows(first, count);
        endRemoveRows();
        end = start;
    }
}

} // namespace vantix::database
