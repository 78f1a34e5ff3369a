#include "exchange/invoicing/invoicing.h"

#include "exchange/reports/report_small_dialogs.h"

#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "database/sql/sql_conditions.h"
#include "foundation/language/language.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace vantix::exchange {

using database::SqlFragment;

namespace {

const QString kSection = QStringLiteral("Invoice");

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

InvoiceSettings ReadInvoiceSettings(database::DbConnection &connection)
{
    database::SettingsStore store(connection);
    store.BeginSettingsBatch();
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
    ok = store.SetSetting(kSection, QStringLiteral("FieldWidths"), settings.fieldWidths.join(QLatin1Char(';'))) && ok;
    ok = store.SetSetting(kSection, QStringLiteral("Sort"), settings.sort.join(QLatin1Char(';'))) && ok;
    ok = store.SetSetting(kSection, QStringLiteral("Printer settings"), settings.printerSettings) && ok;
    store.EndSettingsBatch();
    return ok;
}

QString NewInvoicesView()
{
    return TranslateText(QStringLiteral("New"), QStringLiteral("Nya"));
}

QStringList InvoiceViews(database::CardDatabase &cards)
{
    QStringList views{NewInvoicesView()};
    if (!cards.connection())
        return views;
    const auto invoiced = cards.connection()->quotedColumn(QStringLiteral("Data"), QStringLiteral("Invoiced"));
    if (!invoiced)
        return views;
    const SqlFragment invoicedOnly{
        QStringLiteral("NOT ") + cards.connection()->dialect().dateIsEmptyExpr(*invoiced), {}, {}};
    for (const QString &value :
         cards.GetDistinctValues(QStringLiteral("Invoiced"), invoicedOnly, true).split(QStringLiteral("\r\n")))
        if (!value.isEmpty())
            views << value.left(10);
    views.removeDuplicates();
    return views;
}

InvoiceColumns InvoiceQueryColumns(database::CardDatabase &cards, const QStringList &fields)
{
    InvoiceColumns columns;
    const database::SqlNames names = cards.dataNames();
    for (const QString &field : fields) {
        const auto stored = names.storedColumn(field);
        if (!stored)
            columns.dropped << field;
        else if (!containsName(columns.fields, *stored))
            columns.fields << *stored;
    }
    if (containsName(columns.fields, QStringLiteral("PersonID")))
        columns.hidden << QStringLiteral("PersonID");
    for (const char *key : {"Invoiced", "CardID"})
        if (!containsName(columns.fields, QLatin1String(key))) {
            columns.fields << QString::fromLatin1(key);
            columns.hidden << QString::fromLatin1(key);
        }
    return columns;
}

SqlFragment InvoiceQuerySql(database::CardDatabase &cards, const InvoiceColumns &columns, const QString &view,
                            const QStringList &sort, bool deliveryEnabled)
{
    if (!cards.connection())
        return SqlFragment::Failed(
            TranslateText(QStringLiteral("No database is open."), QStringLiteral("Ingen databas är öppen.")));
    database::DbConnection &c = *cards.connection();
    const database::SqlDialect &d = c.dialect();
    const database::SqlNames names = cards.dataNames();
    const auto table = c.quotedTable(QStringLiteral("Data"));
    const auto status = names.column(QStringLiteral("Status"));
    const auto invoiced = names.column(QStringLiteral("Invoiced"));
    const auto delivered = names.column(QStringLiteral("Delivered"));
    if (!table || !status || !invoiced || !delivered)
        return SqlFragment::Failed(TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                                                 QStringLiteral("Fältet %1 finns inte i databasen."))
                                       .arg(QStringLiteral("Invoiced")));
    QStringList quoted;
    for (const QString &field : columns.fields) {
        const auto column = names.column(field);
        if (!column)
            return SqlFragment::Failed(field);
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
        return where;
    QStringList order;
    for (const QString &item : sort) {
        const auto [name, descending] = ReadSortItem(item.trimmed());
        if (name.isEmpty())
            continue;
        const auto column = names.sortColumn(name);
        if (!column)
            continue; // a sort name that is no longer a card column is left out
        order << *column + (descending ? QStringLiteral(" DESC") : QString());
    }
    database::SelectQuery query;
    query.columns = quoted.join(QStringLiteral(", "));
    query.from = *table;
    query.where = where;
    query.orderBy = order.join(QStringLiteral(", "));
    return query.render(d);
}

std::optional<ReportDataSet> OpenInvoiceQuery(database::CardDatabase &cards, const InvoiceColumns &columns,
                                              const QString &view, const QStringList &sort, bool deliveryEnabled,
                                              QString *error)
{
    const SqlFragment sql = InvoiceQuerySql(cards, columns, view, sort, deliveryEnabled);
    if (!sql.ok()) {
        if (error)
            *error = sql.error;
        return std::nullopt;
    }
    std::unique_ptr<QSqlQuery> query;
    if (!database::OpenQuery(*cards.connection(), sql, query, true)) {
        if (error)
            *error = database::LastQueryError();
        return std::nullopt;
    }
    ReportDataSet data;
    const QSqlRecord record = query->record();
    for (int i = 0; i < record.count(); ++i) {
        data.columns << record.fieldName(i);
        if (!containsName(columns.hidden, record.fieldName(i)))
            data.visible << i;
    }
    while (query->next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << query->value(i);
        data.rows << row;
    }
    return data;
}

void RowMarks::setRows(const QList<qint64> &keys)
{
    m_rows = keys;
    // Marks of cards no longer listed go.
    const QSet<qint64> present(keys.cbegin(), keys.cend());
    m_marked.intersect(present);
    if (m_anchor && !present.contains(*m_anchor))
        m_anchor.reset();
}

void RowMarks::markAll()
{
    m_marked = QSet<qint64>(m_rows.cbegin(), m_rows.cend());
}

void RowMarks::clear()
{
    m_marked.clear();
}

void RowMarks::click(int row, bool shift, bool ctrl)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const qint64 key = m_rows[row];
    if (shift && m_anchor) {
        const int anchorRow = int(m_rows.indexOf(*m_anchor));
        m_marked.clear();
        for (int r = std::min(anchorRow, row); r <= std::max(anchorRow, row); ++r)
            m_marked.insert(m_rows[r]);
        return;
    }
    if (ctrl) {
        if (!m_marked.remove(key))
            m_marked.insert(key);
        return;
    }
    m_marked = {key};
    m_anchor = key;
}

