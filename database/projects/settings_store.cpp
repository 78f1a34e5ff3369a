/*
 * Reads and writes settings rows in the card database through DbConnection: System rows keyed by
 * Name, and Settings rows keyed by Workstation, Section and Name, each holding a Value column.
 * Reads go through readValue, which builds a case-insensitive WHERE clause with keyCondition;
 * writes go through UpsertRow, which tries an UPDATE and then an INSERT inside a transaction.
 * Between BeginSettingsBatch and EndSettingsBatch, GetSetting answers from an in-memory copy of
 * this workstation's rows, and SetSetting updates that copy after each successful write. Booleans
 * are stored as the text "1" or "0".
 */
#include "database/projects/settings_store.h"

#include "database/connection/db_connection.h"
#include "database/cards/notes.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/system/system_account.h"

#include <QSqlQuery>

namespace vantix::database {

namespace {

QString batchKey(const QString &section, const QString &name)
{
    // Lower-casing makes the map ignore case as the database comparison does; e.g. section "View"
    // and name "Width" become "view", a tab, then "width".
    return section.toLower() + QLatin1Char('\t') + name.toLower();
}

// "k1 = ? and k2 = ?" ignoring case, with the columns resolved.
std::optional<SqlFragment> keyCondition(DbConnection &c, const QString &table, const QStringList &columns,
                                        const QStringList &values)
{
    QStringList parts;
    for (const QString &column : columns) {
        // A column the connection cannot resolve fails the whole condition, which callers treat as
        // an unknown table or column.
        const auto quoted = c.quotedColumn(table, column);
        if (!quoted)
            return std::nullopt;
        parts << c.dialect().equalsIgnoringCase(*quoted);
    }
    QVariantList bound;
    // Values are bound in column order, so both lists must have the same length and order.
    for (const QString &v : values)
        bound << v;
    return SqlFragment{parts.join(QStringLiteral(" AND ")), bound, {}};
}

// The Value of the one row under the key; nullopt without a row, and a
// null string for a NULL value. readFailed tells errors from "no row".
std::optional<QString> readValue(DbConnection &c, const QString &table, const QStringList &keyColumns,
                                 const QStringList &keyValues, bool *readFailed)
{
    *readFailed = true;
    // readFailed is set to true first and cleared only once the query has run, so an unresolved
    // name or a failed query reports failure while a missing row does not.
    const auto quotedTable = c.quotedTable(table);
    const auto value = c.quotedColumn(table, QStringLiteral("Value"));
    const auto where = keyCondition(c, table, keyColumns, keyValues);
    if (!quotedTable || !value || !where)
        return std::nullopt;
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(c,
                   {QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(*value, *quotedTable, where->text),
                    where->values,
                    {}},
                   q, true))
        return std::nullopt;
    *readFailed = false;
    if (!q->next())
        return std::nullopt;
    // Only the first row is read.
    return q->value(0).isNull() ? QString() : q->value(0).toString();
}

} // namespace

bool UpsertRow(DbConnection &connection, const QString &table, const QStringList &keyColumns,
               const QStringList &keyValues, const QString &valueColumn, const QString &value)
{
    const auto quotedTable = connection.quotedTable(table);
    const auto quotedValue = connection.quotedColumn(table, valueColumn);
    const auto where = keyCondition(connection, table, keyColumns, keyValues);
    if (!quotedTable || !quotedValue || !where) {
        SetLastDbError(-1, QStringLiteral("Unknown table or column"), table);
        return false;
    }
    QStringList names;
    QVariantList insertValues;
    for (int i = 0; i < keyColumns.size(); ++i) {
        // Dereferenced without a check because keyCondition has already resolved these same
        // columns.
        names << *connection.quotedColumn(table, keyColumns[i]);
        insertValues << keyValues[i];
    }
    names << *quotedValue;
    insertValues << value;
    // One placeholder per column: a Settings row with three key columns plus Value gives "?, ?, ?,
    // ?".
    QString marks = QStringLiteral("?");
    for (int i = 1; i < names.size(); ++i)
        marks += QStringLiteral(", ?");
    // Two writers that both find no row: the unique key lets one insert,
    // the other retries and updates.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt opens its own TransactionScope.
        TransactionScope tx(connection);
        if (!tx.ok()) {
            SetLastDbError(-1, tx.error());
            return false;
        }
        int affected = 0;
        // The new value binds first, for SET, followed by the key values for WHERE.
        QVariantList updateValues{value};
        updateValues += where->values;
        if (!ExecRecorded(
                connection,
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(*quotedTable, *quotedValue, where->text),
                updateValues, &affected))
            return false;
        // A matched row was updated, and the commit decides the result.
        if (affected > 0)
            return tx.commit();
        // No row matched, so the row is inserted; when the insert or commit fails, for instance
        // because another writer inserted the same key first, the next attempt's UPDATE finds that
        // row.
        if (ExecRecorded(connection,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(*quotedTable, names.join(QStringLiteral(", ")), marks),
                 insertValues) &&
            tx.commit())
            return true;
        // A scope that joined an already open transaction returns false instead of retrying.
        if (tx.joined())
            return false;
    }
    // Three failed attempts give false.
    return false;
}

QString SettingsStore::ThisWorkstation()
{
    // Cut to 50 characters, the same limit the constructor applies.
    return GetComputerNameText().left(50);
}

SettingsStore::SettingsStore(DbConnection &connection, const QString &workstation)
    : m_connection(connection)
    , m_workstation(workstation.left(50))
{}

