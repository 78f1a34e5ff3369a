/*
 * Keeps the per-thread record of the last database failure and reads and writes single table rows
 * through RowBuffer, a one-row buffer that moves between Inactive, Browse, Edit and Insert states.
 * Every failing statement is recorded with SetLastDbError, and the LastDbError readers turn that
 * record into text for the user. RowBuffer::open reads one row by key; append or edit must be
 * called before setValue, and post or postUnread writes the row. An update changes the row only
 * while its changed columns still hold what was read. The remaining helpers count, number and
 * delete "Data" rows, cache the whole-table row count, and list layout files.
 */
#include "database/cards/record_operations.h"

#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/print_engine_services.h"
#include "database/sql/query_runner.h"
#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace vantix::database {

namespace {

// Per thread, as the transactions are: one connection's failure must not
// be read, or cleared, as another's.
thread_local QString lastDbError;
// Unlike the three error fields, editedCardId and dataRowCountCache below are shared by all
// threads; -1 in either means none or unknown.
thread_local int lastDbErrorNumber = 0;
thread_local QString lastDbErrorCode;
qint64 editedCardId = -1;
qint64 dataRowCountCache = -1;

// Uses the driver's native code when it is a whole number; a code with letters in it gives -1, and
// no error at all gives 0.
int errorNumber(const QSqlError &error)
{
    bool ok = false;
    const int n = error.nativeErrorCode().toInt(&ok);
    return ok ? n : (error.type() == QSqlError::NoError ? 0 : -1);
}

// Dates and date-times are handed to the dialect to convert before binding; null values and all
// other types are bound as they are.
QVariant bindable(const SqlDialect &dialect, const QVariant &value)
{
    if (value.isNull())
        return value;
    if (value.typeId() == QMetaType::QDate)
        return dialect.dateValue(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return dialect.dateTimeValue(value.toDateTime());
    return value;
}

} // namespace

QString LastDbError()
{
    return lastDbError;
}

int LastDbErrorNumber()
{
    return lastDbErrorNumber;
}

QString LastDbErrorCode()
{
    return lastDbErrorCode;
}

bool LastDbErrorBusy(const DbConnection &connection)
{
    return connection.dialect().isBusyError(lastDbErrorCode);
}

bool LastDbErrorFull(const DbConnection &connection)
{
    return connection.dialect().isFullError(lastDbErrorCode);
}

// Passes only the description, the second TAB field of the record, whereas LastDbErrorTold passes
// the whole "number TAB description TAB statement" text.
QString LastDbErrorReason(DbConnection &connection)
{
    return DbFailureReason(connection, lastDbErrorCode, lastDbError.section(QLatin1Char('\t'), 1, 1));
}

QString LastDbErrorTold(DbConnection &connection)
{
    return DbFailureReason(connection, lastDbErrorCode, lastDbError);
}

QString ScopeFailureReason(DbConnection &connection, const TransactionScope &scope)
{
    // The scope's own begin or commit, else the step inside it that failed.
    if (scope.full())
        return DatabaseFullText(connection);
    // Checked in this order: a full database first, then the scope's own busy flag or error text,
    // and only then the thread's last recorded failure.
    if (scope.busy() || !scope.error().isEmpty())
        return DbFailureReason(connection, scope.busy(), scope.error());
    return LastDbErrorReason(connection);
}

void ClearLastDbError()
{
    lastDbError.clear();
    lastDbErrorNumber = 0;
    lastDbErrorCode.clear();
}

// Builds "number TAB description", plus "TAB statement" when one is given; (-1, "Unknown column",
// "Name") gives "-1\tUnknown column\tName". The native code is cleared, so only the QSqlError
// overload leaves one set.
void SetLastDbError(int number, const QString &description, const QString &statement)
{
    lastDbErrorNumber = number;
    lastDbErrorCode.clear();
    lastDbError = QString::number(number) + QLatin1Char('\t') + description;
    if (!statement.isEmpty())
        lastDbError += QLatin1Char('\t') + statement;
}

void SetLastDbError(const QSqlError &error, const QString &statement)
{
    SetLastDbError(errorNumber(error), error.text(), statement);
    // Set after the call, because the overload it calls clears the code.
    lastDbErrorCode = error.nativeErrorCode();
}

qint64 EditedCardID()
{
    return editedCardId;
}

// Values are bound positionally, in list order, to the ? marks; *affected is written only when the
// statement succeeds.
bool ExecRecorded(DbConnection &c, const QString &sql, const QVariantList &values, int *affected)
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

// The buffer stays Inactive, with no columns, until open succeeds.
RowBuffer::RowBuffer(DbConnection &connection, const QString &table, const QString &keyColumn)
    : m_connection(&connection)
    , m_table(table)
    , m_keyColumn(keyColumn)
{}

// A case-insensitive linear search; -1 for a name the buffer does not hold.
int RowBuffer::indexOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Closes first, so any failure leaves the buffer Inactive. If the table or key column cannot be
// quoted, it returns false without recording an error. The column names are read even when no row
// matches, which lets append fill a new row.
bool RowBuffer::open(qint64 key)
{
    close();
    if (!m_connection)
        return false;
    const auto table = m_connection->quotedTable(m_table);
    const auto keyColumn = m_connection->quotedColumn(m_table, m_keyColumn);
    if (!table || !keyColumn)
        return false;
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(*table, *keyColumn);
    QSqlQuery q(m_connection->database());
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    q.addBindValue(key);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
    m_hasRow = q.next();
    // A row the driver could not fetch (some drivers read the first row
    // only here) is a failed read, not a missing row.
    if (!m_hasRow && q.lastError().isValid()) {
        SetLastDbError(q.lastError(), sql);
        m_columns.clear();
        return false;
    }
    // With no row, every value is null.
    for (int i = 0; i < record.count(); ++i)
        m_values << (m_hasRow ? q.value(i) : QVariant());
    // m_original is the snapshot that cancel restores and that write checks the database against.
    m_original = m_values;
    m_changed.assign(m_columns.size(), false);
    m_state = DatasetState::Browse;
    return true;
}

// Opens with key -1 to get the columns without a row; if a row with key -1 exists, the buffer is
// closed and the call fails.
bool RowBuffer::openEmpty()
{
    return open(-1) && (m_hasRow ? (close(), false) : true);
}

void RowBuffer::close()
{
    m_state = DatasetState::Inactive;
    m_hasRow = false;
    m_columns.clear();
    m_values.clear();
    m_original.clear();
    m_changed.clear();
}

QVariant RowBuffer::value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : m_values[i];
}

