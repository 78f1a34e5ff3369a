#pragma once

#include "database/cards/record_operations.h"
#include "database/sql/sql_query.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QSqlError;
class QSqlQueryModel;

// What the main window reads beside the card list's rows: the current
// card (its row, pictures and notes) and the count of all cards. Beside
// another workstation's lock, once one of these reads or a page of the list
// was refused (the list knows the lock), each waits the short lock wait,
// not the whole one, until a showing reads them all again; a showing reads
// nothing after its first refusal, and what was refused is read again by
// the list's retry. Each read answers its own failure.
namespace vantix::database {

class DbConnection;
class KeyedPageModel;
class ShortLockWait;

class ShownCardReads
{
public:
    // The list whose lock-knowing these reads share (it must outlive them).
    explicit ShownCardReads(KeyedPageModel &list);

    // One card as a showing read it.
    struct Card
    {
        RowBuffer row;
        QImage photo;
        QImage signature;
        QString personNote;
        QString cardNote;
        // Why it could not be read, in the program's words; empty when it was.
        QString failure;
        // No card has its key any more.
        bool gone = false;
        bool read() const { return failure.isEmpty() && !gone; }
    };
    // Reads the card's row, its person's pictures and both notes, under the
    // short wait while the list knows the lock; the first read refused ends
    // it, and the card is then unread for that reason.
    Card ReadCard(DbConnection &connection, qint64 cardId);

    // The person's cards of the list's current row, under the rules, for a
    // showing that begins: a row or person's cards that could not be read
    // leave them empty (never those of the card shown before) and the card
    // unread; a card they lack that the database lacks too is marked gone
    // in the list. False when they could not be read.
    bool ReadRowsPersonCards(DbConnection *connection, QSqlQueryModel &personCards, int currentRow,
                             const SqlFragment &rules);
    // One person's cards under the rules into the model; false (why in
    // *error) when they could not be read, the model then left as it was.
    static bool ReadPersonCards(DbConnection &connection, QSqlQueryModel &personCards, qint64 personId,
                                const SqlFragment &rules, QSqlError *error);

    // What one showing of the current card answers; the panels only show it.
    struct Showing
    {
        // The person's cards had a card at the row asked: `card` was read.
        bool chosen = false;
        Card card;
        // Why the current card could not be read; empty when it was.
        QString unreadReason;
        // The card shown before went from the list (said once), or empty.
        QString goneNotice;
        // The count line's count of all cards, -1 when not read.
        qint64 allCards = -1;
        // Read again after the list knew the lock: another lock is told again.
        bool lockToldAgain = false;
    };
    // Shows the person's cards' row: the card whole (a card found gone is
    // marked so in the list), then the count, then the showing ends.
    Showing Show(DbConnection &connection, const QSqlQueryModel &personCards, int personRow);

    // The rows a view of the list shows and the card chosen beside them.
    struct ShownRows
    {
        int currentRow = -1;
        // The first and the last row on screen; -1 for none.
        int firstOnScreen = -1;
        int lastOnScreen = -1;
        // The card chosen in the person's cards; -1 for the list's own.
        qint64 chosenCard = -1;
    };
    // What reading the rows shown again answers; the panels only show it.
    struct ShownAgain
    {
        // The rows were read again and the card shown (not held back).
        bool read = false;
        // A page was refused: the rows held stay shown as they were, and
        // the list's retry comes.
        bool refused = false;
        // Nothing is left unread (what the list's retry asks).
        bool done = false;
        // The list's current row now (the row after a card gone).
        int currentRow = -1;
        // The person's cards' row of the card shown: the one chosen while
        // that card is still there and the person's, else the list's card.
        int personRow = -1;
        Showing showing;
    };
    // Reads again, in this order, what another workstation may have changed
    // meanwhile: the current row's page (refused, nothing more is read), the
    // other rows held let go, the rows on screen, the cards found gone taken
    // out, the count of all cards once (where the list lists more rows than
    // that, the table's keys once more, and the cards it lacks taken out),
    // then the person's cards and the card. With `shortWait` all of it waits
    // the short lock wait, as after a refusal: beside a lock the list does
    // not know yet nothing waits the whole wait, and the retry reads it again.
    ShownAgain ReadShownAgain(DbConnection &connection, QSqlQueryModel &personCards, const SqlFragment &rules,
                              const ShownRows &shown, bool shortWait);
    // The list's retry: the count is read again; unless `held` (a command or
    // a window in front: the next retry), the rows shown are read again.
    ShownAgain Retry(DbConnection &connection, QSqlQueryModel &personCards, const SqlFragment &rules,
                     const ShownRows &shown, bool held);

    // The rows of the cards found gone taken out of the list.
    struct Removal
    {
        // The current card's row now, or when it went the row that followed it.
        int currentRow = 0;
        bool currentGone = false;
        int removed = 0;
    };
    // Takes the cards found gone out of the list; the current card stays
    // current (gone, the next showing says so once). The count of all cards
    // is read at its next showing, unless it was read since the last one.
    Removal RemoveGone(int currentRow);

    // Emplaces the short wait in `wait` while the list knows the lock.
    void ShortenWhileLockKnown(DbConnection &connection, std::optional<ShortLockWait> &wait) const;

    // A showing of the current card begins: nothing of it is unread yet.
    void ReadBegins() { m_unread.clear(); }
    // The current card, or what goes with it, could not be read (why, in
    // the program's words).
    void NotRead(const QString &reason);
    bool cardUnread() const { return !m_unread.isEmpty(); }
    const QString &unreadReason() const { return m_unread; }

    // The count of all cards for the count line, -1 when it could not be
    // read: always the database's at its last read, read again once after
    // the list knew a lock, and at the first removal of cards found gone
    // since the last showing; not read after the current card could not be
    // (the retry reads it then).
    qint64 CountAllCards(DbConnection &connection);
    bool countUnread() const { return m_countUnread; }
    // The count of all cards is read from the database at its next showing.
    void CountChanged() { m_countStale = true; }
    // The count line's figure beside rows just taken out of the list.
    qint64 CountBesideRemoval(DbConnection &connection) { return CountAllCards(connection); }
    // The count reads made of the database, for measuring.
    qint64 countReads() const { return m_countReads; }

    // The card shown was taken out of the list as gone: the next showing
    // says so once.
    void ShownCardGone();
    // The words of a card shown that is gone, taken by the showing that
    // tells them; empty when none.
    QString TakeGoneNotice() { return std::exchange(m_goneNotice, QString()); }
    static QString GoneNoticeText();

    // A showing of the current card and the count ended. True when the list
    // knew the lock and both were read now: another lock is told again.
    bool ShowingEnded();
    // The list's retry comes (it comes only after a refusal): the count is
    // read from the database at its next showing.
    void RetryComes() { m_countStale = true; }
    // Everything of an earlier connection let go.
    void Clear();

private:
    KeyedPageModel &m_list;
    QString m_unread;           // why the current card could not be read; empty when it was
    QString m_goneNotice;       // the card shown went, not told yet
    bool m_countUnread = false; // the count line's last read failed or was left for the retry
    bool m_countStale = false;  // the kept count may not be the database's
    bool m_countReadSinceShowing = false; // read from the database since the last showing ended
    qint64 m_countReads = 0;
};

} // namespace vantix::database
