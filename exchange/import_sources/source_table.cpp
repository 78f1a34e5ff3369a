#include "exchange/import_sources/source_table.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_limits.h"
#include "foundation/language/language.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <numeric>

namespace vantix::exchange {

using database::DbConnection;

namespace {

// The name SQLite's rowid goes by in a table of these columns; empty when
// the source uses every one of its names for columns of its own.
QString rowidName(const QStringList &columns)
{
    QSet<QString> used;
    for (const QString &column : columns)
        used.insert(column.toCaseFolded());
    for (const char *name : {"rowid", "_rowid_", "oid"})
        if (!used.contains(QLatin1String(name)))
            return QString::fromLatin1(name);
    return {};
}

// Gives the table the text of a wider CREATE TABLE, its new columns added
// at the end as ALTER TABLE ADD COLUMN adds them: rows stored before keep
// their fields and read NULL in the new columns, so a short row costs its
// own width. One rewrite adds any number of columns, where ADD COLUMN adds
// one and parses the whole table each time.
bool widenTable(QSqlDatabase &db, const QString &tableName, const QString &createSql, QSqlError *failure)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA schema_version")) || !q.next()) {
        *failure = q.lastError();
        return false;
    }
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    bool done = q.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    if (done) {
        done = q.prepare(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"));
        q.addBindValue(createSql);
        q.addBindValue(tableName);
        done = done && q.exec();
        if (done && q.numRowsAffected() != 1) {
            *failure = QSqlError(TranslateText(QStringLiteral("its table was not found."),
                                               QStringLiteral("dess tabell hittades inte.")));
            q.exec(QStringLiteral("PRAGMA writable_schema = RESET"));
            return false;
        }
    }
    // A new schema version tells other readers of the schema; RESET makes
    // this connection read it again at once, so that no statement is
    // prepared on the old one (Qt's driver would size its rows by it).
    done = done && q.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    if (!done)
        *failure = q.lastError();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA writable_schema = RESET"));
    return done;
}

} // namespace

QStringList UniqueColumnNames(const QStringList &names)
{
    QStringList out;
    QSet<QString> taken; // case-folded
    out.reserve(names.size());
    taken.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i].trimmed();
        if (name.isEmpty() || taken.contains(name.toCaseFolded()))
            name = QStringLiteral("F%1").arg(i + 1);
        // F3 may itself be a name the file uses.
        while (taken.contains(name.toCaseFolded()))
            name += QLatin1Char('_');
        taken.insert(name.toCaseFolded());
        out << name;
    }
    return out;
}

int ImportColumnLimit()
{
    return database::SqliteColumnLimit();
}

bool SourceColumnsFit(const QString &sourceName, qsizetype columns, QString *error)
{
    const int limit = ImportColumnLimit();
    if (columns <= limit)
        return true;
    if (error)
        *error = TranslateText(QStringLiteral("%1 has %2 columns; the import can store at most %3."),
                               QStringLiteral("%1 har %2 kolumner; importen kan lagra högst %3."))
                     .arg(sourceName)
                     .arg(columns)
                     .arg(limit);
    return false;
}

std::unique_ptr<DbConnection> OpenMemoryDatabase(QString *error)
{
    database::ConnectionSpec wanted;
    wanted.kind = database::KindFile;
    wanted.type = database::SourceType::Sqlite;
    wanted.driver = QStringLiteral("QSQLITE");
    wanted.dialect = database::DialectKind::Sqlite;
    wanted.databaseName = QStringLiteral(":memory:");
    return DbConnection::Open(wanted, error);
}

bool StoreSourceTable(DbConnection &memory, const SourceTable &table, QString *error)
{
    if (table.columns.isEmpty()) {
        if (error)
            *error = TranslateText(QStringLiteral("%1 holds no columns."), QStringLiteral("%1 saknar kolumner."))
                         .arg(table.name);
        return false;
    }
    if (!SourceColumnsFit(table.name, table.columns.size(), error))
        return false;
    const auto &d = memory.dialect();
    const QString name = d.quoteIdentifier(table.name);
    QStringList columns;
    for (const QString &column : table.columns)
        columns << d.quoteIdentifier(column);
    const qsizetype total = columns.size();
    auto widthOf = [total](const QVariantList &row) { return std::clamp<qsizetype>(row.size(), 1, total); };

    // SQLite stores every column a table has when a row is written, so the
    // table is only as wide as the rows written so far need: the rows go in
    // narrowest first, each at the rowid of its place in the source.
    const QString rowid = rowidName(table.columns);
    std::vector<std::size_t> order(table.rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (!rowid.isEmpty())
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return widthOf(table.rows[a]) < widthOf(table.rows[b]);
        });
    auto createSql = [&](qsizetype width) {
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.mid(0, width).join(QStringLiteral(", ")));
    };

    QSqlDatabase db = memory.database();
    QSqlQuery q(db);
    auto fail = [&](const QSqlError &e) {
        if (error)
            *error = TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                                   QStringLiteral("Kunde inte läsa in data för %1: %2"))
                         .arg(table.name, e.text());
        db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    // Untyped columns keep every value as the source gave it.
    qsizetype declared = order.empty() ? total : widthOf(table.rows[order.front()]);
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name)) || !q.exec(createSql(declared)))
        return fail(q.lastError());
    QSqlError failure;
    QSqlQuery insert(db);
    qsizetype prepared = 0;
    for (const std::size_t index : order) {
        const QVariantList &row = table.rows[index];
        const qsizetype width = widthOf(row);
        if (width > declared) {
            // At least doubled, so that the table is widened a few times at
            // most and a row holds at most twice the fields it needs.
            declared = std::min(total, std::max(width, 2 * declared));
            insert = QSqlQuery(db);
            if (!widenTable(db, table.name, createSql(declared), &failure))
                return fail(failure);
        }
        if (prepared != declared) {
            QStringList targets = columns.mid(0, declared);
            if (!rowid.isEmpty())
                targets.prepend(rowid);
            const QStringList marks(targets.size(), QStringLiteral("?"));
            if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(name, targets.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
                return fail(insert.lastError());
            prepared = declared;
        }
        int at = 0;
        if (!rowid.isEmpty())
            insert.bindValue(at++, qint64(index) + 1);
        for (qsizetype i = 0; i < declared; ++i)
            insert.bindValue(at++, i < row.size() ? row[i] : QVariant());
        if (!insert.exec())
            return fail(insert.lastError());
    }
    // Every column of the source, also those that no row reaches.
    if (declared < total) {
        insert = QSqlQuery(db);
        if (!widenTable(db, table.name, createSql(total), &failure))
            return fail(failure);
    }
    if (!db.commit())
        return fail(db.lastError());
    memory.refreshCatalogue();
    return true;
}

} // namespace vantix::exchange
