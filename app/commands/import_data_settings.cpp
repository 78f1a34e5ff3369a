#include "app/commands/import_data_settings.h"

#include "database/bulk_changes/row_import.h"
#include "database/fields/card_fields.h"
#include "database/connection/db_connection.h"
#include "database/cards/person_matching.h"
#include "database/projects/project_settings.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "database/connection/transaction_scope.h"
#include "exchange/import/import_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QSqlRecord>

#include <optional>

namespace vantix::app {

namespace {

const QString kPassword = QStringLiteral("Password");

bool IsPasswordName(const QString &name)
{
    return name.compare(kPassword, Qt::CaseInsensitive) == 0;
}

void TellSettingsNotSaved(const QString &reason)
{
    QString text = TranslateText(QStringLiteral("The import settings could not be saved."),
                                 QStringLiteral("Importinställningarna kunde inte sparas."));
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    ShowMessageBoxFlags(text, MbIconWarning);
}

// The password as it is stored: enciphered, or empty for none. Nothing
// when it cannot be enciphered, which is told here: before the import
// takes any lock, so that no message waits while one is held.
std::optional<QString> StoredImportPassword(const QString &settingsText)
{
    const QString password = exchange::ImportSettingValue(settingsText, kPassword);
    if (password.isEmpty())
        return QString();
    std::optional<QString> stored = database::EncodeSettingsPassword(password);
    if (!stored)
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The import settings were not saved: the password "
                                                         "could not be enciphered."),
                                          QStringLiteral("Importinställningarna sparades inte: lösenordet "
                                                         "kunde inte krypteras.")),
                            MbIconWarning);
    return stored;
}

// Writes the names, the password as StoredImportPassword gave it (nothing:
// told, and nothing written).
ImportSettingsWrite WriteStoredImportSettings(database::SettingsStore &store, const QString &settingsText,
                                              const std::optional<QString> &password, const QString &section)
{
    ImportSettingsWrite result;
    if (!password) {
        result.told = true;
        return result;
    }
    // One transaction (or the caller's): another workstation holding the
    // database is waited for once, not once per name, and the names are
    // stored all or none.
    database::DbConnection &connection = store.connection();
    database::ClearLastDbError();
    database::TransactionScope tx(connection);
    if (!tx.ok()) {
        result.reason = database::ScopeFailureReason(connection, tx);
        return result;
    }
    bool written = true;
    store.BeginSettingsBatch();
    for (const QString &name : exchange::ImportDataSettingNames()) {
        const QString value =
            IsPasswordName(name) ? *password : exchange::ImportSettingValue(settingsText, name);
        if (store.SetSetting(section, name, value))
            continue;
        if (written)
            result.reason = database::LastDbErrorReason(connection);
        written = false;
    }
    store.EndSettingsBatch();
    if (!written) {
        tx.rollback();
        return result;
    }
    if (!tx.commit()) {
        result.reason = database::ScopeFailureReason(connection, tx);
        return result;
    }
    result.stored = true;
    return result;
}

} // namespace

QString LoadImportSettings(database::SettingsStore &store, const QString &section)
{
    QString text;
    store.BeginSettingsBatch();
    for (const QString &name : exchange::ImportDataSettingNames()) {
        QString value = store.GetSettingValue(section, name);
        if (value.isEmpty())
            continue;
        if (IsPasswordName(name)) {
            // A row that cannot be deciphered is left out rather than
            // handed on as a password.
            const std::optional<QString> plain = database::DecodeSettingsPassword(value);
            if (!plain || plain->isEmpty())
                continue;
            value = *plain;
        }
        text = exchange::SetImportSettingValue(text, name, value);
    }
    store.EndSettingsBatch();
    return text;
}

bool SaveImportSettings(database::SettingsStore &store, const QString &settingsText, const QString &section)
{
    const ImportSettingsWrite written = WriteImportSettings(store, settingsText, section);
    if (!written.stored && !written.told)
        TellSettingsNotSaved(written.reason);
    return written.stored;
}

ImportSettingsWrite WriteImportSettings(database::SettingsStore &store, const QString &settingsText,
                                        const QString &section)
{
    return WriteStoredImportSettings(store, settingsText, StoredImportPassword(settingsText), section);
}

