/*
 * Holds the report module's shared state in function-local statics: the ReportContext filled by
 * SetReportContext, the report folders, two option flags and an optional override of today's date.
 * Field names, labels and default widths are read from the context's tab-separated "name=value"
 * lists, and every lookup ignores case. A query is built in stages. ReportQueryPartsOf checks the
 * connection and table and turns the filter and sort items into SQL pieces, ReportColumnList
 * quotes the wanted columns, and ReportQuerySql renders the SELECT. OpenReportQuery then runs it
 * and reads every row into a ReportDataSet whose visible list gives the shown columns in order.
 * The text helpers build bilingual failure messages, with an optional reason after a blank line.
 */
#include "exchange/reports/report_query.h"

#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "exchange/reports/rule_filter.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vantix::exchange {

using database::SqlFragment;

namespace {

// Stays empty unless SetReportToday was given a valid date. ReportToday then falls back to the
// system date.
std::optional<QDate> &todayOverride()
{
    static std::optional<QDate> date;
    return date;
}

QString queryItemName(const QString &item)
{
    // "Name=Alias" gives "Name", and an item without "=" is all name.
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? item : item.left(eq);
}

QString itemValue(const QString &item)
{
    // Returns everything after the first "=", so "a=b=c" gives "b=c". An item without "=" has no
    // value.
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.mid(eq + 1);
}

QStringList items(const QString &tabList)
{
    // Empty items, such as those from a doubled or trailing tab, are dropped.
    return tabList.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

std::optional<QString> valueIn(const QStringList &list, const QString &name)
{
    // Items without "=" never match, so a bare name yields nullopt while "Name=" yields an empty
    // value. The first match wins.
    for (const QString &item : list)
        if (item.indexOf(QLatin1Char('=')) >= 0 && queryItemName(item).compare(name, Qt::CaseInsensitive) == 0)
            return itemValue(item);
    return std::nullopt;
}

QString unknownName(const QString &name)
{
    return TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                         QStringLiteral("Fältet %1 finns inte i databasen."))
        .arg(name);
}

QString queryStripBrackets(QString name)
{
    // Trims the name, then removes one enclosing pair of brackets, so " [Last Name] " becomes
    // "Last Name". "[x" stays as it is.
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

ReportContext &CurrentReportContext()
{
    static ReportContext context;
    return context;
}

QString &ReportDirectory()
{
    static QString folder;
    return folder;
}

QString &ReportProjectFolder()
{
    static QString folder;
    return folder;
}

bool &ReportListFilterOffered()
{
    static bool offered = false;
    return offered;
}

bool &ReportButtonOptionHidden()
{
    static bool hidden = false;
    return hidden;
}

QString EffectiveReportDirectory()
{
    // Builds the folder from the project folder only while no folder is set, and stores it with a
    // trailing slash: project "/data/p" gives "/data/p/Report/". Later calls return the stored
    // value even if the project folder changes.
    if (ReportDirectory().isEmpty() && !ReportProjectFolder().isEmpty())
        ReportDirectory() = QDir(ReportProjectFolder()).filePath(QStringLiteral("Report")) + QLatin1Char('/');
    return ReportDirectory();
}

QDate ReportToday()
{
    return todayOverride().value_or(QDate::currentDate());
}

void SetReportToday(const QDate &date)
{
    // An invalid date, such as a default QDate, removes the override.
    todayOverride() = date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void SetReportContext(const std::optional<QString> &fieldDisplayNames, const QString &defaultColumnWidths,
                      const QString &defaultFields, bool isJet, const ReportImageProvider &imageProvider,
                      int recordKind, database::CardDatabase &cards, const QString &tableName,
                      const QString &fieldsFailure)
{
    ReportContext &c = CurrentReportContext();
    // A missing display-name list marks the fields as unread and keeps fieldsFailure as the
    // reason. When the list is present, the reason is cleared.
    c.fieldDisplayNames = fieldDisplayNames.value_or(QString());
    c.fieldsRead = fieldDisplayNames.has_value();
    c.fieldsFailure = c.fieldsRead ? QString() : fieldsFailure;
    c.defaultColumnWidths = defaultColumnWidths;
    c.defaultFields = defaultFields;
    c.isJet = isJet;
    c.imageProvider = imageProvider;
    c.recordKind = recordKind;
    c.tableName = tableName;
    // The connection, the card list restriction and the user rules are read from cards when this
    // is called.
    c.connection = cards.connection();
    c.listRestriction = cards.cardQueryRestriction();
    c.userDbRules = cards.userDbRules;
}

std::optional<QSqlRecord> ReadReportTableColumns(database::DbConnection &connection, const QString &table,
                                                 QString *failure)
{
    // Uses the catalogue's quoting when it knows the table; otherwise the given name is quoted by
    // the dialect.
    const QString quoted = connection.quotedTable(table).value_or(connection.dialect().quoteIdentifier(table));
    QSqlQuery q(connection.database());
    // A statement, not the driver's record(), which answers a table it could
    // not read with no columns.
    if (q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quoted)))
        return q.record();
    // failure is left untouched on success and may be null.
    if (failure)
        *failure = database::DbFailureReason(connection, q.lastError(), q.lastError().text());
    return std::nullopt;
}

bool ReportFieldsRead()
{
    return CurrentReportContext().fieldsRead;
}

namespace {

QString contextDatabaseName()
{
    const database::DbConnection *connection = CurrentReportContext().connection.get();
    return connection ? connection->details().databaseName : QString();
}

QString withReason(const QString &sentence, const QString &reason)
{
    // The reason follows after a blank line with CRLF line ends. An empty reason leaves the
    // sentence alone.
    return reason.isEmpty() ? sentence : sentence + QStringLiteral("\r\n\r\n") + reason;
}

} // namespace

QString ReportFieldsNotCheckedText(const QString &reportName)
{
    return withReason(TranslateText(QStringLiteral("The fields of the report %1 could not be checked: the fields "
                                                   "of the database %2 could not be read. The report is shown as "
                                                   "it is stored."),
                                    QStringLiteral("Fälten i rapporten %1 kunde inte kontrolleras: fälten i "
                                                   "databasen %2 kunde inte läsas. Rapporten visas som den är "
                                                   "sparad."))
                          .arg(reportName, contextDatabaseName()),
                      CurrentReportContext().fieldsFailure);
}

QString ReportNotRunText(const QString &reportName)
{
    return withReason(TranslateText(QStringLiteral("The report %1 could not be run: the fields of the database %2 "
                                                   "could not be read."),
                                    QStringLiteral("Rapporten %1 kunde inte köras: fälten i databasen %2 kunde "
                                                   "inte läsas."))
                          .arg(reportName, contextDatabaseName()),
                      CurrentReportContext().fieldsFailure);
}

QString ReportCardsNotReadText(database::DbConnection &connection, const QSqlError &error)
{
    return withReason(ReportCardsNotReadSentence(connection), database::DbFailureReason(connection, error, error.text()));
}

QString ReportCardsNotReadSentence(database::DbConnection &connection)
{
    return TranslateText(QStringLiteral("The cards of the report could not be read from the database %1."),
                         QStringLiteral("Rapportens kort kunde inte läsas från databasen %1."))
        .arg(connection.details().databaseName);
}

QString ReportPicturesNotReadText(database::DbConnection &connection)
{
    return withReason(ReportCardsNotReadSentence(connection), database::LastDbErrorReason(connection));
}

QString ReportErrorText(const QString &reason)
{
    return withReason(TranslateText(QStringLiteral("Error in report."), QStringLiteral("Fel i rapporten.")), reason);
}

int ReportFailureIcon(const QString &told)
{
    // A text that begins with the bare ReportErrorText sentence in the current language gets the
    // error icon. Any other text gets a warning icon.
    return told.startsWith(ReportErrorText({})) ? MbIconError : MbIconWarning;
}

void FreeReportQuery()
{
    // The report query is read whole when it is opened; nothing stays open.
}

QString ReportFieldLabel(const QString &name)
{
    const auto label = valueIn(items(CurrentReportContext().fieldDisplayNames), name);
    // A field that is unlisted, listed without "=", or given an empty label is shown by its own
    // name.
    return label && !label->isEmpty() ? *label : name;
}

QString ReportFieldName(const QString &label)
{
    // Unread fields have their names for labels (ReportFieldLabel).
    if (!CurrentReportContext().fieldsRead)
        return label;
    // Only items with "=" count, and the first whose label matches, ignoring case, wins. No match
    // gives an empty name, which ListReportColumns drops.
    for (const QString &item : items(CurrentReportContext().fieldDisplayNames))
        if (itemValue(item).compare(label, Qt::CaseInsensitive) == 0 && item.contains(QLatin1Char('=')))
            return queryItemName(item);
    return {};
}

bool IsReportField(const QString &name)
{
    // Unlike ReportFieldName, an item without "=" counts here too, because its whole text is the
    // name.
    for (const QString &item : items(CurrentReportContext().fieldDisplayNames))
        if (queryItemName(item).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList ReportFieldNames()
{
    QStringList names;
    for (const QString &item : items(CurrentReportContext().fieldDisplayNames))
        names << queryItemName(item);
    return names;
}

QString ReportColumnWidth(const QString &name, const QStringList &widths)
{
    // The report's own width wins over the context default. A name found in neither gives an empty
    // string.
    if (const auto own = valueIn(widths, name))
        return *own;
    return valueIn(items(CurrentReportContext().defaultColumnWidths), name).value_or(QString());
}

int ReportColumnWidthInt(const QString &name, const QStringList &widths)
{
    // An empty or non-integer width, such as "12.5", gives 0 from toInt.
    return ReportColumnWidth(name, widths).toInt();
}

CheckedFields CheckReportFields(const QStringList &fields)
{
    CheckedFields result;
    for (const QString &name : fields)
        (IsReportField(name) || !CurrentReportContext().fieldsRead ? result.kept : result.dropped) << name;
    return result;
}

int ReportDataSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ReportDataSet::text(int row, int column) const
{
    // A row or column out of range, including the -1 from columnIndex, gives an empty string.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return ReportValueText(rows[row][column]);
}

QString ReportValueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    // Dates print as yyyy-MM-dd. A date-time whose time is exactly 00:00 prints only its date; any
    // other time adds HH:mm:ss. Every other type uses QVariant's own text.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                         : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

QString ReportDataSet::text(int row, const QString &name) const
{
    return text(row, columnIndex(name));
}

std::optional<ReportQueryParts> ReportQueryPartsOf(const ReportQueryRequest &request, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const ReportContext &c = CurrentReportContext();
    database::DbConnection *const connection = c.connection.get();
    if (!connection || !connection->isOpen())
        return fail(TranslateText(QStringLiteral("No database is open."), QStringLiteral("Ingen databas är öppen.")));
    const auto table = connection->quotedTable(c.tableName);
    if (!table)
        return fail(unknownName(c.tableName));
    const database::SqlNames names(connection->dialect(), connection->catalogue(), c.tableName);

    // The card list's restriction applies only when the filter option is offered and the request
    // asks for the current set. Otherwise the report's rules are built against ReportToday, so an
    // override changes relative dates.
    SqlFragment condition = ReportListFilterOffered() && request.currentDataset
                                ? c.listRestriction
                                : BuildRuleFilter(names, request.rules, ReportToday());
    // Reports see no more cards than the card list does.
    condition = database::AddUserRuleFilter(condition, c.userDbRules);
    // A fragment that failed to build carries its own error, which is returned as the failure.
    if (!condition.ok())
        return fail(condition.error);

    QStringList order;
    // Blank sort items are skipped. Any unknown column fails the whole query, and the message
    // names the item as written.
    for (const QString &item : request.sorting) {
        if (item.trimmed().isEmpty())
            continue;
        const auto quoted = names.sortColumn(queryStripBrackets(item));
        if (!quoted)
            return fail(unknownName(item));
        order << *quoted;
    }
    ReportQueryParts parts;
    parts.connection = connection;
    parts.table = *table;
    parts.where = condition;
    parts.orderBy = order.join(QStringLiteral(", "));
    return parts;
}

std::optional<QString> ReportColumnList(const QStringList &wanted, QString *error)
{
    const ReportContext &c = CurrentReportContext();
    database::DbConnection *const connection = c.connection.get();
    // With no open connection this returns nullopt without setting error.
    if (!connection || !connection->isOpen())
        return std::nullopt;
    const database::SqlNames names(connection->dialect(), connection->catalogue(), c.tableName);
    QStringList columns;
    for (const QString &name : wanted) {
        const auto quoted = names.column(queryStripBrackets(name));
        if (!quoted) {
            if (error)
                *error = unknownName(name);
            return std::nullopt;
        }
        columns << *quoted;
    }
    return columns.join(QLatin1Char(','));
}

SqlFragment ReportQuerySql(const ReportQueryRequest &request)
{
    QString error;
    const auto parts = ReportQueryPartsOf(request, &error);
    if (!parts)
        return SqlFragment::Failed(error);
    QStringList wanted = ReportFieldNames();
    // For record kind 3, CardID and PersonID are appended when the field list lacks them.
    if (CurrentReportContext().recordKind == 3)
        for (const char *key : {"CardID", "PersonID"})
            if (!wanted.contains(QLatin1String(key), Qt::CaseInsensitive))
                wanted << QString::fromLatin1(key);
    const auto columns = ReportColumnList(wanted, &error);
    if (!columns)
        return SqlFragment::Failed(error);

    database::SelectQuery query;
    query.columns = *columns;
    query.from = parts->table;
    query.where = parts->where;
    query.orderBy = parts->orderBy;
    // The rendered fragment carries the dialect's syntax for the column list, table, condition and
    // order.
    return query.render(parts->connection->dialect());
}

std::optional<ReportDataSet> OpenReportQuery(const ReportQueryRequest &request, QString *error)
{
    const SqlFragment sql = ReportQuerySql(request);
    if (!sql.ok()) {
        if (error)
            *error = sql.error;
        return std::nullopt;
    }
    std::unique_ptr<QSqlQuery> query;
    // Checked open by ReportQuerySql a moment ago.
    if (!database::OpenQuery(*CurrentReportContext().connection.get(), sql, query, true)) {
        if (error)
            *error = database::LastQueryError();
        return std::nullopt;
    }
    ReportDataSet data;
    const QSqlRecord record = query->record();
    // Column names come from the result's record, so they are the database's names, not the
    // labels.
    for (int i = 0; i < record.count(); ++i)
        data.columns << record.fieldName(i);
    // Every row is read into memory here, which is why FreeReportQuery has nothing to release.
    while (query->next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i)
            row << query->value(i);
        data.rows << row;
    }
    // The shown order is columnOrder when it is set, else fields, and with neither every report
    // field. When fields is set, names in columnOrder outside it are skipped.
    QStringList shown = request.columnOrder.isEmpty() ? request.fields : request.columnOrder;
    if (request.fields.isEmpty() && request.columnOrder.isEmpty())
        shown = ReportFieldNames();
    for (const QString &name : shown) {
        if (!request.fields.isEmpty() && !request.fields.contains(name, Qt::CaseInsensitive))
            continue;
        // Each name is stripped of brackets and matched ignoring case. Unknown names and repeats
        // are left out of visible.
        const int index = data.columnIndex(queryStripBrackets(name));
        if (index >= 0 && !data.visible.contains(index))
            data.visible << index;
    }
    return data;
}

} // namespace vantix::exchange
