/*
 * Checks that card notes and person notes each keep a single row per (NoteType, ID) key on SQLite
 * and PostgreSQL, while long setting values may have several rows under one key. The NoteKeys
 * tests each open a fresh database for one engine and create the card schema before they run. They
 * cover merging older duplicate rows when the database opens, and plain inserts, updates and
 * deletes. They also cover writing only when the note still holds the text that was read, and
 * refusing texts the engine cannot store. The two race tests and the SQLite lock test drive
 * several connections from threads to check locking and error reasons.
 */
#include "database/card_database.h"
#include "database/tables/card_schema.h"
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <functional>
#include <thread>

// One card note per card and one person note per person, on every engine,
// also when two workstations write the first one at the same moment.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// Each test gets its own TestDatabase for the engine parameter and a connection with the card
// schema already in place, so the "Notes" table and its key exist before the test runs.
class NoteKeys : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        c = db.open();
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    }
    // Counts the rows under one (NoteType, ID) key. Card and person notes must give 0 or 1, while
    // long setting values (type 10, ID -1) may give more.
    int notes(int type, qint64 id)
    {
        return test::CountRows(*c, "SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = ? AND \"ID\" = ?", {type, id});
    }
    TestDatabase db{GetParam()};
    std::unique_ptr<DbConnection> c;
};

TEST_P(NoteKeys, OlderDuplicatesAreMergedKeepingTheNewestTextWhenTheDatabaseOpens)
{
    // Without the unique index, the inserts below can store duplicates as an old database might:
    // two rows for person 5, one card note for card 9, and two long-setting rows.
    Exec(*c, "DROP INDEX \"Notes_Key\"");
    Exec(*c, "INSERT INTO \"Notes\" (\"NoteType\", \"ID\", \"Data\") VALUES (1, 5, 'gammal'), (1, 5, 'nyare'), "
             "(0, 9, 'kort'), (10, -1, 'inställning a'), (10, -1, 'inställning b')");
    // The fixture connection is closed so that opening the card database does the merge on its own
    // connection.
    c.reset();

    ScriptedMessages messages;
    CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    // The count is 1 because only key (1, 5) had an extra row; the long-setting rows are not
    // counted as duplicates.
    EXPECT_TRUE(messages.lastText().contains("1 dubbla anteckningar")) << messages.lastText().toStdString();
    c = db.open();
    EXPECT_EQ(notes(1, 5), 1);
    // 'nyare' was inserted after 'gammal', so the later row is the one kept.
    EXPECT_EQ(GetPersonNote(*c, 5), "nyare");
    EXPECT_EQ(GetCardNote(*c, 9), "kort");
    EXPECT_EQ(notes(10, -1), 2) << "long setting values keep their own rows";

    // The key is unique now: a second row under it is refused by the database.
    QSqlQuery q(c->database());
    EXPECT_FALSE(q.exec("INSERT INTO \"Notes\" (\"NoteType\", \"ID\", \"Data\") VALUES (1, 5, 'en till')"));
    int merged = -1;
    QString error;
    // A second merge finds nothing, and merged changes from -1 to 0, so the count is written even
    // when no row is merged.
    EXPECT_TRUE(EnsureUniqueNoteKeys(*c, &merged, &error)) << error.toStdString();
    EXPECT_EQ(merged, 0);
}

TEST_P(NoteKeys, WritingNotesInsertsUpdatesAndDeletesOneRow)
{
    struct Step
    {
        const char *text;
        const char *read;
        int rows;
    };
    // The steps run in order on person 42. Surrounding spaces are kept as given, text made only of
    // spaces deletes the row (0 rows, reads empty), and a later text inserts a row again.
    const Step steps[] = {{"första", "första", 1}, {"  andra ", "  andra ", 1}, {"   ", "", 0}, {"tredje", "tredje", 1}};
    for (const Step &s : steps) {
        ASSERT_TRUE(SetPersonNote(*c, 42, QString::fromUtf8(s.text))) << s.text;
        EXPECT_EQ(GetPersonNote(*c, 42), QString::fromUtf8(s.read));
        EXPECT_EQ(notes(PersonNote, 42), s.rows) << s.text;
    }
    qint64 first = -1, second = -1;
    // Long setting values are not unique per key: each WriteNote under ID -1 adds a row and
    // returns its own row id, which GetNoteByID reads back.
    ASSERT_TRUE(WriteNote(*c, LongSettingValue, -1, "ett", &first));
    ASSERT_TRUE(WriteNote(*c, LongSettingValue, -1, "två", &second));
    EXPECT_NE(first, second);
    EXPECT_EQ(GetNoteByID(*c, first), "ett");
    EXPECT_EQ(GetNoteByID(*c, second), "två");
}

