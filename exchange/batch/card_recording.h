#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vantix::database {
class DbConnection;
class RowBuffer;
} // namespace vantix::database

// One change written to many cards, each read and written by its CardID:
// marking them delivered, produced or invoiced. The cards go in short
// transactions, so that another workstation's save waits for one of them at
// most, never for the whole run; each card is kept to a savepoint of its
// own, so that one that cannot be written undoes none of the others.
namespace vantix::exchange {

// A transaction holds at most this many cards, or what this many
// milliseconds write, whichever comes first.
inline constexpr int kCardsPerTransaction = 500;
inline constexpr int kTransactionMilliseconds = 250;
// A run that has taken this long shows the progress window, with Cancel.
inline constexpr int kRecordingMomentMilliseconds = 500;

// The cards written and those that could not be.
struct CardWriteResult
{
    int written = 0;
    int failed = 0;
    int gone = 0; // of the failed: cards that no longer exist
    QString lastError;
    // Cancel pressed in the progress window: the cards written before it
    // stay written, notTried cards were left as they were.
    bool cancelled = false;
    int notTried = 0;
    // The cards written, in the order given.
    QList<qint64> writtenIds;
};

// Sets the card's new values; false when one cannot be set.
using CardChange = std::function<bool(database::RowBuffer &card)>;

struct CardRecording
{
    QString caption; // the progress window's
    // The window from the first card, not only once the run takes more
    // than a moment.
    bool progressAtOnce = false;
    // The first card that cannot be written ends the run: the cards after it
    // count as failed, untried (each would wait the same lock).
    bool oneTry = false;
};

// Writes the change to each card in the given order. A card that is gone,
// or whose row changed since it was read, or that the database refuses,
// counts as failed and the others go on; a transaction that cannot begin or
// commit ends the run, its cards and the rest counted as failed (the next
// would wait the same lock, or find the same server gone). After a card
// refused for another workstation's lock, the rest of the run waits for
// such a lock briefly.
CardWriteResult RecordCards(database::DbConnection &connection, const QList<qint64> &cardIds,
                            const CardChange &change, const CardRecording &how);

} // namespace vantix::exchange
