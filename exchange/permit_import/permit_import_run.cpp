#include "exchange/permit_import/permit_import_run.h"

#include "exchange/permit_import/permit_import_files.h"

#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/fields/field_rules.h"
#include "database/cards/person_match_dialog.h"
#include "database/cards/record_operations.h"
#include "database/bulk_changes/value_replace.h"
#include "database/sql/text_value_rules.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantix::exchange {

namespace {

const QChar kRunTab = QLatin1Char('\t');

bool isKeyItem(const QString &name)
{
    return name.compare(QLatin1String("PersonID"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("CardID"), Qt::CaseInsensitive) == 0;
}

RecordImport failed(database::RowBuffer &row, const QString &text)
{
    if (row.state() == database::DatasetState::Insert || row.state() == database::DatasetState::Edit)
        row.cancel();
    return {RecordOutcome::Failed, QStringLiteral("Error: ") + text, -1};
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

PermitImportContext &PermitImport()
{
    static PermitImportContext context;
    return context;
}

RecordImport ImportPermitRecord(const QString &record, bool xmlValues, database::DbConnection &connection,
                                const NewCardRules &rules)
{
    QStringList items;
    for (const QString &item : record.split(kRunTab, Qt::SkipEmptyParts))
        if (!isKeyItem(ImportItemName(item)))
            items << item;
    if (record.isEmpty())
        return {};

    // A cancelled choice and a failed reservation both give -1; only the
    // first is the user's decision.
    bool cancelled = false;
    database::PersonChooser chooser = rules.chooser;
    if (!chooser)
        chooser = [&connection](const QString &ids, qint64 &choice) {
            if (PermitImport().cards)
                return database::ChooseMatchingPerson(connection, PermitImport().cards->fields(), ids, choice);
            database::CardFields fields;
            return database::ChooseMatchingPerson(connection, fields, ids, choice);
        };
    const database::PersonChooser watched = [&](const QString &ids, qint64 &choice) {
        const bool ok = chooser(ids, choice);
        cancelled = !ok;
        return ok;
    };
    database::ClearLastDbError();
    const qint64 personId =
        database::ResolvePersonForNewCard(connection, items.join(kRunTab), rules.personCheck, watched);
    if (personId < 0) {
        if (cancelled)
            return {RecordOutcome::Skipped, {}, -1};
        return {RecordOutcome::Failed, QStringLiteral("Error: ") + database::LastDbErrorTold(connection), -1};
    }

    database::RowBuffer row(connection);
    if (!row.openEmpty() || !row.append())
        return failed(row, database::LastDbErrorTold(connection));
    if (!row.setValue(database::GetPersonKeyFieldName(), personId))
        return failed(row, database::LastDbErrorTold(connection));
    bool hasStatus = false;
    for (const QString &item : items) {
        const QString name = ImportItemName(item);
        if (!row.hasField(name))
            continue;
        const QString value = xmlValues ? DecodeMultiline(ImportItemValue(item)) : ImportItemValue(item);
        QString error = database::UndecodedTextProblem(name, value);
        const QVariant bound = error.isEmpty() ? database::QuoteForCardField(value, name, connection, &error) : QVariant();
        if (!error.isEmpty())
            return failed(row, name + QStringLiteral(": ") + error);
        if (!row.setValue(name, bound))
            return failed(row, database::LastDbErrorTold(connection));
        if (name.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            hasStatus = true;
    }
    if (!hasStatus) {
        QStringList properties = rules.fieldProperties;
        if (properties.isEmpty())
            database::LoadAllFieldProperties(properties);
        const QString missing =
            database::ApplyNewRecordDefaults(row, properties, rules.cardNumbers, rules.validity);
        row.setValue(QStringLiteral("Status"), missing.isEmpty() ? 2 : 0);
    }
    if (!row.post())
        return failed(row, database::LastDbErrorTold(connection));
    return {RecordOutcome::Imported, {}, row.key()};
}

bool MoveImportFile(const QString &filePath, const QString &folder, QString *error)
{
    const QFileInfo source(filePath);
    const QString target = QDir(folder).filePath(source.fileName());
    auto fail = [&] {
        if (error)
            *error = QStringLiteral("Misslyckades att flytta filen %1 till mappen %2")
                         .arg(quoted(source.fileName()), quoted(QDir::toNativeSeparators(folder)));
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail();
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return fail();
    if (QFile::rename(filePath, target))
        return true;
    // Across file systems a rename cannot move: copy, then remove.
    if (!QFile::copy(filePath, target))
        return fail();
    if (!QFile::remove(filePath)) {
        QFile::remove(target);
        return fail();
    }
    return true;
}

ImportRunResult ImportPermitFileList(const QStringList &fileNames, const QString &importDir,
                                     const QString &parseSettings, database::DbConnection &connection,
                                     const NewCardRules &rules)
{
    ImportRunResult run;
    const QDir dir(importDir);
    for (const QString &name : fileNames) {
        FileImport file;
        file.fileName = name;
        const QString path = dir.filePath(name);
        if (!QFileInfo(path).isFile()) {
            file.fate = FileFate::Vanished;
            run.files << file;
            continue;
        }
        const ImportFileRecords read = ParseImportFile(path, parseSettings);
        if (!read.ok()) {
            // A file that cannot be read whole gives none of its records.
            file.errors << read.error;
        } else {
            for (const QString &record : read.records) {
                if (record.isEmpty())
                    continue;
                ++file.records;
                const RecordImport one = ImportPermitRecord(record, read.xml, connection, rules);
                if (one.outcome == RecordOutcome::Imported)
                    ++file.imported;
                else if (one.outcome == RecordOutcome::Skipped)
                    ++file.skipped;
                else
                    file.errors << one.error;
            }
        }
        run.imported += file.imported;
        run.skipped += file.skipped;
        QString moveError;
        if (file.errors.isEmpty()) {
            if (MoveImportFile(path, dir.filePath(QLatin1String(kDoneFolder)), &moveError))
                file.fate = FileFate::Done;
            else
                ShowInfo(moveError);
        } else {
            run.anyFailed = true;
            const QString failedFolder = dir.filePath(QLatin1String(kFailedFolder));
            const QString question =
                QStringLiteral("Misslyckades att importera alla tillstånd i filen %1 (%2/%3).\r\n\r\n")
                    .arg(quoted(name))
                    .arg(file.imported)
                    .arg(file.records) +
                file.errors.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n\r\nVill du flytta filen till %1?").arg(quoted(QDir::toNativeSeparators(failedFolder)));
            if (ShowMessage({ApplicationTitle(), question, MbIconQuestion | MbYesNo}) == IdYes) {
                if (MoveImportFile(path, failedFolder, &moveError))
                    file.fate = FileFate::Failed;
                else
                    ShowInfo(moveError);
            }
        }
        run.files << file;
    }
    QStringList summary;
    if (run.imported > 0)
        summary << QStringLiteral("%1 tillstånd har importerats.").arg(run.imported);
    if (run.skipped > 0)
        summary << QStringLiteral("%1 tillstånd importerades inte eftersom valet av person avbröts.").arg(run.skipped);
    if (!summary.isEmpty())
        ShowInfo(summary.join(QStringLiteral("\r\n")));
    return run;
}

} // namespace vantix::exchange
