// "Alla i listan..." chosen from the print button's drop-down while another
// workstation holds the database so that it cannot be read (SQLite: its
// BEGIN EXCLUSIVE with a write pending; PostgreSQL: LOCK TABLE in ACCESS
// EXCLUSIVE MODE): the run stops at the first card it cannot read, tells
// that once with the lock's words after one lock wait, prints nothing, and
// the list shows what it showed. Once the lock is gone the same choice
// prints the cards and comes back to the row it started on. A lock met in
// the middle of the run stops it there, after one lock wait too, in
// "Klara för tillverkning..." as well.
#include "tests/app/commands/print_button_lock_fixture.h"

#include <QTableView>

#include <algorithm>
#include <set>

namespace vantix::app {
namespace {

using PrintAllBesideLock = PrintButtonLockTest;

TEST_P(PrintAllBesideLock, StopsAtTheFirstCardItCannotReadWaitsOnceAndTellsOnce)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QTableView *grid = window->cardList().ui().DBGrid1;
    const QStringList shown = listShown();
    const std::set<qint64> cards = personsCards();
    ASSERT_FALSE(cards.empty());

    ASSERT_NO_FATAL_FAILURE(hold());
    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    choosePrintAll();
    const database::LockWaitsMade after = project().lockWaitsMade();
    // What the window shows while the lock is still held.
    EXPECT_EQ(listShown(), shown) << "the list shows what it showed";
    EXPECT_EQ(personsCards(), cards) << "the person's cards as they were";
    EXPECT_FALSE(window->cards().currentCardUnread()) << window->cards().currentCardUnreadReason().toStdString();
    releaseTheDatabase();

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    const QStringList said = shownSince(told);
    ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said[0], CardNotReadText(database::LockWaitText(kLockWait)));
    EXPECT_EQ(messages.shown()[told].icon(), MbIconWarning) << "not done: a warning";
    EXPECT_EQ(pdfFiles(), QStringList()) << "no card printed";
    EXPECT_EQ(printedCards(run), 0) << "no card recorded as printed";
    EXPECT_TRUE(window->ui.btPrint->isEnabled());

    // The lock gone, the same choice prints the three cards from the fifth
    // and comes back to it.
    const std::size_t again = messages.shown().size();
    choosePrintAll();
    EXPECT_EQ(pdfFiles().size(), 1) << shownSince(again).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(printedCards(run), kRunCards);
    EXPECT_EQ(grid->currentIndex().row(), kStartRow);
    EXPECT_EQ(shownSince(again).filter(QStringLiteral("kunde inte")), QStringList());
}

// The other workstation takes its lock once the run's first card is drawn:
// the next card's row and the card itself are refused, and the run stops
// there. The first card is in the file, not recorded (the lock holds its
// row), and the whole command makes one full lock wait.
TEST_P(PrintAllBesideLock, ALockTakenAfterTheFirstCardStopsTheRunAtTheNextAfterOneLockWait)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QTableView *grid = window->cardList().ui().DBGrid1;
    QList<qint64> handed;
    holdAfterTheFirstCard(handed);

    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    choosePrintAll();
    const database::LockWaitsMade after = project().lockWaitsMade();
    const int current = grid->currentIndex().row();
    releaseTheDatabase();
    exchange::SetCardRecordPrinter({});

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    EXPECT_EQ(handed, QList<qint64>{run[0]}) << "no card it could not read is printed";
    EXPECT_EQ(pdfFiles().size(), 1) << "the first card's file";
    EXPECT_EQ(printedCards(run), 0) << "the first card's row was held";
    const QStringList said = shownSince(told);
    EXPECT_EQ(said.filter(QStringLiteral("kunde inte sparas")).size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("Kortet kunde inte läsas.")),
              QStringList{CardNotReadText(database::LockWaitText(database::kShortLockWaitMilliseconds))})
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(current, kStartRow) << "back on the row the run started on";
}

// "Klara för tillverkning..." whose cards were read before another
// workstation took its lock, after the run's first card: the run stops at
// the next card, says so once, asks nothing about a status, and leaves the
// person's cards as they were, all after one lock wait.
TEST_P(PrintAllBesideLock, ReadyForProductionStopsAtALockTakenAfterItsFirstCardAfterOneLockWait)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QStringList ids;
    for (const qint64 card : run)
        ids << QString::number(card);
    test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Status\" = CASE WHEN \"CardID\" IN (%1) THEN 2 "
                                         "ELSE 1 END")
                              .arg(ids.join(QLatin1Char(','))));
    std::sort(run.begin(), run.end()); // the dialog's order
    const std::set<qint64> cards = personsCards();
    QList<qint64> handed;
    holdAfterTheFirstCard(handed);

    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    chooseReadyForProduction();
    const database::LockWaitsMade after = project().lockWaitsMade();
    EXPECT_EQ(personsCards(), cards) << "the person's cards as they were";
    releaseTheDatabase();
    exchange::SetCardRecordPrinter({});

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    EXPECT_EQ(handed, QList<qint64>{run[0]}) << "no card it could not read is printed";
    EXPECT_EQ(pdfFiles().size(), 1) << "the first card's file";
    EXPECT_EQ(printedCards(run), 0) << "the first card's row was held";
    const QStringList said = shownSince(told);
    EXPECT_EQ(said.filter(QStringLiteral("kunde inte sparas")).size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("Kortet kunde inte läsas.")),
              QStringList{CardNotReadText(database::LockWaitText(kLockWait))})
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said.filter(QStringLiteral("Vill du ändra status")), QStringList()) << "no card recorded to ask about";
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintAllBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
