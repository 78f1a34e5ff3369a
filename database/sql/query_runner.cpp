/*
 * Runs SQL on a connection and turns its failures into message text. On that it builds row counts,
 * lists of distinct values, a text rendering of a result, a property string describing a column,
 * and the adding, resizing or dropping of text columns. OpenQuery is where statements run: it
 * resets and then fills two process-wide statics, so LastQueryError and LastQuerySqlError tell
 * only of the latest OpenQuery or ExecuteSql. Table and column names are resolved through the
 * connection before they go into SQL. ChangeTextColumn also keeps the card search index and, under
 * SQLite, a side table of declared sizes in step with the schema.
 */
#include "database/sql/query_runner.h"
#include "foundation/language/language.h"

#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/card_list/search_index.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlField>

namespace vantix::database {

namespace {

// A function-local static, shared by every caller and overwritten at each OpenQuery.
QString &lastQueryError()
{
    static QString text;
    return text;
}

QSqlError &lastQuerySqlError()
{
    static QSqlError error;
    return error;
}

QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    // An unset application name falls back to a fixed title, so messages always have one.
    return name.isEmpty() ? QStringLiteral("Vantix") : name;
}

void showInfo(const QString &text)
{
    ShowMessage({applicationTitle(), text, MbOk | MbIconInformation});
}

QString sourceOf(const QSqlDatabase &db)
{
    return db.driverName();
}

bool runPrepared(QSqlQuery &q, const SqlFragment &sql)
{
    // Without values the text runs as it is. With values it is prepared and each value is bound in
    // order to a positional placeholder, so the number of values must match the question marks.
    if (sql.values.isEmpty())
        return q.exec(sql.text);
    if (!q.prepare(sql.text))
        return false;
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

QString LastQueryError()
{
    return lastQueryError();
}

QSqlError LastQuerySqlError()
{
    return lastQuerySqlError();
}

QString FormatErrorLine(qint64 number, const QString &description, const QString &source)
{
    // The number is cut to 32 bits and shown twice, signed and as 8 hex digits: 4294967295 gives
    // "-1 (FFFFFFFF) ...". Upper-casing happens before the description and source are put in, so
    // only the hex digits change.
    const auto n32 = static_cast<qint32>(static_cast<quint32>(number));
    return QStringLiteral("%1 (%2) %3 - %4")
        .arg(n32)
        .arg(static_cast<quint32>(n32), 8, 16, QLatin1Char('0'))
        .toUpper()
        .arg(description, source);
}

QString ErrorLines(const QSqlError &error, const QString &source)
{
    if (error.type() == QSqlError::NoError)
        return {};
    // A numeric native code becomes the number. Any other non-empty code is added in brackets
    // after the description, and the number shown is 0.
    bool numeric = false;
    const qint64 number = error.nativeErrorCode().toLongLong(&numeric);
    // The database's own text is preferred, passed through DriverErrorText; the driver's text is
    // used only when the database gave none.
    QString description =
        error.databaseText().isEmpty() ? error.driverText() : DriverErrorText(error.databaseText());
    if (!numeric && !error.nativeErrorCode().isEmpty())
        description += QStringLiteral(" [%1]").arg(error.nativeErrorCode());
    return FormatErrorLine(numeric ? number : 0, description.trimmed(), source);
}

QString ReadFailureText(DbConnection &connection, const QString &sentence, const QSqlError &error,
                        const QString &reason)
{
    // When the error yields no lines, the given reason stands in, or the error's text when there
    // is no reason.
    QString why = ErrorLines(error, QStringLiteral("Vantix"));
    if (why.isEmpty())
        why = reason.isEmpty() ? error.text() : reason;
    return sentence + QStringLiteral("\r\n\r\n") + DbFailureReason(connection, error, why);
}

QString QueryErrorText(const QSqlError &error, const QString &source, const QString &sql, bool withSql)
{
    QString text = ErrorLines(error, source);
    if (!withSql)
        return text;
    // When the SQL is asked for, an error with no lines still gets a heading above the SQL line.
    if (text.isEmpty())
        text = QStringLiteral("DB Error");
    return text + QStringLiteral("\r\n\r\nSQL: ") + sql;
}

QString GetConnectionErrors(DbConnection &connection)
{
    const QSqlDatabase db = connection.database();
    return ErrorLines(db.lastError(), sourceOf(db));
}

QString GetQueryErrorText(const QSqlQuery &query, bool withSql)
{
    // The source is the driver's class name from Qt's meta-object; it is empty when the query has
    // no driver.
    const QString source =
        query.driver() ? QString::fromLatin1(query.driver()->metaObject()->className()) : QString();
    return QueryErrorText(query.lastError(), source, query.lastQuery(), withSql);
}

void ShowQueryError(const QSqlQuery &query, bool withSql)
{
    showInfo(GetQueryErrorText(query, withSql));
}

bool OpenQuery(DbConnection &connection, const SqlFragment &sql, std::unique_ptr<QSqlQuery> &query,
               bool quiet)
{
    lastQueryError().clear();
    lastQuerySqlError() = QSqlError();
    if (!sql.ok()) {
        lastQueryError() = sql.error;
        if (!quiet)
            showInfo(lastQueryError());
        return false;
    }
    auto q = std::make_unique<QSqlQuery>(connection.database());
    // The query is not forward-only, so callers may use first() and seek() on the result, as
    // CountTableRows and GetRecordsetText do.
    q->setForwardOnly(false);
    // On failure `query` is left as it was; only a query that ran replaces it.
    if (!runPrepared(*q, sql)) {
        lastQuerySqlError() = q->lastError();
        lastQueryError() = QueryErrorText(q->lastError(), sourceOf(connection.database()), sql.text, true);
        if (!quiet)
            ShowMessage({QStringLiteral("String"), lastQueryError(), MbOk | MbIconInformation});
        return false;
    }
    query = std::move(q);
    return true;
}

bool ExecuteSql(DbConnection &connection, const SqlFragment &sql, bool quiet)
{
    std::unique_ptr<QSqlQuery> q;
    // The query is dropped on return, so any rows it gave are discarded and only success is
    // reported.
    return OpenQuery(connection, sql, q, quiet);
}

int CountTableRows(DbConnection &connection, const SqlFragment &where, const QString &tableName)
{
    const auto table = connection.quotedTable(tableName);
    // An unknown table is reported to the user and counted as -1.
    if (!table) {
        showInfo(TranslateText(QStringLiteral("The table %1 does not exist in the database."),
                               QStringLiteral("Tabellen %1 finns inte i databasen."))
                     .arg(tableName));
        return -1;
    }
    SelectQuery select;
    select.columns = QStringLiteral("count(*)");
    select.from = *table;
    select.where = where;
    std::unique_ptr<QSqlQuery> q;
    // The query runs quietly so the failure is shown here in the information style. A count that
    // returns no row is also -1.
    if (!OpenQuery(connection, select.render(connection.dialect()), q, true)) {
        showInfo(LastQueryError());
        return -1;
    }
    if (!q->first())
        return -1;
    return q->value(0).toInt();
}

QString SelectDistinctValues(DbConnection &connection, const QString &fieldNames, const SqlFragment &where,
                             const QString &tableName, int topCount, bool ordered)
{
    const auto table = connection.tableName(tableName);
    // An unknown table or column, or a where fragment that failed to build, gives an empty text
    // without a message.
    if (!table || !where.ok())
        return {};
    const SqlNames names(connection.dialect(), connection.catalogue(), *table);
    QStringList fields;
    QStringList order;
    // fieldNames is tab-separated: "Name\tTown" gives two columns. Each name is trimmed and must
    // exist in the table.
    for (const QString &name : fieldNames.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const auto quoted = connection.quotedColumn(*table, name.trimmed());
        if (!quoted)
            return {};
        fields << *quoted;
        // The sort expression from SqlNames is used where the column has one; otherwise the quoted
        // column itself.
        order << names.sortColumn(name.trimmed()).value_or(*quoted);
    }
    if (fields.isEmpty())
        return {};
    SelectQuery select;
    select.distinct = true;
    select.columns = fields.join(QStringLiteral(", "));
    select.from = connection.dialect().quoteIdentifier(*table);
    // A topCount of 0 or less asks for no limit.
    select.limit = topCount > 0 ? topCount : 0;
    if (!where.isEmpty())
        select.where = {QLatin1Char('(') + where.text + QLatin1Char(')'), where.values, {}};
    if (ordered)
        select.orderDistinctBy(order.join(QStringLiteral(", ")));
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection, select.render(connection.dialect()), q, true))
        return {};
    // Empty lines are removed, the order the query gave is kept, and lines are joined with CR LF.
    return TidyLines(GetRecordsetText(*q, topCount), true, false);
}