QString SettingsStore::GetSystemValueDef(const QString &name, const QString &defaultValue) const
{
    bool failed = false;
    const auto value =
        readValue(m_connection, QStringLiteral("System"), {QStringLiteral("Name")}, {name}, &failed);
    // The failure flag is not consulted: an error, a missing row, NULL and an empty value all give
    // the default.
    return value && !value->isEmpty() ? *value : defaultValue;
}

bool SettingsStore::SetSystemValue(const QString &name, const QString &value)
{
    ClearLastDbError();
    // Always writes, even an unchanged value, unlike SetSetting.
    return UpsertRow(m_connection, QStringLiteral("System"), {QStringLiteral("Name")}, {name},
                     QStringLiteral("Value"), value);
}

std::optional<QString> SettingsStore::storedSetting(const QString &section, const QString &name,
                                                    bool *readFailed) const
{
    return readValue(m_connection, QStringLiteral("Settings"),
                     {QStringLiteral("Workstation"), QStringLiteral("Section"), QStringLiteral("Name")},
                     {m_workstation, section, name}, readFailed);
}

QString SettingsStore::resolveNotes(const QString &value) const
{
    // Example: "notes: 42" drops the six-character prefix, trims to "42" and returns note 42;
    // "Notes:x" does not parse and gives an empty string.
    if (!value.startsWith(QLatin1String("Notes:"), Qt::CaseInsensitive))
        return value;
    bool ok = false;
    const qint64 noteId = value.mid(6).trimmed().toLongLong(&ok);
    return ok ? GetNoteByID(m_connection, noteId) : QString();
}

QString SettingsStore::GetSetting(const QString &section, const QString &name,
                                  const QString &defaultValue) const
{
    // In a batch the database is not read at all; a batch whose load failed answers every read
    // with the default.
    if (m_batchOpen) {
        if (!m_batchLoaded)
            return defaultValue;
        const auto it = m_batch.constFind(batchKey(section, name));
        // A key missing from the copy, or a NULL value, gives the default.
        if (it == m_batch.cend() || it->isNull())
            return defaultValue;
        return resolveNotes(it->toString());
    }
    bool failed = false;
    const auto value = storedSetting(section, name, &failed);
    if (!value || value->isEmpty())
        return defaultValue;
    return resolveNotes(*value);
}

namespace {

// Example: " 2 " gives true, "0.0" false, "FALSE" false, and "yes" the default.
bool StoredBool(const QString &stored, bool defaultValue)
{
    const QString text = stored.trimmed();
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

} // namespace

bool SettingsStore::GetSettingBool(const QString &section, const QString &name, bool defaultValue) const
{
    // The default is passed as "1" or "0", so a missing setting parses back to the same default.
    return StoredBool(GetSetting(section, name, defaultValue ? QStringLiteral("1") : QStringLiteral("0")),
                      defaultValue);
}

bool SettingsStore::GetSystemBool(const QString &name, bool defaultValue) const
{
    return StoredBool(GetSystemValueDef(name, defaultValue ? QStringLiteral("1") : QStringLiteral("0")),
                      defaultValue);
}

bool SettingsStore::SetSetting(const QString &section, const QString &name, const QString &value)
{
    ClearLastDbError();
    const QString key = batchKey(section, name);
    // The write is skipped when the stored value already equals the new one, compared with case;
    // the batch copy is used when it loaded, the database otherwise.
    if (m_batchOpen && m_batchLoaded) {
        const auto it = m_batch.constFind(key);
        if (it != m_batch.cend() && !it->isNull() && it->toString() == value)
            return true;
    } else {
        bool failed = false;
        const auto stored = storedSetting(section, name, &failed);
        // A failed read gives nullopt, so the write goes ahead.
        if (stored && !stored->isNull() && *stored == value)
            return true;
    }
    const bool ok =
        UpsertRow(m_connection, QStringLiteral("Settings"),
                  {QStringLiteral("Workstation"), QStringLiteral("Section"), QStringLiteral("Name")},
                  {m_workstation, section, name}, QStringLiteral("Value"), value);
    // The copy changes only after the database write succeeded, under the same key form that
    // BeginSettingsBatch uses.
    if (ok && m_batchLoaded)
        m_batch.insert(key, QVariant(value));
    return ok;
}

bool SettingsStore::SetSettingBool(const QString &section, const QString &name, bool value)
{
    return SetSetting(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Opening a batch always drops the previous copy; when the load fails, m_batchOpen stays true with
// m_batchLoaded false, so reads give defaults until EndSettingsBatch.
bool SettingsStore::BeginSettingsBatch()
{
    m_batch.clear();
    m_batchOpen = true;
    m_batchLoaded = false;
    const QString t = QStringLiteral("Settings");
    const auto table = m_connection.quotedTable(t);
    const auto section = m_connection.quotedColumn(t, QStringLiteral("Section"));
    const auto name = m_connection.quotedColumn(t, QStringLiteral("Name"));
    const auto value = m_connection.quotedColumn(t, QStringLiteral("Value"));
    const auto where = keyCondition(m_connection, t, {QStringLiteral("Workstation")}, {m_workstation});
    if (!table || !section || !name || !value || !where)
        return false;
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(m_connection,
                   {QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5")
                        .arg(*section, *name, *value, *table, where->text),
                    where->values,
                    {}},
                   q, true))
        return false;
    while (q->next())
        m_batch.insert(batchKey(q->value(0).toString(), q->value(1).toString()), q->value(2));
    m_batchLoaded = true;
    return true;
}

bool SettingsStore::EndSettingsBatch()
{
    // Closes the batch whether or not it loaded, and never reports failure.
    m_batchOpen = false;
    m_batchLoaded = false;
    m_batch.clear();
    return true;
}

} // namespace vantix::database
