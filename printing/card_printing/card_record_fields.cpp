/*
 * Builds the print engine's field table from a card row and writes a finished print back into that
 * row. FillFieldTable clears the tables and then adds the row's editable fields, a delivery
 * address completed from the postal address, client details, the current date and time, notes and
 * the session user. The write-back writes the chip identifier first, then "Printed" together with
 * Status 2 -> 1 where both apply, and then each one on its own. RememberFailure keeps only the
 * first failure's reason. Once a write meets a lock or a lost server, RecordNotTried marks
 * everything still pending as not written instead of trying it.
 */
#include "printing/card_printing/card_record_fields.h"

#include "database/connection/db_connection.h"
#include "database/cards/notes.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "foundation/system/client_info.h"
#include "foundation/dates/date_forms.h"
#include "foundation/system/trace_log.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_record_source.h"
#include "printing/session_values.h"

#include <QDateTime>

namespace vantix::printing {

namespace {

using layout::AddFieldValue;
using layout::FindFieldValue;
using layout::SetFieldValue;

// Delivery and postal names are paired by index. If any of the five delivery fields already holds
// a value, none of them is touched.
void CompleteDeliveryAddress()
{
    static const char *const delivery[] = {"DelAddressRef", "DelCoAddress", "DelStreetAddress", "DelPostalAddress",
                                           "DelCountry"};
    static const char *const postal[] = {"AddressRef", "CoAddress", "StreetAddress", "PostalAddress", "Country"};
    for (const char *name : delivery)
        if (!FindFieldValue(QLatin1String(name)).isEmpty())
            return;
    // For example, DelCountry takes Country's value and DelAddressRef takes AddressRef's.
    for (int i = 0; i < 5; ++i)
        SetFieldValue(QLatin1String(delivery[i]), FindFieldValue(QLatin1String(postal[i])));
}

void AddClientValues()
{
    const TClientInfo &c = ClientInfo;
    const std::pair<const char *, QString> details[] = {
        {"Number", c.Number},   {"Company", c.Company},     {"Contact", c.Contact}, {"Address", c.Address},
        {"ZipCity", c.ZipCity}, {"Telephone", c.Telephone}, {"Email", c.Email}};
    for (const auto &[name, value] : details)
        AddFieldValue(QStringLiteral("ClientInfo.") + QLatin1String(name), value);
    QStringList lines{c.Delivery1, c.Delivery2, c.Delivery3, c.Delivery4, c.Delivery5};
    // When all five delivery lines are empty, company, contact, address and zip/city stand in, and
    // the fifth line is left empty. If any one delivery line has text, the five are kept as they
    // are, including the empty ones.
    if ((c.Delivery1 + c.Delivery2 + c.Delivery3 + c.Delivery4 + c.Delivery5).isEmpty())
        lines = {c.Company, c.Contact, c.Address, c.ZipCity, QString()};
    for (int i = 0; i < 5; ++i)
        AddFieldValue(QStringLiteral("ClientInfo.Delivery%1").arg(i + 1), lines[i]);
    // Each client extra is published under "ClientInfo.Extra." plus its own name.
    for (int i = 0; i < CountClientExtras(); ++i)
        AddFieldValue(QStringLiteral("ClientInfo.Extra.") + GetClientExtraName(i), GetClientExtraValue(i));
}

} // namespace

void FillFieldTable(const database::RowBuffer &record)
{
    // Both tables are emptied first, so no value from an earlier card is left behind for this
    // card's layout.
    layout::ClearMemoTable();
    layout::ClearFieldTable();
    const CardRecordSource source(record);
    for (const QString &name : source.ListEditableFields())
        AddFieldValue(name, source.GetFieldText(name));
    // This reads the field table, so it must come after the record's fields have been added.
    CompleteDeliveryAddress();
    AddClientValues();
    const DateTimeValue now = ToDateTimeValue(QDateTime::currentDateTime());
    AddFieldValue(QStringLiteral("CurrentDateTime"), FormatIsoDateShortTime(now));
    AddFieldValue(QStringLiteral("CurrentDate"), FormatIsoDate(now));
    AddFieldValue(QStringLiteral("CurrentTime"), CurrentTimeHHNN());
    QString cardNote;
    QString personNote;
    // Notes are looked up only with a connection and a non-empty row. Both note names are still
    // added below, empty if nothing was found, so a layout that uses them always gets a value.
    if (database::DbConnection *c = record.connection(); c && !record.isEmpty()) {
        if (record.hasField(QStringLiteral("CardID")))
            cardNote = database::GetCardNote(*c, record.key());
        if (record.hasField(QStringLiteral("PersonID")))
            personNote = database::GetPersonNote(*c, database::GetPersonID(record));
    }
    AddFieldValue(QStringLiteral("Notes.Card"), cardNote);
    AddFieldValue(QStringLiteral("Notes.Person"), personNote);
    AddFieldValue(QStringLiteral("User"), SessionUser());
    AddFieldValue(QStringLiteral("Username"), SessionUserName());
}

bool SetCardStatusProduced(database::DbConnection &connection, qint64 cardId)
{
    database::RowBuffer row(connection);
    // A card that cannot be opened, or is gone, gives false. Any status other than 2 needs no
    // write and counts as success.
    if (!database::OpenCardQuery(connection, cardId, row) || row.isEmpty())
        return false;
    if (database::GetFieldInteger(QStringLiteral("Status"), row) != 2)
        return true;
    return row.edit() && row.setValue(QStringLiteral("Status"), 1) && row.post();
}

QString WriteBackFailureReason(const database::RowBuffer &record)
{
    database::DbConnection *c = record.connection();
    // Without a connection, the reason is the second tab-separated part of the last database
    // error, so "a\tb\tc" gives "b".
    return c ? database::LastDbErrorReason(*c) : database::LastDbError().section(QLatin1Char('\t'), 1, 1);
}

namespace {

// The last write of the card met another workstation's lock past the wait,
// or the server is gone: each further write of the card would meet the same,
// the lock after as long a wait again, so none is tried.
bool LockedOrLost(const database::RowBuffer &record)
{
    database::DbConnection *c = record.connection();
    // A row with no connection never counts as locked or lost.
    return c && (database::LastDbErrorBusy(*c) || c->lost());
}

void RememberFailure(PrintWriteBack &result, const database::RowBuffer &record)
{
    // Only the first reason is kept, while lockedOrLost accumulates across calls.
    if (result.error.isEmpty())
        result.error = WriteBackFailureReason(record);
    result.lockedOrLost = result.lockedOrLost || LockedOrLost(record);
}

bool StatusChanges(const database::RowBuffer &record, bool changeStatus)
{
    // The status changes only when asked to and the row's current Status is exactly 2.
    return changeStatus && database::GetFieldInteger(QStringLiteral("Status"), record) == 2;
}

// The chip identifier's write; stop is set when the card's other writes are
// not to be tried.
PrintWriteBack WriteChipId(database::RowBuffer &record, const QString &chipField, const QString &chipId,
                           bool &stop)
{
    PrintWriteBack result;
    stop = false;
    // The write is skipped, with no failure recorded, when the identifier or field name is empty,
    // the row lacks the field, or the row already holds that identifier.
    if (!chipId.isEmpty() && !chipField.isEmpty() && record.hasField(chipField) &&
        database::GetFieldText(chipField, record) != chipId) {
        // The last error is cleared so that RememberFailure reports this write's own reason.
        database::ClearLastDbError();
        const bool ok = record.edit() && record.setValue(chipField, chipId) && record.post();
        WriteLogIfEnabled(ok ? QStringLiteral("Skriv MifareID OK") : QStringLiteral("Skriv MifareID Fel"), true);
        if (!ok) {
            RememberFailure(result, record);
            stop = result.lockedOrLost;
            // The unposted edit is cancelled so that the row can be put into edit again by later
            // writes.
            record.cancel();
            result.chipIdFailed = true;
        }
    }
    return result;
}

// A write-back that stopped: what was still to be written is recorded as
// not written, as a refused write of it would have been.
void RecordNotTried(PrintWriteBack &result, const database::RowBuffer &record, bool changeStatus)
{
    // The date counts as not written whenever the row has that column, and the status only if it
    // would have changed. OR-ing keeps failures recorded earlier.
    result.printedDateFailed = result.printedDateFailed || record.hasField(QStringLiteral("Printed"));
    result.statusFailed = result.statusFailed || StatusChanges(record, changeStatus);
}

} // namespace

PrintWriteBack WriteBackChipId(database::RowBuffer &record, const QString &chipField, const QString &chipId)
{
    bool stop = false;
    return WriteChipId(record, chipField, chipId, stop);
}

PrintWriteBack WriteBackPrinted(database::RowBuffer &record, bool changeStatus)
{
    PrintWriteBack result;
    const QDateTime now = QDateTime::currentDateTime();
    // The timestamp goes through the connection's dialect when there is one; otherwise the
    // QDateTime is stored as it is.
    const QVariant value = record.connection() ? record.connection()->dialect().dateTimeValue(now) : QVariant(now);
    const bool dated = record.hasField(QStringLiteral("Printed"));
    // The date and the status in one statement (one commit, not two, for
    // each card of a run); when that is refused for a cause that one of
    // them alone may avoid, each goes on its own, so that each tells its
    // own failure.
    if (dated && StatusChanges(record, changeStatus)) {
        database::ClearLastDbError();
        if (record.edit() && record.setValue(QStringLiteral("Printed"), value) &&
            record.setValue(QStringLiteral("Status"), 1) && record.post())
            return result;
        // On a lock or a lost server, neither value is retried on its own; both go straight to
        // RecordNotTried.
        if (LockedOrLost(record)) {
            RememberFailure(result, record);
            record.cancel();
            RecordNotTried(result, record, changeStatus);
            return result;
        }
        // Any other refusal drops the combined edit and falls through to the separate writes
        // below.
        record.cancel();
    }
    if (dated) {
        database::ClearLastDbError();
        // A date refusal for any other cause still lets the status write be tried.
        if (!(record.edit() && record.setValue(QStringLiteral("Printed"), value) && record.post())) {
            RememberFailure(result, record);
            const bool stop = LockedOrLost(record);
            record.cancel();
            result.printedDateFailed = true;
            if (stop) {
                RecordNotTried(result, record, changeStatus);
                return result;
            }
        }
    }
    if (StatusChanges(record, changeStatus)) {
        database::ClearLastDbError();
        if (!(record.edit() && record.setValue(QStringLiteral("Status"), 1) && record.post())) {
            const bool stop = LockedOrLost(record);
            record.cancel();
            database::DbConnection *c = record.connection();
            // When the status write fails for an ordinary cause, it is retried through a query of
            // its own. If that succeeds, the row is reopened by its key so that the buffer shows
            // the new status.
            if (stop || !c || !SetCardStatusProduced(*c, record.key())) {
                RememberFailure(result, record);
                result.lockedOrLost = result.lockedOrLost || stop;
                result.statusFailed = true;
            } else {
                record.open(record.key());
            }
        }
    }
    return result;
}

PrintWriteBack WriteBackPrint(database::RowBuffer &record, const QString &chipField, const QString &chipId,
                              bool changeStatus)
{
    bool stop = false;
    // If the chip write met a lock or lost server, the date and status are marked not written
    // without being tried. Otherwise the chip's reason, if any, comes ahead of the date's or
    // status's.
    PrintWriteBack result = WriteChipId(record, chipField, chipId, stop);
    if (stop) {
        RecordNotTried(result, record, changeStatus);
        return result;
    }
    const PrintWriteBack printed = WriteBackPrinted(record, changeStatus);
    result.printedDateFailed = printed.printedDateFailed;
    result.statusFailed = printed.statusFailed;
    result.lockedOrLost = result.lockedOrLost || printed.lockedOrLost;
    if (result.error.isEmpty())
        result.error = printed.error;
    return result;
}

PrintWriteBack WriteBackNotTried(const database::RowBuffer &record, bool changeStatus)
{
    PrintWriteBack result;
    RecordNotTried(result, record, changeStatus);
    return result;
}

} // namespace vantix::printing
