/*
 * Covers the invoicing basis apart from the grid. It keeps the invoicing settings as semicolon
 * lists under the "Invoice" section of the settings store, and holds the current settings and
 * flags as process-wide statics. It lists the views, "New" and then each distinct invoiced day. It
 * builds the query from columns, view, sort and delivery flag: InvoiceQueryColumns decides the
 * result columns, BuildInvoiceQuery turns them into quoted SQL parts, and InvoiceQuery::statement
 * joins those parts. It also marks cards as invoiced through RecordCards and words the failures of
 * reading and marking.
 */
#include "exchange/invoicing/invoicing.h"

#include "exchange/reports/report_small_dialogs.h"

#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/key_list.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "database/sql/sql_conditions.h"
#include "foundation/language/language.h"


namespace vantix::exchange {

using database::SqlFragment;

namespace {

const QString kSection = QStringLiteral("Invoice");

// Empty parts are skipped, so "" gives an empty list and "a;;b" gives a and b.
QStringList splitStored(const QString &value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

InvoiceSettings &CurrentInvoiceSettings()
{
    // A function-local static: one instance for the process, made on its first call and shared by
    // every caller.
    static InvoiceSettings settings;
    return settings;
}

bool &InvoiceSettingsLoaded()
{
    static bool loaded = false;
    return loaded;
}

bool &InvoiceDeliveryEnabled()
{
    static bool enabled = false;
    return enabled;
}

InvoiceSettings ReadInvoiceSettings(database::DbConnection &connection, QSqlError *error)
{
    database::SettingsStore store(connection);
    // A table that is there but could not be read is no default.
    if (!store.BeginSettingsBatch() && error && connection.tableExists(QStringLiteral("Settings")))
        *error = database::LastQuerySqlError();
    // The values are read even when the batch could not begin, so each one falls back as
    // GetSettingValue and GetSetting allow; the printer settings default to "FixedLayout=Rapport".
    InvoiceSettings s;
    s.fields = splitStored(store.GetSettingValue(kSection, QStringLiteral("Fields")));
    s.fieldWidths = splitStored(store.GetSettingValue(kSection, QStringLiteral("FieldWidths")));
    s.sort = splitStored(store.GetSettingValue(kSection, QStringLiteral("Sort")));
    s.printerSettings =
        store.GetSetting(kSection, QStringLiteral("Printer settings"), QStringLiteral("FixedLayout=Rapport"));
    store.EndSettingsBatch();
    return s;
}

bool WriteInvoiceSettings(database::DbConnection &connection, const InvoiceSettings &settings,
                          const QStringList &defaultFields)
{
    database::SettingsStore store(connection);
    store.BeginSettingsBatch();
    // A list equal to the default follows later changes of the card columns.
    const QStringList fields = settings.fields == defaultFields ? QStringList() : settings.fields;
    bool ok = store.SetSetting(kSection, QStringLiteral("Fields"), fields.join(QLatin1Char(';')));
    // The && ok keeps the call first, so every setting is still written after an earlier one
    // fails, and the result is false if any failed.
    ok = store.SetSetting(kSection, QStringLiteral("FieldWidths"), settings.fieldWidths.join(QLatin1Char(';'))) && ok;
    ok = store.SetSetting(kSection, QStringLiteral("Sort"), settings.sort.join(QLatin1Char(';'))) && ok;
    ok = store.SetSetting(kSection, QStringLiteral("Printer settings"), settings.printerSettings) && ok;
    store.EndSettingsBatch();
    return ok;
}

QString NewInvoicesView()
{
    // BuildInvoiceQuery compares the view with this same translated text, so the "New" view is
    // recognised in either language.
    return TranslateText(QStringLiteral("New"), QStringLiteral("Nya"));
}

std::optional<QStringList> InvoiceViews(database::CardDatabase &cards, QSqlError *error)
{
    QStringList views{NewInvoicesView()};
    // With no connection or no Invoiced column, only the "New" view is offered.
    if (!cards.connection())
        return views;
    database::DbConnection &c = *cards.connection();
    const auto invoiced = c.quotedColumn(QStringLiteral("Data"), QStringLiteral("Invoiced"));
    if (!invoiced)
        return views;
    // A read that fails is told by the caller, never shown as "Nya" alone.
    const database::DistinctValues dates = cards.GetDistinctValues(
        QStringLiteral("Invoiced"), {QStringLiteral("NOT ") + c.dialect().dateIsEmptyExpr(*invoiced), {}, {}}, true);
    if (!dates.read) {
        if (error)
            *error = dates.error;
        return std::nullopt;
    }
    for (const QString &value : dates.values)
        views << value.trimmed().left(10);
    views.removeDuplicates();
    return views;
}

InvoiceColumns InvoiceQueryColumns(database::CardDatabase &cards, const QStringList &fields)
{
    InvoiceColumns columns;
    const database::SqlNames names = cards.dataNames();
    // Each field maps to its stored column name; unknown ones go to dropped, and a name already
    // present, ignoring case, is kept once. Example: if "Name" and "name" both map to Name and
    // "Foo" is unknown, then fields is Name, Invoiced, CardID; dropped is Foo; hidden is Invoiced,
    // CardID.
    for (const QString &field : fields) {
        const auto stored = names.storedColumn(field);
        if (!stored)
            columns.dropped << field;
        else if (!containsName(columns.fields, *stored))
            columns.fields << *stored;
    }
    if (containsName(columns.fields, QStringLiteral("PersonID")))
        columns.hidden << QStringLiteral("PersonID");
    // Invoiced and CardID are always in the result; they are hidden only when the caller did not
    // ask for them.
    for (const char *key : {"Invoiced", "CardID"})
        if (!containsName(columns.fields, QLatin1String(key))) {
            columns.fields << QString::fromLatin1(key);
            columns.hidden << QString::fromLatin1(key);
        }
    return columns;
}

std::optional<InvoiceQuery> BuildInvoiceQuery(database::CardDatabase &cards, const InvoiceColumns &columns,
                                              const QString &view, const QStringList &sort, bool deliveryEnabled,
                                              QString *error)
{
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!cards.connection())
        return failed(
            TranslateText(QStringLiteral("No database is open."), QStringLiteral("Ingen databas är öppen.")));
    database::DbConnection &c = *cards.connection();
    const database::SqlDialect &d = c.dialect();
    const database::SqlNames names = cards.dataNames();
    const auto table = c.quotedTable(QStringLiteral("Data"));
    const auto status = names.column(QStringLiteral("Status"));
    const auto invoiced = names.column(QStringLiteral("Invoiced"));
    const auto delivered = names.column(QStringLiteral("Delivered"));
    const auto key = names.column(QStringLiteral("CardID"));
    const auto keyField = names.storedColumn(QStringLiteral("CardID"));
    if (!table || !status || !invoiced || !delivered || !key || !keyField)
        return failed(TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                                    QStringLiteral("Fältet %1 finns inte i databasen."))
                          .arg(QStringLiteral("Invoiced")));
    QStringList quoted;
    for (const QString &field : columns.fields) {
        const auto column = names.column(field);
        // A field that cannot be quoted ends the build, with the field's name alone as the error.
        if (!column)
            return failed(field);
        quoted << *column;
    }
    SqlFragment where;
    if (view == NewInvoicesView()) {
        where = {QStringLiteral("%1 = ? AND %2").arg(*status, d.dateIsEmptyExpr(*invoiced)), {1}, {}};
        if (deliveryEnabled)
            where.text += QStringLiteral(" AND NOT ") + d.dateIsEmptyExpr(*delivered);
    } else {
        where = database::BuildPeriodCondition(names, QStringLiteral("Invoiced"), view);
    }
    where = database::AddUserRuleFilter(where, cards.userDbRules);
    if (!where.ok())
        return failed(where.error);
    QStringList order;
    for (const QString &item : sort) {
        // Items whose name comes out empty are skipped.
        const auto [name, descending] = ReadSortItem(item.trimmed());
        if (name.isEmpty())
            continue;
        const auto column = names.sortColumn(name);
        if (!column)
            continue; // a sort name that is no longer a card column is left out
        order << *column + (descending ? QStringLiteral(" DESC") : QString());
    }
    // Cards of equal sort values keep one order from read to read.
    order << *key + QStringLiteral(" ASC");
    InvoiceQuery query;
    query.columns = quoted.join(QStringLiteral(", "));
    query.table = *table;
    query.where = where;
    query.orderBy = order.join(QStringLiteral(", "));
    query.key = *key;
    query.keyField = *keyField;
    return query;
}

SqlFragment InvoiceQuerySql(database::CardDatabase &cards, const InvoiceColumns &columns, const QString &view,
                            const QStringList &sort, bool deliveryEnabled)
{
    QString error;
    const auto query = BuildInvoiceQuery(cards, columns, view, sort, deliveryEnabled, &error);
    // The error text travels inside the failed fragment, so the caller of the SQL needs no
    // separate error out-parameter.
    return query ? query->statement() : SqlFragment::Failed(error);
}

SqlFragment InvoiceQuery::statement() const
{
    SqlFragment sql{QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table, {}, {}};
    // WHERE is added, with its bound values, only for a non-empty condition; ORDER BY is always
    // added, since orderBy ends with the key.
    if (!where.isEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + where.text;
        sql.values = where.values;
    }
    sql.text += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

InvoiceMarkResult MarkAsInvoiced(database::DbConnection &connection, const QList<qint64> &cardIds,
                                 const QDate &date)
{
    // The date is converted once by the dialect and written to Invoiced on every card given.
    const QVariant value = connection.dialect().dateValue(date);
    return RecordCards(
        connection, cardIds,
        [&](database::RowBuffer &card) { return card.setValue(QStringLiteral("Invoiced"), value); },
        {TranslateText(QStringLiteral("Marking as invoiced..."), QStringLiteral("Markerar som fakturerade...")), false,
         false});
}

QString InvoiceReadFailureText(database::DbConnection &connection, const QSqlError &error, const QString &reason)
{
    return database::ReadFailureText(connection, InvoiceNotReadSentence(connection), error, reason);
}

QString InvoiceNotReadSentence(database::DbConnection &connection)
{
    return TranslateText(QStringLiteral("The invoicing basis could not be read from the database %1."),
                         QStringLiteral("Fakturaunderlaget kunde inte läsas från databasen %1."))
        .arg(connection.details().databaseName);
}

QString InvoiceNotReadAgainText(database::DbConnection &connection, const QSqlError &error)
{
    return database::ReadFailureText(
        connection,
        TranslateText(QStringLiteral("The invoicing basis could not be read from the database %1; the list is as it was."),
                      QStringLiteral("Fakturaunderlaget kunde inte läsas från databasen %1; listan är som den var."))
            .arg(connection.details().databaseName),
        error);
}

QString InvoiceMarkFailureText(const InvoiceMarkResult &result)
{
    QStringList parts;
    if (result.cancelled)
        parts << TranslateText(QStringLiteral("Cancelled: %1 of %2 cards were marked as invoiced, the others were "
                                              "left as they were."),
                               QStringLiteral("Avbrutet: %1 av %2 kort angavs som fakturerade, de övriga lämnades "
                                              "som de var."))
                     .arg(result.written)
                     .arg(result.written + result.failed + result.notTried);
    if (result.failed > 0) {
        parts << TranslateText(QStringLiteral("%1 cards could not be marked as invoiced."),
                               QStringLiteral("%1 kort kunde inte anges som fakturerade."))
                     .arg(result.failed);
        if (!result.lastError.isEmpty())
            parts.last() += QStringLiteral("\r\n\r\n") + result.lastError;
    }
    // Parts are separated by a blank line; the result is "" when nothing was cancelled and nothing
    // failed.
    return parts.join(QStringLiteral("\r\n\r\n"));
}

} // namespace vantix::exchange
