/*
 * Gives the tables that stores leave under names of their own their final names and columns.
 * StoreFailureText turns a failure into the user's message. NameStoredTables merges each table's
 * parts into its narrowest part and renames the tables in one schema rewrite. SourceTableSet
 * gathers the tables of a source that holds many: it is begun before its stores, each store keeps
 * its column names through keepNames and hands its table over with add(), and finish() reads the
 * names back, names every table, drops the names table and commits. A set destroyed unfinished
 * drops, or rolls back, whatever still waits.
 */
#include "exchange/import_sources/source_table_set.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_tables.h"
#include "exchange/import_sources/source_names.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/language/language.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <cerrno>

#include <sqlite3.h>

namespace vantix::exchange {

using database::DbConnection;

namespace {

// Why the store's file could not be made or written in the temporary
// folder: what making a file there meets now (a folder that is missing or
// closed), else what SQLite's error tells (full, or not written).
QString temporaryFolderState(const QSqlError &error)
{
    // A file made now in the temporary folder tells a missing or closed folder better than
    // SQLite's error can. Only when that file can be made does the SQLite code choose between a
    // full folder (SQLITE_FULL, as ENOSPC) and any other write failure (EIO).
    PrivateTemporaryFile probe;
    if (QString why; !probe.create(&why))
        return why;
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return TemporaryFolderProblem(number && code == SQLITE_FULL ? ENOSPC : EIO);
}

} // namespace

QString StoreFailureText(const StoreFailure &failure)
{
    // A failure of the store's file is told by the temporary folder's state. Any other failure
    // gives the store's own reason when it has one, else SQLite's text.
    if (failure.error.isValid() && database::SqliteFileFailed(failure.error))
        return TranslateText(QStringLiteral("Could not read the data of %1: %2. Nothing was imported."),
                             QStringLiteral("Kunde inte läsa in data för %1: %2. Ingenting importerades."))
            .arg(failure.table, temporaryFolderState(failure.error));
    return TranslateText(QStringLiteral("Could not read the data of %1: %2"),
                         QStringLiteral("Kunde inte läsa in data för %1: %2"))
        .arg(failure.table, failure.why.isEmpty() ? failure.error.text() : failure.why);
}

namespace {

bool execForTable(DbConnection &store, const QString &sql, const QString &table, StoreFailure *failure)
{
    QSqlQuery q(store.database());
    if (q.exec(sql))
        return true;
    // The table named is the one the user knows, not the part's own name; why stays empty so that
    // StoreFailureText tells SQLite's error.
    if (failure)
        *failure = {table, q.lastError(), {}};
    return false;
}

// The rows of the part join the table, as wide as the part or wider,
// keeping their row numbers and so their places among its rows.
bool joinPart(DbConnection &store, const QString &table, const QString &part, qsizetype width,
              const QString &named, StoreFailure *failure)
{
    const auto &d = store.dialect();
    const QString to = d.quoteIdentifier(table);
    const QString from = d.quoteIdentifier(part);
    const QString rowid = QStringLiteral("rowid");
    QStringList columns = SourceColumnPlaces(width);
    // A result holds as many columns as a table at most: with the row
    // number, the last column of a table that wide follows on its own.
    const QString last = columns.size() >= ImportColumnLimit() ? columns.takeLast() : QString();
    // The rowid is copied with the columns, so the part's rows keep their numbers and stay in the
    // order they were added among the base's rows.
    const QString list = rowid + QStringLiteral(", ") + columns.join(QStringLiteral(", "));
    // The part is dropped only once its rows are in the table; a failed step stops the chain and
    // leaves the rest to the caller's rollback.
    return execForTable(store, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(to, list, from),
                        named, failure) &&
           (last.isEmpty() ||
            execForTable(store,
                         QStringLiteral("UPDATE %1 SET %2 = (SELECT p.%2 FROM %3 AS p WHERE p.%4 = %1.%4) "
                                        "WHERE %4 IN (SELECT %4 FROM %3)")
                             .arg(to, last, from, rowid),
                         named, failure)) &&
           execForTable(store, QStringLiteral("DROP TABLE %1").arg(from), named, failure);
}

} // namespace

bool NameStoredTables(DbConnection &store, std::vector<StoredSourceTable> &tables,
                      const std::function<bool(std::size_t, QStringList *, StoreFailure *)> &names,
                      StoreFailure *failure)
{
    const auto &d = store.dialect();
    auto fail = [failure](const StoredSourceTable &table, const QString &why) {
        if (failure)
            *failure = {table.name, {}, why};
        return false;
    };
    // A later table of a name replaces an earlier one.
    QHash<QString, std::size_t> latest;
    // Names are folded, so names that differ only in case count as one, and the last index written
    // for a name wins: with "Sheet" at 0 and "sheet" at 1, only 1 is kept.
    for (std::size_t i = 0; i < tables.size(); ++i)
        latest.insert(SqliteFoldedName(tables[i].name), i);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // A table with no parts was never begun; it stops the whole naming rather than being
        // skipped.
        if (tables[i].parts.empty())
            return fail(tables[i], TranslateText(QStringLiteral("its table was not begun."),
                                                 QStringLiteral("dess tabell påbörjades inte.")));
        if (latest.value(SqliteFoldedName(tables[i].name)) == i) {
            kept.push_back(i);
            continue;
        }
        // An earlier table of a replaced name drops its parts now and is left out of kept, so no
        // later step sees it.
        for (const auto &[part, width] : tables[i].parts)
            if (!execForTable(store, QStringLiteral("DROP TABLE %1").arg(d.quoteIdentifier(part)),
                              tables[i].name, failure))
                return false;
        tables[i].parts.clear();
    }

