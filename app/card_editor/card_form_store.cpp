/*
 * Moves a card between the "Data" row buffer and the editor's CardForm and saves it back.
 * LoadCardForm reads each column as display text through CardColumnText and then snapshots the
 * form with RememberOriginal. A save turns each text into a typed value with TypedColumnValue,
 * stores it and posts. SaveCardForm and OverwriteCardForm both hand their step to
 * InOneTransaction. That function copies the form and the buffer, runs the step in one
 * TransactionScope, commits only on Saved and restores both copies otherwise. Inside the step the
 * counter number is settled first, then the columns are set, and the notes and pictures are
 * written only after a successful post.
 */
#include "app/card_editor/card_form_store.h"

#include "database/cards/card_numbers.h"
#include "database/tables/card_schema.h"
#include "database/sql/column_catalogue.h"
#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/sql/text_value_rules.h"
#include "database/images/image_export.h"
#include "database/cards/notes.h"
#include "database/images/person_images.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"

#include <QSqlRecord>

namespace vantix::app {

namespace {

const QString kData = QStringLiteral("Data");

// A QDate becomes that day at midnight and a QDateTime is taken as it is. Any other value is read
// as ISO text with a 'T' separator accepted, and text that does not parse gives an invalid
// QDateTime for the caller to test.
QDateTime ReadDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const DateTimeValue parsed = ParseIsoDateTime(v.toString().replace(QLatin1Char('T'), QLatin1Char(' ')));
    return parsed == kNoDate ? QDateTime() : FromDateTimeValue(parsed);
}

QString ShortDate(const QDate &date)
{
    return FormatDateTime(CurrentFormat().shortDateFormat, QDateTime(date, QTime(0, 0)));
}

QString CannotStore(const QString &column, const QString &text)
{
    return database::CannotStoreValue(column, text);
}

void SetStatusFromForm(const CardForm &form, database::RowBuffer &row, const CardSaveOptions &options,
                       QStringList &errors)
{
    // A negative status from StoredCardStatus means the Status column is left as it is, not that
    // an error occurred.
    const int status = StoredCardStatus(form.statusIndex, options.requiredMissing, options.cardCheckCode);
    if (status >= 0 && !database::SetFieldInteger(QStringLiteral("Status"), row, status))
        errors << CannotStore(QStringLiteral("Status"), QString::number(status));
}

// Both failure paths add a message and return false. Callers ignore the return and keep going, so
// every column that cannot be stored ends up in one error list.
bool SetColumn(database::RowBuffer &row, const QString &column, const QString &text, QStringList &errors)
{
    const ColumnValue typed = TypedColumnValue(*row.connection(), column, text);
    if (!typed.error.isEmpty()) {
        errors << typed.error;
        return false;
    }
    if (!row.setValue(column, typed.value)) {
        errors << CannotStore(column, text);
        return false;
    }
    return true;
}

// The counter's number stays the card's only while no other workstation
// took it meanwhile; then the card gets the next free one. Taken in the
// save's transaction with the counter locked: a second save waits for it.
bool SettleCounterNumber(CardForm &form, database::DbConnection &c, const CardSaveOptions &options,
                         CardSaveResult &result)
{
    // Only a number that came from the counter and is still unchanged in the form is checked. A
    // number the user typed, an empty one, or a disabled counter is kept as it is.
    if (!form.counterNumberTaken || options.cardNumberCounterDisabled || form.cardNumber.isEmpty() ||
        form.cardNumber != form.counterNumber)
        return true;
    const QString fresh = database::NextCardNumber(c, true);
    // For example, the form holds 1005 from the counter and another workstation saved 1005 first.
    // NextCardNumber then returns 1006, which replaces both cardNumber and counterNumber, and the
    // change is reported after the save.
    if (fresh == form.cardNumber)
        return true;
    // An empty result means no number could be taken, so the save is refused and the caller
    // cancels the buffer.
    if (fresh.isEmpty()) {
        result.outcome = CardSaveResult::Refused;
        result.message = QStringLiteral("Misslyckades att spara.\r\n") + database::LastDbErrorTold(c);
        return false;
    }
    result.afterSaveMessages
        << TranslateText(QStringLiteral("Card number taken meanwhile"),
                         QStringLiteral("Kortnummer %1 togs av en annan arbetsstation; kortet fick nummer %2."))
               .arg(form.cardNumber, fresh);
    form.cardNumber = fresh;
    form.counterNumber = fresh;
    return true;
}

// What a change made meanwhile by another workstation is called.
QString ChangedMeanwhile()
{
    return TranslateText(QStringLiteral("The card's notes or pictures changed meanwhile"),
                         QStringLiteral("Kortets anteckningar eller bilder har ändrats av någon annan sedan du "
                                        "öppnade det."));
}

// After the post, in the save's transaction: the notes under the saved
// card and person, then the changed pictures. checkStored (editing): a
// note or picture the user changed is written only while it still holds
// what the editor read; otherwise the save is a conflict.
void WriteAfterPost(const CardForm &form, database::RowBuffer &row, const CardSaveOptions &options,
                    bool checkStored, CardSaveResult &result)
{
    database::DbConnection &c = *row.connection();
    // The outcome is set to Saved up front. Each failure below overwrites it and returns, so a
    // note or picture that fails leaves the outcome not Saved and the transaction is not
    // committed.
    result.outcome = CardSaveResult::Saved;
    result.cardId = row.key();
    result.personId = database::GetFieldInteger(QStringLiteral("PersonID"), row);
    auto failed = [&result, &c](const QString &what) {
        result.outcome = CardSaveResult::Failed;
        result.message = QStringLiteral("Misslyckades att spara.\r\n") + what + QStringLiteral("\r\n") +
                         database::LastDbErrorTold(c);
    };
    auto conflict = [&result] {
        result.outcome = CardSaveResult::Conflict;
        result.message = QStringLiteral("Misslyckades att spara.\r\n") + ChangedMeanwhile();
    };
    // Edited and copied cards write only the notes the user changed; a new
    // card for a known person leaves that person's note alone unless one
    // was typed.
    const bool editing = form.mode == CardEditMode::Edit;
    // For a new card, a note is written for a person created with this card, or when a note was
    // typed for a known person. In the other modes it is written only when it differs from what
    // was read.
    const bool personNote = form.mode == CardEditMode::New
                                ? form.person < 0 || !form.personNote.trimmed().isEmpty()
                                : form.personNote != form.originalPersonNote;
    // A card that is not being edited always gets its card note, even an empty one.
    const bool cardNote = !editing || form.cardNote != form.originalCardNote;
    const bool check = checkStored && editing;
    const struct
    {
        bool write;
        int type;
        qint64 id;
        const QString &expected;
        const QString &text;
    } notes[] = {{personNote, database::PersonNote, result.personId, form.originalPersonNote, form.personNote},
                 {cardNote, database::CardNote, result.cardId, form.originalCardNote, form.cardNote}};
    // The person note is handled before the card note, and the first conflict or failure stops the
    // loop.
    for (const auto &note : notes) {
        if (!note.write)
            continue;
        if (!check) {
            if (!database::WriteNote(c, note.type, note.id, note.text))
                return failed(QStringLiteral("Misslyckades att spara anteckningen."));
            continue;
        }
        // With the check on, the stored note must still equal the text read when the editor
        // opened. If another workstation changed it, the result is a Conflict rather than an
        // overwrite.
        switch (database::WriteNoteIfUnchanged(c, note.type, note.id, note.expected, note.text)) {
        case database::NoteWrite::Written:
            break;
        case database::NoteWrite::ChangedMeanwhile:
            return conflict();
        case database::NoteWrite::Failed:
            return failed(QStringLiteral("Misslyckades att spara anteckningen."));
        }
    }
    if (!options.photo && !options.signature)
        return;
    // Only the pictures being saved are compared: a null original pointer leaves that picture out
    // of the comparison. A result of 0 means one of them changed meanwhile, and a negative result
    // means the comparison itself failed.
    if (check) {
        const int same = database::PersonPicturesUnchanged(c, result.personId,
                                                           options.photo ? &form.originalPhoto : nullptr,
                                                           options.signature ? &form.originalSignature : nullptr);
        if (same == 0)
            return conflict();
        if (same < 0)
            return failed(QStringLiteral("Misslyckades att spara bilderna."));
    }
    if (!database::SavePersonImages(c, result.personId, options.photo, options.signature))
        return failed(QStringLiteral("Misslyckades att spara bilderna."));
}

CardSaveResult Post(CardForm &form, database::RowBuffer &row, const CardSaveOptions &options, bool checkStored,
                    CardSaveResult result)
{
    // The field rule values are saved before the post. Their failure is only a warning after the
    // save and does not stop it.
    if (options.saveFieldInputData && !options.saveFieldInputData())
        result.afterSaveWarnings << QStringLiteral("Misslyckades att uppdatera egenskaper.");
    if (database::ChangeDatasetState(3, row)) {
        WriteAfterPost(form, row, options, checkStored, result);
        return result;
    }
    // The error number is read right after the failed post. A changed row becomes a Conflict that
    // the editor can offer to overwrite, and anything else is a Failed save.
    const bool conflict = database::LastDbErrorNumber() == database::kRowChangedError;
    // A refusal for lack of rights in the program's words, without the
    // driver's text or the statement.
    const QString error = database::LastDbErrorTold(*row.connection());
    row.cancel();
    result.outcome = conflict ? CardSaveResult::Conflict : CardSaveResult::Failed;
    result.message = QStringLiteral("Misslyckades att spara.\r\n") + error;
    return result;
}

// A save is one transaction: the row, its notes and pictures, the card
// number counter and a new PersonID are stored together or not at all.
// On any failure the form and the buffer are as they were before.
CardSaveResult InOneTransaction(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options,
                                const std::function<CardSaveResult()> &save)
{
    // A default result is Failed, so returning it unchanged reports a failure.
    CardSaveResult result;
    if (!dataset.connection()) {
        result.message = QStringLiteral("Misslyckades att spara.");
        return result;
    }
    database::DbConnection &c = *dataset.connection();
    // Copies of the buffer and form are taken before anything changes, so a failed save can put
    // both back, including a card number that SettleCounterNumber replaced.
    const database::RowBuffer before = dataset;
    const CardForm typed = form;
    // Clearing the last error first makes the busy, full and lost checks below see only this
    // save's errors.
    database::ClearLastDbError();
    {
        database::TransactionScope tx(c);
        if (!tx.ok()) {
            result.message = QStringLiteral("Misslyckades att spara.\r\n") + database::ScopeFailureReason(c, tx);
            return result;
        }
        result = save();
        // The commit is attempted only for a Saved result. Any other result leaves the scope
        // without a commit.
        if (result.outcome == CardSaveResult::Saved && !tx.commit()) {
            result.outcome = CardSaveResult::Failed;
            result.message = QStringLiteral("Misslyckades att spara.\r\n") + database::ScopeFailureReason(c, tx);
        }
    }
    if (result.outcome != CardSaveResult::Saved) {
        // A broken connection, another workstation's lock or a full disk is
        // told as such, in the program's words, rather than as the driver's
        // text.
        if (c.lost() || (result.outcome != CardSaveResult::Conflict &&
                         (database::LastDbErrorBusy(c) || database::LastDbErrorFull(c))))
            result.message = QStringLiteral("Misslyckades att spara.\r\n") + database::LastDbErrorReason(c);
        dataset = before;
        form = typed;
        result.cardId = -1;
        result.personId = -1;
        // Messages and warnings from a save that did not stand are dropped, such as a changed card
        // number that was rolled back.
        result.afterSaveMessages.clear();
        result.afterSaveWarnings.clear();
        return result;
    }
    // Files are written once the save is in the database; one that cannot
    // be written is told after the save, which stands.
    QString exportFailure;
    // The picture export runs only after a commit, so a failed export cannot undo the saved card.
    if (options.photo || options.signature)
        database::AutoExportPersonImages(options.photo, options.signature, QSqlRecord(), &c, result.personId,
                                         &exportFailure);
    if (!exportFailure.isEmpty())
        result.afterSaveWarnings << exportFailure;
    return result;
}

CardSaveResult Refused(database::RowBuffer &row, const QStringList &errors, CardSaveResult result)
{
    // The buffer is cancelled before the message is built, so nothing of the refused row stays in
    // edit state.
    row.cancel();
    result.outcome = CardSaveResult::Refused;
    result.message = QStringLiteral("Misslyckades att uppdatera datafält.\r\n") + errors.join(QStringLiteral("\r\n"));
    return result;
}

// Forward declarations, because both steps are defined after the public functions that pass them
// to InOneTransaction.
CardSaveResult SaveInTransaction(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options);
CardSaveResult OverwriteInTransaction(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options);

} // namespace

