/*
 * Reads and writes free texts in the Notes table. A card or person note is keyed by its NoteType
 * and ID, and a long setting value by its NoteID. Every entry point first resolves the quoted
 * names through names(), and addressOf() builds the condition that reads, updates and deletes
 * share. Writes run inside a TransactionScope: a blank text deletes the row, and any other text
 * first tries an insert that is ignored on the unique key, then an update, so that concurrent
 * writers end with one row. EnsureUniqueNoteKeys creates the partial unique index that this
 * conflict target relies on, after removing older duplicates. Failures are recorded through
 * SetLastDbError, and the functions report them by their return values.
 */
#include "database/cards/notes.h"

#include "database/tables/card_schema.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "database/sql/text_value_rules.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {

// The quoted identifiers of the Notes table and its columns, ready to splice into SQL text.
struct NoteNames
{
    QString table, noteId, noteType, id, data;
};

// Resolves each identifier through the connection. A missing table or any missing column gives
// nullopt, which the reader treats as "no notes" and the writers treat as an error.
std::optional<NoteNames> names(DbConnection &c)
{
    const QString t = QStringLiteral("Notes");
    const auto table = c.quotedTable(t);
    const auto noteId = c.quotedColumn(t, QStringLiteral("NoteID"));
    const auto noteType = c.quotedColumn(t, QStringLiteral("NoteType"));
    const auto id = c.quotedColumn(t, QStringLiteral("ID"));
    const auto data = c.quotedColumn(t, QStringLiteral("Data"));
    if (!table || !noteId || !noteType || !id || !data)
        return std::nullopt;
    return NoteNames{*table, *noteId, *noteType, *id, *data};
}

// The condition that addresses one note.
SqlFragment addressOf(const NoteNames &n, int type, qint64 id)
{
    // Long settings match on NoteID and the other types on ID; for example, type CardNote with id
    // 42 gives "NoteType = ? AND ID = ?" with the values {CardNote, 42}.
    return {QStringLiteral("%1 = ? AND %2 = ?").arg(n.noteType, type == LongSettingValue ? n.noteId : n.id),
            {type, id},
            {}};
}

} // namespace

// Drops the error, so a failed read and an absent note both give an empty string.
QString ReadNote(DbConnection &connection, int type, qint64 id)
{
    QString text;
    QSqlError error;
    return ReadNoteChecked(connection, type, id, &text, &error) ? text : QString();
}

bool ReadNoteChecked(DbConnection &connection, int type, qint64 id, QString *text, QSqlError *error)
{
    // Both outputs are reset first, so a caller never sees a text or error left over from an
    // earlier call.
    text->clear();
    *error = QSqlError();
    const auto n = names(connection);
    // A database without a readable Notes table counts as a successful read of no text.
    if (!n)
        return true;
    const SqlFragment where = addressOf(*n, type, id);
    std::unique_ptr<QSqlQuery> q;
    // When opening fails, the query runner's own QSqlError is preferred; without one, its message
    // is wrapped as a statement error, so *error is valid on this path.
    if (!OpenQuery(connection,
                   {QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(n->data, n->table) + where.text,
                    where.values,
                    {}},
                   q, true)) {
        *error = LastQuerySqlError().isValid()
                     ? LastQuerySqlError()
                     : QSqlError(LastQueryError(), QString(), QSqlError::StatementError);
        return false;
    }
    // A step that fails (SQLite reads the row only here) is a failure too.
    if (q->next())
        *text = q->value(0).toString();
    // Checked even when next() gave no row, because a failed step also ends the rows; any text
    // read is then cleared, so a failure never returns text.
    if (q->lastError().isValid()) {
        *error = q->lastError();
        text->clear();
        return false;
    }
    // True with an empty text when no row matched.
    return true;
}