// Writes only in Edit or Insert and marks the column so that write includes it.
bool RowBuffer::setValue(const QString &name, const QVariant &value)
{
    const int i = indexOf(name);
    if (i < 0 || (m_state != DatasetState::Edit && m_state != DatasetState::Insert))
        return false;
    m_values[i] = value;
    m_changed[i] = true;
    return true;
}

// -1 when the key column is missing or null, as it is in a freshly appended row.
qint64 RowBuffer::key() const
{
    const QVariant v = value(m_keyColumn);
    return v.isNull() ? -1 : v.toLongLong();
}

// m_original is left untouched, so cancel after append restores the row that was read, if there is
// one.
bool RowBuffer::append()
{
    if (!isOpen())
        return false;
    for (int i = 0; i < m_columns.size(); ++i) {
        m_values[i] = QVariant();
        m_changed[i] = false;
    }
    m_state = DatasetState::Insert;
    return true;
}

// Only a row that was actually read can be edited.
bool RowBuffer::edit()
{
    if (!isOpen() || !m_hasRow)
        return false;
    m_state = DatasetState::Edit;
    return true;
}

void RowBuffer::cancel()
{
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert) {
        if (m_hasRow)
            m_values = m_original;
        else
            for (QVariant &v : m_values)
                v = QVariant();
        m_changed.assign(m_columns.size(), false);
        m_state = DatasetState::Browse;
    }
}

bool RowBuffer::post()
{
    return write(true);
}

bool RowBuffer::postUnread()
{
    return write(false);
}