QString CardColumnText(const database::RowBuffer &row, database::DbConnection &connection, const QString &column)
{
    const database::ColumnInfo *info = connection.catalogue().column(kData, column);
    const QVariant v = row.value(column);
    // A NULL value is always an empty string. A column missing from the catalogue falls back to
    // the driver's text.
    if (!info || v.isNull())
        return v.isNull() ? QString() : database::GetFieldText(column, row);
    if (info->fieldType == database::FtDate || info->fieldType == database::FtDateTime) {
        const QDateTime dt = ReadDateTime(v);
        if (!dt.isValid())
            return v.toString();
        QString text = ShortDate(dt.date());
        // A value at midnight shows the date only; one at 14:30 also gets the time in the long
        // time format.
        if (dt.time() != QTime(0, 0))
            text += QLatin1Char(' ') + FormatDateTime(CurrentFormat().longTimeFormat, dt);
        return text;
    }
    return database::GetFieldText(column, row);
}

ColumnValue TypedColumnValue(database::DbConnection &connection, const QString &column, const QString &text)
{
    const database::ColumnInfo *info = connection.catalogue().column(kData, column);
    // An unknown or read-only column is refused with the same message as a value it cannot take.
    if (!info || info->readOnly())
        return {{}, CannotStore(column, text)};
    const int type = info->fieldType;
    if (database::IsTextFieldType(type)) {
        const QString problem = database::ColumnTextProblem(*info, text, connection.dialect());
        if (!problem.isEmpty())
            return {{}, problem};
        // Text columns keep an empty text as an empty string rather than NULL, once
        // ColumnTextProblem finds no fault with it.
        return {text, {}};
    }
    // For every other type, a blank or whitespace-only text stores NULL.
    if (text.trimmed().isEmpty())
        return {QVariant(), {}};
    switch (type) {
    case database::FtDate:
    case database::FtDateTime: {
        DateTimeValue value = kNoDate;
        if (!TryParseDateTime(text.trimmed(), value, true) || value == kNoDate)
            return {{}, CannotStore(column, text)};
        const QDateTime dt = FromDateTimeValue(value);
        // An FtDate column takes only the date part of what was parsed, so a typed time is
        // dropped.
        if (type == database::FtDate)
            return {dt.date(), {}};
        return {dt, {}};
    }
    case database::FtSmallint:
    case database::FtInteger:
    case database::FtWord:
    case database::FtLargeInt:
    // Boolean columns are parsed as integers too, so they take numbers such as "1", not words.
    case database::FtBoolean: {
        const auto n = ToInt64(text.trimmed());
        if (!n)
            return {{}, CannotStore(column, text)};
        return {qint64(n.value), {}};
    }
    case database::FtFloat:
    case database::FtCurrency:
    case database::FtBCD: {
        const auto d = ToDouble(text.trimmed());
        if (!d)
            return {{}, CannotStore(column, text)};
        return {d.value, {}};
    }
    default:
        return {text, {}};
    }
}

