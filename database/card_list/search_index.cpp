#include "database/card_list/search_index.h"

#include "database/card_list/card_filters.h"
#include "database/sql/column_catalogue.h"
#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "database/card_list/search_terms.h"
#include "database/connection/transaction_scope.h"
#include "foundation/language/language.h"
#include "foundation/progress/progress_dialog.h"

#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <optional>

namespace vantix::database {

namespace {

const QString kIndexedData = QStringLiteral("Data");
const QString kCardId = QStringLiteral("CardID");
const QString kIndexTable = QStringLiteral("DataSearch");
// SQLite: the triggers that keep the FTS5 table.
const QString kInsertTrigger = QStringLiteral("DataSearch_Insert");
const QString kDeleteTrigger = QStringLiteral("DataSearch_Delete");
const QString kUpdateTrigger = QStringLiteral("DataSearch_Update");
// PostgreSQL: the words of a text and of a card, and the GIN index over
// the latter (kIndexTable names it).
const QString kWordsFunction = QStringLiteral("DataSearchWords");
const QString kRowFunction = QStringLiteral("DataSearchRow");

// A tsvector keeps at most 256 positions of a word, clamps positions past
// 16383 and drops words past 2047 bytes, so a phrase may not be found in a
// long text. A card whose words run past 511 characters is indexed by this
// word alone, which every lookup asks for: the check decides on it.
const QString kLongWord = QStringLiteral("~long");
constexpr int kLongText = 511;

// Steps of the progress window while the index is filled.
constexpr int kFillSteps = 20;

QString sqlString(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

bool indexableType(const ColumnInfo &c, DialectKind kind)
{
    switch (c.fieldType) {
    case FtBytes:
    case FtVarBytes:
    case FtBlob:
    case FtGraphic:
        return false;
    default:
        break;
    }
    if (kind == DialectKind::PostgreSql) {
        // Their text depends on settings of the session that writes them.
        const QString type = c.declaredType.toLower();
        return !type.contains(QLatin1String(" with time zone")) && !type.startsWith(QLatin1String("real")) &&
               !type.startsWith(QLatin1String("double")) && !type.startsWith(QLatin1String("interval")) &&
               !type.startsWith(QLatin1String("money")) && !type.startsWith(QLatin1String("bytea"));
    }
    // Names FTS5 keeps for itself.
    return c.name.compare(QLatin1String("rank"), Qt::CaseInsensitive) != 0 &&
           c.name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0 &&
           c.name.compare(kIndexTable, Qt::CaseInsensitive) != 0;
}

QString joinQuoted(const SqlDialect &d, const QStringList &columns, const QString &prefix)
{
    QStringList items;
    for (const QString &c : columns)
        items << prefix + d.quoteIdentifier(c);
    return items.join(QStringLiteral(", "));
}

QStringList sqliteDefinition(const SqlDialect &d, const QStringList &columns)
{
    const QString table = d.quoteIdentifier(kIndexTable);
    const QString data = d.quoteIdentifier(kIndexedData);
    const QString id = d.quoteIdentifier(kCardId);
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.%3, %4);")
                                  .arg(table, joinQuoted(d, columns, {}), id, joinQuoted(d, columns, "new."));
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', old.%3, %4);")
                                  .arg(table, joinQuoted(d, columns, {}), id, joinQuoted(d, columns, "old."));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content=%3, content_rowid=%4, "
                       "tokenize='unicode61 remove_diacritics 0')")
            .arg(table, joinQuoted(d, columns, {}), sqlString(kIndexedData), sqlString(kCardId)),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
            .arg(d.quoteIdentifier(kInsertTrigger), data, insertNew),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
            .arg(d.quoteIdentifier(kDeleteTrigger), data, deleteOld),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
            .arg(d.quoteIdentifier(kUpdateTrigger), id, joinQuoted(d, columns, {}), data, deleteOld, insertNew),
    };
}

// The text of a card's indexed columns as the search reads each one.
QString postgresRowText(const SqlDialect &d, const QStringList &columns)
{
    QStringList items;
    for (const QString &c : columns)
        items << QStringLiteral("CAST(d.%1 AS text)").arg(d.quoteIdentifier(c));
    return QStringLiteral("concat_ws(' ', %1)").arg(items.join(QStringLiteral(", ")));
}

