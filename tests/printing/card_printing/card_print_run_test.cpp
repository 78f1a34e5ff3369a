/*
 * Tests the recording of a print run. CardNamesText names the cards a message is about, and
 * RunPrintRecords writes each printed card's date and status while collecting the ones it could
 * not write, so that tell() shows a single message at the run's end. The RunPrintRecording fixture
 * runs on each database engine, adds three cards, and can open a second connection that holds a
 * write lock on them until it rolls back. The connection's count of lock waits shows how often the
 * run waited.
 */
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "foundation/messages/message_sink.h"
#include "printing/card_printing/card_print_run.h"
#include "tests/database/card_db_fixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace vantix::printing {
namespace {

TEST(CardPrintRunNames, CardsAreNamedByNumberThenByCardIdAndPastFiftyCounted)
{
    // A card with a number is named after "kortnummer"; a card without one is named by its CardID.
    EXPECT_EQ(CardNamesText({{QStringLiteral("A1"), 7}}), "kortnummer A1");
    EXPECT_EQ(CardNamesText({{QString(), 7}}), "CardID 7");
    // Numbered cards come first in their own order (A1, A3), and cards without a number follow by
    // CardID, whatever the input order.
    EXPECT_EQ(CardNamesText({{QStringLiteral("A1"), 7}, {QString(), 8}, {QStringLiteral("A3"), 9}}),
              "kortnummer A1, A3, CardID 8");
    QList<CardName> many;
    // 53 numbered cards: the first 50 are named, and the remaining 3 are counted as "och 3 till".
    for (int i = 1; i <= 53; ++i)
        many << CardName{QString::number(i), i};
    const QString text = CardNamesText(many);
    EXPECT_TRUE(text.startsWith("kortnummer 1, 2, 3, ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(", 49, 50 och 3 till")) << text.toStdString();
}

// The cards of a PDF run recorded once its file is written, on a real
// database beside another workstation's lock held on them.
class RunPrintRecording : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        test::CardDbTest::SetUp();
        // The base SetUp may skip the engine or fail, and adding cards then would have no database
        // to work on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // All three cards start at status 2 with no print date; the third has an empty number so
        // that messages name it by CardID.
        for (const char *number : {"R-1", "R-2", ""})
            cards << addCard({{"PersonID", 5}, {"Status", 2}, {"CardNumber", QString::fromLatin1(number)}});
    }
    bool postgres() const { return GetParam() == test::Engine::PostgreSql; }
    // Another workstation holds every card (SQLite: the file) until the
    // returned connection rolls back.
    std::unique_ptr<database::DbConnection> holdCards()
    {
        std::unique_ptr<database::DbConnection> other = db.open();
        EXPECT_TRUE(other);
        if (!other)
            return other;
        // On SQLite, BEGIN IMMEDIATE takes the file's write lock. On PostgreSQL, FOR UPDATE locks
        // every card row. Either is held until the returned connection rolls back.
        test::Exec(*other, postgres() ? "BEGIN" : "BEGIN IMMEDIATE");
        if (postgres())
            test::Exec(*other, "SELECT \"CardID\" FROM \"Data\" FOR UPDATE");
        return other;
    }
    int recorded()
    {
        // Counts each card that shows any sign of being recorded: a print date set, or a status
        // moved away from 2.
        return test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Printed\" IS NOT NULL OR \"Status\" <> 2");
    }
    QStringList told() const
    {
        QStringList texts;
        for (const MessageRequest &m : messages.shown())
            texts << m.text;
        return texts;
    }

    QList<qint64> cards;
};

TEST_P(RunPrintRecording, BesideAHeldLockTheFirstCardWaitsAndTheRunTellsOnceWhichCardsAreNotRecorded)
{
    constexpr int kLockWait = 500;
    // A short lock wait keeps the test quick, and the expected text below quotes this same value.
    ASSERT_TRUE(c->setLockWait(kLockWait));
    const std::unique_ptr<database::DbConnection> other = holdCards();
    ASSERT_TRUE(other);
    RunPrintRecords records;
    const database::LockWaitsMade before = c->lockWaitsMade();
    int refused = 0;
    for (qint64 card : cards) {
        database::RowBuffer row(*c);
        // record returns false when the write is refused; the row is still read, so its key
        // matches the card.
        refused += !records.record(row, card, true);
        EXPECT_EQ(row.key(), card) << "the card is read for its event";
    }
    const database::LockWaitsMade after = c->lockWaitsMade();
    // The lock is released only after all three attempts, so every one of them meets it.
    test::Exec(*other, "ROLLBACK");

    // All three cards were refused, and lockedOrLost marks the run for the message.
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(records.lockedOrLost());
    // Counted as each write is refused, which no load on the machine changes.
    EXPECT_EQ(after.whole - before.whole, 1) << "the first card met the lock; the later ones did not wait again";
    EXPECT_EQ(after.brief - before.brief, 0);
    EXPECT_EQ(recorded(), 0);
    EXPECT_TRUE(told().isEmpty()) << "nothing is told before the run's end";
    records.tell();
    // The message names R-1 and R-2 by number and the third card by CardID, then adds the
    // lock-wait text for 500 ms.
    EXPECT_EQ(told(), QStringList{QStringLiteral("Korten är utskrivna, men utskriftsdatum, kortstatus kunde inte "
                                                 "sparas i posterna för 3 kort: kortnummer R-1, R-2, CardID %1."
                                                 "\r\n\r\n")
                                      .arg(cards[2]) +
                                  database::LockWaitText(kLockWait)});
}

TEST_P(RunPrintRecording, WithoutALockEveryCardIsRecordedAndNothingIsTold)
{
    RunPrintRecords records;
    for (qint64 card : cards) {
        database::RowBuffer row(*c);
        // With no lock, each record succeeds, and tell() then has nothing to show.
        EXPECT_TRUE(records.record(row, card, true));
    }
    records.tell();
    EXPECT_FALSE(records.lockedOrLost());
    EXPECT_EQ(recorded(), 3);
    EXPECT_TRUE(told().isEmpty()) << told().join(" | ").toStdString();
}

// A card another workstation deleted is gone, not a record that failed: the
// run that drew it tells it so; the cards after it are still recorded, as no
// lock stopped the run.
TEST_P(RunPrintRecording, AGoneCardIsLeftForTheRunToTellAndTheOthersAreRecorded)
{
    // The first card is deleted through the test's own connection before the run reaches it.
    test::Exec(*c, "DELETE FROM \"Data\" WHERE \"CardID\" = ?", {cards[0]});
    RunPrintRecords records;
    QList<bool> results;
    QList<bool> foundGone;
    for (qint64 card : cards) {
        database::RowBuffer row(*c);
        results << records.record(row, card, true);
        // A gone card shows as a row that opened but holds nothing, unlike a card whose write was
        // refused.
        foundGone << (row.isOpen() && row.isEmpty());
    }
    records.tell();
    // The gone card's record fails, yet lockedOrLost stays false and tell() shows nothing, leaving
    // the telling to the run; the other two cards are recorded.
    EXPECT_EQ(results, (QList<bool>{false, true, true}));
    EXPECT_EQ(foundGone, (QList<bool>{true, false, false}));
    EXPECT_FALSE(records.lockedOrLost());
    EXPECT_EQ(recorded(), 2);
    EXPECT_TRUE(told().isEmpty()) << told().join(" | ").toStdString();
}

} // namespace
} // namespace vantix::printing

using vantix::printing::RunPrintRecording;
// Runs the fixture's tests once for each database engine.
INSTANTIATE_ON_ENGINES(RunPrintRecording);
