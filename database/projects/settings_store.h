#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// Settings kept in the card database so that every workstation sharing it
// sees them: "System" holds project-wide values, "Settings" values per
// workstation. Names compare ignoring case by equality, never by pattern;
// writes are upserts on the tables' unique keys.
namespace vantix::database {

class DbConnection;

class SettingsStore
{
public:
    // The workstation is this computer's name, at most 50 characters.
    explicit SettingsStore(DbConnection &connection, const QString &workstation = ThisWorkstation());
    static QString ThisWorkstation();
    const QString &workstation() const { return m_workstation; }
    DbConnection &connection() const { return m_connection; }

    // The System value, or the default when there is no row or it is empty.
    QString GetSystemValueDef(const QString &name, const QString &defaultValue) const;
    QString GetSystemValue(const QString &name) const { return GetSystemValueDef(name, {}); }
    // Read as GetSettingBool reads.
    bool GetSystemBool(const QString &name, bool defaultValue) const;
    // Writes the row (also when unchanged); false with LastDbError set.
    bool SetSystemValue(const QString &name, const QString &value);

    // This workstation's value, or the default. A stored "Notes:<id>" is
    // replaced by the text of that long-value note ("" for a bad id).
    QString GetSetting(const QString &section, const QString &name, const QString &defaultValue) const;
    QString GetSettingValue(const QString &section, const QString &name) const
    {
        return GetSetting(section, name, {});
    }
    // Numbers are true when not 0; "True"/"False" in any case; any other
    // stored text gives the default.
    bool GetSettingBool(const QString &section, const QString &name, bool defaultValue) const;
    // Writes only when the stored value differs; false with LastDbError set.
    bool SetSetting(const QString &section, const QString &name, const QString &value);
    bool SetSettingBool(const QString &section, const QString &name, bool value);

    // A batch reads this workstation's rows once and answers from memory;
    // writes still reach the database at once. When the batch cannot be
    // read, reads give defaults and writes go one by one.
    bool BeginSettingsBatch();
    bool EndSettingsBatch();
    bool batchOpen() const { return m_batchOpen; }

private:
    std::optional<QString> storedSetting(const QString &section, const QString &name, bool *readFailed) const;
    QString resolveNotes(const QString &value) const;
    DbConnection &m_connection;
    QString m_workstation;
    bool m_batchOpen = false;
    bool m_batchLoaded = false;
    QHash<QString, QVariant> m_batch; // lower(section) TAB lower(name) -> value (null for NULL)
};

// Writes one row keyed by case-insensitive equality on the key columns:
// an UPDATE, else an INSERT; retried when another writer inserted first.
bool UpsertRow(DbConnection &connection, const QString &table, const QStringList &keyColumns,
               const QStringList &keyValues, const QString &valueColumn, const QString &value);

} // namespace vantix::database