// The runs of letters and digits of a text, by the database's own ctype.
QString postgresWordsBody()
{
    return QStringLiteral("SELECT CASE WHEN length(x) > %1 THEN %2::tsvector ELSE to_tsvector('simple', x) END "
                          "FROM (SELECT regexp_replace(t, '[^[:alnum:]]+', ' ', 'g') AS x) AS s")
        .arg(kLongText)
        .arg(sqlString(sqlString(kLongWord)));
}

// A function's body is read with the search path of whoever calls it, and
// autovacuum's ANALYZE and a dump's restore call it with none: the words
// function is named with its schema (a search path set on the function
// instead would keep it from being inlined, a cost on every card indexed).
// Without a schema, the body of indexes made before.
QString postgresRowBody(const SqlDialect &d, const QStringList &columns, const QString &schema)
{
    const QString words = schema.isEmpty() ? d.quoteIdentifier(kWordsFunction)
                                           : d.quoteIdentifier(schema) + QLatin1Char('.') +
                                                 d.quoteIdentifier(kWordsFunction);
    return QStringLiteral("SELECT %1(%2)").arg(words, postgresRowText(d, columns));
}

QString postgresRowFunction(const SqlDialect &d, const QStringList &columns, const QString &schema,
                            const QString &create)
{
    // Dates read as the search's CAST reads them on its connection,
    // whatever the session that writes the card.
    return QStringLiteral("%1 FUNCTION %2(d %3) RETURNS tsvector LANGUAGE sql IMMUTABLE PARALLEL SAFE "
                          "SET datestyle = 'ISO' AS $$%4$$")
        .arg(create, d.quoteIdentifier(kRowFunction), d.quoteIdentifier(kIndexedData),
             postgresRowBody(d, columns, schema));
}

// An expression index on "Data": measured against a side table kept by a
// trigger, it costs a third of the space and nearly nothing per written
// row, and answers plain terms faster (phrases recheck more slowly).
QStringList postgresDefinition(const SqlDialect &d, const QStringList &columns, const QString &schema)
{
    const QString data = d.quoteIdentifier(kIndexedData);
    return {
        QStringLiteral("CREATE FUNCTION %1(t text) RETURNS tsvector LANGUAGE sql IMMUTABLE PARALLEL SAFE "
                       "AS $$%2$$")
            .arg(d.quoteIdentifier(kWordsFunction), postgresWordsBody()),
        postgresRowFunction(d, columns, schema, QStringLiteral("CREATE")),
        QStringLiteral("CREATE INDEX %1 ON %2 USING gin (%3(%2))")
            .arg(d.quoteIdentifier(kIndexTable), data, d.quoteIdentifier(kRowFunction)),
    };
}

QStringList dropStatements(const SqlDialect &d)
{
    if (d.kind() == DialectKind::Sqlite)
        return {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(d.quoteIdentifier(kInsertTrigger)),
                QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(d.quoteIdentifier(kDeleteTrigger)),
                QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(d.quoteIdentifier(kUpdateTrigger)),
                QStringLiteral("DROP TABLE IF EXISTS %1").arg(d.quoteIdentifier(kIndexTable))};
    if (d.kind() == DialectKind::PostgreSql)
        return {QStringLiteral("DROP INDEX IF EXISTS %1").arg(d.quoteIdentifier(kIndexTable)),
                QStringLiteral("DROP FUNCTION IF EXISTS %1(%2)")
                    .arg(d.quoteIdentifier(kRowFunction), d.quoteIdentifier(kIndexedData)),
                QStringLiteral("DROP FUNCTION IF EXISTS %1(text)").arg(d.quoteIdentifier(kWordsFunction))};
    return {};
}

// The statement that fills the FTS5 table for the cards of a CardID range.
QString sqliteFillStatement(const SqlDialect &d, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO %1(rowid, %2) SELECT d.%3, %4 FROM %5 AS d WHERE d.%3 BETWEEN ? AND ?")
        .arg(d.quoteIdentifier(kIndexTable), joinQuoted(d, columns, {}), d.quoteIdentifier(kCardId),
             joinQuoted(d, columns, QStringLiteral("d.")), d.quoteIdentifier(kIndexedData));
}