// With nothing pending (Browse) it succeeds at once; an Inactive buffer fails.
bool RowBuffer::write(bool readBack)
{
    if (m_state == DatasetState::Browse)
        return true;
    if (m_state == DatasetState::Inactive)
        return false;
    DbConnection &c = *m_connection;
    const SqlDialect &d = c.dialect();
    const QString table = *c.quotedTable(m_table);
    const QString keyColumn = *c.quotedColumn(m_table, m_keyColumn);
    QSqlQuery q(c.database());
    QString sql;
    QVariantList values;
    if (m_state == DatasetState::Insert) {
        QStringList names, marks;
        // Only changed non-null columns are inserted, so every other column takes its database
        // default; with none at all, the statement becomes DEFAULT VALUES.
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_changed[i] && !m_values[i].isNull()) {
                names << d.quoteIdentifier(m_columns[i]);
                marks << QStringLiteral("?");
                values << bindable(d, m_values[i]);
            }
        const QString returning = d.returningClause(keyColumn);
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES%2").arg(table, returning)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                                    .arg(table, names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", ")), returning);
        if (!q.prepare(sql))
            return SetLastDbError(q.lastError(), sql), false;
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            return SetLastDbError(q.lastError(), sql), false;
        qint64 newKey = -1;
        // A dialect without a RETURNING clause gets the new key from the driver's last insert id
        // instead.
        if (returning.isEmpty())
            newKey = q.lastInsertId().toLongLong();
        else if (q.next()) {
            newKey = q.value(0).toLongLong();
            // SQLite finishes the insert (and, outside a transaction, commits
            // it) only when the statement is stepped to its end: a full disk
            // is reported there.
            while (q.next()) {
            }
        }
        // Checked after the rows are stepped to their end, so a failure reported at that point is
        // still caught.
        if (q.lastError().isValid())
            return SetLastDbError(q.lastError(), sql), false;
        // A new row makes the cached "Data" count stale.
        InvalidateRowCountCache();
        q.finish();
        const qint64 failed = newKey;
        // An insert is always read back, whatever readBack says, so the buffer holds defaults and
        // generated values. If the row cannot be read, the error names the key that was tried.
        if (!open(newKey) || isEmpty()) {
            SetLastDbError(-1, QStringLiteral("The new row could not be read back (key %1).").arg(failed), sql);
            return false;
        }
        return true;
    }
    // Edit: only the changed columns, and only while they hold what was read.
    QStringList sets, checks;
    QVariantList checkValues;
    // For example, with Name changed from "Ann" to "Bo" in row 5, the statement is UPDATE t SET
    // Name = ? WHERE key = ? AND a case-sensitive Name test, bound with "Bo", 5 and "Ann". A null
    // original is tested with IS NULL, because = never matches a null.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_changed[i])
            continue;
        const QString name = d.quoteIdentifier(m_columns[i]);
        sets << name + QStringLiteral(" = ?");
        values << bindable(d, m_values[i]);
        if (m_original[i].isNull())
            checks << name + QStringLiteral(" IS NULL");
        else {
            // Exactly what was read: a change of letter case is a change.
            checks << d.equalsMatchingCase(name);
            checkValues << m_original[i];
        }
    }
    // With no column changed, no statement is sent.
    if (sets.isEmpty()) {
        m_state = DatasetState::Browse;
        return true;
    }
    sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
              .arg(table, sets.join(QStringLiteral(", ")), keyColumn);
    for (const QString &check : checks)
        sql += QStringLiteral(" AND ") + check;
    if (!q.prepare(sql))
        return SetLastDbError(q.lastError(), sql), false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    // The key is taken from the row as read, so the statement targets that row even if the key
    // column was edited.
    q.addBindValue(m_original[indexOf(m_keyColumn)]);
    for (const QVariant &v : checkValues)
        q.addBindValue(v);
    if (!q.exec())
        return SetLastDbError(q.lastError(), sql), false;
    // No row affected means the key is gone or a checked column no longer holds what was read.
    if (q.numRowsAffected() < 1) {
        SetLastDbError(kRowChangedError,
                       QStringLiteral("The row was changed or deleted by another user since it was read."));
        return false;
    }
    q.finish();
    // postUnread takes the written values as the new originals without a read, so defaults or
    // triggers applied by the database are not seen.
    if (!readBack) {
        m_original = m_values;
        m_changed.assign(m_columns.size(), false);
        m_state = DatasetState::Browse;
        return true;
    }
    return open(m_original[indexOf(m_keyColumn)].toLongLong());
}

