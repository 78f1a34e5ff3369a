/*
 * Runs several workstation processes against one card database. Each process is this test program
 * started again through StartChild, with a gtest filter on a child test and its settings in
 * environment variables. Two children wait for a start file, then each saves new persons as the
 * editor does, taking the counter's number first; the parent checks the numbers they were given.
 * On PostgreSQL, a connection that holds the counters in an open transaction shows how a save
 * reports a lock wait and how an import waits. An import child running in parallel shows that a
 * save does not wait for it, judged by the connection's lockWaitsMade counters.
 */
#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_store.h"
#include "database/bulk_changes/row_import.h"
#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/app/other_workstation.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/test_databases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <memory>

// Several workstations on one card database at the same moment: new cards
// saved on two at once, and a card saved while another imports. Each
// workstation is a process of its own, started from this test program.
using namespace vantix;
using namespace vantix::app;
using vantix::test::OpenWorkstation;
using vantix::test::ReadUntil;
using vantix::test::StartChild;

namespace {

// No card number is set here; ShowCounterNumber adds it, as the editor does.
CardForm PersonCard(const QString &name)
{
    CardForm f;
    f.statusIndex = 1;
    f.layout = QStringLiteral("Kort");
    f.validFrom = QStringLiteral("2025-03-07");
    f.validTo = QStringLiteral("2028-03-07");
    f.permitInputs = {{QStringLiteral("Field1"), name}, {QStringLiteral("Field2"), QStringLiteral("Berg")}};
    f.personNote = QStringLiteral("Person ") + name;
    f.cardNote = QStringLiteral("Kort ") + name;
    return f;
}

// As the editor opens a new card: the counter's next number is shown.
void ShowCounterNumber(CardForm &form, database::DbConnection &c)
{
    // The number shown and the counter number get the same value. In ASaveMeetingAHeldCounter...
    // the form shows "0001" while another transaction holds that number, and it ends up saved as
    // "0002".
    form.cardNumber = database::NextCardNumber(c, false);
    form.counterNumber = form.cardNumber;
    form.counterNumberTaken = true;
}

// ---- The children ----

TEST(WorkstationChild, SavesNewPersonsAsTheEditorDoes)
{
    if (qEnvironmentVariableIsEmpty("VANTIX_WS_DATABASE"))
        GTEST_SKIP() << "started only by the tests of several workstations";
    ScriptedMessages messages;
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    // Reads the connection settings from the environment variables that begin with VANTIX_WS.
    ASSERT_TRUE(OpenWorkstation(card, QStringLiteral("VANTIX_WS"))) << messages.lastText().toStdString();
    // Two stations saving back to back get SQLite's lock in turns only by
    // chance: beside a busy machine one found it taken past the program's
    // wait, told as it should be. What is tested here is the numbers given.
    ASSERT_TRUE(card.connection()->setLockWait(120000));
    database::RowBuffer row(*card.connection());
    ASSERT_TRUE(row.openEmpty());
    // Printed once the buffer is open. The parent creates the start file only after both children
    // have printed it, so their saves begin together.
    std::printf("ready\n");
    std::fflush(stdout);
    const QString start = qEnvironmentVariable("VANTIX_WS_START");
    // Polls for the start file every 0.5 ms.
    while (!QFileInfo::exists(start))
        QThread::usleep(500);
    const int saves = qEnvironmentVariableIntValue("VANTIX_WS_SAVES");
    const QString name = qEnvironmentVariable("VANTIX_WS_NAME");
    for (int i = 0; i < saves; ++i) {
        CardForm f = PersonCard(QStringLiteral("%1 %2").arg(name).arg(i));
        ShowCounterNumber(f, *card.connection());
        // Empty options: these saves carry no photo.
        const CardSaveResult r = SaveCardForm(f, row, {});
        if (r.outcome == CardSaveResult::Saved)
            std::printf("saved\n");
        else
            std::printf("failed: %s\n", qPrintable(QString(r.message).replace(QLatin1String("\r\n"), " | ")));
    }
    std::fflush(stdout);
}

// ---- Two workstations saving new persons at once ----

class TwoWorkstations : public test::CardDbTest
{
};

TEST_P(TwoWorkstations, EachSavesAHundredNewPersonsAtOnceAndEveryNumberIsGivenOnceWithoutHoles)
{
    constexpr int saves = 100;
    // The start file lives in the test database's folder.
    const QString start = db.dir().filePath(QStringLiteral("start"));
    std::unique_ptr<QProcess> children[2];
    QByteArray out[2];
    for (int i = 0; i < 2; ++i) {
        // The children start one after the other, and each must report ready before the next one
        // starts.
        children[i] = StartChild(QStringLiteral("WorkstationChild.*"), QStringLiteral("VANTIX_WS"), db,
                                 {{QStringLiteral("VANTIX_WS_START"), start},
                                  {QStringLiteral("VANTIX_WS_SAVES"), QString::number(saves)},
                                  {QStringLiteral("VANTIX_WS_NAME"), QStringLiteral("Station%1").arg(i)}});
        ReadUntil(*children[i], out[i], "ready\n");
        ASSERT_TRUE(out[i].contains("ready\n")) << out[i].toStdString();
    }
    // Creating the file releases both children at once.
    QFile(start).open(QIODevice::WriteOnly);
    for (int i = 0; i < 2; ++i) {
        // Each child gets up to 180 s for its 100 saves.
        ASSERT_TRUE(children[i]->waitForFinished(180000));
        out[i] += children[i]->readAllStandardOutput();
        EXPECT_EQ(out[i].count("saved\n"), saves) << out[i].toStdString();
        EXPECT_FALSE(out[i].contains("failed")) << out[i].toStdString();
    }
    QStringList numbers;
    QSet<qint64> persons;
    QSqlQuery q(c->database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT \"CardNumber\", \"PersonID\" FROM \"Data\" ORDER BY \"CardNumber\"")));
    while (q.next()) {
        numbers << q.value(0).toString();
        persons.insert(q.value(1).toLongLong());
    }
    QStringList expected;
    // Expected numbers are 0001 to 0200, padded to four digits, so sorting them as text matches
    // numeric order; n = 7 gives "0007".
    for (int n = 1; n <= 2 * saves; ++n)
        expected << QString::number(n).rightJustified(4, QLatin1Char('0'));
    EXPECT_EQ(numbers, expected) << "card numbers given once each, without holes";
    EXPECT_EQ(persons.size(), 2 * saves);
    // Every PersonID from 1 to 200 must be present, with no gaps.
    for (qint64 id = 1; id <= 2 * saves; ++id)
        EXPECT_TRUE(persons.contains(id)) << "PersonID " << id;
    // Two notes per card: 2 × 100 cards × 2 notes = 400.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Notes\""), 4 * saves);
}