bool execAll(DbConnection &connection, const QStringList &statements)
{
    for (const QString &sql : statements)
        if (!ExecuteSql(connection, {sql, {}, {}}, true))
            return false;
    return true;
}

// Fills the new index, card range by card range on SQLite, a step of the
// progress window each; PostgreSQL fills its index as it creates it.
bool createAndFill(DbConnection &connection, const QStringList &columns, const QString &schema)
{
    const SqlDialect &d = connection.dialect();
    const QStringList definition = SearchIndexDefinition(d, columns, schema);
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection,
                   {QStringLiteral("SELECT min(%1), max(%1) FROM %2")
                        .arg(d.quoteIdentifier(kCardId), d.quoteIdentifier(kIndexedData)),
                    {},
                    {}},
                   q, true) ||
        !q->next())
        return false;
    if (q->value(0).isNull())
        return execAll(connection, definition); // no cards
    const qint64 first = q->value(0).toLongLong();
    const qint64 last = q->value(1).toLongLong();
    const qint64 width = (last - first) / kFillSteps + 1;
    const bool sqlite = d.kind() == DialectKind::Sqlite;
    StartProgress(TranslateText(QStringLiteral("Building the search index"), QStringLiteral("Bygger sökindex")),
                  sqlite ? int((last - first) / width + 1) : 1);
    bool ok = true;
    if (sqlite) {
        ok = execAll(connection, definition);
        const QString sql = sqliteFillStatement(d, columns);
        for (qint64 from = first; from <= last && ok; from += width) {
            ok = ExecuteSql(connection, {sql, {from, std::min(last, from + width - 1)}, {}}, true);
            AdvanceProgress();
        }
    } else {
        // GIN builds far faster with room to gather its entries.
        ok = ExecuteSql(connection, {QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"), {}, {}}, true) &&
             execAll(connection, definition);
        AdvanceProgress();
    }
    CloseProgress();
    return ok;
}

// The schema PostgreSQL creates the index's functions in; none elsewhere.
std::optional<QString> creationSchema(DbConnection &connection)
{
    if (connection.dialect().kind() != DialectKind::PostgreSql)
        return QString();
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection, {QStringLiteral("SELECT current_schema()"), {}, {}}, q, true) || !q->next() ||
        q->value(0).isNull())
        return std::nullopt;
    return q->value(0).toString();
}

// Workstations opening the database at once build or mend it one at a time.
bool lockIndexChanges(DbConnection &connection)
{
    return connection.dialect().kind() != DialectKind::PostgreSql ||
           ExecuteSql(connection,
                      {QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('vantix.DataSearch'))"), {}, {}}, true);
}

bool build(DbConnection &connection, const QStringList &columns)
{
    const SqlDialect &d = connection.dialect();
    TransactionScope transaction(connection, true);
    if (!transaction.ok() || !lockIndexChanges(connection))
        return false;
    const std::optional<QString> schema = creationSchema(connection);
    if (!schema)
        return false;
    if (d.kind() == DialectKind::PostgreSql) {
        bool toMend = false;
        if (ReadVerifiedSearchIndexColumns(connection.database(), d, connection.catalogue(), &toMend) == columns &&
            !toMend)
            return transaction.commit();
    }
    if (!execAll(connection, dropStatements(d)) || !createAndFill(connection, columns, *schema))
        return false;
    return transaction.commit();
}

// An index made before the words function was named with its schema: its
// row function is replaced in place (the index keeps it, and every card's
// words stay the same), by the login that owns it.
bool mendRowFunction(DbConnection &connection, const QStringList &columns)
{
    TransactionScope transaction(connection, true);
    if (!transaction.ok() || !lockIndexChanges(connection))
        return false;
    const std::optional<QString> schema = creationSchema(connection);
    return schema &&
           ExecuteSql(connection,
                      {postgresRowFunction(connection.dialect(), columns, *schema, QStringLiteral("CREATE OR REPLACE")),
                       {},
                       {}},
                      true) &&
           transaction.commit();
}

bool keepsIndex(const DbConnection &connection)
{
    const DialectKind kind = connection.dialect().kind();
    return (kind == DialectKind::Sqlite || kind == DialectKind::PostgreSql) && !connection.dialect().readOnly() &&
           !connection.details().readOnly;
}

} // namespace

