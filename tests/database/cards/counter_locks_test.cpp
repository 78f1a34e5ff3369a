#include "database/cards/card_numbers.h"
#include "database/cards/counter_blocks.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "tests/database/card_db_fixture.h"

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

// Counters read inside a save's transaction on two connections at once:
// the second waits for the first and takes the next number, on both
// engines (SQLite locks the file, PostgreSQL the counter's row).
using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

using CounterLocksTest = CardDbTest;

struct CounterCase
{
    const char *name;
    std::function<QString(DbConnection &)> take;
    std::function<QString(const QString &)> next;
};

const CounterCase kCounters[] = {
    {"card number", [](DbConnection &c) { return NextCardNumber(c, true); }, NextNumberText},
    {"PersonID",
     [](DbConnection &c) {
         const qint64 id = NextPersonID(c);
         return id < 0 ? QString() : QString::number(id);
     },
     [](const QString &n) { return QString::number(n.toLongLong() + 1); }},
    {"field counter", [](DbConnection &c) { return TakeFieldCounter(c, QStringLiteral("Field1")); },
     NextNumberText},
};

TEST_P(CounterLocksTest, EachCounterReadInASaveWaitsForTheSaveBeforeItAndTakesTheNextNumber)
{
    Exec(*c, "UPDATE \"Fields\" SET \"propData\" = '0041' WHERE \"Name\" = 'Field1'");
    // No System row of either counter yet: the first two writers make it.
    for (const CounterCase &counter : kCounters) {
        SCOPED_TRACE(counter.name);
        TransactionScope first(*c);
        ASSERT_TRUE(first.ok());
        const QString taken = counter.take(*c);
        ASSERT_FALSE(taken.isEmpty()) << LastDbError().toStdString();

        std::promise<void> started;
        QString second, error;
        bool committed = false;
        std::chrono::steady_clock::time_point secondDone;
        std::thread other([&] {
            const auto connection = db.open();
            started.set_value();
            TransactionScope save(*connection);
            second = counter.take(*connection);
            error = LastDbError();
            committed = save.ok() && save.commit();
            secondDone = std::chrono::steady_clock::now();
        });
        started.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto firstCommit = std::chrono::steady_clock::now();
        ASSERT_TRUE(first.commit());
        other.join();
        EXPECT_TRUE(committed) << error.toStdString();
        EXPECT_EQ(second, counter.next(taken)) << error.toStdString();
        EXPECT_GE(secondDone, firstCommit) << "the second save did not wait for the first";
    }
}

TEST_P(CounterLocksTest, BlocksOfNumbersEndWhereTheirLastNumberUsedEnds)
{
    {
        CounterBlocks blocks(*c, 10);
        EXPECT_EQ(blocks.nextPersonId(), 1);
        EXPECT_EQ(blocks.nextCardNumber(), "0001");
        EXPECT_EQ(blocks.nextPersonId(), 2);
        EXPECT_EQ(blocks.nextCardNumber(), "0002");
        // Taken meanwhile on another workstation: after the block.
        const auto other = db.open();
        EXPECT_EQ(NextPersonID(*other), 11);
    }
    // The unused end went back where nobody took numbers after it.
    EXPECT_EQ(NextCardNumber(*c, true), "0003");
    EXPECT_EQ(NextPersonID(*c), 12);
}

INSTANTIATE_ON_ENGINES(CounterLocksTest);

// PostgreSQL: a counter held by another connection past the lock wait.
class CounterLockWaitTest : public CardDbTest
{
};

TEST_P(CounterLockWaitTest, ACounterHeldPastTheLockWaitIsToldAsBusyWithinIt)
{
    const auto holder = db.open();
    TransactionScope hold(*holder);
    ASSERT_EQ(NextCardNumber(*holder, true), "0001");
    ASSERT_GT(NextPersonID(*holder), 0);

    // Inside a save: told once, after the wait, as the lock's and not as a
    // changed counter.
    for (const CounterCase &counter : {kCounters[0], kCounters[1]}) {
        SCOPED_TRACE(counter.name);
        QElapsedTimer timer;
        timer.start();
        const LockWaitsMade before = c->lockWaitsMade();
        TransactionScope save(*c);
        EXPECT_EQ(counter.take(*c), "");
        const LockWaitsMade after = c->lockWaitsMade();
        EXPECT_GE(timer.elapsed(), kLockWaitMilliseconds - 500);
        // Counted as the server refuses the statement, which no load changes.
        EXPECT_EQ(after.whole - before.whole, 1) << "one lock wait, not one for each try";
        EXPECT_EQ(after.brief - before.brief, 0);
        EXPECT_TRUE(LastDbErrorBusy(*c)) << LastDbError().toStdString();
    }
    hold.rollback();
}

INSTANTIATE_TEST_SUITE_P(PostgreSql, CounterLockWaitTest, testing::Values(vantix::test::Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
