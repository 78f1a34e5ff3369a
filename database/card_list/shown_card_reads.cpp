#include "database/card_list/shown_card_reads.h"

#include "database/cards/notes.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/paged_table_model.h"
#include "database/images/person_images.h"
#include "database/tables/card_schema.h"
#include "foundation/language/language.h"

#include <QSqlError>

#include <algorithm>
#include <utility>

namespace vantix::database {

ShownCardReads::ShownCardReads(PagedTableModel &list)
    : m_list(list)
{}

ShownCardReads::Card ShownCardReads::ReadCard(DbConnection &connection, qint64 cardId)
{
    Card card;
    ReadBegins();
    // Told while its wait is in force: the lock's words name that wait.
    std::optional<ShortLockWait> wait;
    ShortenWhileLockKnown(connection, wait);
    const auto refused = [&](const QString &reason) {
        card.failure = reason;
        NotRead(reason);
        return card;
    };
    card.row = RowBuffer(connection);
    ClearLastDbError();
    if (!card.row.open(cardId))
        return refused(LastDbErrorReason(connection));
    if (card.row.isEmpty()) {
        card.gone = true;
        return card;
    }
    const qint64 personId = card.row.value(QStringLiteral("PersonID")).toLongLong();
    // A person without pictures is no failure; a read refused is.
    ClearLastDbError();
    if (ReadPersonImages(connection, personId, &card.photo, &card.signature) == PersonPictures::Failed)
        return refused(LastDbErrorReason(connection));
    QSqlError error;
    if (!ReadNoteChecked(connection, PersonNote, personId, &card.personNote, &error) ||
        !ReadNoteChecked(connection, CardNote, cardId, &card.cardNote, &error))
        return refused(DbFailureReason(connection, error, error.text()));
    return card;
}

void ShownCardReads::ShortenWhileLockKnown(DbConnection &connection, std::optional<ShortLockWait> &wait) const
{
    if (!wait && m_list.readsRefused())
        wait.emplace(connection);
}

void ShownCardReads::NotRead(const QString &reason)
{
    m_unread = reason;
    // Once the lock goes, the count is the database's again, not the one kept.
    m_countStale = true;
    m_list.setRefusedBeside(true);
}

qint64 ShownCardReads::CountAllCards(DbConnection &connection)
{
    const qint64 kept = KnownDataRowCount();
    if (cardUnread()) {
        m_countUnread = kept < 0;
        return kept;
    }
    std::optional<ShortLockWait> wait;
    ShortenWhileLockKnown(connection, wait);
    const bool readNow = m_countStale || kept < 0;
    if (readNow) {
        InvalidateRowCountCache();
        ++m_countReads;
    }
    const qint64 count = CountRows(connection, {}, QStringLiteral("Data"));
    m_countUnread = count < 0;
    if (m_countUnread) {
        m_countStale = true;
        m_list.setRefusedBeside(true);
        return count;
    }
    m_countStale = false;
    // Read later than the list's rows, it may already lack a card the list
    // still shows and that is found gone later.
    if (std::exchange(m_listedSinceCount, false))
        m_countHoldsListed = true;
    else if (readNow)
        m_countHoldsListed = false;
    return count;
}

void ShownCardReads::CardsRemoved(int count)
{
    if (count <= 0 || m_countStale || KnownDataRowCount() < 0)
        return;
    if (m_countHoldsListed)
        LowerKnownDataRowCount(count);
    else
        m_countStale = true;
}

void ShownCardReads::ShownCardGone()
{
    m_goneNotice = GoneNoticeText();
}

QString ShownCardReads::GoneNoticeText()
{
    return TranslateText(QStringLiteral("The card shown no longer exists."),
                         QStringLiteral("Kortet som visades finns inte längre."));
}

bool ShownCardReads::ShowingEnded()
{
    const bool refused = cardUnread() || m_countUnread;
    const bool readAgain = !refused && m_list.readsRefused();
    m_list.setRefusedBeside(refused);
    return readAgain;
}

void ShownCardReads::Clear()
{
    m_unread.clear();
    m_goneNotice.clear();
    m_countUnread = false;
    m_countStale = false;
    m_listedSinceCount = false;
    m_countHoldsListed = false;
    m_list.setRefusedBeside(false);
}

} // namespace vantix::database
