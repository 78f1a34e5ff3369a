#include "database/connection/sqlite_tables.h"

#include "database/connection/db_connection.h"
#include "foundation/language/language.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace vantix::database {

QString SqliteRowidName(const QStringList &columns)
{
    QSet<QString> used;
    for (const QString &column : columns)
        used.insert(column.toCaseFolded());
    for (const char *name : {"rowid", "_rowid_", "oid"})
        if (!used.contains(QLatin1String(name)))
            return QString::fromLatin1(name);
    return {};
}

qsizetype SqliteUnnamableAt(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isNull() || c.isLowSurrogate())
            return i;
        if (c.isHighSurrogate()) {
            if (i + 1 == name.size() || !name[i + 1].isLowSurrogate())
                return i;
            ++i;
        }
    }
    return -1;
}

bool SqliteFileFailed(const QSqlError &error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    // A full disk, a write refused (EFBIG, EIO), a file that could not be
    // made (its folder is missing or closed); the extended codes of the last
    // two.
    return number && (code == SQLITE_FULL || code == SQLITE_IOERR_WRITE || (code & 0xff) == SQLITE_CANTOPEN);
}

bool WidenSqliteTable(DbConnection &connection, const QString &table, const QStringList &columns,
                      QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const SqlDialect &d = connection.dialect();
    if (d.kind() != DialectKind::Sqlite)
        return fail(TranslateText(QStringLiteral("only an SQLite table can be widened in place."),
                                  QStringLiteral("bara en SQLite-tabell kan breddas på plats.")));
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns) {
        // The definition is written past SQLite's parser: a name it could
        // not read would leave a schema that no statement reads.
        if (SqliteUnnamableAt(column) >= 0)
            return fail(
                TranslateText(QStringLiteral("a column's name holds a character that cannot be stored."),
                              QStringLiteral("ett kolumnnamn innehåller ett tecken som inte kan lagras.")));
        quoted << d.quoteIdentifier(column);
    }
    const QString createSql = QStringLiteral("CREATE TABLE %1 (%2)")
                                  .arg(d.quoteIdentifier(table), quoted.join(QStringLiteral(", ")));

    QSqlDatabase db = connection.database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next())
        return fail(q.lastError().text());
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    bool done = q.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    if (done) {
        done =
            q.prepare(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"));
        q.addBindValue(createSql);
        q.addBindValue(table);
        done = done && q.exec();
        if (done && q.numRowsAffected() != 1) {
            q.exec(QStringLiteral("PRAGMA writable_schema = RESET"));
            return fail(TranslateText(QStringLiteral("its table was not found."),
                                      QStringLiteral("dess tabell hittades inte.")));
        }
    }
    // A new schema version tells other readers of the schema; RESET makes
    // this connection read it again at once, so that no statement is
    // prepared on the old one (Qt's driver would size its rows by it).
    done = done && q.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    const QString why = q.lastError().text();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA writable_schema = RESET"));
    return done || fail(why);
}

} // namespace vantix::database
