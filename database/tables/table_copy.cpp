/*
 * Copies card tables from one database connection to another. CreateMissingTablesOn drives the
 * work: MissingTables finds the copyable source tables the target lacks, the chooser picks which
 * to make and how, and CreateTableFromSource makes each one. It builds a table from the target
 * engine's schema script plus the source's extra columns, and either runs the statements or
 * collects them into a script file. When tables are made directly with their data, CopyTableData
 * inserts the source rows, each value converted to the target column's type, inside one
 * BulkChange. The global ProgressAborted flag is shared: it is cleared before and after the table
 * loop and checked after each table.
 */
#include "database/tables/table_copy.h"

#include "database/bulk_changes/bulk_changes.h"
#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "foundation/system/app_folders.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

namespace vantix::database {

namespace {

// A name counts if either test finds it in CopyableTableNames; the second test ignores case, so
// "data" qualifies as well as "Data".
bool isCopyable(const QString &table)
{
    return ContainsItem(table, CopyableTableNames(), QStringLiteral("\t")) ||
           SplitItems(CopyableTableNames()).contains(table, Qt::CaseInsensitive);
}

// The statements of the target's schema script that create or index the table.
QStringList schemaStatementsFor(const QString &table, const SqlDialect &dialect)
{
    // Matches run on the whitespace-collapsed text, case-free, but the statement is kept as the
    // script wrote it. An empty result means the script has nothing for this table, and the caller
    // reports the schema as impossible on that engine.
    QStringList result;
    const QString quoted = dialect.quoteIdentifier(table);
    for (const QString &statement : SplitSqlScript(CardSchemaScript(dialect.kind()))) {
        const QString simplified = statement.simplified();
        if (simplified.contains(QStringLiteral("TABLE IF NOT EXISTS ") + quoted + QLatin1Char(' '),
                                Qt::CaseInsensitive) ||
            simplified.contains(QStringLiteral(" ON ") + quoted + QLatin1Char(' '), Qt::CaseInsensitive))
            result << statement;
    }
    return result;
}

// Date-times pass through and dates get midnight. Texts are tried against the forms in order and
// the first valid parse wins: a text with seconds and milliseconds fails the first form and is
// read by the second, and a bare date falls through to the last. Anything else gives an invalid
// QDateTime.
QDateTime copyReadDateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    for (const char *form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                             "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(form));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// Names a skipped row by its first column only, e.g. "ID=17"; a record with no fields gives an
// empty label.
QString rowLabel(const QSqlRecord &record)
{
    if (record.isEmpty())
        return {};
    return record.fieldName(0) + QLatin1Char('=') + record.value(0).toString();
}

void showProviderError(const QString &text)
{
    ShowMessageBox(text, MbIconError, MbOk);
}

} // namespace

// Tab-separated, the form that isCopyable, MissingTables and the chooser's lists all use.
QString CopyableTableNames()
{
    return QStringLiteral("Data\tFields\tImages\tNotes\tSettings\tSystem");
}

// Names keep the source catalogue's order and spelling; presence in the target is compared without
// case.
QStringList MissingTables(DbConnection &source, DbConnection &target)
{
    QStringList missing;
    const QStringList targetTables = target.catalogue().tableNames(false);
    for (const QString &table : source.catalogue().tableNames(false)) {
        if (isCopyable(table) && !targetTables.contains(table, Qt::CaseInsensitive))
            missing << table;
    }
    return missing;
}

// Null or invalid input gives a null QVariant typed for the column's kind, so the bound parameter
// still carries a type. A boolean is true for the text "true" or any nonzero number: "1" gives
// true, while "TRUE" fails the exact text test, converts to 0 and gives false. Dates and
// date-times go through the target dialect, which also receives the invalid value for a null.
QVariant ConvertForColumn(const QVariant &value, int fieldType, DbConnection &target)
{
    const SqlDialect &d = target.dialect();
    const bool null = value.isNull() || !value.isValid();
    switch (fieldType) {
    case FtBoolean:
        if (null)
            return QVariant(QMetaType(QMetaType::Bool));
        return d.booleanValue(value.toString() == QLatin1String("true") || value.toLongLong() != 0);
    case FtDate:
        return d.dateValue(null ? QDate() : copyReadDateTime(value).date());
    case FtDateTime:
        return d.dateTimeValue(null ? QDateTime() : copyReadDateTime(value));
    case FtBlob:
    case FtGraphic:
    case FtBytes:
    case FtVarBytes:
        return null ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(value.toByteArray());
    case FtSmallint:
    case FtInteger:
    case FtWord:
    case FtAutoInc:
    case FtLargeInt:
        return null ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(value.toLongLong());
    case FtFloat:
    case FtCurrency:
    case FtBCD:
        return null ? QVariant(QMetaType(QMetaType::Double)) : QVariant(value.toDouble());
    default:
        return null ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value.toString());
    }
}

// Adds each source column the target table lacks; when the target has no such table yet, every
// column is added, under the source's table name. In script mode the statements are only appended
// and nothing is run. Otherwise they run in order and stop at the first failure, with the error
// text followed by its SQL. The catalogue is refreshed on both outcomes, so columns added before
// the failure are seen.
bool AddProjectColumns(const QString &table, DbConnection &target, DbConnection &source, QString *error,
                       QStringList *script, QSqlError *failed)
{
    const TableInfo *from = source.catalogue().table(table);
    if (!from) {
        if (error)
            *error = TranslateText(QStringLiteral("Table %1 is not in the source database."),
                                   QStringLiteral("Tabellen %1 finns inte i källdatabasen."))
                         .arg(table);
        return false;
    }
    const TableInfo *to = target.catalogue().table(table);
    QStringList statements;
    for (const ColumnInfo &column : from->columns) {
        if (to && to->column(column.name))
            continue;
        statements << target.dialect().addColumnSql(
            to ? to->name : table, column.name, target.dialect().columnType(column.fieldType, column.size));
    }
    if (script) {
        *script << statements;
        return true;
    }
    for (const QString &statement : statements) {
        QSqlQuery q(target.database());
        if (!q.exec(statement)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral("\r\n\r\nSQL: ") + statement;
            if (failed)
                *failed = q.lastError();
            target.refreshCatalogue();
            return false;
        }
    }
    target.refreshCatalogue();
    return true;
}

// Only a copyable table that exists in the source is made.
bool CreateTableFromSource(const QString &table, DbConnection &target, DbConnection &source, QString *error,
                           QStringList *script)
{
    if (!isCopyable(table) || !source.tableExists(table)) {
        if (error)
            *error = TranslateText(QStringLiteral("Table %1 cannot be created."),
                                   QStringLiteral("Tabellen %1 kan inte skapas."))
                         .arg(table);
        return false;
    }
    const QStringList statements = schemaStatementsFor(table, target.dialect());
    if (statements.isEmpty()) {
        if (error)
            *error = TranslateText(QStringLiteral("The database schema cannot be created on %1."),
                                   QStringLiteral("Databasschemat kan inte skapas på %1."))
                         .arg(target.dialect().name());
        return false;
    }
    // In script mode the table does not exist yet, so the target catalogue cannot be asked. A
    // source column counts as known if its quoted name appears anywhere in the schema statements,
    // including an index statement.
    if (script) {
        *script << statements;
        // The project's own columns: against the table as the script makes it.
        const TableInfo *from = source.catalogue().table(table);
        for (const ColumnInfo &column : from->columns) {
            const QString quoted = target.dialect().quoteIdentifier(column.name);
            bool known = false;
            for (const QString &s : statements)
                known = known || s.contains(quoted, Qt::CaseInsensitive);
            if (!known)
                *script << target.dialect().addColumnSql(
                    table, column.name, target.dialect().columnType(column.fieldType, column.size));
        }
        return true;
    }
    // Direct mode runs the schema statements, refreshes the catalogue so the new table is visible,
    // and then lets AddProjectColumns compare against the table as actually made.
    for (const QString &statement : statements) {
        QSqlQuery q(target.database());
        if (!q.exec(statement)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral("\r\n\r\nSQL: ") + statement;
            target.refreshCatalogue();
            return false;
        }
    }
    target.refreshCatalogue();
    return AddProjectColumns(table, target, source, error);
}

// The target table is looked up by the target's own spelling of the name, and every source column
// must exist there. On any failure before the row loop, result.ok stays false and the error is
// shown in a box.
TableCopyResult CopyTableData(const QString &table, DbConnection &target, DbConnection &source,
                              bool keepCounters, ExistingRows existing)
{
    TableCopyResult result;
    const auto sourceTable = source.quotedTable(table);
    const auto targetName = target.tableName(table);
    const TableInfo *to = targetName ? target.catalogue().table(*targetName) : nullptr;
    const TableInfo *from = source.catalogue().table(table);
    if (!sourceTable || !to || !from) {
        result.error =
            TranslateText(QStringLiteral("Table %1 is missing."), QStringLiteral("Tabellen %1 saknas.")).arg(table);
        showProviderError(result.error);
        return result;
    }

    // Every source column must have its place in the target.
    struct Mapping
    {
        QString sourceName;
        const ColumnInfo *target;
    };
    std::vector<Mapping> columns;
    QString counterColumn;
    for (const ColumnInfo &column : from->columns) {
        const ColumnInfo *t = to->column(column.name);
        if (!t) {
            result.error = TranslateText(QStringLiteral("Column %1 is missing from table %2."),
                                         QStringLiteral("Kolumnen %1 saknas i tabellen %2."))
                               .arg(column.name, to->name);
            showProviderError(result.error);
            return result;
        }
        // Auto-increment target columns are left to the engine unless keepCounters is set. With it
        // set, their values are copied and the counter is reset afterwards; only the last such
        // column found is reset.
        if (t->autoIncrement) {
            if (!keepCounters)
                continue;
            counterColumn = t->name;
        }
        columns.push_back({column.name, t});
    }

    std::unique_ptr<QSqlQuery> rows;
    if (!OpenQuery(source, SqlFragment{QStringLiteral("SELECT * FROM %1").arg(*sourceTable), {}, {}}, rows,
                   true)) {
        result.error = LastQueryError();
        showProviderError(result.error);
        return result;
    }
    // Sets the progress maximum, clamped at zero below.
    const int total = CountTableRows(source, {}, from->name);

    const QString quotedTarget = target.dialect().quoteIdentifier(to->name);
    const int present = CountTableRows(target, {}, to->name);
    // The question is only asked when the target already has rows. Yes clears the table, No
    // appends, and any other answer cancels before anything is written; with an empty target the
    // existing setting is never consulted.
    if (present > 0) {
        if (existing == ExistingRows::Ask) {
            const int answer = ShowMessageBox(
                QStringLiteral(
                    "Table %1 allready contains %2 records.\r\n\r\nDo you want to clear this table "
                    "before copying data?")
                    .arg(to->name)
                    .arg(present),
                MbIconQuestion, MbYesNoCancel);
            existing = answer == IdYes  ? ExistingRows::Clear
                       : answer == IdNo ? ExistingRows::Append
                                        : ExistingRows::Cancel;
        }
        if (existing == ExistingRows::Cancel) {
            result.error = TranslateText(QStringLiteral("Cancelled"), QStringLiteral("Avbrutet"));
            return result;
        }
    }

    BulkChange change(target);
    if (!change.began()) {
        result.error = change.failureText();
        showProviderError(result.error);
        return result;
    }
    // The clearing runs after the change began and before its commit, in the same BulkChange as
    // the inserts.
    if (present > 0 && existing == ExistingRows::Clear &&
        !ExecuteSql(target, SqlFragment{QStringLiteral("DELETE FROM %1").arg(quotedTarget), {}, {}}, true)) {
        result.error = QStringLiteral("Failed to clear table %1").arg(to->name);
        showProviderError(result.error);
        return result;
    }

    QStringList names;
    QStringList marks;
    for (const Mapping &m : columns) {
        names << target.dialect().quoteIdentifier(m.target->name);
        marks << QStringLiteral("?");
    }
    const QString insertSql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quotedTarget, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery insert(target.database());
    if (!insert.prepare(insertSql)) {
        result.error = insert.lastError().text() + QStringLiteral("\r\n\r\nSQL: ") + insertSql;
        showProviderError(result.error);
        return result;
    }

    StartProgressWithCancel(QStringLiteral("Copying data to table %1").arg(to->name), std::max(total, 0),
                            ProgressCancelCaption);
    // A row that fails to insert is counted and labelled as skipped, and the loop goes on. A
    // cancel stops the loop, but the rows copied so far are still committed, and the result is ok
    // with cancelled set.
    while (rows->next()) {
        AdvanceProgress();
        if (ProgressAborted) {
            result.cancelled = true;
            break;
        }
        const QSqlRecord record = rows->record();
        for (const Mapping &m : columns)
            insert.addBindValue(ConvertForColumn(record.value(m.sourceName), m.target->fieldType, target));
        change.beginRow();
        const bool ok = insert.exec();
        change.endRow(ok);
        if (ok) {
            ++result.copied;
        } else {
            ++result.skipped;
            result.skippedRows << rowLabel(record) + QStringLiteral(": ") + insert.lastError().text();
        }
    }
    CloseProgress();
    // Releases the source query before the counter reset and the commit.
    rows.reset();

    // Runs only when counters were kept and the dialect supplies a statement. Its outcome is not
    // checked.
    if (!counterColumn.isEmpty()) {
        const QString reset = target.dialect().resetCounterSql(to->name, counterColumn);
        if (!reset.isEmpty())
            ExecuteSql(target, SqlFragment{reset, {}, {}}, true);
    }
    // If the commit fails, copied is set back to zero, since none of the rows were kept.
    if (!change.commit()) {
        result.error = change.failureText();
        showProviderError(result.error);
        result.copied = 0;
        return result;
    }
    // The box shows the full count but lists at most the first 20 row labels: with 25 skipped rows
    // it says 25 and shows 20 lines.
    if (result.skipped > 0) {
        ShowMessageBox(TranslateText(QStringLiteral("%1 rows were not copied to table %2:\r\n%3"),
                                     QStringLiteral("%1 rader kopierades inte till tabellen %2:\r\n%3"))
                           .arg(result.skipped)
                           .arg(to->name)
                           .arg(result.skippedRows.mid(0, 20).join(QStringLiteral("\r\n"))),
                       MbIconWarning, MbOk);
    }
    result.ok = true;
    return result;
}

// Returns true without asking when nothing is missing. Returns false when there is no chooser or
// it declines. The chooser receives the missing tables ticked, together with every copyable source
// table.
bool CreateMissingTablesOn(DbConnection &source, DbConnection &target, const CreateTablesChooser &chooser,
                           const ScriptFileChooser &scriptFile)
{
    const QStringList missing = MissingTables(source, target);
    if (missing.isEmpty())
        return true;
    CreateTablesChoice choice;
    choice.tickedTables = missing.join(QLatin1Char('\t'));
    QStringList all;
    for (const QString &t : source.catalogue().tableNames(false))
        if (isCopyable(t))
            all << t;
    if (!chooser || !chooser(choice, all.join(QLatin1Char('\t'))))
        return false;

    QStringList script;
    // A null collector makes CreateTableFromSource run its statements; a list makes it only gather
    // them.
    QStringList *collect = choice.direct ? nullptr : &script;
    ProgressAborted = false;
    // A failure on one table is shown and the loop moves on to the next table. Data is copied only
    // for a table that was made directly, and only when the chooser asked for it.
    for (const QString &table : SplitItems(choice.tickedTables)) {
        if (table.isEmpty())
            continue;
        QString error;
        if (!CreateTableFromSource(table, target, source, &error, collect)) {
            ShowMessageBox(QStringLiteral("Failed to create table %1").arg(table) + QStringLiteral("\r\n") +
                               error,
                           MbIconError, MbOk);
        } else if (choice.direct && choice.includeData) {
            if (!CopyTableData(table, target, source, choice.keepCounters).ok)
                ShowMessageBox(QStringLiteral("Failed to copy data to table %1").arg(table), MbIconError,
                               MbOk);
        }
        if (ProgressAborted)
            break;
    }
    ProgressAborted = false;

    if (!choice.direct) {
        const QString path =
            scriptFile ? scriptFile(QDir(GetAppFolder()).filePath(QStringLiteral("CreateTables.txt")))
                       : QString();
        if (!path.isEmpty()) {
            // Statements apart by an empty line, each ended for the engine.
            QString problem;
            // Two statements A and B are written as "A;\r\n\r\nB;\r\n".
            if (WriteWholeFile(path, (script.join(QStringLiteral(";\r\n\r\n")) + QStringLiteral(";\r\n")).toUtf8(),
                               &problem))
                ShowInfo(TranslateText(QStringLiteral("Script file created"),
                                       QStringLiteral("Scriptfilen är skapad")));
            else
                ShowMessageBox(problem, MbIconWarning, MbOk);
        }
    }
    // True means the tables were made directly, even if some of them failed. False in script mode,
    // whether or not a file was written.
    return choice.direct;
}

// Opens the target from the setting and credentials. A failure to open is shown and gives false.
bool CreateMissingTables(DbConnection &source, const QString &databaseSetting, const QString &user,
                         const QString &password, const CreateTablesChooser &chooser,
                         const ScriptFileChooser &scriptFile)
{
    QString error;
    const auto target = DbConnection::Open(BuildConnectionSpec(databaseSetting, user, password), &error);
    if (!target) {
        ShowMessageBox(error, MbIconError, MbOk);
        return false;
    }
    return CreateMissingTablesOn(source, *target, chooser, scriptFile);
}

QString ChooseScriptFileWithDialog(const QString &suggestedPath)
{
    // An empty string when the dialog is cancelled, which CreateMissingTablesOn takes as writing
    // no script.
    return QFileDialog::getSaveFileName(nullptr, QString(), suggestedPath, QStringLiteral("All files (*.*)"));
}

} // namespace vantix::database
