#include "database/sql/source_gate.h"

#include "database/connection/db_connection.h"
#include "database/connection/odbc_statement.h"
#include "database/connection/postgresql_session.h"
#include "database/connection/sqlite_source.h"
#include "database/connection/sqlite_tables.h"
#include "foundation/language/language.h"

#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>

namespace vantix::database {

namespace {

// The program's words for a text a source does not run.
QString severalStatementsText(const QString &query)
{
    return TranslateText(
               QStringLiteral("The query may hold one SQL statement, followed by comments only:\r\n%1"),
               QStringLiteral("Frågan får bara innehålla en SQL-sats, och efter den bara "
                              "kommentarer:\r\n%1"))
        .arg(query);
}

QString noStatementText(const QString &query)
{
    return TranslateText(QStringLiteral("The query holds no SQL statement:\r\n%1"),
                         QStringLiteral("Frågan innehåller ingen SQL-sats:\r\n%1"))
        .arg(query);
}

QString changesSourceText(const QString &query)
{
    return TranslateText(
               QStringLiteral("The query would change the data source. An import only reads its "
                              "source, and nothing was changed:\r\n%1"),
               QStringLiteral("Frågan skulle ändra datakällan. En import läser bara från sin källa, "
                              "och ingenting har ändrats:\r\n%1"))
        .arg(query);
}

QString ranWithoutRowsText(const QString &query)
{
    return TranslateText(QStringLiteral("The query gives no rows:\r\n%1"),
                         QStringLiteral("Frågan ger inga poster:\r\n%1"))
        .arg(query);
}

QString givesNoRowsText(const QString &query)
{
    return TranslateText(QStringLiteral("The query gives no rows. An import runs only a query that reads "
                                        "rows, and this one was not run:\r\n%1"),
                         QStringLiteral("Frågan ger inga poster. En import kör bara frågor som läser poster, "
                                        "och den här kördes inte:\r\n%1"))
        .arg(query);
}

struct StatementEnd
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, StatementEnd>;

// The text compiled as Qt's driver compiles it: one statement, nothing but
// white space after it. nullptr where the driver would fail.
SqliteStatement compiled(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int code = sqlite3_prepare_v2(db, text.constData(), int(text.size()) + 1, &raw, &tail);
    SqliteStatement statement(raw);
    if (code != SQLITE_OK || !statement || (tail && !QString::fromUtf8(tail).trimmed().isEmpty()))
        return nullptr;
    return statement;
}

// A name as Qt's driver reads it: in UTF-16 from SQLite, whose conversion
// gives U+FFFD for U+FFFE, U+FFFF and half of a UTF-16 pair in the stored
// UTF-8.
QString driverText(const void *utf16)
{
    return QString(static_cast<const QChar *>(utf16));
}

// A declared column type as Qt's driver reads it.
QMetaType declaredType(const QString &declared)
{
    const QString name = declared.toLower();
    if (name == QLatin1String("integer") || name == QLatin1String("int"))
        return QMetaType(QMetaType::Int);
    if (name == QLatin1String("double") || name == QLatin1String("float") || name == QLatin1String("real") ||
        name.startsWith(QLatin1String("numeric")))
        return QMetaType(QMetaType::Double);
    if (name == QLatin1String("blob"))
        return QMetaType(QMetaType::QByteArray);
    if (name == QLatin1String("boolean") || name == QLatin1String("bool"))
        return QMetaType(QMetaType::Bool);
    return QMetaType(QMetaType::QString);
}

// A column without a declared type takes the type of its first row's
// value, as Qt's driver types it; none without rows.
QMetaType storedType(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER:
        return QMetaType(QMetaType::Int);
    case SQLITE_FLOAT:
        return QMetaType(QMetaType::Double);
    case SQLITE_BLOB:
        return QMetaType(QMetaType::QByteArray);
    case SQLITE_TEXT:
        return QMetaType(QMetaType::QString);
    default:
        return QMetaType();
    }
}

// The record Qt's driver makes when it runs the text, made without reading
// a value: the names and tables without '"', as the driver gives them; a
// column without a declared type takes its first row's storage class, read
// from the row's record, where the driver reads every value of the row.
std::optional<QSqlRecord> sqliteColumns(sqlite3 *db, const QString &query)
{
    const SqliteStatement statement = compiled(db, query);
    if (!statement)
        return std::nullopt;
    sqlite3_stmt *s = statement.get();
    const int columns = sqlite3_column_count(s);
    // The driver would write what does not only read, and fails a text
    // that takes parameters none gave.
    if (columns <= 0 || !sqlite3_stmt_readonly(s) || sqlite3_bind_parameter_count(s) > 0)
        return std::nullopt;
    const int step = sqlite3_step(s);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return std::nullopt;
    QSqlRecord record;
    for (int c = 0; c < columns; ++c) {
        const QString declared = driverText(sqlite3_column_decltype16(s, c));
        const int storage = step == SQLITE_ROW ? sqlite3_column_type(s, c) : -1;
        QSqlField field(driverText(sqlite3_column_name16(s, c)).remove(QLatin1Char('"')),
                        declared.isEmpty() ? storedType(storage) : declaredType(declared),
                        driverText(sqlite3_column_table_name16(s, c)).remove(QLatin1Char('"')));
        field.setSqlType(storage);
        record.append(field);
    }
    return record;
}

// True when the text from rest to end compiles to no statement: comments
// and empty statements only.
bool onlyEmptyStatements(sqlite3 *db, const char *rest, const char *end)
{
    while (rest < end) {
        sqlite3_stmt *raw = nullptr;
        const char *after = nullptr;
        const int code = sqlite3_prepare_v2(db, rest, int(end - rest), &raw, &after);
        const SqliteStatement statement(raw);
        if (code != SQLITE_OK || statement || !after || after <= rest)
            return false;
        rest = after;
    }
    return true;
}

// The length in UTF-8 bytes of the text's first statement, up to and with
// the ";" that ends it; -1 when it does not compile or none is there
// (*none: the text holds comments and ";" only). *more: a statement (or
// text that is none) follows, not only comments and ";".
qsizetype firstStatementLength(sqlite3 *db, const QByteArray &text, bool *more, bool *none)
{
    const char *begin = text.constData();
    const char *end = begin + text.size();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int code = sqlite3_prepare_v2(db, begin, int(text.size()), &raw, &tail);
    const SqliteStatement first(raw);
    *none = code == SQLITE_OK && !first && onlyEmptyStatements(db, begin, end);
    if (code != SQLITE_OK || !first || !tail)
        return -1;
    *more = !onlyEmptyStatements(db, tail, end);
    return tail - begin;
}

// SQLite, whose source is opened read-only, is asked of the statement
// itself, compiled as Qt's driver compiles it: one that would write (VACUUM
// INTO writes another file even so) or that gives no rows (ATTACH opens
// one) is not run. What does not compile is left to the driver, which
// fails it the same way.
bool runOnSqlite(QSqlQuery &q, sqlite3 *db, const QString &file, const QString &sql,
                 SourceRunFailure *failure)
{
    QString refusal;
    bool compiles = false;
    if (const SqliteStatement statement = compiled(db, sql)) {
        compiles = true;
        if (!sqlite3_stmt_readonly(statement.get()))
            refusal = changesSourceText(sql);
        else if (sqlite3_column_count(statement.get()) <= 0)
            refusal = givesNoRowsText(sql);
    }
    if (refusal.isEmpty() && q.exec(sql))
        return true;
    if (failure) {
        failure->error = refusal.isEmpty() ? q.lastError() : QSqlError();
        const int code = sqlite3_extended_errcode(db);
        // The read-only file refuses what got past the statement's check;
        // its other read-only codes tell a journal, WAL file or lock that
        // stands in the way of reading it, as does another's lock.
        if (refusal.isEmpty() && ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_BUSY)) {
            refusal = SqliteSourceProblem(db, file);
            if (refusal.isEmpty())
                refusal = changesSourceText(sql);
        } else if (refusal.isEmpty() && compiles) {
            // Compiled, so the driver's run failed at the first row's step:
            // a read of the rows that ended before their end.
            failure->readCause = ReadFailureCause(failure->error, true);
        }
        failure->refusal = refusal;
    }
    return false;
}