QString GetRecordsetText(QSqlQuery &query, int maxRows)
{
    if (!query.isActive() || !query.isSelect())
        return {};
    // The caller's position is saved here and restored below, so reading the text does not move
    // the query.
    const int saved = query.at();
    QStringList rows;
    if (query.first()) {
        do {
            const QSqlRecord r = query.record();
            QStringList cols;
            for (int i = 0; i < r.count(); ++i)
                cols << (r.isNull(i) ? QString() : r.value(i).toString());
            rows << cols.join(QLatin1Char('\t'));
        } while ((maxRows < 1 || rows.size() < maxRows) && query.next());
    }
    if (saved >= 0) {
        query.seek(saved);
    } else if (saved == QSql::AfterLastRow) {
        query.last();
        query.next();
    } else {
        query.first();
        query.previous();
    }
    // Columns are tab-separated and rows CR-separated; a null value becomes an empty column.
    return rows.join(QLatin1Char('\r'));
}

QString TidyLines(const QString &text, bool removeEmpty, bool sort)
{
    QString t = text;
    // CR LF and a lone CR both become LF before the split. For example, "a \r\r\nb" gives the
    // lines "a", "" and "b" once trailing blanks are cut.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    QStringList kept;
    for (QString line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (removeEmpty && line.isEmpty())
            continue;
        kept << line;
    }
    // The sort is case-sensitive, QStringList's default.
    if (sort)
        kept.sort();
    return kept.join(QStringLiteral("\r\n"));
}