namespace {

// Runs one statement; the rows it changed in *affected, and with
// returning the first value of the row it gave (-1 when none).
bool runNote(DbConnection &c, const QString &sql, const QVariantList &values, int *affected = nullptr,
             qint64 *returned = nullptr)
{
    // Binds positionally in the order of values, so callers list the values in the order of the
    // placeholders in sql.
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    if (affected)
        *affected = q.numRowsAffected();
    // Only a statement with a RETURNING clause is a select here. Without one, *returned is -1 even
    // when a row changed, which is why WriteNote also checks the affected count.
    if (returned) {
        *returned = q.isSelect() && q.next() ? q.value(0).toLongLong() : -1;
        // Stepped to its end, so that SQLite reports a failed write here.
        while (q.isSelect() && q.next()) {
        }
        if (q.lastError().isValid()) {
            SetLastDbError(q.lastError(), sql);
            return false;
        }
    }
    return true;
}

// The unique key of card and person notes, as the conflict target.
QString noteKeyTarget(const NoteNames &n)
{
    // Fills %1 twice and %3 with LongSettingValue, matching the columns and condition of the index
    // that EnsureUniqueNoteKeys creates.
    return QStringLiteral("(%1, %2) WHERE %1 <> %3").arg(n.noteType, n.id).arg(int(LongSettingValue));
}

// Inserts a card or person note unless one with its key exists: the new
// NoteID, or -1 when another writer's row was there (nothing inserted).
bool insertNote(DbConnection &c, const NoteNames &n, int type, qint64 id, const QString &text, qint64 *newId)
{
    // Both clauses come from the dialect; the RETURNING clause is empty where the engine has none,
    // and that choice picks one of the two paths below.
    const SqlDialect &d = c.dialect();
    const QString returning = d.returningClause(n.noteId);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                            .arg(n.table, n.noteType, n.id, n.data) +
                        d.insertOrIgnoreSuffix(noteKeyTarget(n)) + returning;
    // An insert that was ignored returns no row, so runNote reports -1 and the caller falls back
    // to an update.
    if (!returning.isEmpty())
        return runNote(c, sql, {type, id, text}, nullptr, newId);
    // Without RETURNING, the affected count decides: zero means the key already existed, and
    // otherwise lastInsertId supplies the NoteID.
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    q.addBindValue(type);
    q.addBindValue(id);
    q.addBindValue(text);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    *newId = q.numRowsAffected() > 0 ? q.lastInsertId().toLongLong() : -1;
    return true;
}

// The reason a note write that could not begin or commit gives, in the
// program's words (the lock wait's text when another workstation held it).
bool transactionFailed(DbConnection &connection, const TransactionScope &tx)
{
    // Always returns false, so callers can return its result directly.
    QString text = ScopeFailureReason(connection, tx);
    if (text.isEmpty())
        text = TranslateText(QStringLiteral("The note could not be written."),
                             QStringLiteral("Anteckningen kunde inte sparas."));
    SetLastDbError(-1, text);
    return false;
}

// Refused before any statement: the engine would cut or alter the text.
bool refusedText(DbConnection &connection, const QString &text)
{
    // Checked before any transaction opens, so a refused text leaves the database untouched.
    const QString fault = TextFault(text, connection.dialect());
    if (fault.isEmpty())
        return false;
    SetLastDbError(-1, TranslateText(QStringLiteral("The note cannot be stored: %1"),
                                     QStringLiteral("Anteckningen kan inte sparas: %1"))
                           .arg(fault));
    return true;
}

bool committed(DbConnection &connection, TransactionScope &tx)
{
    // True after a commit; a failed commit records its reason and gives false.
    return tx.commit() || transactionFailed(connection, tx);
}

// A long setting value: addressed by its NoteID.
bool writeLongSetting(DbConnection &connection, const NoteNames &n, qint64 id, const QString &text,
                      qint64 *noteId)
{
    // Updates the row with this NoteID and inserts a new row only when the update touched none.
    const SqlFragment where = addressOf(n, LongSettingValue, id);
    TransactionScope tx(connection);
    if (!tx.ok())
        return transactionFailed(connection, tx);
    int affected = 0;
    // Deleting a NoteID that does not exist still commits and succeeds.
    if (text.trimmed().isEmpty())
        return runNote(connection, QStringLiteral("DELETE FROM %1 WHERE ").arg(n.table) + where.text, where.values) &&
               committed(connection, tx);
    if (!runNote(connection, QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(n.table, n.data) + where.text,
                 QVariantList{text} + where.values, &affected))
        return false;
    if (affected > 0) {
        if (noteId)
            *noteId = id;
        return committed(connection, tx);
    }
    // The new row gets ID -1 and a NoteID chosen by the database, so *noteId reports the generated
    // NoteID, not the id that was asked for.
    QSqlQuery insert(connection.database());
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                            .arg(n.table, n.noteType, n.id, n.data) +
                        connection.dialect().returningClause(n.noteId);
    if (!insert.prepare(sql)) {
        SetLastDbError(insert.lastError(), sql);
        return false;
    }
    insert.addBindValue(int(LongSettingValue));
    insert.addBindValue(qint64(-1));
    insert.addBindValue(text);
    if (!insert.exec()) {
        SetLastDbError(insert.lastError(), sql);
        return false;
    }
    // The NoteID comes from the RETURNING row when there is one, otherwise from lastInsertId.
    const qint64 newId = insert.next() ? insert.value(0).toLongLong() : insert.lastInsertId().toLongLong();
    // Drained as in runNote, so a write error raised only while stepping shows up in lastError.
    while (insert.next()) {
    }
    if (insert.lastError().isValid()) {
        SetLastDbError(insert.lastError(), sql);
        return false;
    }
    // Releases the insert's result before the commit.
    insert.finish();
    if (noteId)
        *noteId = newId;
    return committed(connection, tx);
}

} // namespace

