#include "database/connection/db_connection.h"
#include "foundation/format_settings.h"
#include "tests/database/test_databases.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The text of a statement refused for another workstation's lock names the
// wait that statement made: the connection's lock time, the short wait in
// force while a ShortLockWait lives, or none where it was refused at once.
namespace vantix::test {
namespace {

using namespace vantix::database;

TEST(LockWaitText, NamesTheWaitInSecondsOrNoneWhenThereWasNone)
{
    const ScopedFormat swedish{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    const struct
    {
        int ms;
        QString text;
    } cases[] = {
        {kLockWaitMilliseconds,
         QStringLiteral(
             "En annan arbetsstation höll uppgifterna låsta i mer än 5 sekunder (till exempel under en "
             "import). Försök igen om en stund.")},
        {kShortLockWaitMilliseconds,
         QStringLiteral(
             "En annan arbetsstation höll uppgifterna låsta i mer än 0,25 sekunder (till exempel under "
             "en import). Försök igen om en stund.")},
        {0, QStringLiteral(
                "En annan arbetsstation höll uppgifterna låsta (till exempel under en import). Försök "
                "igen om en stund.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LockWaitText(c.ms), c.text) << c.ms;
}

class RefusedStatementText : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        c = db.open();
        other = db.open();
        ASSERT_TRUE(c && other);
        Exec(*c, "CREATE TABLE t (x INTEGER)");
        Exec(*c, "INSERT INTO t VALUES (1)");
        if (GetParam() == Engine::Sqlite) {
            Exec(*other, "BEGIN IMMEDIATE");
        } else {
            Exec(*other, "BEGIN");
            Exec(*other, "SELECT x FROM t FOR UPDATE");
        }
    }
    void TearDown() override
    {
        if (other)
            Exec(*other, "ROLLBACK");
    }

    // A change the other connection's lock refuses: what the user is told,
    // and how long the statement waited.
    QString refused(qint64 &ms)
    {
        QSqlQuery q(c->database());
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(q.exec(QStringLiteral("UPDATE t SET x = 2")));
        ms = clock.elapsed();
        return DbFailureReason(*c, q.lastError(), q.lastError().text());
    }

    TestDatabase db{GetParam()};
    ScopedFormat swedish{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    std::unique_ptr<DbConnection> c;
    std::unique_ptr<DbConnection> other;
};

TEST_P(RefusedStatementText, NamesTheWaitTheStatementMade)
{
    // A lock time of the test's own, then the short wait inside it, then
    // the lock time back.
    constexpr int kTestLockWait = 400;
    ASSERT_TRUE(c->setLockWait(kTestLockWait));
    std::optional<ShortLockWait> brief;
    const struct
    {
        const char *step;
        std::function<void()> before;
        int wait;
        LockWaitsMade counted; // the refusal, by the wait in force
    } steps[] = {
        {"the lock time", [] {}, kTestLockWait, {1, 0}},
        {"the short wait", [&] { brief.emplace(*c); }, kShortLockWaitMilliseconds, {0, 1}},
        {"the lock time after the short wait", [&] { brief.reset(); }, kTestLockWait, {1, 0}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.before();
        const LockWaitsMade before = c->lockWaitsMade();
        qint64 ms = 0;
        EXPECT_EQ(refused(ms), LockWaitText(step.wait));
        const LockWaitsMade after = c->lockWaitsMade();
        EXPECT_GE(ms, step.wait - 50) << "the statement waited less than its text says";
        // The wait it made, counted by the connection's own busy handler or
        // the server as it refused: no load on the machine changes it, and a
        // wait SQLite's own timeout made instead is not counted.
        EXPECT_EQ(after.whole - before.whole, step.counted.whole) << "whole lock waits";
        EXPECT_EQ(after.brief - before.brief, step.counted.brief) << "short waits";
        // The server's wait, where the text names what the connection was
        // told: the program's lock time is over ten times this test's.
        EXPECT_LT(ms, kLockWaitMilliseconds) << "the program's own lock time was waited";
    }
}

// Each statement refused is counted by the wait it made: the connection's
// whole lock wait (shortened here with its busy handler kept), or the short
// wait of a ShortLockWait alive then; a statement that runs counts nothing.
TEST_P(RefusedStatementText, IsCountedByTheWaitItMade)
{
    constexpr int kTestLockWait = 300;
    ASSERT_TRUE(c->setLockWait(kTestLockWait));
    EXPECT_EQ(c->lockWait(), kTestLockWait);
    const LockWaitsMade start = c->lockWaitsMade();
    qint64 ms = 0;
    EXPECT_EQ(refused(ms), LockWaitText(kTestLockWait));
    EXPECT_GE(ms, kTestLockWait - 50);
    // Over ten times this test's lock time, which the count does not tell.
    EXPECT_LT(ms, kLockWaitMilliseconds) << "the whole wait was not shortened";
    {
        ShortLockWait brief(*c);
        refused(ms);
        refused(ms);
    }
    QSqlQuery read(c->database());
    EXPECT_TRUE(read.exec(QStringLiteral("SELECT x FROM t")) && read.next());
    const LockWaitsMade made = c->lockWaitsMade();
    EXPECT_EQ(made.whole - start.whole, 1);
    EXPECT_EQ(made.brief - start.brief, 2);
}

// On SQLite the text says the wait the refused write really made: the lock
// time it waited out, the short wait, or none where SQLite refused at once
// (a read transaction that wants to write while another connection holds
// the write lock), also after the refused transaction is rolled back and
// after a later statement that ran before the message was made.
TEST(RefusedSqliteWrite, SaysTheWaitItReallyMade)
{
    TestDatabase db{Engine::Sqlite};
    SKIP_WITHOUT_DATABASE(db);
    const ScopedFormat swedish{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    {
        const auto setup = db.open();
        ASSERT_TRUE(setup);
        Exec(*setup, "CREATE TABLE t (x INTEGER)");
        Exec(*setup, "INSERT INTO t VALUES (1)");
    }
    const struct
    {
        const char *name;
        bool readFirst; // a read transaction open before the write
        bool shortWait;
        int waited; // the wait made, and the one the text names
        LockWaitsMade counted; // none where SQLite refused without waiting
        const char *later = nullptr; // run after the refusal, before the message
    } cases[] = {
        {"a plain write", false, false, kLockWaitMilliseconds, {1, 0}},
        {"a write in a read transaction", true, false, 0, {0, 0}},
        {"a write under the short wait", false, true, kShortLockWaitMilliseconds, {0, 1}},
        {"a write under the short wait, then a read", false, true, kShortLockWaitMilliseconds, {0, 1},
         "SELECT x FROM t"},
        {"a write in a read transaction, then a read", true, false, 0, {0, 0}, "SELECT x FROM t"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const auto c = db.open();
        const auto other = db.open();
        ASSERT_TRUE(c && other);
        std::optional<ShortLockWait> brief;
        if (k.shortWait)
            brief.emplace(*c);
        if (k.readFirst) {
            Exec(*c, "BEGIN");
            Exec(*c, "SELECT x FROM t");
        }
        Exec(*other, "BEGIN IMMEDIATE");
        QSqlQuery q(c->database());
        const LockWaitsMade before = c->lockWaitsMade();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(q.exec(QStringLiteral("UPDATE t SET x = 2")));
        const qint64 ms = clock.elapsed();
        const LockWaitsMade after = c->lockWaitsMade();
        const QSqlError error = q.lastError();
        if (k.readFirst)
            Exec(*c, "ROLLBACK");
        if (k.later)
            Exec(*c, QString::fromLatin1(k.later));
        EXPECT_EQ(DbFailureReason(*c, error, error.text()), LockWaitText(k.waited));
        EXPECT_GE(ms, k.waited - 50) << "the write waited less than its text says";
        // More than the text says is the next longer wait, or that one
        // twice: the waits counted as the busy handler gave up, which no
        // load on the machine changes.
        EXPECT_EQ(after.whole - before.whole, k.counted.whole) << "whole lock waits";
        EXPECT_EQ(after.brief - before.brief, k.counted.brief) << "short waits";
        Exec(*other, "ROLLBACK");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedStatementText, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         EngineName);

} // namespace
} // namespace vantix::test