TEST_P(NoteKeys, ANoteIsWrittenOnlyWhileItHoldsWhatWasRead)
{
    ASSERT_TRUE(SetCardNote(*c, 3, "Anna"));
    struct Case
    {
        const char *expected;
        const char *text;
        NoteWrite outcome;
        const char *stored;
    };
    // The cases run in order on card 3, each starting from the text stored by the one before. For
    // example, case 3 expects "Anna" while "Bo" is stored, so the clear is refused, and case 4
    // clears because "Bo" matches. An empty expected text matches only a missing note: case 6
    // writes "Cia" and case 7 is refused.
    const Case cases[] = {
        {"anna", "Bo", NoteWrite::ChangedMeanwhile, "Anna"}, // letter case counts
        {"Anna", "Bo", NoteWrite::Written, "Bo"},
        {"Anna", "", NoteWrite::ChangedMeanwhile, "Bo"},
        {"Bo", "", NoteWrite::Written, ""},
        {"x", "Cia", NoteWrite::ChangedMeanwhile, ""},
        {"", "Cia", NoteWrite::Written, "Cia"},
        {"", "Dan", NoteWrite::ChangedMeanwhile, "Cia"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(WriteNoteIfUnchanged(*c, CardNote, 3, k.expected, k.text), k.outcome)
            << k.expected << " -> " << k.text;
        EXPECT_EQ(GetCardNote(*c, 3), k.stored) << k.expected << " -> " << k.text;
        // Whatever the outcome, the key never gains a second row.
        EXPECT_LE(notes(CardNote, 3), 1);
    }
}

// A text the engine would cut or alter is refused before any statement,
// with a reason, and the stored note stays as it was.
TEST_P(NoteKeys, TextsTheEngineCannotHoldAreRefusedWithAReason)
{
    // PostgreSQL text values cannot contain a NUL character, so the NUL case is expected to store
    // only on SQLite.
    const bool postgres = GetParam() == Engine::PostgreSql;
    const QString nul = QStringLiteral("rad ett") + QChar(0) + QStringLiteral("rad två");
    // 0xDBFF is a high surrogate with no low surrogate after it, so the string is not valid
    // UTF-16. The third case pairs 0xD83D with 0xDE00 into one valid character, and that must
    // store on both engines.
    const QString lone = QStringLiteral("halv ") + QChar(0xDBFF);
    struct Case
    {
        QString text;
        bool stored;
        const char *reason;
    };
    const Case cases[] = {
        {nul, !postgres, "NUL-tecken"},
        {lone, false, "ensamt surrogattecken"},
        {QStringLiteral("hel ") + QChar(0xD83D) + QChar(0xDE00), true, ""},
    };
    for (const Case &k : cases) {
        // Each case starts from a known note, so a refused write can be seen to leave "förut" in
        // place.
        ASSERT_TRUE(SetCardNote(*c, 8, "förut"));
        // Clearing the error first means the reason checked below can only come from this write.
        ClearLastDbError();
        EXPECT_EQ(SetCardNote(*c, 8, k.text), k.stored) << k.reason;
        EXPECT_EQ(GetCardNote(*c, 8), k.stored ? k.text : QStringLiteral("förut")) << k.reason;
        if (!k.stored) {
            EXPECT_TRUE(LastDbError().contains(QStringLiteral("Anteckningen kan inte sparas: det innehåller"))
                        && LastDbError().contains(QString::fromUtf8(k.reason)))
                << LastDbError().toStdString();
        }
        // The compare-and-write path refuses the same texts as Failed, not ChangedMeanwhile,
        // because the expected text passed in is exactly what is stored.
        EXPECT_EQ(WriteNoteIfUnchanged(*c, CardNote, 8, GetCardNote(*c, 8), k.text),
                  k.stored ? NoteWrite::Written : NoteWrite::Failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NoteKeys, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

// Two workstations write the first note of one person at the same moment:
// a third connection holds the table until both wait for it, then lets
// them go together.
TEST(NoteRace, TwoFirstNotesOfOnePersonAtOnceMakeOneRow)
{
    // PostgreSQL only, because the table lock and the pg_stat_activity view used below are server
    // features.
    TestDatabase db(Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(db);
    {
        auto c = db.open();
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    }
    // In EXCLUSIVE mode the holder still lets plain reads through but blocks every writer's change
    // to "Notes" until it commits.
    auto holder = db.open();
    // Watched from a connection of its own: inside the holder's transaction
    // the activity view would not change.
    auto watcher = db.open();
    for (int round = 0; round < 3; ++round) {
        // Each round uses a new person, so no round starts with that person's note already stored.
        const qint64 person = 300 + round;
        Exec(*holder, "BEGIN");
        Exec(*holder, "LOCK TABLE \"Notes\" IN EXCLUSIVE MODE");
        bool okA = false, okB = false;
        // Each writer opens its own connection, as a separate workstation would. ok stays false if
        // the connection or the write fails.
        auto writer = [&db, person](const char *text, bool *ok) {
            auto c = db.open();
            *ok = c && SetPersonNote(*c, person, QString::fromUtf8(text));
        };
        std::thread a(writer, "A skrev", &okA);
        std::thread b(writer, "B skrev", &okB);
        QElapsedTimer waited;
        waited.start();
        int waiting = 0;
        // Polls every 5 ms, for up to 10 s, until two sessions in this database wait on a lock.
        // Only then does the holder commit, so both writers are released together.
        while (waiting < 2 && waited.elapsed() < 10000) {
            QThread::msleep(5);
            QSqlQuery q(watcher->database());
            q.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
                   "current_database()");
            waiting = q.next() ? q.value(0).toInt() : 0;
        }
        EXPECT_EQ(waiting, 2) << "both writers wait for the lock";
        Exec(*holder, "COMMIT");
        a.join();
        b.join();
        EXPECT_TRUE(okA);
        EXPECT_TRUE(okB);
        EXPECT_EQ(test::CountRows(*holder, "SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = 1 AND \"ID\" = ?", {person}),
                  1);
        // Clearing the note leaves none: no second row comes back.
        ASSERT_TRUE(SetPersonNote(*holder, person, {}));
        // After the clear, the read is empty, which shows no second row for the person was left
        // behind.
        EXPECT_EQ(GetPersonNote(*holder, person), "");
    }
}

// Another workstation holds the SQLite file's write lock (a second
// connection in BEGIN IMMEDIATE, as the sqlite3 shell would): the note is
// not stored, the reason says so, and once the lock is gone it stores.
TEST(NoteLock, ANoteWrittenWhileTheFileIsLockedSaysWhy)
{
    TestDatabase db(Engine::Sqlite);
    auto c = db.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    ASSERT_TRUE(SetPersonNote(*c, 7, "gammal"));
    auto holder = db.open();
    // BEGIN IMMEDIATE takes the file's write lock at once, so each write from c below has to wait
    // and then fail.
    Exec(*holder, "BEGIN IMMEDIATE");
    for (const auto &write : {std::function<bool()>([&] { return SetPersonNote(*c, 7, "ny"); }),
                              std::function<bool()>([&] { return SetPersonNote(*c, 7, ""); }),
                              std::function<bool()>([&] { return WriteNote(*c, LongSettingValue, -1, "lång"); })}) {
        // A stale error is planted so the check below can show that each failure replaces it with
        // the lock wait's own text.
        SetLastDbError(1, "ett äldre fel");
        QElapsedTimer waited;
        waited.start();
        EXPECT_FALSE(write());
        // At least 4 s shows that the write waited out the busy wait instead of failing at once.
        EXPECT_GE(waited.elapsed(), 4000) << "the busy wait ran";
        EXPECT_EQ(LastDbError(), "-1\t" + LockWaitText()) << "the lock wait's text, not the driver's";
        EXPECT_FALSE(LastDbError().contains("äldre"));
    }
    Exec(*holder, "ROLLBACK");
    // None of the three refused writes changed the stored note.
    EXPECT_EQ(GetPersonNote(*c, 7), "gammal");
    ASSERT_TRUE(SetPersonNote(*c, 7, "ny"));
    EXPECT_EQ(GetPersonNote(*c, 7), "ny");
}

// Several workstations writing notes at once: every write either stores
// or says why; what was reported stored is what the table holds.
TEST(NoteLock, ConcurrentNoteWritersGiveEveryFailureItsReason)
{
    TestDatabase db(Engine::Sqlite);
    {
        auto c = db.open();
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    }
    // Four writers each make 60 pairs of writes: a person note of their own, then the note of card
    // 1, which they all share.
    constexpr int kWriters = 4;
    constexpr int kWrites = 60;
    struct Outcome
    {
        QString lastStored;
        int failed = 0;
        QStringList emptyReasons;
    };
    // Each thread writes only its own Outcome slot, and the slots are read only after every join.
    std::vector<Outcome> outcomes(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&db, &outcomes, w] {
            auto c = db.open();
            for (int i = 0; i < kWrites; ++i) {
                const QString text = QStringLiteral("skribent %1 skrivning %2").arg(w).arg(i);
                // The error is cleared before each pair, so any reason found afterwards belongs to
                // this pair. The part after the tab must not be blank.
                ClearLastDbError();
                // Each writer its own person, all of them the same card.
                if (SetPersonNote(*c, 100 + w, text) && SetCardNote(*c, 1, text))
                    outcomes[w].lastStored = text;
                else if (LastDbError().section('\t', 1).trimmed().isEmpty())
                    outcomes[w].emptyReasons << QString::number(i);
                else
                    ++outcomes[w].failed;
            }
        });
    for (std::thread &t : writers)
        t.join();
    auto c = db.open();
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(outcomes[w].emptyReasons, QStringList()) << "writer " << w;
        // A writer that stored nothing has nothing to compare. Otherwise its person is written
        // only by that writer, so the note must hold the last text it reported stored.
        if (!outcomes[w].lastStored.isEmpty()) {
            EXPECT_EQ(GetPersonNote(*c, 100 + w), outcomes[w].lastStored) << "writer " << w;
        }
    }
    // All writers share card 1, yet its key holds a single row.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = 0 AND \"ID\" = 1"), 1);
}

} // namespace