bool DataSetHasField(const QString &fieldName, const QSqlRecord &record)
{
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int FieldDataSize(const ColumnInfo &c)
{
    switch (c.fieldType) {
    case FtWideString:
        // Wide text counts two bytes per character plus a terminator: size 50 gives 102. Narrow
        // text of size 50 gives 51.
        return (c.size + 1) * 2;
    case FtString:
        return c.size + 1;
    case FtSmallint:
    case FtBoolean:
    case FtWord:
        return 2;
    case FtInteger:
    case FtAutoInc:
    case FtDate:
    case FtTime:
        return 4;
    case FtFloat:
    case FtCurrency:
    case FtDateTime:
    case FtLargeInt:
        return 8;
    case FtBCD:
        return 34;
    // Memo, blob and any other type without a fixed size give 0.
    default:
        return 0;
    }
}

QString DescribeField(const FieldDescription &f, bool simpleTypeOnly)
{
    const int code = f.column.fieldType;
    // The simple English name is returned even for a column without a name.
    if (simpleTypeOnly)
        return FieldTypeSimpleNameEng(code);
    if (f.column.name.isEmpty())
        return {};
    QString props;
    // Each SetPropValue call gets the properties built so far, so the string grows one property at
    // a time in this order.
    props = SetPropValue(QStringLiteral("FieldName"), f.column.name, props);
    props = SetPropValue(QStringLiteral("FieldType"), FieldTypeName(code), props);
    props = SetPropValue(QStringLiteral("FieldTypeSimple"), FieldTypeSimpleName(code), props);
    props = SetPropValue(QStringLiteral("FieldTypeEng"), FieldTypeNameEng(code), props);
    props = SetPropValue(QStringLiteral("FieldTypeSimpleEng"), FieldTypeSimpleNameEng(code), props);
    // FieldSize is written only for a declared size. FieldDataSize is always written, as 0 where
    // the type has none.
    if (f.column.size > 0)
        props = SetPropValue(QStringLiteral("FieldSize"), QString::number(f.column.size), props);
    props = SetPropValue(QStringLiteral("FieldDataSize"), QString::number(FieldDataSize(f.column)), props);
    props = SetPropValue(QStringLiteral("FieldDisplayLabel"),
                         f.displayLabel.isEmpty() ? f.column.name : f.displayLabel, props);
    props = SetPropValue(QStringLiteral("FieldVisible"),
                         f.visible ? QStringLiteral("1") : QStringLiteral("0"), props);
    props = SetPropValue(QStringLiteral("FieldTable"), f.table, props);
    return props;
}

namespace {

bool dataFits(DbConnection &c, const QString &table, const QString &column, int size)
{
    // A size of 0 or less means unlimited text, which every value fits.
    if (size <= 0)
        return true;
    const SqlDialect &d = c.dialect();
    SqlFragment sql{QStringLiteral("SELECT count(*) FROM %1 WHERE length(%2) > ?")
                        .arg(d.quoteIdentifier(table), d.quoteIdentifier(column)),
                    {size},
                    {}};
    std::unique_ptr<QSqlQuery> q;
    // Counts the values longer than size. With size 20 and one value of 25 characters the count is
    // 1, so the data does not fit. A query that fails also counts as not fitting.
    return OpenQuery(c, sql, q, true) && q->first() && q->value(0).toInt() == 0;
}

bool rememberSqliteType(DbConnection &c, const QString &table, const QString &column, const QString &declared)
{
    const QString side = QString::fromLatin1(kSqliteColumnTypesTable);
    // The side table is created on first need. Table and column names form its key, so each column
    // has at most one declared type.
    if (!ExecuteSql(c,
                    {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (table_name TEXT NOT NULL COLLATE NORDIC, "
                                    "column_name TEXT NOT NULL COLLATE NORDIC, declared_type TEXT NOT NULL, "
                                    "PRIMARY KEY (table_name, column_name))")
                         .arg(side),
                     {},
                     {}},
                    true))
        return false;
    // An empty declaration removes the column's row, as happens when the column is dropped.
    if (declared.isEmpty())
        return ExecuteSql(
            c,
            {QStringLiteral("DELETE FROM %1 WHERE table_name = ? AND column_name = ?").arg(side),
             {table, column},
             {}},
            true);
    // INSERT OR REPLACE overwrites the row of a column already recorded.
    return ExecuteSql(c,
                      {QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, column_name, declared_type) "
                                      "VALUES (?, ?, ?)")
                           .arg(side),
                       {table, column, declared},
                       {}},
                      true);
}

} // namespace

