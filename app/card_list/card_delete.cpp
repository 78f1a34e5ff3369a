/*
 * Deletes a card and, when its person has no card left, the person's images and note, all inside
 * one TransactionScope. Every failing step goes through Failed, which reads the scope's failure
 * reason, rolls back and builds the translated message. Success is reported only after the commit
 * went through.
 */
#include "app/card_list/card_delete.h"

#include "database/connection/db_connection.h"
#include "database/cards/notes.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vantix::app {

namespace {

// The person's cards left, -1 when they cannot be counted.
qint64 CardsOfPerson(database::DbConnection &connection, qint64 personId)
{
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("PersonID"));
    if (!table || !person)
        return -1;
    QSqlQuery q(connection.database());
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(*table, *person);
    // A failure to prepare or run the count records the error for Failed's reason text and gives
    // -1, which the caller treats as a failure, not as "no cards left".
    if (!q.prepare(sql)) {
        database::SetLastDbError(q.lastError(), sql);
        return -1;
    }
    q.addBindValue(personId);
    if (!q.exec() || !q.next()) {
        database::SetLastDbError(q.lastError(), sql);
        return -1;
    }
    return q.value(0).toLongLong();
}

CardDeleteResult Failed(database::DbConnection &connection, database::TransactionScope &scope)
{
    // The reason is read from the scope before the rollback runs, and it follows the message after
    // a blank line only when it is not empty.
    const QString reason = database::ScopeFailureReason(connection, scope);
    scope.rollback();
    CardDeleteResult result;
    result.error = TranslateText(QStringLiteral("The card could not be deleted."),
                                 QStringLiteral("Kortet kunde inte tas bort.")) +
                   (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason);
    return result;
}

} // namespace

CardDeleteResult DeleteCardRecord(database::DbConnection &connection, qint64 cardId, qint64 personId)
{
    // Clears the recorded error so that a reason left by an earlier operation does not turn up in
    // this delete's message.
    database::ClearLastDbError();
    database::TransactionScope scope(connection);
    if (!scope.ok())
        return Failed(connection, scope);
    if (!database::DeleteCard(connection, cardId))
        return Failed(connection, scope);
    CardDeleteResult result;
    // A negative personId means no person is checked: only the card goes.
    if (personId >= 0) {
        const qint64 left = CardsOfPerson(connection, personId);
        if (left < 0)
            return Failed(connection, scope);
        // The count runs in the same transaction after the delete, so the deleted card is not
        // counted. Example: a person with two cards loses one, left is 1 and the images and note
        // stay; deleting the last one gives 0 and clears them.
        if (left == 0) {
            if (!database::DeletePersonImages(connection, personId, 1) ||
                !database::SetPersonNote(connection, personId, QString()))
                return Failed(connection, scope);
            result.personCleared = true;
        }
    }
    if (!scope.commit())
        return Failed(connection, scope);
    result.ok = true;
    return result;
}

} // namespace vantix::app
