/*
 * Stores free-text notes in the Notes table, addressed by a note type together with a card or
 * person ID or, for LongSettingValue, by the note's own NoteID. ReadNote and WriteNote first
 * resolve the quoted table and column names and give up when any of them is missing; the card and
 * person wrappers only choose the type. WriteNote looks the note up inside one transaction and
 * then deletes it for blank text, updates it, or inserts a new row. DeleteCard clears the card's
 * note and deletes its Data row in the same transaction.
 */
#include "database/notes.h"

#include "database/card_schema.h"
#include "database/db_connection.h"
#include "database/query_runner.h"
#include "database/record_operations.h"
#include "database/transaction_scope.h"

#include <QSqlQuery>

namespace vantix::database {

namespace {

struct NoteNames
{
    QString table, noteId, noteType, id, data;
};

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
    // For LongSettingValue the id is compared with NoteID, for any other type with the ID column;
    // a CardNote for card 7, for example, binds NoteType = CardNote and ID = 7.
    return {QStringLiteral("%1 = ? AND %2 = ?").arg(n.noteType, type == LongSettingValue ? n.noteId : n.id),
            {type, id},
            {}};
}

} // namespace

QString ReadNote(DbConnection &connection, int type, qint64 id)
{
    const auto n = names(connection);
    if (!n)
        return {};
    const SqlFragment where = addressOf(*n, type, id);
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection,
                   {QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(n->data, n->table) + where.text,
                    where.values,
                    {}},
                   q, true))
        return {};
    // Reads only the first matching row; an empty string stands for no note, for missing names and
    // for a failed query alike.
    return q->next() ? q->value(0).toString() : QString();
}

bool WriteNote(DbConnection &connection, int type, qint64 id, const QString &text, qint64 *noteId)
{
    const auto n = names(connection);
    if (!n)
        return false;
    const SqlFragment where = addressOf(*n, type, id);
    TransactionScope tx(connection);
    if (!tx.ok())
        return false;
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection,
                   {QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(n->noteId, n->table) + where.text,
                    where.values,
                    {}},
                   q, true))
        return false;
    const bool exists = q->next();
    // Keeps only the first row's NoteID, so the update and the delete below touch that one row.
    const qint64 existingId = exists ? q->value(0).toLongLong() : -1;
    // Releases the lookup before the next statement runs on the same connection.
    q.reset();
    // Blank text means removing the note; when no note is stored, this only commits.
    if (text.trimmed().isEmpty()) {
        if (exists &&
            !ExecuteSql(
                connection,
                {QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(n->table, n->noteId), {existingId}, {}},
                true))
            return false;
        return tx.commit();
    }
    if (exists) {
        if (!ExecuteSql(
                connection,
                {QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(n->table, n->data, n->noteId),
                 {text, existingId},
                 {}},
                true))
            return false;
        if (noteId)
            *noteId = existingId;
        return tx.commit();
    }
    QSqlQuery insert(connection.database());
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                            .arg(n->table, n->noteType, n->id, n->data) +
                        connection.dialect().returningClause(n->noteId);
    if (!insert.prepare(sql))
        return false;
    insert.addBindValue(type);
    // A LongSettingValue note is found by its NoteID, so its ID column is filled with -1.
    insert.addBindValue(type == LongSettingValue ? qint64(-1) : id);
    insert.addBindValue(text);
    if (!insert.exec())
        return false;
    // Takes the new NoteID from the row the dialect's returning clause yields, or from the
    // driver's last insert ID when there is no such row.
    const qint64 newId = insert.next() ? insert.value(0).toLongLong() : insert.lastInsertId().toLongLong();
    insert.finish();
    if (noteId)
        *noteId = newId;
    return tx.commit();
}

QString GetCardNote(DbConnection &connection, qint64 cardId)
{
    return ReadNote(connection, CardNote, cardId);
}

QString GetPersonNote(DbConnection &connection, qint64 personId)
{
    return ReadNote(connection, PersonNote, personId);
}

QString GetNoteByID(DbConnection &connection, qint64 noteId)
{
    return ReadNote(connection, LongSettingValue, noteId);
}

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
    // Empty text makes SetCardNote delete the card's note; it is called inside this transaction.
    if (!tx.ok() || !SetCardNote(connection, cardId, {}))
        return false;
    QSqlQuery q(connection.database());
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(*table, *key);
    q.prepare(sql);
    q.addBindValue(cardId);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    // True only when a Data row was removed; for a card that does not exist, the note removal
    // still commits but the result is false.
    const bool deleted = q.numRowsAffected() > 0;
    // The number of cards may have changed, so the cached row count is dropped.
    InvalidateRowCountCache();
    return tx.commit() && deleted;
}

} // namespace vantix::database