bool ChangeTextColumn(DbConnection &connection, const QString &tableName, const QString &columnName, int size,
                      int action)
{
    // The table and column are resolved to their stored spelling, and that spelling is what goes
    // into the SQL.
    const auto table = connection.tableName(tableName);
    if (!table) {
        showInfo(TranslateText(QStringLiteral("The table %1 does not exist in the database."),
                               QStringLiteral("Tabellen %1 finns inte i databasen."))
                     .arg(tableName));
        return false;
    }
    const SqlDialect &d = connection.dialect();
    const auto existing = connection.columnName(*table, columnName);
    QString sql;
    switch (action) {
    case AddTextColumn:
        // A blank name, or one already present, is refused before any SQL runs.
        if (existing || columnName.trimmed().isEmpty()) {
            showInfo(TranslateText(QStringLiteral("The column %1 already exists or has no name."),
                                   QStringLiteral("Kolumnen %1 finns redan eller saknar namn."))
                         .arg(columnName));
            return false;
        }
        sql = d.addTextColumnSql(*table, columnName.trimmed(), size);
        break;
    case ResizeTextColumn:
        if (!existing) {
            showInfo(TranslateText(QStringLiteral("The column %1 does not exist in the table %2."),
                                   QStringLiteral("Kolumnen %1 finns inte i tabellen %2."))
                         .arg(columnName, *table));
            return false;
        }
        // Only wide string, string and memo columns may be resized; formatted memo and all other
        // types are refused.
        if (const ColumnInfo *info = connection.catalogue().column(*table, *existing);
            !info ||
            (info->fieldType != FtWideString && info->fieldType != FtString && info->fieldType != FtMemo)) {
            showInfo(TranslateText(QStringLiteral("The column %1 is not a text column."),
                                   QStringLiteral("Kolumnen %1 är ingen textkolumn."))
                         .arg(*existing));
            return false;
        }
        // A column holding values longer than the new size is left unchanged.
        if (!dataFits(connection, *table, *existing, size)) {
            showInfo(TranslateText(
                         QStringLiteral(
                             "The column %1 holds values longer than %2 characters. Nothing was changed."),
                         QStringLiteral(
                             "Kolumnen %1 innehåller värden som är längre än %2 tecken. Ingenting ändrades."))
                         .arg(*existing)
                         .arg(size));
            return false;
        }
        sql = d.alterTextColumnSql(*table, *existing, size);
        break;
    case DropTextColumn:
        if (!existing) {
            showInfo(TranslateText(QStringLiteral("The column %1 does not exist in the table %2."),
                                   QStringLiteral("Kolumnen %1 finns inte i tabellen %2."))
                         .arg(columnName, *table));
            return false;
        }
        sql = d.dropColumnSql(*table, *existing);
        break;
    // An unknown action changes nothing and shows no message.
    default:
        return false;
    }
    // The search index names every column of "Data" in its triggers: it
    // goes before one of them does and is made again for the new columns.
    const bool cardColumns = action != ResizeTextColumn && table->compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
    // The index is dropped beforehand only for a drop; for an add it is just made again below.
    if (cardColumns && action == DropTextColumn)
        DropSearchIndex(connection);
    bool ok = true;
    // An empty statement from the dialect fails on other engines. Under SQLite it is accepted, and
    // the side table below records the change.
    if (!sql.isEmpty()) {
        ok = ExecuteSql(connection, {sql, {}, {}}, true);
        if (!ok)
            showInfo(LastQueryError());
    } else if (d.kind() != DialectKind::Sqlite) {
        showInfo(TranslateText(QStringLiteral("The database cannot change columns (%1)."),
                               QStringLiteral("Databasen kan inte ändra kolumner (%1)."))
                     .arg(d.name()));
        ok = false;
    }
    // SQLite keeps no sizes: the declared size of a resized column is kept
    // beside the schema, and forgotten when the column goes.
    if (ok && d.kind() == DialectKind::Sqlite && action != AddTextColumn) {
        // A drop forgets the column. A resize to 80 records "NVARCHAR(80)", and a resize to 0 or
        // less records "NTEXT"; an add records nothing.
        const QString declared = action == DropTextColumn ? QString()
                                 : size > 0               ? QStringLiteral("NVARCHAR(%1)").arg(size)
                                                          : QStringLiteral("NTEXT");
        ok = rememberSqliteType(connection, *table, *existing, declared);
        if (!ok)
            showInfo(LastQueryError());
    }
    // The catalogue is read again even after a failure, so later name lookups see the schema as it
    // now stands. The index is then rebuilt from the refreshed columns.
    connection.refreshCatalogue();
    if (cardColumns)
        EnsureSearchIndex(connection);
    return ok;
}

} // namespace vantix::database