ImportTargets BuildImportTargets(database::DbConnection &connection, database::CardFields &fields,
                                 const QString &personNotesCaption, const QString &cardNotesCaption,
                                 bool signatureShown)
{
    QStringList targets;
    QStringList types;
    auto add = [&](const QString &name, const QString &label, const QString &type) {
        targets << name + QLatin1Char('=') + label;
        types << name + QLatin1Char('=') + type;
    };
    for (const QString &item : SplitItems(fields.ListPermitFields(connection, true, false)))
        if (!item.isEmpty())
            add(item, fields.GetFieldLabel(item), fields.GetCardFieldTypeText(connection, item));

    const database::CardColumns columns =
        database::CardColumnsOf(connection.database().record(QStringLiteral("Data")), connection.catalogue());
    QStringList fixed = SplitItems(fields.ListFixedFields(columns, true));
    const QString personKey = database::GetPersonKeyFieldName();
    if (!fixed.contains(personKey, Qt::CaseInsensitive))
        fixed << personKey;
    const QStringList left{QStringLiteral("PhotoExists"), QStringLiteral("Extra"), QStringLiteral("ExtSync")};
    for (const QString &name : fixed)
        if (!name.isEmpty() && !left.contains(name, Qt::CaseInsensitive))
            add(name, fields.GetFieldLabel(name), fields.GetCardFieldTypeText(connection, name));

    const auto imageType = [&connection](const QString &column, const QString &table, const QString &kind) {
        return database::CardFields::GetTableFieldTypeText(connection, column, table) + QLatin1Char('\t') +
               QStringLiteral("dtImage=") + kind;
    };
    const QString noteType =
        imageType(QStringLiteral("Data"), QStringLiteral("Notes"), QStringLiteral("Notes"));
    add(QStringLiteral("NotesPerson"), personNotesCaption, noteType);
    add(QStringLiteral("NotesCard"), cardNotesCaption, noteType);
    add(QStringLiteral("Photo"), TranslateText(QStringLiteral("Photo"), QStringLiteral("Foto")),
        imageType(QStringLiteral("Photo"), QStringLiteral("Images"), QStringLiteral("Photo")));
    if (signatureShown)
        add(QStringLiteral("Signature"),
            TranslateText(QStringLiteral("Signature"), QStringLiteral("Signatur")),
            imageType(QStringLiteral("Signature"), QStringLiteral("Images"), QStringLiteral("Signature")));
    return {targets.join(QLatin1Char('\t')), types.join(QStringLiteral("\r\n"))};
}