// Flow: resolve the names, refuse a text the engine would alter, send long settings to their own
// path, then delete for a blank text or insert-then-update inside one transaction.
bool WriteNote(DbConnection &connection, int type, qint64 id, const QString &text, qint64 *noteId)
{
    const auto n = names(connection);
    if (!n) {
        SetLastDbError(-1, TranslateText(QStringLiteral("The table Notes is missing."),
                                         QStringLiteral("Tabellen Notes saknas.")));
        return false;
    }
    if (refusedText(connection, text))
        return false;
    // Long settings have no unique key to insert against, because every new one shares ID -1.
    if (type == LongSettingValue)
        return writeLongSetting(connection, *n, id, text, noteId);
    const SqlFragment where = addressOf(*n, type, id);
    TransactionScope tx(connection);
    if (!tx.ok())
        return transactionFailed(connection, tx);
    if (text.trimmed().isEmpty())
        return runNote(connection, QStringLiteral("DELETE FROM %1 WHERE ").arg(n->table) + where.text,
                       where.values) &&
               committed(connection, tx);
    // Insert or update on the note's unique key: two workstations writing
    // the first note of one card at once still make one row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // -1 here means the insert was ignored because the key already existed.
        qint64 newId = -1;
        if (!insertNote(connection, *n, type, id, text, &newId))
            return false;
        if (newId >= 0) {
            if (noteId)
                *noteId = newId;
            return committed(connection, tx);
        }
        int affected = 0;
        // The row exists, so it is updated; where RETURNING is supported, its NoteID comes back in
        // newId.
        if (!runNote(connection,
                     QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(n->table, n->data) + where.text +
                         connection.dialect().returningClause(n->noteId),
                     QVariantList{text} + where.values, &affected, &newId))
            return false;
        // Without RETURNING, an update that changed a row still succeeds, but *noteId is then set
        // to -1.
        if (newId >= 0 || affected > 0) {
            if (noteId)
                *noteId = newId;
            return committed(connection, tx);
        }
        // Deleted between the two statements: insert again.
    }
    // Reached only when, twice in a row, the insert was ignored and the update then found no row.
    SetLastDbError(-1, QStringLiteral("The note could not be written."));
    return false;
}

NoteWrite WriteNoteIfUnchanged(DbConnection &connection, int type, qint64 id, const QString &expected,
                               const QString &text)
{
    const auto n = names(connection);
    // Long settings are never compared; they always give Failed.
    if (!n || type == LongSettingValue)
        return NoteWrite::Failed;
    if (refusedText(connection, text))
        return NoteWrite::Failed;
    const SqlFragment where = addressOf(*n, type, id);
    // The dialect's case-sensitive equality on Data; its one placeholder is bound to expected,
    // last among the values.
    const QString same = connection.dialect().equalsMatchingCase(n->data);
    TransactionScope tx(connection);
    if (!tx.ok()) {
        transactionFailed(connection, tx);
        return NoteWrite::Failed;
    }
    int affected = 0;
    // An expected text that is blank accepts both a missing row and a row whose Data is NULL or
    // empty.
    if (expected.trimmed().isEmpty()) {
        // Nothing was there: it must still be so.
        if (text.trimmed().isEmpty())
            return committed(connection, tx) ? NoteWrite::Written : NoteWrite::Failed;
        // Fills an existing empty row first; with none, it inserts, and an ignored insert means
        // another writer created the note meanwhile.
        if (!runNote(connection,
                     QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(n->table, n->data) + where.text +
                         QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(n->data),
                     QVariantList{text} + where.values, &affected))
            return NoteWrite::Failed;
        if (affected == 0) {
            qint64 newId = -1;
            if (!insertNote(connection, *n, type, id, text, &newId))
                return NoteWrite::Failed;
            if (newId < 0)
                return NoteWrite::ChangedMeanwhile;
        }
    } else {
        // With an expected text, the delete or update applies only while Data still equals it
        // exactly; zero rows means the note was changed or removed.
        const QString statement =
            text.trimmed().isEmpty()
                ? QStringLiteral("DELETE FROM %1 WHERE ").arg(n->table) + where.text + QStringLiteral(" AND ") + same
                : QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(n->table, n->data) + where.text +
                      QStringLiteral(" AND ") + same;
        // The values follow the placeholders: the new text for SET when updating, then the
        // address, then expected.
        const QVariantList values = text.trimmed().isEmpty() ? where.values + QVariantList{expected}
                                                             : QVariantList{text} + where.values + QVariantList{expected};
        if (!runNote(connection, statement, values, &affected))
            return NoteWrite::Failed;
        if (affected == 0)
            return NoteWrite::ChangedMeanwhile;
    }
    return committed(connection, tx) ? NoteWrite::Written : NoteWrite::Failed;
}

