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

void CompleteDeliveryAddress()
{
    static const char *const delivery[] = {"DelAddressRef", "DelCoAddress", "DelStreetAddress", "DelPostalAddress",
                                           "DelCountry"};
    static const char *const postal[] = {"AddressRef", "CoAddress", "StreetAddress", "PostalAddress", "Country"};
    for (const char *name : delivery)
        if (!FindFieldValue(QLatin1String(name)).isEmpty())
            return;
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
    if ((c.Delivery1 + c.Delivery2 + c.Delivery3 + c.Delivery4 + c.Delivery5).isEmpty())
        lines = {c.Company, c.Contact, c.Address, c.ZipCity, QString()};
    for (int i = 0; i < 5; ++i)
        AddFieldValue(QStringLiteral("ClientInfo.Delivery%1").arg(i + 1), lines[i]);
    for (int i = 0; i < CountClientExtras(); ++i)
        AddFieldValue(QStringLiteral("ClientInfo.Extra.") + GetClientExtraName(i), GetClientExtraValue(i));
}

} // namespace

void FillFieldTable(const database::RowBuffer &record)
{
    layout::ClearMemoTable();
    layout::ClearFieldTable();
    const CardRecordSource source(record);
    for (const QString &name : source.ListEditableFields())
        AddFieldValue(name, source.GetFieldText(name));
    CompleteDeliveryAddress();
    AddClientValues();
    const DateTimeValue now = ToDateTimeValue(QDateTime::currentDateTime());
    AddFieldValue(QStringLiteral("CurrentDateTime"), FormatIsoDateShortTime(now));
    AddFieldValue(QStringLiteral("CurrentDate"), FormatIsoDate(now));
    AddFieldValue(QStringLiteral("CurrentTime"), CurrentTimeHHNN());
    QString cardNote;
    QString personNote;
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
    if (!database::OpenCardQuery(connection, cardId, row) || row.isEmpty())
        return false;
    if (database::GetFieldInteger(QStringLiteral("Status"), row) != 2)
        return true;
    return row.edit() && row.setValue(QStringLiteral("Status"), 1) && row.post();
}

QString WriteBackFailureReason(const database::RowBuffer &record)
{
    database::DbConnection *c = record.connection();
    return c ? database::LastDbErrorReason(*c) : database::LastDbError().section(QLatin1Char('\t'), 1, 1);
}

namespace {

void RememberFailure(PrintWriteBack &result, const database::RowBuffer &record)
{
    if (result.error.isEmpty())
        result.error = WriteBackFailureReason(record);
}

} // namespace

PrintWriteBack WriteBackChipId(database::RowBuffer &record, const QString &chipField, const QString &chipId)
{
    PrintWriteBack result;
    if (!chipId.isEmpty() && !chipField.isEmpty() && record.hasField(chipField) &&
        database::GetFieldText(chipField, record) != chipId) {
        const bool ok = record.edit() && record.setValue(chipField, chipId) && record.post();
        WriteLogIfEnabled(ok ? QStringLiteral("Skriv MifareID OK") : QStringLiteral("Skriv MifareID Fel"), true);
        if (!ok) {
            RememberFailure(result, record);
            record.cancel();
            result.chipIdFailed = true;
        }
    }
    return result;
}

PrintWriteBack WriteBackPrinted(database::RowBuffer &record, bool changeStatus)
{
    PrintWriteBack result;
    const QDateTime now = QDateTime::currentDateTime();
    const QVariant value = record.connection() ? record.connection()->dialect().dateTimeValue(now) : QVariant(now);
    // The date and the status in one statement (one commit, not two, for
    // each card of a run); when that is refused, each goes on its own, so
    // that each tells its own failure.
    if (record.hasField(QStringLiteral("Printed")) && changeStatus &&
        database::GetFieldInteger(QStringLiteral("Status"), record) == 2) {
        if (record.edit() && record.setValue(QStringLiteral("Printed"), value) &&
            record.setValue(QStringLiteral("Status"), 1) && record.post())
            return result;
        record.cancel();
    }
    if (record.hasField(QStringLiteral("Printed"))) {
        if (!(record.edit() && record.setValue(QStringLiteral("Printed"), value) && record.post())) {
            RememberFailure(result, record);
            record.cancel();
            result.printedDateFailed = true;
        }
    }
    if (changeStatus && database::GetFieldInteger(QStringLiteral("Status"), record) == 2) {
        if (!(record.edit() && record.setValue(QStringLiteral("Status"), 1) && record.post())) {
            record.cancel();
            database::DbConnection *c = record.connection();
            if (!c || !SetCardStatusProduced(*c, record.key())) {
                RememberFailure(result, record);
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
    PrintWriteBack result = WriteBackChipId(record, chipField, chipId);
    const PrintWriteBack printed = WriteBackPrinted(record, changeStatus);
    result.printedDateFailed = printed.printedDateFailed;
    result.statusFailed = printed.statusFailed;
    if (result.error.isEmpty())
        result.error = printed.error;
    return result;
}

} // namespace vantix::printing