    // The wider parts join the narrowest in rounds, each table's next part
    // in each, its narrowest made as wide as that part first: every row
    // keeps the width it was stored with, and a round costs one parse of
    // the schema whatever the tables.
    std::vector<qsizetype> declared(tables.size());
    for (const std::size_t i : kept)
        declared[i] = tables[i].parts.front().second;
    // Round r joins part r of each table that has that many parts. With parts 2, 4 and 8 wide,
    // round 1 widens the base to 4 and joins the 4-wide part, round 2 widens it to 8 and joins the
    // 8-wide part, and round 3 finds no table and ends.
    for (std::size_t round = 1;; ++round) {
        std::vector<std::size_t> joining;
        for (const std::size_t i : kept)
            if (tables[i].parts.size() > round)
                joining.push_back(i);
        if (joining.empty())
            break;
        database::SqliteSchemaRewrite widen(store);
        QString why;
        for (const std::size_t i : joining) {
            const QString &base = tables[i].parts.front().first;
            const qsizetype width = tables[i].parts[round].second;
            // A part no wider than the base as now declared needs no widening.
            if (width <= declared[i])
                continue;
            if (!widen.redefine(base, base, SourceColumnPlaces(width), &why))
                return fail(tables[i], why);
            declared[i] = width;
        }
        // The schema is rewritten once for the whole round before any rows move, since joinPart
        // inserts into columns the base may only now have.
        if (!widen.finish(&why))
            return fail(tables[joining.front()], why);
        for (const std::size_t i : joining) {
            const auto &[part, width] = tables[i].parts[round];
            if (!joinPart(store, tables[i].parts.front().first, part, width, tables[i].name, failure))
                return false;
        }
    }

    // Tables that were there under the names taken go.
    QSet<QString> taken;
    QSet<QString> stored;
    // taken holds the folded names the tables will take; stored holds the bases themselves, which
    // must not be dropped even where their own name folds to a taken one.
    for (const std::size_t i : kept) {
        taken.insert(SqliteFoldedName(tables[i].name));
        stored.insert(tables[i].parts.front().first);
    }
    QStringList going;
    {
        // The query is scoped so that no read of sqlite_master is still open when the tables are
        // dropped.
        QSqlQuery q(store.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            if (failure)
                *failure = {kept.empty() ? QString() : tables[kept.front()].name, q.lastError(), {}};
            return false;
        }
        while (q.next()) {
            const QString name = q.value(0).toString();
            // A table whose name folds to one that will be taken goes, whatever its case, unless
            // it is one of the bases.
            if (taken.contains(SqliteFoldedName(name)) && !stored.contains(name))
                going << name;
        }
    }
    for (const QString &name : std::as_const(going))
        if (!execForTable(store, QStringLiteral("DROP TABLE %1").arg(d.quoteIdentifier(name)), name, failure))
            return false;

