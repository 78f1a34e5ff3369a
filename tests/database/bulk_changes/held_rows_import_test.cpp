#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "tests/common/resource_use.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSqlQuery>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>

// An update import on PostgreSQL beside other workstations that hold some
// of its cards (a change of many rows holding them with FOR UPDATE, an
// ordinary save holding one for a moment): the first held card waits the
// lock time, each later one only briefly, and is listed in the program's
// words; every card not held is stored.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace held_rows_import {

constexpr int kCards = 200;
// This workstation's lock time in these tests, set as the program sets a
// wait: shorter than the program's 5 s, the runs cost the same lock times.
constexpr int kLockWait = 2000;

QString cardNumber(int row)
{
    return QStringLiteral("K%1").arg(row, 3, 10, QLatin1Char('0'));
}

// True once another backend waits for a lock that this connection holds;
// false when none did within ten seconds.
bool waitUntilBlocking(DbConnection &holder)
{
    for (int tries = 0; tries < 5000; ++tries) {
        QSqlQuery q(holder.database());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                  "pg_backend_pid() = ANY(pg_blocking_pids(pid))")) &&
            q.next() && q.value(0).toInt() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Another workstation on a thread of its own: what it does runs there, on a
// connection of its own, while this thread imports.
class Workstation
{
public:
    Workstation(const TestDatabase &db, std::function<void(DbConnection &)> work)
        : m_thread([&db, work = std::move(work)] {
            auto c = db.open();
            if (c)
                work(*c);
        })
    {}
    ~Workstation() { m_thread.join(); }

private:
    std::thread m_thread;
};

class HeldRowsImport : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!db.skipReason().isEmpty())
            GTEST_SKIP() << db.skipReason().toStdString();
        c = db.open();
        ASSERT_TRUE(c);
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
        source = sourceDb.open();
        Exec(*source, "CREATE TABLE people (nr TEXT, first TEXT)");
        Exec(*c, "BEGIN");
        Exec(*source, "BEGIN");
        for (int row = 1; row <= kCards; ++row) {
            Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\") VALUES (?, ?, 'old')",
                 {row, cardNumber(row)});
            Exec(*source, "INSERT INTO people VALUES (?, ?)",
                 {cardNumber(row), QStringLiteral("Person %1").arg(row)});
        }
        Exec(*c, "COMMIT");
        Exec(*source, "COMMIT");
        ASSERT_TRUE(c->setLockWait(kLockWait));
        other = db.open();
    }

    // Every card's ClientNumber updated from the source, its name given the
    // run's mark; hook runs after each stored row's person note (card n is
    // person n).
    ImportResult updateAll(const QString &mark, const std::function<void(qint64 person)> &hook = {})
    {
        QSqlQuery rows(source->database());
        EXPECT_TRUE(rows.prepare(QStringLiteral("SELECT nr, first || ? AS first FROM people ORDER BY nr")));
        rows.addBindValue(QLatin1Char(' ') + mark);
        EXPECT_TRUE(rows.exec());
        ImportServices services = DirectImportServices(*c);
        const auto note = services.setPersonNote;
        services.setPersonNote = [&](qint64 person, const QString &text) {
            const bool ok = note(person, text);
            if (hook)
                hook(person);
            return ok;
        };
        return ImportRowsIntoData(QStringLiteral("ClientNumber={nr}\tField1={first}\tNotesPerson={first}"),
                                  rows, QStringLiteral("ClientNumber"), QStringLiteral("Field1\tNotesPerson"),
                                  *c, services, kCards);
    }
    // The cards whose name carries the mark.
    std::set<int> marked(const QString &mark)
    {
        std::set<int> rows;
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"ClientNumber\" FROM \"Data\" WHERE \"Field1\" LIKE '% ") +
                           mark + QLatin1Char('\'')));
        while (q.next())
            rows.insert(q.value(0).toString().mid(1).toInt());
        return rows;
    }
    // The other workstation holds these cards as a change of many rows does.
    void hold(const std::set<int> &rows)
    {
        Exec(*other, "BEGIN");
        QStringList numbers;
        for (const int row : rows)
            numbers << QLatin1Char('\'') + cardNumber(row) + QLatin1Char('\'');
        Exec(*other,
             "SELECT 1 FROM \"Data\" WHERE \"ClientNumber\" IN (" + numbers.join(',') + ") FOR UPDATE");
    }
    QString lockWaitShown()
    {
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SHOW lock_timeout")) && q.next());
        return q.value(0).toString();
    }

    TestDatabase db{Engine::PostgreSql};
    TestDatabase sourceDb{Engine::Sqlite};
    std::unique_ptr<DbConnection> c;
    std::unique_ptr<DbConnection> source;
    std::unique_ptr<DbConnection> other;
};

