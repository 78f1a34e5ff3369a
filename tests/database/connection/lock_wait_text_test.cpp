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
    constexpr int kTestLockWait = 600;
    std::optional<ShortLockWait> lockTime(std::in_place, *c, kTestLockWait);
    std::optional<ShortLockWait> brief;
    const struct
    {
        const char *step;
        std::function<void()> before;
        int wait;
    } steps[] = {
        {"the lock time", [] {}, kTestLockWait},
        {"the short wait", [&] { brief.emplace(*c); }, kShortLockWaitMilliseconds},
        {"the lock time after the short wait", [&] { brief.reset(); }, kTestLockWait},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.before();
        qint64 ms = 0;
        EXPECT_EQ(refused(ms), LockWaitText(step.wait));
        EXPECT_GE(ms, step.wait - 50) << "the statement waited less than its text says";
        // The longer wait it could have made instead is the connection's
        // own: a bound the machine's load does not reach.
        EXPECT_LT(ms, kLockWaitMilliseconds) << "the connection's own lock time was waited";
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
        const char *later = nullptr; // run after the refusal, before the message
    } cases[] = {
        {"a plain write", false, false, kLockWaitMilliseconds},
        {"a write in a read transaction", true, false, 0},
        {"a write under the short wait", false, true, kShortLockWaitMilliseconds},
        {"a write under the short wait, then a read", false, true, kShortLockWaitMilliseconds, "SELECT x FROM t"},
        {"a write in a read transaction, then a read", true, false, 0, "SELECT x FROM t"},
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
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(q.exec(QStringLiteral("UPDATE t SET x = 2")));
        const qint64 ms = clock.elapsed();
        const QSqlError error = q.lastError();
        if (k.readFirst)
            Exec(*c, "ROLLBACK");
        if (k.later)
            Exec(*c, QString::fromLatin1(k.later));
        EXPECT_EQ(DbFailureReason(*c, error, error.text()), LockWaitText(k.waited));
        EXPECT_GE(ms, k.waited - 50) << "the write waited less than its text says";
        // More than the text says is the next longer wait: the connection's
        // lock time, or that one twice.
        EXPECT_LT(ms, k.waited == kLockWaitMilliseconds ? 2 * kLockWaitMilliseconds : kLockWaitMilliseconds)
            << "the write waited more than its text says";
        Exec(*other, "ROLLBACK");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedStatementText, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         EngineName);

} // namespace
} // namespace vantix::test