    // Then every table takes its name, and every column of the source,
    // also those that no row reaches, the source's names.
    database::SqliteSchemaRewrite naming(store);
    QString why;
    for (const std::size_t i : kept) {
        QStringList given;
        if (!names(i, &given, failure))
            return false;
        // resize pads with empty strings, or cuts the list, to exactly the table's width before
        // the names are made unique.
        given.resize(tables[i].width);
        QStringList columns = UniqueColumnNames(given);
        given.clear();
        // Each base takes its final name and columns in this one rewrite, and finish() applies the
        // renames together.
        if (!naming.redefine(tables[i].parts.front().first, tables[i].name, std::move(columns), &why))
            return fail(tables[i], why);
    }
    if (!naming.finish(&why))
        return fail(tables[kept.empty() ? 0 : kept.front()], why);
    return true;
}

SourceTableSet::SourceTableSet(DbConnection &store, const QStringList &names)
    : m_database(store)
{
    // Folded once here, so begin() compares names ignoring case.
    for (const QString &name : names)
        m_avoid << name.toCaseFolded();
}

SourceTableSet::~SourceTableSet()
{
    discard();
}

bool SourceTableSet::begin(QString *error, bool whole)
{
    QString name = UnusedTableName(m_database, QStringLiteral("column names"));
    // A name that one of the set's tables will take is passed over by adding '~' and asking again:
    // a sheet named "column names" sends the search on from "column names~".
    while (m_avoid.contains(name.toCaseFolded()))
        name = UnusedTableName(m_database, name + QLatin1Char('~'));
    QSqlDatabase db = m_database.database();
    // With whole, the transaction opened here lasts until finish() or discard(); without it, the
    // set opens none until finish().
    if (whole && !db.transaction()) {
        if (error)
            *error = StoreFailureText({name, db.lastError(), {}});
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(
            QStringLiteral("CREATE TABLE %1 (names BLOB)").arg(m_database.dialect().quoteIdentifier(name)))) {
        if (error)
            *error = StoreFailureText({name, q.lastError(), {}});
        // The query is let go before the rollback so that none of its statements is still open.
        q = QSqlQuery();
        if (whole)
            db.rollback();
        return false;
    }
    m_namesTable = name;
    m_whole = whole;
    return true;
}

qint64 SourceTableSet::keepNames(QStringList names, StoreFailure *failure)
{
    // UTF-8, a NUL after each but the last (no name holds one), each name
    // let go once written.
    QByteArray kept;
    // The length reserved is one byte per separator plus three bytes per UTF-16 unit, the most
    // UTF-8 needs for one. Names "a" and "bc" reserve 2 + 9 = 11 bytes and are written as a, NUL,
    // bc.
    qsizetype length = names.size();
    for (const QString &name : std::as_const(names))
        length += 3 * name.size();
    kept.reserve(length);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            kept += '\0';
        // Each name is emptied as it is encoded, so a long list is not held twice.
        kept += std::exchange(names[i], QString()).toUtf8();
    }
    names.clear();
    database::SqliteWriteStatement insert(m_database);
    // The row is one past the count of tables waiting. A store that keeps names again before its
    // table is added replaces its earlier row through INSERT OR REPLACE.
    const qint64 row = qint64(m_waiting.size()) + 1;
    if (!insert.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, names) VALUES (?, ?)")
                            .arg(m_database.dialect().quoteIdentifier(m_namesTable)))) {
        if (failure)
            failure->error = insert.lastError();
        return -1;
    }
    insert.bindInteger(0, row);
    insert.bindUtf8(1, std::move(kept));
    if (!insert.exec()) {
        if (failure)
            failure->error = insert.lastError();
        return -1;
    }
    return row;
}

