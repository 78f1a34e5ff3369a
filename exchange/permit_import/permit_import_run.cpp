#include "exchange/permit_import/permit_import_run.h"

#include "exchange/permit_import/permit_hold_wait.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_hold.h"
#include "exchange/permit_import/permit_run_steps.h"

#include "database/bulk_changes/value_replace.h"
#include "database/card_database.h"
#include "database/cards/person_match_dialog.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/fields/field_rules.h"
#include "database/sql/text_value_rules.h"
#include "database/tables/import_taken.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/system/system_account.h"
#include "foundation/text/property_string.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>

namespace vantix::exchange {

namespace {

const QChar kRunTab = QLatin1Char('\t');

bool isKeyItem(const QString &name)
{
    return name.compare(QLatin1String("PersonID"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("CardID"), Qt::CaseInsensitive) == 0;
}

// A lock held past the wait or a lost server stops the run: the next
// record would meet the same. It is told in the program's words alone.
bool stopsRun(database::DbConnection &connection)
{
    return database::LastDbErrorBusy(connection) || connection.lost();
}

RecordImport failedRecord(database::DbConnection &connection)
{
    if (stopsRun(connection))
        return {RecordOutcome::Failed, database::LastDbErrorReason(connection), -1, true};
    return {RecordOutcome::Failed, QStringLiteral("Error: ") + database::LastDbErrorTold(connection), -1};
}

RecordImport failedScope(database::DbConnection &connection, const database::TransactionScope &tx)
{
    const QString reason = database::ScopeFailureReason(connection, tx);
    if (tx.busy() || stopsRun(connection))
        return {RecordOutcome::Failed, reason, -1, true};
    return {RecordOutcome::Failed, QStringLiteral("Error: ") + reason, -1};
}

RecordImport failed(database::RowBuffer &row, const QString &text)
{
    if (row.state() == database::DatasetState::Insert || row.state() == database::DatasetState::Edit)
        row.cancel();
    if (row.connection() && stopsRun(*row.connection()))
        return failedRecord(*row.connection());
    return {RecordOutcome::Failed, QStringLiteral("Error: ") + text, -1};
}

// As a new card's person is resolved, without reserving a number: the
// matching person (asked unless the check takes a single match), -1 for a
// new one, nullopt when the choice was cancelled.
std::optional<qint64> choosePerson(database::DbConnection &connection, const QString &values,
                                   const database::PersonCheck &check, const database::PersonChooser &choose)
{
    const QStringList columns = SplitItems(check.fields);
    QString pairs;
    bool anyValue = false;
    for (const QString &column : columns) {
        const QString value = GetPropValue(column, values);
        anyValue = anyValue || !value.isEmpty();
        pairs += column + QLatin1Char('=') + value + QLatin1Char('\t');
    }
    if (columns.isEmpty() || !anyValue)
        return -1;
    const QString found = database::FindMatchingPersons(connection, pairs, -1);
    if (found.isEmpty())
        return -1;
    bool single = false;
    const qint64 only = CountItems(found) == 1 ? GetItem(0, found).toLongLong(&single) : 0;
    if (check.type == 1 && single)
        return only;
    qint64 choice = -1;
    if (!choose || !choose(found, choice))
        return std::nullopt;
    return choice;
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

std::function<void(PermitRunStep)> &PermitRunSteps()
{
    static std::function<void(PermitRunStep)> hook;
    return hook;
}

void PermitRunStepReached(PermitRunStep step)
{
    if (const auto &hook = PermitRunSteps())
        hook(step);
}

RecordImport ImportPermitRecord(const QString &record, bool xmlValues, database::DbConnection &connection,
                                const NewCardRules &rules, database::TakenRecorder *recorder, qint64 place)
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
    // The question of which person first, with no transaction open: no
    // dialog waits holding the write lock.
    const std::optional<qint64> chosen = choosePerson(connection, items.join(kRunTab), rules.personCheck, watched);
    if (!chosen) {
        if (cancelled)
            return {RecordOutcome::Skipped, {}, -1};
        return failedRecord(connection);
    }
    // The record is one unit of work: its numbers and its row. Another
    // workstation's lock is met once, at its start, not once a number.
    database::TransactionScope tx(connection);
    if (!tx.ok())
        return failedScope(connection, tx);
    PermitRunStepReached(PermitRunStep::ApplicationBegun);
    const qint64 personId = *chosen >= 0 ? *chosen : database::NextPersonID(connection);
    if (personId < 0)
        return failedRecord(connection);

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
        if (properties.isEmpty() && !rules.fieldPropertiesRead)
            database::LoadAllFieldProperties(properties);
        const QString missing =
            database::ApplyNewRecordDefaults(row, properties, rules.cardNumbers, rules.validity);
        row.setValue(QStringLiteral("Status"), missing.isEmpty() ? 2 : 0);
    }
    if (!row.post())
        return failed(row, database::LastDbErrorTold(connection));
    const qint64 key = row.key();
    // What was taken is recorded with the card: both are stored or neither.
    if (recorder) {
        const database::TakenRecorder::Outcome taken = recorder->record(place, key);
        if (taken == database::TakenRecorder::Outcome::Failed)
            return failedRecord(connection);
        if (taken == database::TakenRecorder::Outcome::RecordedBefore) {
            tx.rollback();
            return {RecordOutcome::RecordedBefore, {}, -1};
        }
    }
    PermitRunStepReached(PermitRunStep::ApplicationWritten);
    if (!tx.commit())
        return failedScope(connection, tx);
    PermitRunStepReached(PermitRunStep::ApplicationCommitted);
    return {RecordOutcome::Imported, {}, key};
}

MoveOutcome MoveImportFile(const QString &filePath, const QString &folder, QString *error)
{
    const QFileInfo source(filePath);
    const QString target = QDir(folder).filePath(source.fileName());
    auto fail = [&] {
        if (error)
            *error = QStringLiteral("Misslyckades att flytta filen %1 till mappen %2")
                         .arg(quoted(source.fileName()), quoted(QDir::toNativeSeparators(folder)));
        return MoveOutcome::Failed;
    };
    if (!QDir().mkpath(folder))
        return fail();
    // One rename replaces a file of that name there, and only when the file
    // is still here: another run that moved it first keeps what it put there.
    const QByteArray from = QFile::encodeName(filePath);
    if (::rename(from.constData(), QFile::encodeName(target).constData()) == 0)
        return MoveOutcome::Moved;
    if (errno == ENOENT && !QFileInfo::exists(filePath))
        return MoveOutcome::Gone;
    if (errno != EXDEV)
        return fail();
    // Across file systems: a copy beside the target takes its place whole.
    const QString copy = QDir(folder).filePath(QStringLiteral(".~") + source.fileName() + QStringLiteral(".move"));
    QFile::remove(copy);
    if (!QFile::copy(filePath, copy)) {
        QFile::remove(copy);
        return QFileInfo::exists(filePath) ? fail() : MoveOutcome::Gone;
    }
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(copy);
        return fail();
    }
    if (!QFile::remove(filePath) && QFileInfo::exists(filePath))
        return fail();
    return MoveOutcome::Moved;
}

namespace {

// The applications a file gave to the database are taken out of it when it
// is not imported whole, so that importing it again adds none of them twice.
// What the user is told of that: empty when nothing was to be taken out.
struct TakenOut
{
    QString text;
    bool removed = false;
};

// How the applications of a file in the database are named: where another
// run stored some of them, not as imported by this one.
QString takenNamed(const QList<int> &taken, bool othersToo)
{
    return othersToo ? TranslateText(QStringLiteral("The %1 applications that are in the database"),
                                     QStringLiteral("De %1 tillstånd som finns i databasen"))
                           .arg(taken.size())
                     : QStringLiteral("De %1 tillstånd som importerades").arg(taken.size());
}

QString recordedTail()
{
    return QStringLiteral("men de är antecknade som importerade: importeras filen igen oförändrad, med samma namn och "
                          "samma importinställningar, hoppas de över och läggs inte till en gång till.");
}

TakenOut takeOutImported(const QString &path, const QString &parseSettings, const ImportFileRecords &read,
                         const QList<int> &taken, bool othersToo)
{
    if (taken.isEmpty())
        return {};
    QString error;
    if (RemoveImportRecords(path, parseSettings, read, taken, &error)) {
        PermitRunStepReached(PermitRunStep::FileCut);
        return {takenNamed(taken, othersToo) + QStringLiteral(" har tagits bort ur filen."), true};
    }
    // Their records stay: the next run over the same bytes passes them over.
    return {takenNamed(taken, othersToo) + QStringLiteral(" kunde inte tas bort ur filen (%1), ").arg(error) +
                recordedTail(),
            false};
}

// A run that could take no hold cannot tell whether another works in its
// folder (after "eftersom").
QString noHoldText(const ImportFolderHold &hold)
{
    return TranslateText(QStringLiteral("the import folder could not be locked (%1), so that the import cannot tell "
                                        "whether another import works in it"),
                         QStringLiteral("importmappen inte kunde låsas (%1), så att importen inte kan se om en annan "
                                        "import arbetar i den"))
        .arg(hold.problem());
}

// The file is left whole, its applications recorded as imported: another
// run works in the folder (it may be reading the same bytes), or this run
// cannot tell whether one does. Said which.
TakenOut leftWhole(const QList<int> &taken, bool othersToo, FolderAlone alone, const ImportFolderHold &hold)
{
    if (taken.isEmpty())
        return {};
    QString because;
    if (alone == FolderAlone::OtherRun)
        because = QStringLiteral("en annan import arbetar i importmappen samtidigt");
    else if (hold.state() == FolderHold::ReadOnly)
        because = TranslateText(
                      QStringLiteral("the system account %1 may only read the import folder's file %2, so "
                                     "that the import cannot tell whether another import works in the "
                                     "folder"),
                      QStringLiteral("systemkontot %1 bara får läsa importmappens fil %2, så att importen "
                                     "inte kan se om en annan import arbetar i mappen"))
                      .arg(GetUserNameText(), QLatin1String(kImportHoldFile));
    else
        because = noHoldText(hold);
    return {takenNamed(taken, othersToo) + QStringLiteral(" har inte tagits bort ur filen, eftersom ") + because +
                QStringLiteral(", ") + recordedTail(),
            false};
}

// One count of a file's applications that adds up: those this run
// stored, those another run had stored, those whose person choice was
// cancelled and those not imported.
QString fileCount(const FileImport &file)
{
    const int left = file.records - file.imported - file.passedOver - file.skipped;
    if (file.skipped > 0)
        return TranslateText(QStringLiteral("Of the file's %1 applications %2 were imported by this import, %3 had "
                                            "already been imported by another import and were not added again, %4 "
                                            "were not imported because the choice of person was cancelled, and %5 "
                                            "were not imported."),
                             QStringLiteral("Av filens %1 tillstånd har %2 importerats av denna import, %3 hade redan "
                                            "importerats av en annan import och lades inte till igen, %4 importerades "
                                            "inte eftersom valet av person avbröts och %5 har inte importerats."))
            .arg(file.records)
            .arg(file.imported)
            .arg(file.passedOver)
            .arg(file.skipped)
            .arg(left);
    return TranslateText(QStringLiteral("Of the file's %1 applications %2 were imported by this import, %3 had "
                                        "already been imported by another import and were not added again, and %4 "
                                        "were not imported."),
                         QStringLiteral("Av filens %1 tillstånd har %2 importerats av denna import, %3 hade redan "
                                        "importerats av en annan import och lades inte till igen och %4 har inte "
                                        "importerats."))
        .arg(file.records)
        .arg(file.imported)
        .arg(file.passedOver)
        .arg(left);
}

// The one message of a file stopped by a lock or a lost server: the
// file, why, what of it is in the database (counted apart where another
// run stored some of it) and what the file now holds.
QString stoppedFileText(const QString &name, const FileImport &file, const QString &stopReason, const TakenOut &takenOut)
{
    const int inDatabase = file.imported + file.passedOver;
    QString text = file.passedOver > 0
                       ? TranslateText(QStringLiteral("The import of the file %1 was stopped."),
                                       QStringLiteral("Importen av filen %1 stoppades."))
                                 .arg(quoted(name)) +
                             QStringLiteral("\r\n\r\n") + stopReason + QStringLiteral("\r\n\r\n") + fileCount(file) +
                             QStringLiteral("\r\n\r\n")
                       : QStringLiteral("Tillstånden i filen %1 kunde inte importeras (%2/%3).\r\n\r\n")
                                 .arg(quoted(name))
                                 .arg(inDatabase)
                                 .arg(file.records) +
                             stopReason + QStringLiteral("\r\n\r\n");
    if (takenOut.text.isEmpty())
        return text + QStringLiteral("Filen ligger kvar i importmappen som den var och importeras när den importeras "
                                     "igen.");
    if (takenOut.removed)
        return text + takenOut.text +
               QStringLiteral(" Filen ligger kvar i importmappen med de %1 andra, som importeras när den importeras "
                              "igen.")
                   .arg(file.records - inDatabase);
    return text + takenOut.text +
           QStringLiteral(" Filen ligger kvar i importmappen med alla sina %1 tillstånd.").arg(file.records);
}

// Told once by a run that could take no hold, where no file's words said it.
QString noHoldNote(const ImportFolderHold &hold)
{
    return TranslateText(QStringLiteral("The import folder could not be locked (%1), so that the import could not tell "
                                        "whether another import worked in it: files not imported whole were left "
                                        "whole, and the records of what was imported were not removed."),
                         QStringLiteral("Importmappen kunde inte låsas (%1), så att importen inte kunde se om en annan "
                                        "import arbetade i den: filer som inte importerades helt har lämnats hela, och "
                                        "anteckningarna om vad som importerats har inte tagits bort."))
        .arg(hold.problem());
}

QStringList runSummary(const ImportRunResult &run)
{
    QStringList summary;
    if (run.imported > 0)
        summary << QStringLiteral("%1 tillstånd har importerats.").arg(run.imported);
    if (run.passedOver > 0)
        summary << QStringLiteral("%1 tillstånd hade redan importerats och lades inte till igen.").arg(run.passedOver);
    if (run.skipped > 0)
        summary << QStringLiteral("%1 tillstånd importerades inte eftersom valet av person avbröts.").arg(run.skipped);
    return summary;
}

// How the file's records were told apart: the same bytes read otherwise
// give other places.
QString readAs(const QString &parseSettings, bool xml)
{
    if (xml)
        return QStringLiteral("xml");
    const QString text =
        QStringList{QStringLiteral("text"),
                    DecodeFieldDelimiter(GetPropValue(QStringLiteral("FieldDelimiter"), parseSettings)),
                    GetPropValue(QStringLiteral("TextDelimiter"), parseSettings),
                    GetPropValue(QStringLiteral("FieldNames"), parseSettings)}
            .join(QLatin1Char('\t'));
    // Delimiters of any length fit the column as their hash.
    if (text.size() <= 255)
        return text;
    return QStringLiteral("text ") +
           QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

ImportRunResult ImportPermitFileList(const QStringList &fileNames, const QString &importDir,
                                     const QString &parseSettings, database::DbConnection &connection,
                                     const NewCardRules &rules)
{
    ImportRunResult run;
    // Held before any file is read: no run removes the records this run
    // relies on until it ends. Another run that holds the folder alone is
    // waited for at most the database's lock wait, shown and cancellable.
    PermitHoldWait wait(connection.lockWait());
    ImportFolderHold hold(importDir, connection, wait.hold());
    if (hold.state() == FolderHold::WaitedOut || hold.state() == FolderHold::Cancelled) {
        run.anyFailed = true;
        if (hold.state() == FolderHold::WaitedOut)
            ShowMessageBoxFlags(QStringLiteral("Inga tillstånd har importerats: ") + FolderHeldAloneText(wait.limit()),
                                MbIconWarning);
        return run;
    }
    // Without the record of what was taken a killed run would leave the
    // next one to store its applications again: nothing is stored.
    QString why;
    bool namesFolders = false;
    if (!database::EnsureImportTakenTable(connection, &why, &namesFolders)) {
        run.anyFailed = true;
        ShowMessageBoxFlags(QStringLiteral("Inga tillstånd har importerats: ") + why, MbIconWarning);
        return run;
    }
    hold.setRecordsNameFolders(namesFolders);
    // A run without a hold says so once: in the words of a file it left
    // whole, or else after its counts.
    bool noHoldTold = false;
    // A file's imported applications are cut out only while no other run
    // holds the folder; otherwise the file is left whole, saying why.
    const auto cutOrLeaveWhole = [&](const QString &path, const ImportFileRecords &read,
                                     const QList<int> &taken, bool othersToo) {
        const FolderAlone alone = hold.takeAlone();
        if (alone == FolderAlone::Alone) {
            const TakenOut out = takeOutImported(path, parseSettings, read, taken, othersToo);
            // No other run waits on the folder while a box is open.
            hold.share();
            return out;
        }
        const TakenOut out = leftWhole(taken, othersToo, alone, hold);
        noHoldTold = noHoldTold || (!out.text.isEmpty() && hold.state() == FolderHold::None);
        return out;
    };
    // The field rules are the same for every application of the run.
    NewCardRules runRules = rules;
    if (runRules.fieldProperties.isEmpty() && !runRules.fieldPropertiesRead)
        database::LoadAllFieldProperties(runRules.fieldProperties);
    runRules.fieldPropertiesRead = true;
    QString stopReason;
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
        hold.keep();
        const ImportFileIdentity found = ImportFileIdentity::of(path);
        const ImportFileRecords read = ParseImportFile(path, parseSettings);
        const database::ImportTakenFile taken{QFileInfo(path).fileName(), read.stamp.size, read.stamp.hex(),
                                              readAs(parseSettings, read.xml), hold.folder()};
        // The records stored, by their place in the file: by this run, or
        // by one before it that ended before the file was cut or moved.
        QList<int> stored;
        if (!read.ok()) {
            // A file that cannot be read whole gives none of its records.
            file.errors << read.error;
        } else {
            QSet<qint64> before;
            if (!database::ImportTakenPlaces(connection, taken, &before))
                stopReason = database::LastDbErrorReason(connection);
            database::TakenRecorder recorder(connection, taken, namesFolders);
            QString recordedFolder = taken.folder;
            for (int at = 0; at < read.records.size() && stopReason.isEmpty(); ++at) {
                const QString &record = read.records[at];
                if (record.isEmpty())
                    continue;
                ++file.records;
                if (before.contains(at)) {
                    ++file.passedOver;
                    stored << at;
                    continue;
                }
                // A hold file removed or replaced meanwhile is taken again
                // before the next application.
                hold.keep();
                if (hold.folder() != recordedFolder) {
                    recordedFolder = hold.folder();
                    recorder.setFolder(recordedFolder);
                }
                const RecordImport one = ImportPermitRecord(record, read.xml, connection, runRules, &recorder, at);
                if (one.outcome == RecordOutcome::Imported) {
                    ++file.imported;
                    stored << at;
                } else if (one.outcome == RecordOutcome::RecordedBefore) {
                    ++file.passedOver;
                    stored << at;
                } else if (one.outcome == RecordOutcome::Skipped) {
                    ++file.skipped;
                } else if (one.stopsRun) {
                    stopReason = one.error;
                } else {
                    file.errors << one.error;
                }
            }
        }
        run.imported += file.imported;
        run.skipped += file.skipped;
        run.passedOver += file.passedOver;
        const int inDatabase = file.imported + file.passedOver;
        // Applications another run stored are not counted as this run's.
        const bool othersToo = file.passedOver > 0;
        if (!stopReason.isEmpty()) {
            // Another workstation's lock or a lost server: told once, the
            // file left where it is with what was not imported, to be
            // imported again; the run ends. The records of what was taken
            // stay (the database is not to be reached now): the cut file's
            // bytes are others, and its next run removes them.
            file.records = int(read.records.size() - read.records.count(QString()));
            run.anyFailed = true;
            run.files << file;
            const TakenOut takenOut = cutOrLeaveWhole(path, read, stored, othersToo);
            QString text = stoppedFileText(name, file, stopReason, takenOut);
            // What the run kept before this file, in the same message.
            if (run.imported > file.imported || run.skipped > 0 || run.passedOver > file.passedOver)
                text += QStringLiteral("\r\n\r\n") + runSummary(run).join(QStringLiteral("\r\n"));
            if (hold.state() == FolderHold::None && !noHoldTold)
                text += QStringLiteral("\r\n\r\n") + noHoldNote(hold);
            ShowMessageBoxFlags(text, MbIconWarning);
            return run;
        }
        QString moveError;
        // Another run (another workstation) that moved or cut the file
        // first did so with it: what was read is no longer here to move.
        const bool stillHere = found.sameAs(ImportFileIdentity::of(path));
        if (file.errors.isEmpty()) {
            const MoveOutcome moved = stillHere ? MoveImportFile(path, dir.filePath(QLatin1String(kDoneFolder)), &moveError)
                                                : MoveOutcome::Gone;
            if (moved == MoveOutcome::Moved) {
                file.fate = FileFate::Done;
                PermitRunStepReached(PermitRunStep::FileMoved);
            } else if (moved == MoveOutcome::Gone) {
                // Each of its applications is stored: the other run put it
                // in "Done" (or left it in the folder) as it found it.
                file.fate = FileFate::Vanished;
            } else {
                ShowInfo(moveError);
            }
        } else {
            run.anyFailed = true;
            // The records of what the file no longer holds go when no run
            // works in the folder; one that could not be cut keeps them, for
            // when it is imported again, from this folder or moved back
            // from "Failed".
            const TakenOut takenOut = stillHere ? cutOrLeaveWhole(path, read, stored, othersToo) : TakenOut{};
            const QString failedFolder = dir.filePath(QLatin1String(kFailedFolder));
            const QString failedShown = quoted(QDir::toNativeSeparators(failedFolder));
            QString question;
            int flags = MbIconQuestion | MbYesNo;
            if (!read.ok()) {
                // Never read: no applications to count, nothing imported.
                question = TranslateText(QStringLiteral("The file %1 could not be read, and nothing of it was "
                                                        "imported.\r\n\r\n%2\r\n\r\nDo you want to move the file "
                                                        "to %3?"),
                                         QStringLiteral("Filen %1 kunde inte läsas, och inget av den har "
                                                        "importerats.\r\n\r\n%2\r\n\r\nVill du flytta filen till "
                                                        "%3?"))
                               .arg(quoted(name), read.error, failedShown);
                flags = MbIconWarning | MbYesNo;
            } else {
                question = QStringLiteral("Misslyckades att importera alla tillstånd i filen %1 (%2/%3).\r\n\r\n")
                               .arg(quoted(name))
                               .arg(inDatabase)
                               .arg(file.records) +
                           file.errors.join(QStringLiteral("\r\n")) +
                           (othersToo ? QStringLiteral("\r\n\r\n") + fileCount(file) : QString()) +
                           (takenOut.text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + takenOut.text) +
                           QStringLiteral("\r\n\r\nVill du flytta filen till %1?").arg(failedShown);
            }
            if (!stillHere) {
                // Nothing of it is left here to move: told without the question.
                ShowMessageBoxFlags(question.left(question.lastIndexOf(QLatin1String("\r\n\r\n"))), MbIconWarning);
                file.fate = FileFate::Vanished;
            } else if (ShowMessage({ApplicationTitle(), question, flags}) == IdYes) {
                const MoveOutcome moved = MoveImportFile(path, failedFolder, &moveError);
                if (moved == MoveOutcome::Moved) {
                    file.fate = FileFate::Failed;
                    PermitRunStepReached(PermitRunStep::FileMoved);
                } else if (moved == MoveOutcome::Failed) {
                    ShowInfo(moveError);
                }
            }
        }
        run.files << file;
    }
    QString forgetWhy;
    const bool forgot = hold.releaseAndForget(&forgetWhy);
    QStringList summary = runSummary(run);
    if (!forgot)
        summary << QStringLiteral("\r\n") +
                       TranslateText(QStringLiteral("The records of what was imported from files no longer in the "
                                                    "import folder could not be removed now: %1 A later import "
                                                    "removes them."),
                                     QStringLiteral("Anteckningarna om vad som importerats ur filer som inte längre "
                                                    "finns i importmappen kunde inte tas bort nu: %1 En senare import "
                                                    "tar bort dem."))
                           .arg(forgetWhy);
    if (hold.state() == FolderHold::None && !noHoldTold)
        summary << QStringLiteral("\r\n") + noHoldNote(hold);
    if (!summary.isEmpty())
        ShowInfo(summary.join(QStringLiteral("\r\n")).trimmed());
    return run;
}

} // namespace vantix::exchange