void RowMarks::markEqual(const QStringList &values, int row)
{
    if (row < 0 || row >= values.size() || values.size() != m_rows.size())
        return;
    const QString value = values[row];
    for (int r = 0; r < values.size(); ++r)
        if (values[r].compare(value, Qt::CaseInsensitive) == 0)
            m_marked.insert(m_rows[r]);
}

bool RowMarks::isMarked(int row) const
{
    return row >= 0 && row < m_rows.size() && m_marked.contains(m_rows[row]);
}

QList<qint64> RowMarks::markedKeys() const
{
    QList<qint64> keys;
    for (qint64 key : m_rows)
        if (m_marked.contains(key))
            keys << key;
    return keys;
}

QList<int> RowMarks::markedRows() const
{
    QList<int> rows;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_marked.contains(m_rows[r]))
            rows << r;
    return rows;
}

InvoiceMarkResult MarkAsInvoiced(database::DbConnection &connection, const QList<qint64> &cardIds,
                                 const QDate &date)
{
    InvoiceMarkResult result;
    const QVariant value = connection.dialect().dateValue(date);
    for (qint64 id : cardIds) {
        database::RowBuffer card(connection);
        const bool ok = card.open(id) && !card.isEmpty() && card.edit() &&
                        card.setValue(QStringLiteral("Invoiced"), value) && card.post();
        if (ok) {
            ++result.written;
        } else {
            card.cancel();
            ++result.failed;
            result.lastError = database::LastDbErrorTold(connection);
        }
    }
    return result;
}

ExportTable InvoiceExportTable(const ReportDataSet &data, const QList<int> &rows, const QStringList &labels,
                               const QStringList &widths)
{
    ExportTable table;
    auto valueOf = [](const QStringList &list, const QString &name) {
        for (const QString &item : list)
            if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return item.section(QLatin1Char('='), 1);
        return QString();
    };
    for (int column : data.visible) {
        const QString label = valueOf(labels, data.columns[column]);
        table.labels << (label.isEmpty() ? data.columns[column] : label);
        table.widths << valueOf(widths, data.columns[column]).toInt();
    }
    for (int row : rows) {
        QStringList values;
        for (int column : data.visible)
            values << data.text(row, column);
        table.rows << values;
    }
    return table;
}

} // namespace vantix::exchange