INSTANTIATE_ON_ENGINES(TwoWorkstations);

// ---- A save while another workstation imports (PostgreSQL) ----

class SaveBesideImport : public test::CardDbTest
{
protected:
    // A source of rows in a SQLite file: people(nr, first).
    QString source(int rows)
    {
        // The rows are inserted between BEGIN and COMMIT, so the source is written in a single
        // transaction.
        const QString path = sourceDb.setting;
        const auto s = sourceDb.open();
        test::Exec(*s, "CREATE TABLE people (nr INTEGER, first TEXT)");
        test::Exec(*s, "BEGIN");
        for (int i = 0; i < rows; ++i)
            test::Exec(*s, "INSERT INTO people VALUES (?, ?)", {i, QStringLiteral("Import %1").arg(i)});
        test::Exec(*s, "COMMIT");
        return path;
    }
    // The import child gets the source path through VANTIX_IMPORT_SOURCE.
    std::unique_ptr<QProcess> startImport(const QString &path)
    {
        return StartChild(QStringLiteral("ImportChild.*"), QStringLiteral("VANTIX_IMPORT"), db,
                          {{QStringLiteral("VANTIX_IMPORT_SOURCE"), path}});
    }
    // The import's source is a separate SQLite database, apart from the card database under test.
    test::TestDatabase sourceDb{test::Engine::Sqlite};
};

TEST_P(SaveBesideImport, ASaveMeetingAHeldCounterIsToldWithinTheLockWaitAndKeepsItsInput)
{
    // Another workstation holds the counters in a transaction that goes on
    // (as an import did when it took them row by row).
    const auto holder = db.open();
    // The open transaction takes card number "0001" and PersonID 1 and keeps holding the counters
    // until commit.
    database::TransactionScope hold(*holder);
    ASSERT_EQ(database::NextCardNumber(*holder, true), "0001");
    ASSERT_EQ(database::NextPersonID(*holder), 1);

    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    CardForm typed = PersonCard(QStringLiteral("Eva"));
    // Still "0001" on this connection, because the holder has not committed.
    ShowCounterNumber(typed, *c);
    QElapsedTimer timer;
    timer.start();
    // Waits are read before and after the save, so only this save's waits count.
    const database::LockWaitsMade before = c->lockWaitsMade();
    const CardSaveResult r = SaveCardForm(typed, row, {});
    const database::LockWaitsMade after = c->lockWaitsMade();
    const qint64 waited = timer.elapsed();
    EXPECT_NE(r.outcome, CardSaveResult::Saved);
    EXPECT_EQ(r.message, QStringLiteral("Misslyckades att spara.\r\n") + database::LockWaitText());
    // Allows 500 ms of slack below the program's lock wait.
    EXPECT_GE(waited, database::kLockWaitMilliseconds - 500);
    // Counted as the server refuses the statement, which no load changes.
    EXPECT_EQ(after.whole - before.whole, 1) << "told after one lock wait";
    EXPECT_EQ(after.brief - before.brief, 0);
    EXPECT_EQ(typed.fieldInputText(QStringLiteral("Field1")), QStringLiteral("Eva"));
    // The failed save left both the typed input and the shown number untouched.
    EXPECT_EQ(typed.cardNumber, QStringLiteral("0001"));

    // Once the other is done, OK again saves what was typed.
    ASSERT_TRUE(hold.commit());
    const CardSaveResult again = SaveCardForm(typed, row, {});
    ASSERT_EQ(again.outcome, CardSaveResult::Saved) << again.message.toStdString();
    // The holder committed 0001 and person 1, so this save gets "0002" and PersonID 2.
    EXPECT_EQ(typed.cardNumber, QStringLiteral("0002"));
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Field1\" = 'Eva' AND \"PersonID\" = 2"), 1);
}

