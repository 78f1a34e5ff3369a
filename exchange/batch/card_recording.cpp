#include "exchange/batch/card_recording.h"

#include "database/bulk_changes/bulk_changes.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "foundation/language/language.h"
#include "foundation/progress/progress_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <optional>

namespace vantix::exchange {

namespace {

// A save waiting for SQLite's file lock looks again at least every 100 ms
// (SQLite's own busy handler and the program's); a pause a little longer
// between two transactions lets it in, where the next transaction would
// otherwise take the lock again before it looked.
constexpr int kSqliteLockPauseMilliseconds = 125;

void letOthersWrite(bool windowShown)
{
    QElapsedTimer pause;
    pause.start();
    if (windowShown)
        QCoreApplication::processEvents();
    const qint64 left = kSqliteLockPauseMilliseconds - pause.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

// The progress window with Cancel, shown once the run has taken a moment
// (or at once), counting the cards done.
class RecordingProgress
{
public:
    RecordingProgress(const CardRecording &how, qsizetype cards)
        : m_caption(how.caption)
        , m_cards(int(cards))
        , m_start(ProgressClockNow())
    {
        if (how.progressAtOnce && cards > 0)
            open(0);
    }
    ~RecordingProgress()
    {
        if (m_shown)
            CloseProgress();
    }
    RecordingProgress(const RecordingProgress &) = delete;
    RecordingProgress &operator=(const RecordingProgress &) = delete;

    bool shown() const { return m_shown; }
    // After the done-th card; false once the user cancelled.
    bool step(int done)
    {
        if (m_shown) {
            AdvanceProgress();
            return !ProgressAborted;
        }
        if (done < m_cards && ProgressClockNow() - m_start >= kRecordingMomentMilliseconds)
            open(done);
        return !m_shown || !ProgressAborted;
    }

private:
    void open(int done)
    {
        StartProgressWithCancel(m_caption, m_cards,
                                TranslateText(QStringLiteral("Cancel"), QStringLiteral("Avbryt")));
        m_shown = true;
        for (int i = 0; i < done; ++i)
            AdvanceProgress();
    }

    QString m_caption;
    int m_cards = 0;
    qint64 m_start = 0;
    bool m_shown = false;
};

} // namespace

CardWriteResult RecordCards(database::DbConnection &connection, const QList<qint64> &cardIds,
                            const CardChange &change, const CardRecording &how)
{
    CardWriteResult result;
    const qsizetype total = cardIds.size();
    RecordingProgress progress(how, total);
    // SQLite's write lock is the whole file's: between two transactions a
    // waiting save on another workstation gets its turn.
    const bool fileLock = connection.dialect().kind() == database::DialectKind::Sqlite;
    std::optional<database::ShortLockWait> brief;
    bool lockTold = false;
    qsizetype next = 0;
    bool stop = false;
    while (next < total && !stop) {
        if (next > 0 && fileLock)
            letOthersWrite(progress.shown());
        database::BulkChange batch(connection);
        if (!batch.began()) {
            result.lastError = batch.failureText();
            break;
        }
        QList<qint64> written;
        int tried = 0;
        const qint64 began = ProgressClockNow();
        do {
            const qint64 id = cardIds[next++];
            ++tried;
            batch.beginRow();
            database::RowBuffer card(connection);
            const bool ok = card.open(id) && !card.isEmpty() && card.edit() && change(card) && card.postUnread();
            bool locked = false;
            if (ok) {
                written << id;
            } else {
                card.cancel();
                ++result.failed;
                const bool gone = card.isOpen() && card.isEmpty();
                result.gone += gone;
                locked = !gone && database::LastDbErrorBusy(connection);
                // A lock is told with the wait of the card it first refused:
                // the cards after it waited only the short wait, which says
                // less of how long the lock was held.
                if (!(locked && lockTold))
                    result.lastError = !gone ? database::LastDbErrorTold(connection)
                                       : result.gone > 1
                                           ? TranslateText(QStringLiteral("The cards no longer exist."),
                                                           QStringLiteral("Korten finns inte längre."))
                                           : TranslateText(QStringLiteral("The card no longer exists."),
                                                           QStringLiteral("Kortet finns inte längre."));
                lockTold = lockTold || locked;
            }
            batch.endRow(ok);
            // Made after the savepoint's rollback, which would undo it.
            if (locked && !brief)
                brief.emplace(connection);
            if (!ok && how.oneTry)
                stop = true;
            if (!progress.step(int(next)) && next < total) {
                result.cancelled = true;
                stop = true;
            }
        } while (!stop && next < total && tried < kCardsPerTransaction &&
                 ProgressClockNow() - began < kTransactionMilliseconds);
        if (batch.commit()) {
            result.written += int(written.size());
            result.writtenIds << written;
        } else {
            result.failed += int(written.size());
            result.lastError = batch.failureText();
            stop = true;
        }
    }
    const int left = int(total - next);
    if (result.cancelled)
        result.notTried = left;
    else
        result.failed += left;
    return result;
}

} // namespace vantix::exchange