TEST_F(HeldRowsImport, HeldCardsWaitTheLockTimeOnceAndAreListedInTheProgramsWords)
{
    ScriptedMessages messages;
    vantix::test::ResourceUse free;
    const ImportResult sound = updateAll(QStringLiteral("a"));
    const qint64 freeMs = free.elapsedMs();
    ASSERT_EQ(sound.imported, kCards);
    ASSERT_EQ(messages.shown().size(), 0u);

    std::set<int> held;
    for (int row = 5; row <= kCards; row += 10)
        held.insert(row);
    hold(held);
    const LockWaitsMade before = c->lockWaitsMade();
    vantix::test::ResourceUse heldRun;
    const ImportResult r = updateAll(QStringLiteral("b"));
    const qint64 heldMs = heldRun.elapsedMs();
    const LockWaitsMade after = c->lockWaitsMade();
    Exec(*other, "ROLLBACK");

    EXPECT_EQ(r.processed, kCards);
    EXPECT_EQ(r.failed, int(held.size()));
    EXPECT_EQ(r.imported, kCards - int(held.size()));
    std::set<int> notHeld;
    for (int row = 1; row <= kCards; ++row)
        if (!held.count(row))
            notHeld.insert(row);
    EXPECT_EQ(marked(QStringLiteral("b")), notHeld) << "exactly the cards not held are stored";
    EXPECT_EQ(marked(QStringLiteral("a")), held);

    // Each names the wait it made: the lock time, then the short wait.
    QStringList listed;
    for (const int row : held)
        listed << QStringLiteral("Rad %1: ").arg(row) +
                      LockWaitText(row == *held.begin() ? kLockWait : kShortLockWaitMilliseconds);
    EXPECT_TRUE(listed.last().contains(QStringLiteral("i mer än 0,25 sekunder")))
        << listed.last().toStdString();
    EXPECT_EQ(r.errors, listed);
    ASSERT_EQ(messages.shown().size(), 1u);
    const QString told = messages.lastText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("180 av 200 rader importerades, 20 misslyckades.\r\n\r\n") +
                                listed.join(QStringLiteral("\r\n"))))
        << told.toStdString();
    for (const char *driverText : {"55P03", "QPSQL", "ERROR", "UPDATE"})
        EXPECT_FALSE(told.contains(QLatin1String(driverText))) << driverText;

    // One lock time, then a short wait for each further held card: counted
    // as the server refuses each, which no load on the machine changes.
    EXPECT_EQ(after.whole - before.whole, 1) << "lock times waited";
    EXPECT_EQ(after.brief - before.brief, qint64(held.size()) - 1) << "short waits";
    RecordProperty("free_ms", int(freeMs));
    RecordProperty("held_ms", int(heldMs));
    EXPECT_EQ(lockWaitShown(), QStringLiteral("2s")) << "the connection's lock time comes back";
}

// A card that an ordinary save holds for a moment outlasts no short wait,
// and Cancel pressed while a held card waits acts as soon as its statement
// returns.
TEST_F(HeldRowsImport, ACardSavedMeanwhileIsStoredAndCancelActsWhenTheWaitEnds)
{
    ScriptedMessages messages;
    hold({2, 8});
    // Every step of the run hands the window its events.
    qint64 clock = 0;
    SetProgressClock([&clock] { return clock += kProgressInterval; });
    std::unique_ptr<Workstation> saver;
    bool savedAfterWait = false;
    bool cancelQueued = false;
    const auto hook = [&](qint64 person) {
        if (person == 4) {
            // A save of card 5 takes its row and keeps it 50 ms after the import meets it.
            std::promise<void> taken;
            saver = std::make_unique<Workstation>(db, [&](DbConnection &save) {
                Exec(save, "BEGIN");
                Exec(save, "UPDATE \"Data\" SET \"Field2\" = 'sparad' WHERE \"ClientNumber\" = 'K005'");
                taken.set_value();
                savedAfterWait = waitUntilBlocking(save);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                Exec(save, "COMMIT");
            });
            taken.get_future().wait();
        } else if (person == 7) {
            // The user presses Cancel while card 8 waits: the click reaches
            // the window at card 8's step, whose events are all handled
            // before its statement, so it is queued while that statement
            // waits, as a click made then is.
            QPushButton *cancel = dlgProgress() ? dlgProgress()->btAbort : nullptr;
            ASSERT_TRUE(cancel);
            QMetaObject::invokeMethod(
                cancel,
                [cancel, &cancelQueued] {
                    cancelQueued = QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        }
    };
    const LockWaitsMade before = c->lockWaitsMade();
    const ImportResult r = updateAll(QStringLiteral("c"), hook);
    const LockWaitsMade after = c->lockWaitsMade();
    saver.reset();
    Exec(*other, "ROLLBACK");
    ProgressAborted = false;
    SetProgressClock({});

    EXPECT_TRUE(savedAfterWait) << "the import never waited for the save";
    ASSERT_TRUE(cancelQueued);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.processed, 8) << "Cancel acts once card 8's statement returns";
    EXPECT_EQ(marked(QStringLiteral("c")), (std::set<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(test::CountRows(
                  *c, "SELECT 1 FROM \"Data\" WHERE \"ClientNumber\" = 'K005' AND \"Field2\" = 'sparad'"),
              1);
    EXPECT_EQ(r.errors, (QStringList{QStringLiteral("Rad 2: ") + LockWaitText(kLockWait),
                                     QStringLiteral("Rad 8: ") + LockWaitText(kShortLockWaitMilliseconds)}));
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("6 av 8 rader importerades, 2 misslyckades.\r\nImporten avbröts.\r\n\r\n") +
                  r.errors.join(QStringLiteral("\r\n")));
    // One lock time, then one short wait; the save was outlasted.
    EXPECT_EQ(after.whole - before.whole, 1) << "lock times waited";
    EXPECT_EQ(after.brief - before.brief, 1) << "short waits";
}

} // namespace held_rows_import
