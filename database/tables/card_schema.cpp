/*
 * Names the card tables, loads the schema script for an engine from the program's resources, and
 * runs it statement by statement in one transaction. The same file also builds the Log table
 * statement for a dialect and maps stored status codes to labels. EnsureCardSchema is the caller
 * of CardSchemaScript and SplitSqlScript. After the script, with or without success, it refreshes
 * the connection's catalogue. Only when the commit succeeds does it build the search index, whose
 * columns follow the new Data table.
 */
#include "database/tables/card_schema.h"
#include "database/card_list/search_index.h"
#include "foundation/language/language.h"

#include "database/connection/db_connection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

QStringList CardTableNames()
{
    return {QStringLiteral("Data"),  QStringLiteral("Images"),   QStringLiteral("Notes"),
            QStringLiteral("Log"),   QStringLiteral("Settings"), QStringLiteral("System"),
            QStringLiteral("Fields")};
}

QString CardSchemaScript(DialectKind kind)
{
    QString path;
    // Only SQLite and PostgreSQL have scripts. Other engines, or a resource that cannot be read,
    // give an empty script, which EnsureCardSchema reports as "cannot be created".
    if (kind == DialectKind::Sqlite)
        path = QStringLiteral(":/vantix/schema/sqlite.sql");
    else if (kind == DialectKind::PostgreSql)
        path = QStringLiteral(":/vantix/schema/postgresql.sql");
    else
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList SplitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    // A small state machine. "--" comments are dropped up to the newline, which is kept. Quoted
    // text is copied as it stands, and $$ blocks pass through whole, so a ";" inside them does not
    // split. Example: "a;-- x;\nb" gives "a" and "b".
    enum { Plain, Single, Double, Dollar, Comment } state = Plain;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < script.size() ? script.at(i + 1) : QChar();
        switch (state) {
        case Comment:
            if (c == QLatin1Char('\n'))
                state = Plain, current += c;
            continue;
        case Single:
            // A doubled quote ('it''s') ends the quote and reopens it at once, so the statement
            // stays whole.
            if (c == QLatin1Char('\''))
                state = Plain;
            break;
        case Double:
            if (c == QLatin1Char('"'))
                state = Plain;
            break;
        case Dollar:
            if (c == QLatin1Char('$') && next == QLatin1Char('$')) {
                current += QStringLiteral("$$");
                ++i;
                state = Plain;
                continue;
            }
            break;
        case Plain:
            if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                state = Comment;
                continue;
            }
            if (c == QLatin1Char('\''))
                state = Single;
            else if (c == QLatin1Char('"'))
                state = Double;
            else if (c == QLatin1Char('$') && next == QLatin1Char('$')) {
                current += QStringLiteral("$$");
                ++i;
                state = Dollar;
                continue;
            } else if (c == QLatin1Char(';')) {
                if (!current.trimmed().isEmpty())
                    statements << current.trimmed();
                current.clear();
                continue;
            }
            break;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

bool EnsureCardSchema(DbConnection &connection, QString *error, QSqlError *failed)
{
    const QString script = CardSchemaScript(connection.dialect().kind());
    if (script.isEmpty()) {
        if (error)
            *error = TranslateText(QStringLiteral("The database schema cannot be created on %1."),
                                   QStringLiteral("Databasschemat kan inte skapas på %1."))
                         .arg(connection.dialect().name());
        return false;
    }
    QSqlDatabase db = connection.database();
    // When the driver gives no transaction, the statements run on their own with nothing to roll
    // back.
    const bool transaction = db.transaction();
    for (const QString &statement : SplitSqlScript(script)) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral("\r\n\r\nSQL: ") + statement;
            if (failed)
                *failed = q.lastError();
            if (transaction)
                db.rollback();
            // Refreshed on failure too, since statements before the failed one may have created
            // tables.
            connection.refreshCatalogue();
            return false;
        }
    }
    // Committed by the dialect's statement where it has one: the driver's
    // commit drops the error's code, and with it a full disk.
    bool ok = true;
    QSqlError commitError;
    if (transaction) {
        const QString commitSql = connection.dialect().commitTransactionSql();
        if (commitSql.isEmpty()) {
            ok = db.commit();
            commitError = db.lastError();
        } else {
            QSqlQuery commit(db);
            ok = commit.exec(commitSql);
            commitError = commit.lastError();
            // The transaction is rolled back, so the changes of the failed commit are dropped.
            if (!ok)
                db.rollback();
        }
    }
    if (!ok && error)
        *error = commitError.text();
    if (!ok && failed)
        *failed = commitError;
    connection.refreshCatalogue();
    // The card search's index is part of the schema: its columns follow
    // the table "Data" just made.
    if (ok)
        EnsureSearchIndex(connection);
    return ok;
}

QString CreateLogTableSql(const SqlDialect &d)
{
    // The first arg fills %1 to %9. The second fills the three markers still left (%10, %11, %12)
    // in order. %5 is used twice, for Event and CardID. The columns are LogID (counter key),
    // Event, CardID, Client (12), LogDate and LogUser (50).
    return QStringLiteral("CREATE TABLE %1 (\r\n%2 %3,\r\n%4 %5 NULL,\r\n%6 %5 NULL,\r\n%7 %8 NULL,\r\n"
                          "%9 %10 NULL,\r\n%11 %12 NULL\r\n)")
        .arg(d.quoteIdentifier(QStringLiteral("Log")), d.quoteIdentifier(QStringLiteral("LogID")),
             d.counterPrimaryKey(), d.quoteIdentifier(QStringLiteral("Event")), d.integerType(),
             d.quoteIdentifier(QStringLiteral("CardID")), d.quoteIdentifier(QStringLiteral("Client")),
             d.textType(12), d.quoteIdentifier(QStringLiteral("LogDate")))
        .arg(d.dateTimeType(), d.quoteIdentifier(QStringLiteral("LogUser")), d.textType(50));
}

QString CardStatusLabel(int status)
{
    // Labels are Swedish only and do not go through TranslateText. A code not listed, such as 7,
    // gives an empty string.
    switch (status) {
    case CardNotReady:
        return QStringLiteral("Ej klara för tillv.");
    case CardActive:
        return QStringLiteral("Aktivt");
    case CardReadyToPrint:
        return QStringLiteral("Klart för utskrift");
    case CardBlocked:
        return QStringLiteral("Spärrat");
    case CardCancelled:
        return QStringLiteral("Makulerat");
    case CardApplication:
        return QStringLiteral("Ansökan");
    case CardRejected:
        return QStringLiteral("Avslag");
    case CardPrinted:
        return QStringLiteral("Utskrivet");
    default:
        return {};
    }
}

QString ProdStatusLabel(int code)
{
    // These codes differ from CardStatus: printed is 1 here but 10 for Data.Status.
    switch (code) {
    case ProdNotReady:
        return QStringLiteral("Ej klart");
    case ProdPrinted:
        return QStringLiteral("Utskrivet");
    case ProdReadyToPrint:
        return QStringLiteral("Klart för utskrift");
    case ProdBlocked:
        return QStringLiteral("Spärrat");
    case ProdCancelled:
        return QStringLiteral("Makulerat");
    case ProdDelivered:
        return QStringLiteral("Levererat");
    case ProdInvoiced:
        return QStringLiteral("Fakturerat");
    default:
        return {};
    }
}

} // namespace vantix::database