TEST_P(SaveBesideImport, ACardSavedDuringAnImportDoesNotWaitForIt)
{
    constexpr int rows = 1500;
    auto child = startImport(source(rows));
    QByteArray out;
    // "row 50" shows that the import's transaction is already under way before the saves begin.
    ReadUntil(*child, out, "row 50\n");
    ASSERT_TRUE(out.contains("row 50\n")) << out.toStdString();

    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    const database::LockWaitsMade before = c->lockWaitsMade();
    for (int i = 0; i < 5; ++i) {
        CardForm f = PersonCard(QStringLiteral("Kund %1").arg(i));
        ShowCounterNumber(f, *c);
        const CardSaveResult r = SaveCardForm(f, row, {});
        EXPECT_EQ(r.outcome, CardSaveResult::Saved) << r.message.toStdString();
        // The import's rows come in its one transaction: a save that waited
        // for it would see them all, whatever the machine's load.
        EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Field1\" LIKE 'Import %'"), 0)
            << "a save waited for the import";
    }
    const database::LockWaitsMade after = c->lockWaitsMade();
    // Neither a full lock wait nor a brief one was made during the five saves.
    EXPECT_EQ(after.whole - before.whole, 0) << "a save waited the lock time";
    EXPECT_EQ(after.brief - before.brief, 0);
    out += child->readAllStandardOutput();
    // If the import had already finished, the saves would not have run beside it.
    EXPECT_FALSE(out.contains("imported")) << "the import ended before the saves: too few rows to tell";
    ASSERT_TRUE(child->waitForFinished(180000));
    out += child->readAllStandardOutput();
    EXPECT_TRUE(out.contains(QStringLiteral("imported %1 failed 0\n").arg(rows).toUtf8()))
        << out.toStdString();

    // 1500 imported rows plus 5 saves. Distinct persons and non-empty card numbers must each total
    // 1505, so the import and the saves never shared one.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), rows + 5);
    EXPECT_EQ(test::CountRows(*c, "SELECT DISTINCT \"PersonID\" FROM \"Data\""), rows + 5);
    EXPECT_EQ(test::CountRows(*c, "SELECT DISTINCT \"CardNumber\" FROM \"Data\" WHERE \"CardNumber\" <> ''"),
              rows + 5);
}

TEST_P(SaveBesideImport, AnImportWaitsOutASaveHoldingTheCountersPastTheLockWait)
{
    const auto holder = db.open();
    database::TransactionScope hold(*holder);
    ASSERT_EQ(database::NextCardNumber(*holder, true), "0001");
    ASSERT_EQ(database::NextPersonID(*holder), 1);
    // The import starts while the counters are held, so its first counter read meets the lock.
    auto child = startImport(source(20));
    // Longer than one lock wait of the import's, shorter than its retries.
    QThread::msleep(database::kLockWaitMilliseconds + 1500);
    // Commits after the import has waited longer than one lock wait, so it only succeeds if it
    // retried.
    ASSERT_TRUE(hold.commit());
    ASSERT_TRUE(child->waitForFinished(180000));
    const QByteArray out = child->readAllStandardOutput();
    EXPECT_TRUE(out.contains("imported 20 failed 0\n")) << out.toStdString();
    // PersonID 1 and card "0001" belong to the holder; the 20 imported rows must have taken fresh
    // ones above them.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"PersonID\" > 1"), 20);
    EXPECT_EQ(
        test::CountRows(*c, "SELECT DISTINCT \"CardNumber\" FROM \"Data\" WHERE \"CardNumber\" > '0001'"),
        20);
}

// Runs on PostgreSQL only.
INSTANTIATE_TEST_SUITE_P(PostgreSql, SaveBesideImport, testing::Values(test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