// Mode 1 appends, 2 edits, 3 posts, and any other value cancels. Success also requires the state
// the step should reach. editedCardId is reset first, then set to the key before edit or post,
// and, after a successful post, to the key of the row read back. An appended row thus goes from -1
// to its new key.
bool ChangeDatasetState(int mode, RowBuffer &dataset)
{
    editedCardId = -1;
    if (!dataset.isOpen())
        return false;
    ClearLastDbError();
    bool ok = false;
    switch (mode) {
    case 1:
        ok = dataset.append() && dataset.state() == DatasetState::Insert;
        break;
    case 2:
        editedCardId = dataset.key();
        ok = dataset.edit() && dataset.state() == DatasetState::Edit;
        break;
    case 3:
        editedCardId = dataset.key();
        ok = dataset.post() && dataset.state() == DatasetState::Browse;
        if (ok)
            editedCardId = dataset.key();
        break;
    default:
        dataset.cancel();
        ok = dataset.state() == DatasetState::Browse;
    }
    return ok;
}

// The text is given in English and Swedish, chosen by TranslateText; a reason follows after a
// blank CRLF line.
QString CardNotReadText(const QString &reason)
{
    QString text = TranslateText(QStringLiteral("The card could not be read."),
                                 QStringLiteral("Kortet kunde inte läsas."));
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n\r\n") + reason;
    return text;
}

// Replaces whatever the buffer held with a new one built from the connection alone, then reads the
// card by key.
bool OpenCardQuery(DbConnection &connection, qint64 cardId, RowBuffer &query)
{
    query = RowBuffer(connection);
    return query.open(cardId);
}

bool SetFieldText(const QString &name, const QString &text, RowBuffer &dataset)
{
    return dataset.setValue(name, text);
}

bool SetFieldInteger(const QString &name, RowBuffer &dataset, qint64 value)
{
    return dataset.setValue(name, value);
}

// Dates come out as yyyy-MM-dd; an unknown column gives an empty string.
QString GetFieldText(const QString &name, const RowBuffer &dataset)
{
    const QVariant v = dataset.value(name);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// -1 stands both for a missing column and for a value that is not a number.
qint64 GetFieldInteger(const QString &name, const RowBuffer &dataset)
{
    if (!dataset.hasField(name))
        return -1;
    bool ok = false;
    const qint64 n = dataset.value(name).toLongLong(&ok);
    return ok ? n : -1;
}

// MAX over an empty table is null, which reads as 0, so the first CardID is 1. An unknown table or
// column, or a failed query, gives 0.
qint64 NextCardID(DbConnection &connection)
{
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto column = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    if (!table || !column)
        return 0;
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection, {QStringLiteral("SELECT MAX(%1) FROM %2").arg(*column, *table), {}, {}}, q,
                   true))
        return 0;
    return q->next() ? q->value(0).toLongLong() + 1 : 1;
}

// Returns "-1" with LastDbError set on failure, "0" without a result row, and an empty string when
// no row holds a whole number, since MAX is then null.
QString GetMaxNumericValue(DbConnection &connection, const QString &column)
{
    ClearLastDbError();
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto name = connection.quotedColumn(QStringLiteral("Data"), column);
    if (!table || !name) {
        SetLastDbError(-1, QStringLiteral("Unknown column"), column);
        return QStringLiteral("-1");
    }
    const SqlDialect &d = connection.dialect();
    // Texts that are not whole numbers are skipped on every engine.
    const QString sql = QStringLiteral("SELECT MAX(CAST(%1 AS %2)) FROM %3 WHERE %4")
                            .arg(*name, d.bigIntType(), *table, d.isIntegerExpr(*name));
    QSqlQuery q(connection.database());
    if (!q.exec(sql)) {
        SetLastDbError(q.lastError(), sql);
        return QStringLiteral("-1");
    }
    if (!q.next())
        return QStringLiteral("0");
    return q.value(0).isNull() ? QString() : QString::number(q.value(0).toLongLong());
}