QStringList SourceTableSet::namesOf(qint64 row, StoreFailure *failure)
{
    QSqlQuery q(m_database.database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT names FROM %1 WHERE rowid = ?")
                  .arg(m_database.dialect().quoteIdentifier(m_namesTable)));
    q.addBindValue(row);
    if (!q.exec() || !q.next()) {
        if (failure)
            failure->error = q.lastError();
        return {};
    }
    const QByteArray kept = q.value(0).toByteArray();
    q.finish();
    QStringList names;
    // An empty blob gives no names, so a list of one empty name comes back empty; NameStoredTables
    // pads it to the table's width again.
    if (kept.isEmpty())
        return names;
    qsizetype from = 0;
    // Splits at each NUL. A NUL at the end gives a last empty name, so a, NUL, bc, NUL comes back
    // as "a", "bc" and "".
    for (;;) {
        const qsizetype end = kept.indexOf('\0', from);
        names << QString::fromUtf8(QByteArrayView(kept).sliced(from, (end < 0 ? kept.size() : end) - from));
        if (end < 0)
            return names;
        from = end + 1;
    }
}

bool SourceTableSet::finish(QString *error)
{
    QSqlDatabase db = m_database.database();
    // Without whole, the set's one transaction opens only now, for the naming; with whole, it is
    // already open.
    if (!m_whole && !db.transaction()) {
        if (error)
            *error = StoreFailureText({m_namesTable, db.lastError(), {}});
        return false;
    }
    StoreFailure failure;
    // Each call names the table it reads for and clears the error, so a failed read is told for
    // that table; an invalid error means the read succeeded.
    auto names = [this](std::size_t i, QStringList *out, StoreFailure *failed) {
        failed->table = m_waiting[i].name;
        failed->error = QSqlError();
        *out = namesOf(m_waiting[i].namesRow, failed);
        return !failed->error.isValid();
    };
    QSqlQuery q(db);
    if (!NameStoredTables(m_database, m_waiting, names, &failure) ||
        !q.exec(QStringLiteral("DROP TABLE %1").arg(m_database.dialect().quoteIdentifier(m_namesTable))) ||
        !q.exec(QStringLiteral("COMMIT"))) {
        // A failure that NameStoredTables did not record came from the drop or the commit, and is
        // told by the query's error against the names table.
        if (!failure.error.isValid() && failure.why.isEmpty())
            failure = {m_namesTable, q.lastError(), {}};
        q = QSqlQuery();
        db.rollback();
        // Without whole, the tables waiting stay listed after the rollback, so discard() can still
        // drop them.
        if (m_whole) {
            // The set's own transaction took everything with it.
            m_waiting.clear();
            m_namesTable.clear();
            m_whole = false;
        }
        // The connection's catalogue is refreshed, since the schema may have changed or been
        // rolled back.
        m_database.refreshCatalogue();
        if (error)
            *error = StoreFailureText(failure);
        return false;
    }
    m_waiting.clear();
    m_namesTable.clear();
    m_whole = false;
    m_database.refreshCatalogue();
    return true;
}

void SourceTableSet::discard()
{
    // A finished set, or one never begun, has nothing to take out.
    if (m_namesTable.isEmpty() && m_waiting.empty())
        return;
    QSqlDatabase db = m_database.database();
    // The set's transaction held every table and the names table, so one rollback takes them all
    // out.
    if (m_whole) {
        db.rollback();
        m_waiting.clear();
        m_namesTable.clear();
        m_whole = false;
        m_database.refreshCatalogue();
        return;
    }
    // Opens a transaction of its own when one can be had; the drops are not checked, since
    // discard() has no way to report a failure.
    const bool own = db.transaction();
    QSqlQuery q(db);
    const auto &d = m_database.dialect();
    for (const StoredSourceTable &table : m_waiting)
        for (const auto &[part, width] : table.parts)
            q.exec(QStringLiteral("DROP TABLE %1").arg(d.quoteIdentifier(part)));
    if (!m_namesTable.isEmpty())
        q.exec(QStringLiteral("DROP TABLE %1").arg(d.quoteIdentifier(m_namesTable)));
    if (own)
        db.commit();
    m_waiting.clear();
    m_namesTable.clear();
    m_database.refreshCatalogue();
}

} // namespace vantix::exchange