// PostgreSQL: the server parses the text before anything of it runs, and
// takes only one statement that gives rows (SET, BEGIN, COMMIT and every
// change give none), which then runs in a READ ONLY transaction: the
// server refuses there every change of the database, a sequence's nextval
// and a data-changing WITH included, as SQLSTATE 25006.
bool runOnPostgreSql(QSqlQuery &q, DbConnection &connection, const QString &sql, SourceRunFailure *failure)
{
    QSqlError error;
    QString refusal;
    QString readCause;
    EndSourceRun(connection);
    if (BeginReadOnlyPostgreSql(connection, &error)) {
        const PostgreSqlStatement statement = DescribePostgreSqlStatement(connection, sql);
        switch (statement.kind) {
        case PostgreSqlStatement::Rows:
            if (q.exec(sql))
                return true;
            error = q.lastError();
            if (error.nativeErrorCode() == QLatin1String("25006"))
                refusal = changesSourceText(sql);
            else
                readCause = ReadFailureCause(error, false); // parsed: its first row failed
            break;
        case PostgreSqlStatement::NoRows:
            refusal = givesNoRowsText(sql);
            break;
        case PostgreSqlStatement::Empty:
            refusal = noStatementText(sql);
            break;
        case PostgreSqlStatement::Several:
            refusal = severalStatementsText(sql);
            break;
        case PostgreSqlStatement::Failed:
            error = statement.error;
            break;
        }
    }
    EndSourceRun(connection);
    if (failure) {
        failure->refusal = refusal;
        failure->error = refusal.isEmpty() ? error : QSqlError();
        failure->readCause = readCause;
    }
    return false;
}