// Only a count of the whole "Data" table, with no filter, is cached or served from the cache; -1
// for an unknown table or a failed query.
qint64 CountRows(DbConnection &connection, const SqlFragment &where, const QString &table)
{
    const auto name = connection.tableName(table);
    if (!name)
        return -1;
    const bool wholeData = where.isEmpty() && name->compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
    if (wholeData && dataRowCountCache >= 0)
        return dataRowCountCache;
    SelectQuery query;
    query.columns = QStringLiteral("COUNT(*)");
    query.from = connection.dialect().quoteIdentifier(*name);
    query.where = where;
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection, query.render(connection.dialect()), q, true))
        return -1;
    const qint64 count = q->next() ? q->value(0).toLongLong() : 0;
    if (wholeData)
        dataRowCountCache = count;
    return count;
}

void InvalidateRowCountCache()
{
    dataRowCountCache = -1;
}

qint64 KnownDataRowCount()
{
    return dataRowCountCache;
}

// Keeps a known count in step after a deletion without querying again: 10 less 3 gives 7, and 10
// less 15 gives 0. An unknown count stays unknown.
void LowerKnownDataRowCount(qint64 rows)
{
    if (dataRowCountCache >= 0)
        dataRowCountCache = std::max<qint64>(0, dataRowCountCache - rows);
}

// An empty filter deletes every row. The cached count is dropped even when the delete fails.
bool DeleteRows(DbConnection &connection, const QString &table, const SqlFragment &where)
{
    const auto name = connection.quotedTable(table);
    if (!name || !where.ok()) {
        SetLastDbError(-1, where.ok() ? QStringLiteral("The table %1 does not exist.").arg(table) : where.error);
        return false;
    }
    SqlFragment sql{QStringLiteral("DELETE FROM %1").arg(*name), {}, {}};
    if (!where.isEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + where.text;
        sql.values = where.values;
    }
    const bool ok = ExecRecorded(connection, sql.text, sql.values);
    InvalidateRowCountCache();
    return ok;
}

// One process-wide list; IsCardMarked looks up a card's decimal ID as an item in it.
QString &MarkedCardIDs()
{
    static QString marked;
    return marked;
}

bool IsCardMarked(qint64 cardId)
{
    return IndexOfItem(QString::number(cardId), MarkedCardIDs()) >= 0;
}

// Uses *.kvb when no user filter is given. A "client-rest" name has the caller's client prefix
// removed, and duplicates are dropped, so for client "12" the files "12-Badge" and "Badge" give
// "Badge" once. The result is a TAB list.
QString ListLayoutNames(const QString &layoutDirectory, const QString &userLayoutFilter,
                        const QString &clientNumber)
{
    ListFileBaseNames(layoutDirectory,
                      userLayoutFilter.isEmpty() ? QStringLiteral("*.kvb") : userLayoutFilter);
    QStringList names;
    for (const QString &file : FoundFiles()) {
        QString name = file;
        const int dash = name.indexOf(QLatin1Char('-'));
        if (dash >= 0 && !clientNumber.isEmpty() && name.left(dash) == clientNumber)
            name = name.mid(dash + 1);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names.join(QLatin1Char('\t'));
}

QString &PhotoLayoutNames()
{
    static QString names;
    return names;
}

// Rebuilds the list from scratch: each layout the print engine reports as having a photo is added
// with a trailing TAB. Without a print engine, the list stays empty.
void CollectLayoutNames(const QString &layoutDirectory)
{
    PhotoLayoutNames().clear();
    const PrintEngineServices *engine = GetPrintEngineServices();
    ListFilesWithPath(layoutDirectory, QStringLiteral("*.kvb"));
    for (const QString &path : FoundFiles())
        if (engine && engine->LayoutHasPhoto(path))
            PhotoLayoutNames() += QFileInfo(path).completeBaseName() + QLatin1Char('\t');
}

} // namespace vantix::database
