#include "database/card_list/shown_card_reads.h"

#include "database/card_list/card_filters.h"
#include "database/cards/notes.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/keyed_page_model.h"
#include "database/images/person_images.h"
#include "database/sql/query_runner.h"
#include "database/tables/card_schema.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace vantix::database {

namespace {

// The person's cards hold the card.
bool ListsCard(const QSqlQueryModel &cards, qint64 cardId)
{
    for (int row = 0; row < cards.rowCount(); ++row)
        if (cards.record(row).value(QStringLiteral("CardID")).toLongLong() == cardId)
            return true;
    return false;
}

// No card has the key (read now); false when that could not be read.
bool CardGone(DbConnection &connection, qint64 cardId)
{
    const auto data = connection.quotedTable(QStringLiteral("Data"));
    const auto key = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    if (!data || !key)
        return false;
    std::unique_ptr<QSqlQuery> q;
    // A read that fails tells nothing of the card.
    if (!OpenQuery(connection, {QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(*data, *key), {cardId}, {}}, q,
                   true))
        return false;
    const bool found = q->next();
    return !found && !q->lastError().isValid();
}

} // namespace

ShownCardReads::ShownCardReads(KeyedPageModel &list)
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

bool ShownCardReads::ReadRowsPersonCards(DbConnection *connection, QSqlQueryModel &personCards, int currentRow,
                                         const SqlFragment &rules)
{
    qint64 personId = -1;
    qint64 cardId = -1;
    ReadBegins();
    const bool listed = currentRow >= 0 && currentRow < m_list.rowCount();
    if (listed) {
        const QSqlRecord r = m_list.record(currentRow);
        const int i = r.indexOf(QStringLiteral("PersonID"));
        if (i >= 0 && !r.value(i).isNull()) {
            personId = r.value(i).toLongLong();
            cardId = m_list.keyAt(currentRow);
        } else if (!m_list.isRowRead(currentRow)) {
            NotRead(m_list.unreadText());
        }
    }
    // Without a card the person's list is empty (no PersonID is -1).
    QSqlError failed;
    bool ok = false;
    // Told while its wait is in force: the lock's words name that wait.
    std::optional<ShortLockWait> wait;
    if (!cardUnread() && connection) {
        ShortenWhileLockKnown(*connection, wait);
        ok = ReadPersonCards(*connection, personCards, personId, rules, &failed);
    }
    if (!ok) {
        // Never the cards of the person shown before, as if they were this one's.
        personCards.clear();
        if (listed && !cardUnread() && connection && failed.isValid())
            NotRead(DbFailureReason(*connection, failed, failed.text()));
    } else if (cardId >= 0 && !ListsCard(personCards, cardId) && CardGone(*connection, cardId)) {
        // The row kept in the list is of a card another workstation deleted.
        m_list.markGone(cardId);
    }
    return ok;
}

bool ShownCardReads::ReadPersonCards(DbConnection &connection, QSqlQueryModel &personCards, qint64 personId,
                                     const SqlFragment &rules, QSqlError *error)
{
    const auto data = connection.quotedTable(QStringLiteral("Data"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("PersonID"));
    if (!data || !person) {
        if (error)
            *error = QSqlError(connection.catalogueError(), QString(), QSqlError::StatementError);
        return false;
    }
    // The user's rules as on the main list, so that no command reached
    // through this grid finds a card outside them; a rule that cannot be
    // used lists none.
    SqlFragment where = AddUserRuleFilter({*person + QStringLiteral(" = ?"), {personId}, {}}, rules);
    if (!where.ok())
        where = {QStringLiteral("1 = 2"), {}, {}};
    QSqlQuery q(connection.database());
    // PostgreSQL's PREPARE already waits for the table's lock: its refusal
    // is the reason, not the run of a statement never prepared.
    if (!q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(*data, where.text))) {
        if (error)
            *error = q.lastError();
        return false;
    }
    for (const QVariant &value : where.values)
        q.addBindValue(value);
    if (!q.exec()) {
        if (error)
            *error = q.lastError();
        return false;
    }
    personCards.setQuery(std::move(q));
    // Read to the end: a statement left part-read keeps SQLite's read lock,
    // and no other workstation could write while the window idles.
    while (!personCards.lastError().isValid() && personCards.canFetchMore())
        personCards.fetchMore();
    if (error)
        *error = personCards.lastError();
    return !personCards.lastError().isValid();
}

ShownCardReads::Showing ShownCardReads::Show(DbConnection &connection, const QSqlQueryModel &personCards,
                                             int personRow)
{
    Showing showing;
    // The card shown before was taken out of the list as gone: said once,
    // beside the card that followed it.
    showing.goneNotice = TakeGoneNotice();
    showing.chosen = personRow >= 0 && personRow < personCards.rowCount();
    if (showing.chosen) {
        const qint64 cardId = personCards.record(personRow).value(QStringLiteral("CardID")).toLongLong();
        // Beside a lock the list knows, the card waits the short wait; the
        // first of its reads refused ends it.
        showing.card = ReadCard(connection, cardId);
        if (showing.card.gone)
            m_list.markGone(cardId);
    }
    showing.unreadReason = m_unread;
    showing.allCards = CountAllCards(connection);
    showing.lockToldAgain = ShowingEnded();
    return showing;
}