// The transaction an ODBC text is described and run in, where the driver
// has transactions: a driver that runs a statement to describe it has that
// rolled back too. False with *error when it could not begin.
bool beginOdbcRun(DbConnection &connection, QSqlError *error)
{
    if (!OdbcTransactions(connection) || connection.database().transaction())
        return true;
    *error = connection.database().lastError();
    return false;
}

// ODBC: a statement the driver describes as giving no rows is not run;
// the rest runs. Both in a transaction where the driver has them, rolled
// back by the next run or EndSourceRun. Where the driver prepares without
// telling columns, or has no transactions, it alone stands between a text
// and the source.
bool runOnOdbc(QSqlQuery &q, DbConnection &connection, const QString &sql, SourceRunFailure *failure)
{
    q.finish();
    EndSourceRun(connection);
    QString refusal;
    QSqlError error;
    if (beginOdbcRun(connection, &error)) {
        if (DescribeOdbcStatement(connection, sql).columns == 0) {
            refusal = givesNoRowsText(sql);
        } else {
            if (!q.exec(sql))
                error = q.lastError();
            else if (q.isSelect())
                return true;
            else
                refusal = ranWithoutRowsText(sql);
            q.finish();
        }
    }
    EndSourceRun(connection);
    if (failure) {
        failure->refusal = refusal;
        failure->error = refusal.isEmpty() ? error : QSqlError();
    }
    return false;
}

} // namespace

QString ReadFailureCause(const QSqlError &error, bool sqlite)
{
    QString text = DriverErrorText(error.databaseText()).trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // PostgreSQL's driver puts the SQL state after its text already.
    const QString code = error.nativeErrorCode();
    if (!code.isEmpty() && text.endsWith(QLatin1Char('(') + code + QLatin1Char(')')))
        text = text.chopped(code.size() + 2).trimmed();
    if (sqlite && (code.toInt() & 0xff) == SQLITE_CORRUPT)
        return TranslateText(QStringLiteral("the file is damaged (%1)"),
                             QStringLiteral("filen är skadad (%1)"))
            .arg(text);
    return code.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, code);
}