void LoadCardForm(const database::RowBuffer &row, database::DbConnection &connection, CardForm &form)
{
    auto text = [&](const char *column) { return CardColumnText(row, connection, QLatin1String(column)); };
    form.statusIndex = IndexFromStatus(int(database::GetFieldInteger(QStringLiteral("Status"), row)));
    form.group = text("Group");
    form.layout = text("Layout");
    form.validFrom = text("ValidFrom");
    form.validTo = text("ValidTo");
    form.cardNumber = text("CardNumber");
    form.created = text("Created");
    form.printed = text("Printed");
    form.delivered = text("Delivered");
    form.invoiced = text("Invoiced");
    form.user = text("User");
    form.cardId = row.key();
    const qint64 person = database::GetFieldInteger(QStringLiteral("PersonID"), row);
    // The editor has already filled in the column names of these lists. Only the values are read
    // here.
    for (auto *list : {&form.permitInputs, &form.clientInputs, &form.addressInputs})
        for (auto &[column, value] : *list)
            value = CardColumnText(row, connection, column);
    form.personNote = database::GetPersonNote(connection, person);
    form.cardNote = database::GetCardNote(connection, form.cardId);
    database::ReadPersonPictureBytes(connection, person, &form.originalPhoto, &form.originalSignature);
    // The snapshot is taken last, so it holds exactly the values loaded above.
    // OverwriteInTransaction compares against it.
    RememberOriginal(form);
}