bool EmptySaveAndImport(database::SettingsStore &store, const QString &settingsText, bool emptyFirst,
                        const QString &keyColumn, const std::function<void(const QString &)> &status,
                        const std::function<database::ImportResult()> &import)
{
    database::DbConnection &connection = store.connection();
    database::ClearLastDbError();
    const bool keyed = !keyColumn.isEmpty();
    // A key column that is not there is told before anything is begun or
    // locked: no message waits while another keyed import is held by it.
    const QString keyProblem = database::ImportKeyColumnProblem(connection, keyColumn);
    // So is a password that cannot be enciphered.
    const std::optional<QString> password = StoredImportPassword(settingsText);
    // One transaction, begun first, that the emptying, the settings and the
    // import's own join: another workstation holding the database is met
    // here once (on SQLite the begin takes the write lock), and only this
    // scope stores them, so nothing is removed, stored or imported unless
    // the import ran.
    std::optional<database::TransactionScope> unit;
    if (keyProblem.isEmpty())
        unit.emplace(connection);
    QString reason;
    // An import refused for a cause of its own (not another workstation's
    // lock, not a lost server), or one that failed after it started, keeps
    // the user's choices, as it did when they were stored first; so does
    // one refused by another keyed import's lock.
    bool keepSettings = false;
    // After a commit that met another workstation, or another keyed
    // import's lock: that one may still hold the database, and the settings
    // are not worth the whole wait again.
    bool quickSettings = false;
    // The source failed partway: the emptying is undone with the rows.
    bool sourceUnread = false;
    if (!keyProblem.isEmpty()) {
        keepSettings = true;
        reason = keyProblem;
    } else if (!unit->ok()) {
        reason = database::ScopeFailureReason(connection, *unit);
    } else if ((keyed || emptyFirst) && !database::LockKeyedImports(connection, &reason)) {
        // Another keyed or emptying import runs: met before anything is
        // removed or written, and told as another workstation's lock.
        keepSettings = true;
        quickSettings = true;
    } else if (emptyFirst && !EmptyCardTables(connection, status)) {
        keepSettings = !database::LastDbErrorBusy(connection);
        reason = database::LastDbErrorReason(connection);
    } else if (const ImportSettingsWrite settings =
                   WriteStoredImportSettings(store, settingsText, password, kImportDataSection);
               !settings.stored && !settings.told) {
        // A name that could not be written has undone the transaction.
        reason = settings.reason;
    } else {
        // The settings are the user's choices: kept with an import that ran,
        // also when some of its rows failed. A password that cannot be
        // enciphered is told, and the import goes on without them.
        const database::ImportResult result = import();
        if (result.notStarted || result.unread) {
            // Left to be told here, once the transaction is let go.
            keepSettings = true;
            sourceUnread = result.unread;
            reason = result.errors.isEmpty() ? QString() : result.errors.back();
        } else if (unit->commit()) {
            // Only now are the rows stored, and the import's report true.
            if (!result.report.isEmpty())
                ShowMessageBoxFlags(result.report, result.failed > 0 ? MbIconWarning : MbIconInformation);
            return true;
        } else {
            keepSettings = true;
            quickSettings = true;
            reason = database::ScopeFailureReason(connection, *unit);
        }
    }
    if (unit)
        unit->rollback();
    // Stored alone in one attempt, its failure told in the one message below.
    bool settingsLost = false;
    if (keepSettings) {
        std::optional<database::ShortLockWait> quick;
        if (quickSettings)
            quick.emplace(connection);
        const ImportSettingsWrite settings =
            connection.lost() ? ImportSettingsWrite()
                              : WriteStoredImportSettings(store, settingsText, password, kImportDataSection);
        settingsLost = !settings.stored && !settings.told;
    }
    QString text = emptyFirst && sourceUnread
                       ? TranslateText(QStringLiteral("Nothing was removed or imported."),
                                       QStringLiteral("Inget togs bort eller importerades."))
                   : emptyFirst ? TranslateText(QStringLiteral("The database could not be emptied; nothing "
                                                             "was removed or imported."),
                                              QStringLiteral("Databasen kunde inte tömmas; inget togs bort "
                                                             "eller importerades."))
                              : TranslateText(QStringLiteral("Nothing was imported."),
                                              QStringLiteral("Inget importerades."));
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    if (settingsLost)
        text += QStringLiteral("\r\n") +
                TranslateText(QStringLiteral("The import settings were not saved either."),
                              QStringLiteral("Importinställningarna sparades inte heller."));
    ShowMessageBoxFlags(text, MbIconWarning);
    return false;
}

bool EmptyCardTables(database::DbConnection &connection, const std::function<void(const QString &)> &status)
{
    database::TransactionScope transaction(connection);
    if (!transaction.ok())
        return false;
    const auto step = [&](const QString &table, const database::SqlFragment &where) {
        if (status)
            status(TranslateFmt(QStringLiteral("Emptying table %s"), QStringLiteral("Tömmer tabell %s..."),
                                {table}));
        return database::DeleteRows(connection, table, where);
    };
    const std::optional<QString> noteType =
        connection.quotedColumn(QStringLiteral("Notes"), QStringLiteral("NoteType"));
    if (!noteType)
        return false;
    const database::SqlFragment cardAndPersonNotes{
        QStringLiteral("( %1 = ? or %1 = ? )").arg(*noteType), {0, 1}, {}};
    if (!step(QStringLiteral("Data"), {}) || !step(QStringLiteral("Images"), {}) ||
        !step(QStringLiteral("Notes"), cardAndPersonNotes)) {
        transaction.rollback();
        return false;
    }
    return transaction.commit();
}

} // namespace vantix::app