QString SourceReadFailureText(const QString &source, const QString &cause)
{
    if (source.isEmpty())
        return TranslateText(QStringLiteral("The data source could not be read to the end of its rows: %1."),
                             QStringLiteral("Datakällan kunde inte läsas till slut: %1."))
            .arg(cause);
    return TranslateText(QStringLiteral("The data source %1 could not be read to the end of its rows: %2."),
                         QStringLiteral("Datakällan %1 kunde inte läsas till slut: %2."))
        .arg(source, cause);
}

QString RunnableQueryText(DbConnection &connection, const QString &query, QString *refusal)
{
    if (refusal)
        refusal->clear();
    sqlite3 *db = SqliteHandle(connection);
    if (!db)
        return query;
    const QByteArray text = query.toUtf8();
    bool more = false;
    bool none = false;
    const qsizetype length = firstStatementLength(db, text, &more, &none);
    if (none || query.trimmed().isEmpty()) {
        if (refusal)
            *refusal = noStatementText(query);
        return query;
    }
    if (length < 0 || (length == text.size() && !text.endsWith(';')))
        return query;
    if (more) {
        if (refusal)
            *refusal = severalStatementsText(query);
        return query;
    }
    // Counted back in the text's own characters, which UTF-8 may hold in
    // more bytes.
    QString first = query.left(QString::fromUtf8(text.constData(), length).size());
    if (first.endsWith(QLatin1Char(';')))
        first.chop(1);
    return first;
}

bool RunOnSource(QSqlQuery &q, DbConnection &connection, const QString &sql, SourceRunFailure *failure)
{
    if (failure)
        *failure = SourceRunFailure();
    if (sqlite3 *db = SqliteHandle(connection))
        return runOnSqlite(q, db, connection.details().databaseName, sql, failure);
    if (connection.dialect().kind() == DialectKind::PostgreSql)
        return runOnPostgreSql(q, connection, sql, failure);
    if (connection.database().driverName() == QLatin1String("QODBC"))
        return runOnOdbc(q, connection, sql, failure);
    if (q.exec(sql))
        return true;
    if (failure)
        failure->error = q.lastError();
    return false;
}

void EndSourceRun(DbConnection &connection)
{
    if (connection.dialect().kind() == DialectKind::PostgreSql) {
        RollBackPostgreSql(connection);
        LetGoOfPostgreSqlAdvisoryLocks(connection);
    } else if (OdbcTransactions(connection)) {
        connection.database().rollback();
    }
}

QStringList StoredColumnNames(DbConnection &connection, const QString &query)
{
    sqlite3 *db = SqliteHandle(connection);
    const SqliteStatement statement = db ? compiled(db, query) : nullptr;
    QStringList names;
    for (int c = 0; statement && c < sqlite3_column_count(statement.get()); ++c)
        names << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
    return names;
}

std::optional<QSqlRecord> DescribedColumns(DbConnection &connection, const QString &query)
{
    if (query.isEmpty())
        return std::nullopt;
    if (sqlite3 *db = SqliteHandle(connection))
        return sqliteColumns(db, query);
    if (connection.dialect().kind() == DialectKind::PostgreSql) {
        // Parsed as a run parses it, in the read-only transaction it runs in.
        QSqlError error;
        std::optional<QSqlRecord> record;
        if (BeginReadOnlyPostgreSql(connection, &error)) {
            PostgreSqlStatement statement = DescribePostgreSqlStatement(connection, query, true);
            if (statement.kind == PostgreSqlStatement::Rows)
                record = std::move(statement.columns);
        }
        EndSourceRun(connection);
        return record;
    }
    // Described in a transaction of its own, as a run is.
    QSqlError error;
    std::optional<QSqlRecord> record;
    if (beginOdbcRun(connection, &error))
        record = DescribeOdbcStatement(connection, query).record;
    EndSourceRun(connection);
    return record;
}

} // namespace vantix::database