void RememberOriginal(CardForm &form)
{
    // The snapshot is taken with an empty "Changed" text. OverwriteInTransaction writes "Changed"
    // without comparing it.
    form.original = CardFormColumns(form, StatusFromIndex(form.statusIndex), QString());
    form.originalStatusIndex = form.statusIndex;
    form.originalPersonNote = form.personNote;
    form.originalCardNote = form.cardNote;
}

QStringList StoreCardRecord(const CardForm &form, database::RowBuffer &row, const CardSaveOptions &options)
{
    QStringList errors;
    SetStatusFromForm(form, row, options, errors);
    // Each saved row gets today's date in the short date format as its "Changed" value.
    const QString changed = ShortDate(Today());
    for (const auto &[column, text] : CardFormColumns(form, -1, changed))
        SetColumn(row, column, text, errors);
    return errors;
}

CardSaveResult SaveCardForm(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options)
{
    return InOneTransaction(form, dataset, options, [&] { return SaveInTransaction(form, dataset, options); });
}

CardSaveResult OverwriteCardForm(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options)
{
    return InOneTransaction(form, dataset, options, [&] { return OverwriteInTransaction(form, dataset, options); });
}

namespace {

CardSaveResult SaveInTransaction(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options)
{
    CardSaveResult result;
    const bool appending = form.mode != CardEditMode::Edit;
    // New and copied cards are appended, and only Edit changes the current row.
    if (!database::ChangeDatasetState(appending ? 1 : 2, dataset)) {
        result.message =
            QStringLiteral("Misslyckades att spara.\r\n") + database::LastDbErrorTold(*dataset.connection());
        return result;
    }
    database::DbConnection &c = *dataset.connection();
    // The counter number is settled before the columns are stored, so a replaced number goes into
    // the row.
    if (!SettleCounterNumber(form, c, options, result)) {
        dataset.cancel();
        return result;
    }
    QStringList errors = StoreCardRecord(form, dataset, options);
    if (appending) {
        qint64 person = form.person;
        // A new person gets a fresh PersonID inside this transaction. A failure adds an error, and
        // the save is refused below.
        if (person < 0) {
            person = database::NextPersonID(c);
            if (person < 0)
                errors << database::LastDbErrorTold(c);
        }
        if (!database::SetFieldInteger(QStringLiteral("PersonID"), dataset, person))
            errors << CannotStore(QStringLiteral("PersonID"), QString::number(person));
    }
    if (!errors.isEmpty())
        return Refused(dataset, errors, result);
    return Post(form, dataset, options, true, result);
}

CardSaveResult OverwriteInTransaction(CardForm &form, database::RowBuffer &dataset, const CardSaveOptions &options)
{
    CardSaveResult result;
    database::DbConnection &c = *dataset.connection();
    // The card is read again by id, so the overwrite applies to the card as it now stands. It uses
    // the same dataset state as an edit in SaveInTransaction.
    if (!database::OpenCardQuery(c, form.cardId, dataset) || dataset.isEmpty() ||
        !database::ChangeDatasetState(2, dataset)) {
        result.message = QStringLiteral("Misslyckades att spara.\r\n") +
                         (dataset.isOpen() && dataset.isEmpty()
                              ? TranslateText(QStringLiteral("Card deleted"), QStringLiteral("Kortet finns inte längre."))
                              : database::LastDbErrorTold(c));
        return result;
    }
    if (!SettleCounterNumber(form, c, options, result)) {
        dataset.cancel();
        return result;
    }
    QStringList errors;
    // Status is written only when the user changed it, so a status another workstation set is kept
    // otherwise.
    if (form.statusIndex != form.originalStatusIndex)
        SetStatusFromForm(form, dataset, options, errors);
    const QString changed = ShortDate(Today());
    // For example, if the user changed "Group" while another workstation changed "Layout", only
    // "Group" and "Changed" are written and "Layout" keeps the other value. A column missing from
    // the snapshot counts as changed.
    for (const auto &[column, text] : CardFormColumns(form, -1, changed)) {
        bool userChanged = column == QLatin1String("Changed");
        if (!userChanged) {
            userChanged = true;
            for (const auto &[name, before] : form.original)
                if (name == column) {
                    userChanged = before != text;
                    break;
                }
        }
        if (userChanged)
            SetColumn(dataset, column, text, errors);
    }
    if (!errors.isEmpty())
        return Refused(dataset, errors, result);
    // The user chose to write over what is stored now: no comparison.
    return Post(form, dataset, options, false, result);
}

} // namespace

} // namespace vantix::app