bool IsSearchIndexTable(const QString &name)
{
    return name.compare(kIndexTable, Qt::CaseInsensitive) == 0 ||
           name.startsWith(kIndexTable + QLatin1Char('_'), Qt::CaseInsensitive);
}

QStringList SearchIndexColumns(const ColumnCatalogue &catalogue, DialectKind kind)
{
    QStringList columns;
    const TableInfo *data = catalogue.table(kIndexedData);
    if (!data)
        return columns;
    for (const ColumnInfo &c : data->columns) {
        if (c.name.compare(kCardId, Qt::CaseInsensitive) == 0 ||
            c.name.compare(QLatin1String("PersonID"), Qt::CaseInsensitive) == 0 ||
            c.name.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0)
            continue;
        if (indexableType(c, kind))
            columns << c.name;
    }
    return columns;
}

QStringList SearchIndexDefinition(const SqlDialect &dialect, const QStringList &columns, const QString &schema)
{
    if (columns.isEmpty())
        return {};
    switch (dialect.kind()) {
    case DialectKind::Sqlite:
        return sqliteDefinition(dialect, columns);
    case DialectKind::PostgreSql:
        return postgresDefinition(dialect, columns, schema);
    default:
        return {};
    }
}

QStringList ReadVerifiedSearchIndexColumns(const QSqlDatabase &db, const SqlDialect &dialect,
                                           const ColumnCatalogue &catalogue, bool *toMend)
{
    if (toMend)
        *toMend = false;
    const QStringList columns = SearchIndexColumns(catalogue, dialect.kind());
    if (columns.isEmpty() || (dialect.kind() != DialectKind::Sqlite && dialect.kind() != DialectKind::PostgreSql))
        return {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (dialect.kind() == DialectKind::Sqlite) {
        // The stored statements are those that created the index.
        const QStringList expected = SearchIndexDefinition(dialect, columns, {});
        q.prepare(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = ? AND type IN ('table', 'trigger')"));
        const QStringList names{kIndexTable, kInsertTrigger, kDeleteTrigger, kUpdateTrigger};
        for (int i = 0; i < names.size(); ++i) {
            q.bindValue(0, names[i]);
            if (!q.exec() || !q.next() || q.value(0).toString() != expected[i])
                return {};
        }
        return columns;
    }
    const SqlFragment check{
        QStringLiteral(
            "SELECT (SELECT string_agg(proname || ':' || prosrc, E'\\n' ORDER BY proname) FROM pg_proc "
            "WHERE pronamespace = current_schema()::regnamespace AND proname IN (?, ?)), "
            "EXISTS (SELECT 1 FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
            "JOIN pg_class t ON t.oid = i.indrelid WHERE c.relname = ? AND t.relname = ? "
            "AND c.relnamespace = current_schema()::regnamespace AND i.indisvalid), "
            "current_schema(), "
            "COALESCE((SELECT pg_has_role(proowner, 'USAGE') FROM pg_proc "
            "WHERE pronamespace = current_schema()::regnamespace AND proname = ?), false)"),
        {kRowFunction, kWordsFunction, kIndexTable, catalogue.table(kIndexedData)->name, kRowFunction},
        {}};
    q.prepare(check.text);
    for (const QVariant &v : check.values)
        q.addBindValue(v);
    if (!q.exec() || !q.next() || !q.value(1).toBool())
        return {};
    const auto functions = [&](const QString &schema) {
        return kRowFunction + QLatin1Char(':') + postgresRowBody(dialect, columns, schema) + QLatin1Char('\n') +
               kWordsFunction + QLatin1Char(':') + postgresWordsBody();
    };
    const QString stored = q.value(0).toString();
    if (stored == functions(q.value(2).toString()))
        return columns;
    // An index made before still serves the search; its owner mends it.
    if (stored != functions({}))
        return {};
    if (toMend)
        *toMend = q.value(3).toBool();
    return columns;
}

bool EnsureSearchIndex(DbConnection &connection)
{
    if (!keepsIndex(connection))
        return true;
    const QStringList columns = SearchIndexColumns(connection.catalogue(), connection.dialect().kind());
    if (columns.isEmpty())
        return false;
    if (connection.catalogue().searchIndexColumns() == columns) {
        if (connection.catalogue().searchIndexToMend()) {
            // A failed mend leaves the index as it served before.
            mendRowFunction(connection, columns);
            connection.refreshCatalogue();
        }
        return true;
    }
    const bool ok = build(connection, columns);
    connection.refreshCatalogue();
    return ok && connection.catalogue().searchIndexColumns() == columns;
}

bool DropSearchIndex(DbConnection &connection)
{
    if (!keepsIndex(connection))
        return true;
    TransactionScope transaction(connection, true);
    const bool ok = transaction.ok() && execAll(connection, dropStatements(connection.dialect())) &&
                    transaction.commit();
    connection.refreshCatalogue();
    return ok;
}

SqlFragment SearchIndexLookup(const SqlNames &names, const QStringList &visibleColumns, const QString &text)
{
    const QStringList &indexed = names.catalogue().searchIndexColumns();
    if (indexed.isEmpty())
        return {};
    for (const QString &column : visibleColumns)
        if (!indexed.contains(column, Qt::CaseInsensitive))
            return {};
    const std::vector<IndexedTerm> terms = IndexedSearchTerms(text);
    const auto cardId = names.storedColumn(kCardId);
    const auto data = names.catalogue().table(kIndexedData);
    if (terms.empty() || !cardId || !data)
        return {};
    const SqlDialect &d = names.dialect();
    const QString key = d.quoteIdentifier(data->name) + QLatin1Char('.') + d.quoteIdentifier(*cardId);
    if (d.kind() == DialectKind::Sqlite) {
        // FTS5 splits each term into words with the tokenizer of the index.
        QStringList phrases;
        for (const IndexedTerm &t : terms)
            phrases << QLatin1Char('"') + QString(t.text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                           QLatin1Char('"') + (t.prefix ? QStringLiteral("*") : QString());
        return {QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?)").arg(key, d.quoteIdentifier(kIndexTable)),
                {phrases.join(QStringLiteral(" AND "))},
                {}};
    }
    // PostgreSQL splits and folds each term as it did the cards' text.
    QStringList queries;
    QVariantList values;
    const QString words =
        QStringLiteral("phraseto_tsquery('simple', regexp_replace(CAST(? AS text), '[^[:alnum:]]+', ' ', 'g'))");
    for (const IndexedTerm &t : terms) {
        queries << (t.prefix ? QStringLiteral("CAST(NULLIF(CAST(%1 AS text), '') || ':*' AS tsquery)").arg(words)
                             : words);
        values << t.text;
    }
    // The cards the index finds, gathered first (ARRAY is run once) and
    // met by key: the planner cannot then scan the table and compute every
    // card's words because it takes the search's check for rare.
    return {QStringLiteral("%1 = ANY (ARRAY(SELECT d.%2 FROM %3 AS d WHERE %4(d) @@ ((%5) || %6::tsquery)))")
                .arg(key, d.quoteIdentifier(*cardId), d.quoteIdentifier(data->name), d.quoteIdentifier(kRowFunction),
                     queries.join(QStringLiteral(") && (")), sqlString(sqlString(kLongWord))),
            values,
            {}};
}

SqlFragment BuildIndexedSearchFilter(const SqlNames &names, const QStringList &visibleColumns, const QString &text)
{
    const SqlFragment check = BuildSearchFilter(names, visibleColumns, text);
    if (!check.ok() || check.isEmpty())
        return check;
    const SqlFragment lookup = SearchIndexLookup(names, visibleColumns, text);
    if (lookup.isEmpty())
        return check; // the scan, as it always was
    return JoinConditions({lookup, check}, QStringLiteral("and"));
}

} // namespace vantix::database