ShownCardReads::ShownAgain ShownCardReads::ReadShownAgain(DbConnection &connection, QSqlQueryModel &personCards,
                                                          const SqlFragment &rules, const ShownRows &shown,
                                                          bool shortWait)
{
    ShownAgain again;
    again.currentRow = shown.currentRow;
    std::optional<ShortLockWait> brief;
    if (shortWait)
        brief.emplace(connection);
    // The current row's page first: a lock still held refuses it, the rows
    // held stay shown and the retry comes again, with what goes beside them.
    if (!m_list.readPageAgain(shown.currentRow)) {
        again.refused = true;
        return again;
    }
    m_list.readHeldRowsAgain(shown.currentRow);
    // The other rows on screen, read now: the cards gone among them are found here.
    for (const int row : {shown.firstOnScreen, shown.lastOnScreen})
        if (row >= 0 && row < m_list.rowCount()) {
            (void)m_list.record(row);
            if (!m_list.isRowRead(row)) {
                again.refused = true;
                return again;
            }
        }
    // The rows read: what was unread of the card before is read below.
    ReadBegins();
    int current = RemoveGone(shown.currentRow).currentRow;
    // The count of all cards, once. A list that lists more cards than there
    // are holds cards gone beyond the rows read: the table's keys say which.
    CountChanged();
    const qint64 all = CountAllCards(connection);
    // Keys that could not be read leave the surplus to leave as a scroll meets it.
    QSqlError keysUnread;
    if (all >= 0 && m_list.rowCount() > all && m_list.findGoneKeys(keysUnread))
        current = RemoveGone(current).currentRow;
    // Then the card: the one chosen in the person's cards while it is still
    // there and the person's, else the list's own.
    ReadRowsPersonCards(&connection, personCards, current, rules);
    const qint64 listed = m_list.keyAt(current);
    int personRow = -1;
    for (int row = 0; row < personCards.rowCount(); ++row) {
        const qint64 card = personCards.record(row).value(QStringLiteral("CardID")).toLongLong();
        if (shown.chosenCard >= 0 && card == shown.chosenCard) {
            personRow = row;
            break;
        }
        if (card == listed && personRow < 0)
            personRow = row;
    }
    again.read = true;
    again.currentRow = current;
    again.personRow = std::max(0, personRow);
    again.showing = Show(connection, personCards, again.personRow);
    return again;
}

ShownCardReads::ShownAgain ShownCardReads::Retry(DbConnection &connection, QSqlQueryModel &personCards,
                                                 const SqlFragment &rules, const ShownRows &shown, bool held)
{
    // The retry follows a refusal: the count of all cards may have changed
    // meanwhile, and is read again once, as is what could not be read.
    RetryComes();
    if (held) {
        ShownAgain later;
        later.currentRow = shown.currentRow;
        later.done = true;
        return later;
    }
    ShownAgain again = ReadShownAgain(connection, personCards, rules, shown, false);
    again.done = !again.refused && !cardUnread() && !countUnread();
    return again;
}

ShownCardReads::Removal ShownCardReads::RemoveGone(int currentRow)
{
    Removal removal;
    removal.currentRow = currentRow;
    const QList<qint64> gone = m_list.goneKeys();
    if (gone.isEmpty())
        return removal;
    removal.currentGone = gone.contains(m_list.keyAt(currentRow));
    int before = 0;
    for (const qint64 key : gone)
        if (const int row = m_list.rowOfKey(key); row >= 0 && row < currentRow)
            ++before;
    const int listed = m_list.rowCount();
    m_list.removeKeys(gone);
    removal.removed = listed - m_list.rowCount();
    removal.currentRow = std::max(0, std::min(currentRow - before, m_list.rowCount() - 1));
    // Cards gone from the database: the count of all cards is read again,
    // once between two showings however many removals a scroll makes.
    if (removal.removed > 0 && !m_countReadSinceShowing)
        m_countStale = true;
    if (removal.currentGone)
        ShownCardGone();
    return removal;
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
        m_countReadSinceShowing = true;
    }
    const qint64 count = CountRows(connection, {}, QStringLiteral("Data"));
    m_countUnread = count < 0;
    if (m_countUnread) {
        m_countStale = true;
        m_list.setRefusedBeside(true);
        return count;
    }
    m_countStale = false;
    return count;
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
    m_countReadSinceShowing = false;
    return readAgain;
}

void ShownCardReads::Clear()
{
    m_unread.clear();
    m_goneNotice.clear();
    m_countUnread = false;
    m_countStale = false;
    m_countReadSinceShowing = false;
    m_list.setRefusedBeside(false);
}

} // namespace vantix::database
