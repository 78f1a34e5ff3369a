/*
 * Turns card rows into event text and writes card events to their two outlets. CardEventCaption
 * maps a 1-based event code to its caption. FieldValueText and FieldValuesText render a record as
 * the field text the export takes. RecordOfBuffer turns a row buffer into a QSqlRecord, so the log
 * and the export both take the same kind of record. LogCardEvent inserts the "Log" row itself with
 * a prepared statement, and ExportCardEvent hands the rendered record to the installed exchange
 * services; the two are independent, and the caller calls each.
 */
#include "app/commands/card_events.h"

#include "app/services/exchange_services.h"
#include "database/connection/db_connection.h"
#include "database/cards/record_operations.h"
#include "database/sql/sql_dialect.h"
#include "exchange/event_export/event_export_record.h"

#include <QSqlField>
#include <QSqlQuery>

namespace vantix::app {

QString CardEventCaption(int code)
{
    const QStringList &captions = CardEventCaptions();
    // Codes count from 1: code 3 reads captions.at(2), while 0, negatives or a code past the
    // list's size give "" instead of an out-of-range access.
    return code >= 1 && code <= captions.size() ? captions.at(code - 1) : QString();
}

QString FieldValueText(const QVariant &value)
{
    // A null of any type is caught before the type switch, so a null date gives "" like any other
    // null.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value.toString();
    }
}

QString FieldValuesText(const QSqlRecord &record)
{
    exchange::EventRecord fields;
    fields.reserve(std::size_t(record.count()));
    for (int i = 0; i < record.count(); ++i)
        fields.push_back({record.fieldName(i), FieldValueText(record.value(i))});
    return exchange::EventFieldValuesText(fields);
}

QSqlRecord RecordOfBuffer(const database::RowBuffer &buffer)
{
    QSqlRecord record;
    for (const QString &column : buffer.columns()) {
        const QVariant value = buffer.value(column);
        // The field takes the value's own metatype, so a date column stays a date in the record
        // and FieldValueText later formats it as yyyy-MM-dd.
        QSqlField field(column, value.metaType());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

bool LogCardEvent(database::DbConnection *connection, const EventLogging &logging, int code,
                  const QSqlRecord &record, const QString &user, const QDateTime &now)
{
    // Every off switch, and a missing or closed connection, ends here before any name is resolved
    // or statement built.
    if (!logging.logTableExists || !logging.logEventsEnabled || !connection || !connection->isOpen())
        return false;
    const int cardIdIndex = record.indexOf(QStringLiteral("CardID"));
    if (cardIdIndex < 0)
        return false;
    bool numeric = false;
    // A CardID that does not convert to a number is not logged at all, rather than being stored as
    // 0.
    const qint64 cardId = record.value(cardIdIndex).toLongLong(&numeric);
    if (!numeric)
        return false;
    const auto table = connection->quotedTable(QStringLiteral("Log"));
    const auto cardColumn = connection->quotedColumn(QStringLiteral("Log"), QStringLiteral("CardID"));
    const auto eventColumn = connection->quotedColumn(QStringLiteral("Log"), QStringLiteral("Event"));
    const auto dateColumn = connection->quotedColumn(QStringLiteral("Log"), QStringLiteral("LogDate"));
    // Any of these four names that cannot be resolved stops the insert; only the user column below
    // may be absent.
    if (!table || !cardColumn || !eventColumn || !dateColumn)
        return false;
    const database::SqlDialect &dialect = connection->dialect();
    QStringList columns{*cardColumn, *eventColumn, *dateColumn};
    QVariantList values{cardId, code, dialect.dateTimeValue(now)};
    if (const auto userColumn = connection->quotedColumn(QStringLiteral("Log"), QStringLiteral("LogUser"))) {
        columns << *userColumn;
        values << user;
    }
    // One "?" per column, bound in the same order as values: four marks when LogUser exists, three
    // otherwise.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(connection->database());
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(*table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

bool ExportCardEvent(int code, const QSqlRecord &record, const QString &user, bool manual,
                     const layout::Graphic &signature, const layout::Graphic &photo, QString &error)
{
    error.clear();
    // With no exchange installed this counts as success, and error stays cleared.
    if (!ExchangeServicesInstalled())
        return true;
    return Exchange().ExportEvent(code, FieldValuesText(record), user, manual, signature, photo, error);
}

} // namespace vantix::app