bool EnsureUniqueNoteKeys(DbConnection &connection, int *merged, QString *error)
{
    if (merged)
        *merged = 0;
    const auto n = names(connection);
    const QString exists = connection.dialect().indexExistsSql();
    // A missing Notes table, or a dialect that cannot look up indexes, succeeds with nothing
    // merged.
    if (!n || exists.isEmpty())
        return true;
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString index = QStringLiteral("Notes_Key");
    QSqlQuery q(connection.database());
    // The comma operator binds the index name before exec; the lookup must give a row, or it
    // counts as failed.
    if (!q.prepare(exists) || (q.addBindValue(index), !q.exec()) || !q.next())
        return fail(q.lastError().text());
    // The index already exists, so there is nothing to merge and *merged stays 0.
    if (q.value(0).toLongLong() > 0)
        return true;
    // The lookup's result is released before the transaction begins.
    q.finish();
    TransactionScope tx(connection);
    if (!tx.ok())
        return fail(tx.error());
    // Of rows sharing a key the newest (the largest NoteID) stays.
    const QString older = QStringLiteral("%2 <> %4 AND EXISTS (SELECT 1 FROM %1 k_newer WHERE k_newer.%2 = %1.%2 "
                                         "AND k_newer.%3 = %1.%3 AND k_newer.%5 > %1.%5)")
                              .arg(n->table, n->noteType, n->id)
                              .arg(int(LongSettingValue))
                              .arg(n->noteId);
    // For example, three CardNote rows for ID 5 with NoteIDs 3, 8 and 12: rows 3 and 8 each have a
    // newer twin and are deleted, so affected is 2. Long settings are never touched.
    int affected = 0;
    if (!runNote(connection, QStringLiteral("DELETE FROM %1 WHERE ").arg(n->table) + older, {}, &affected))
        return fail(LastDbError());
    // Not prepared: PostgreSQL prepares no DDL.
    QSqlQuery create(connection.database());
    // Partial, because long settings all share ID -1 and would break a unique index that covered
    // them.
    if (!create.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3, %4) WHERE %3 <> %5")
                         .arg(connection.dialect().quoteIdentifier(index), n->table, n->noteType, n->id)
                         .arg(int(LongSettingValue))))
        return fail(create.lastError().text());
    // The transaction's own reason is preferred; otherwise the last recorded database error is
    // used.
    if (!tx.commit())
        return fail(tx.error().isEmpty() ? LastDbError() : tx.error());
    // Set only after the commit, so a failed run never reports merged rows.
    if (merged)
        *merged = affected;
    return true;
}

QString GetCardNote(DbConnection &connection, qint64 cardId)
{
    return ReadNote(connection, CardNote, cardId);
}

QString GetPersonNote(DbConnection &connection, qint64 personId)
{
    return ReadNote(connection, PersonNote, personId);
}

// Reads a long setting value, addressed by its NoteID.
QString GetNoteByID(DbConnection &connection, qint64 noteId)
{
    return ReadNote(connection, LongSettingValue, noteId);
}

// An empty or blank text deletes the card's note.
bool SetCardNote(DbConnection &connection, qint64 cardId, const QString &text)
{
    return WriteNote(connection, CardNote, cardId, text);
}

bool SetPersonNote(DbConnection &connection, qint64 personId, const QString &text)
{
    return WriteNote(connection, PersonNote, personId, text);
}

bool DeleteCard(DbConnection &connection, qint64 cardId)
{
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto key = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    if (!table || !key)
        return false;
    TransactionScope tx(connection);
    // The note is deleted first; if that fails, the card row is not touched.
    if (!tx.ok() || !SetCardNote(connection, cardId, {}))
        return false;
    QSqlQuery q(connection.database());
    // Prepared separately from exec so that a refused prepare records its own error.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(*table, *key);
    // PostgreSQL prepares against the table's lock: a refused prepare keeps
    // its own reason, not the bare EXECUTE's syntax error.
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    q.addBindValue(cardId);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    // Taken before the commit. A CardID without a row still commits the deletion of its note but
    // returns false.
    const bool deleted = q.numRowsAffected() > 0;
    // Called whether or not a row was deleted.
    InvalidateRowCountCache();
    return tx.commit() && deleted;
}

} // namespace vantix::database
