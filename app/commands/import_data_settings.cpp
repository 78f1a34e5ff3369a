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

namespace vantix::app {

namespace {

const QString kPassword = QStringLiteral("Password");

bool IsPasswordName(const QString &name)
{
    return name.compare(kPassword, Qt::CaseInsensitive) == 0;
}

// Why a transaction could not begin or be stored, in the program's words.
QString ScopeFailureReason(database::DbConnection &connection, const database::TransactionScope &scope)
{
    if (connection.lost())
        return database::ConnectionLostText();
    if (scope.busy())
        return database::LockWaitText();
    if (!scope.error().isEmpty())
        return scope.error();
    return database::LastDbErrorReason(connection);
}

void TellSettingsNotSaved(const QString &reason)
{
    QString text = TranslateText(QStringLiteral("The import settings could not be saved."),
                                 QStringLiteral("Importinställningarna kunde inte sparas."));
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    ShowMessageBoxFlags(text, MbIconError);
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
    QString password = exchange::ImportSettingValue(settingsText, kPassword);
    if (!password.isEmpty()) {
        const std::optional<QString> stored = database::EncodeSettingsPassword(password);
        if (!stored) {
            ShowMessageBoxFlags(
                TranslateText(QStringLiteral("The import settings were not saved: the password "
                                             "could not be enciphered."),
                              QStringLiteral("Importinställningarna sparades inte: lösenordet "
                                             "kunde inte krypteras.")),
                MbIconError);
            return false;
        }
        password = *stored;
    }
    // One transaction: another workstation holding the database is waited
    // for once, not once per name, and the names are stored all or none.
    database::DbConnection &connection = store.connection();
    database::ClearLastDbError();
    database::TransactionScope tx(connection);
    if (!tx.ok()) {
        TellSettingsNotSaved(ScopeFailureReason(connection, tx));
        return false;
    }
    bool written = true;
    QString reason;
    store.BeginSettingsBatch();
    for (const QString &name : exchange::ImportDataSettingNames()) {
        const QString value =
            IsPasswordName(name) ? password : exchange::ImportSettingValue(settingsText, name);
        if (store.SetSetting(section, name, value))
            continue;
        if (written)
            reason = database::LastDbErrorReason(connection);
        written = false;
    }
    store.EndSettingsBatch();
    if (!written) {
        tx.rollback();
        TellSettingsNotSaved(reason);
        return false;
    }
    if (!tx.commit()) {
        TellSettingsNotSaved(ScopeFailureReason(connection, tx));
        return false;
    }
    return true;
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

bool EmptyCardTablesAndImport(database::DbConnection &connection,
                              const std::function<void(const QString &)> &status,
                              const std::function<database::ImportResult()> &import)
{
    database::ClearLastDbError();
    // One transaction that the emptying and the import's own join: only
    // this scope stores them, so another workstation cannot take the
    // database between the two, and a failed import leaves every row.
    database::TransactionScope unit(connection);
    QString reason;
    if (!unit.ok()) {
        reason = ScopeFailureReason(connection, unit);
    } else if (!EmptyCardTables(connection, status)) {
        reason = database::LastDbErrorReason(connection);
    } else {
        const database::ImportResult result = import();
        if (result.notStarted)
            reason = result.errors.isEmpty() ? QString() : result.errors.back();
        else if (unit.commit())
            return true;
        else
            reason = ScopeFailureReason(connection, unit);
    }
    unit.rollback();
    QString text = TranslateText(QStringLiteral("The database could not be emptied; nothing "
                                                "was removed or imported."),
                                 QStringLiteral("Databasen kunde inte tömmas; inget togs bort "
                                                "eller importerades."));
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    ShowMessageBoxFlags(text, MbIconError);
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
