// The demo's print button while another workstation holds the SQLite
// file's write lock, the event log on: a card's write-back waits the lock
// time once and says so, and the print event's log row after it waits only
// briefly and is lost unsaid; the event is still exported. A run of twenty
// cards meets the lock once: on a queue it is told at its first card, which
// ends it; on the PDF printer it is told at its end, naming the twenty.
#include "app/commands/print_command_group.h"
#include "database/connection/db_connection.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/event_export/event_export_rules.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/test_databases.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QFile>
#include <QSqlQuery>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace vantix::app {
namespace {

// This workstation's lock time in these tests, set as the program sets a
// wait: long enough that two lock times stand apart from one by more than
// the bound's second.
constexpr int kTestLockWait = 2000;
constexpr int kLockRunCards = 20;
const QString kLockCardQueue = QStringLiteral("LockQueue");
const QString kLockCopyQueue = QStringLiteral("LockCopies");

const QString kDateNotWritten =
    QStringLiteral("Kortet är utskrivet, men utskriftsdatum kunde inte sparas i posten.");

class PrintBesideHeldLockRoad : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        ASSERT_TRUE(created);
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\n"
                                    "E={Event}\r\nC={CardID}\r\n");
        printing::SetPdfFileChooser(
            [this](const QString &proposed, const QString &) { return dir.filePath(proposed); });
        printing::SelectPrinterByName({});
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        window->settings().project.common.CheckIfReady = false;
        window->settings().project.common.LogEventsEnabled = true;
        window->printCommands().setPrintButtonUnderMouse(0);
        window->printCommands().pmPrintCopyPopup();
        // Cards enough for a run of twenty: the demo's first ones again.
        test::Exec(project(), "INSERT INTO \"Data\" (\"PersonID\", \"Status\", \"Group\", \"Layout\", "
                              "\"CardNumber\", \"ValidFrom\", \"ValidTo\", \"ClientName\", \"Field1\") SELECT "
                              "\"PersonID\", \"Status\", \"Group\", \"Layout\", \"CardNumber\" || '-2', "
                              "\"ValidFrom\", \"ValidTo\", \"ClientName\", \"Field1\" FROM \"Data\" ORDER BY "
                              "\"CardID\" LIMIT 10");
        window->cards().RefreshCardList();
        ASSERT_GE(listed(), kLockRunCards);
        ASSERT_TRUE(project().setLockWait(kTestLockWait));
        QString error;
        other = database::DbConnection::Open(
            database::BuildConnectionSpec(project().database().databaseName(), {}, {}), &error);
        ASSERT_TRUE(other) << error.toStdString();
    }
    void TearDown() override
    {
        other.reset();
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }

    database::DbConnection &project() { return *window->cards().connection(); }
    // The command run while the other workstation holds the write lock:
    // the lock waits it made, counted as each ran out (which no load on the
    // machine changes), and what it said. A short try is counted only when
    // SQLite asked the connection's handler: a write begun beside an open
    // read of the same connection is refused at once, uncounted, so short
    // tries are bounded, not counted exactly.
    database::LockWaitsMade whileHeld(const std::function<void()> &command, QStringList &said)
    {
        test::Exec(*other, "BEGIN IMMEDIATE");
        const std::size_t before = messages.shown().size();
        const database::LockWaitsMade waitsBefore = project().lockWaitsMade();
        command();
        const database::LockWaitsMade waitsAfter = project().lockWaitsMade();
        test::Exec(*other, "ROLLBACK");
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return {waitsAfter.whole - waitsBefore.whole, waitsAfter.brief - waitsBefore.brief};
    }
    int logRows() { return test::CountRows(*other, "SELECT 1 FROM \"Log\""); }
    QVariant printed(const QString &card)
    {
        QSqlQuery q(other->database());
        q.prepare(QStringLiteral("SELECT \"Printed\" FROM \"Data\" WHERE \"CardID\" = ?"));
        q.addBindValue(card);
        return q.exec() && q.next() ? q.value(0) : QVariant(QStringLiteral("<none>"));
    }
    QByteArray exported() const { return dir.read("out/ev.txt"); }
    // The line the export writes for a card's print event (its code under
    // the layout's default codes).
    static QByteArray printEventLine(const QString &card)
    {
        return (exchange::EventExportCode(6, {}) + QLatin1Char(';') + card + QStringLiteral("\r\n"))
            .toLatin1();
    }

    QString cardNumber(const QString &card)
    {
        QSqlQuery q(other->database());
        q.prepare(QStringLiteral("SELECT \"CardNumber\" FROM \"Data\" WHERE \"CardID\" = ?"));
        q.addBindValue(card);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Every job a queue was ever given.
    static int jobs(const QString &queue)
    {
        return int(printing::testing::RunTool("lpstat", {"-W", "all", "-o", queue}).count(queue + "-"));
    }
    // The ready cards in the order the command prints them: the list's for
    // "Alla i listan...", CardID order for the ready-for-production run.
    static QStringList printOrder(const test::RunCommand &run, QStringList ready)
    {
        if (run.name == test::kRunCommands[1].name)
            std::sort(ready.begin(), ready.end(),
                      [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
        return ready;
    }
    // What a command said of the cards not recorded.
    static QStringList notRecordedMessages(const QStringList &said)
    {
        return said.filter(QStringLiteral("kunde inte sparas"));
    }

    // Both run commands, each on twenty ready cards beside the lock held for
    // the whole run, on the button's queue (and its copy printer's, when
    // named): the first card is printed, told once by its number as not
    // recorded, and the run ends there, within one lock time.
    void queueRunsBesideTheLock(const QString &queue, const QString &copyQueue)
    {
        for (const test::RunCommand &run : test::kRunCommands) {
            SCOPED_TRACE(run.name);
            const QStringList ready = test::ReadyFirstCards(*window, kLockRunCards);
            ASSERT_EQ(ready.size(), kLockRunCards);
            const QString first = printOrder(run, ready).first();
            QFile::remove(dir.filePath("out/ev.txt"));
            const int cardJobs = jobs(queue);
            const int copyJobs = copyQueue.isEmpty() ? 0 : jobs(copyQueue);

            QStringList said;
            const database::LockWaitsMade waits = whileHeld([&] { run.start(*window, kLockRunCards); }, said);

            EXPECT_EQ(waits.whole, 1) << "lock times waited";
            EXPECT_LE(waits.brief, 1) << "short tries: the first card's log row";
            EXPECT_EQ(notRecordedMessages(said),
                      QStringList{QStringLiteral("Kortet med kortnummer %1 är utskrivet, men utskriftsdatum, "
                                                 "kortstatus kunde inte sparas i posten.\r\n\r\n")
                                      .arg(cardNumber(first)) +
                                  database::LockWaitText(kTestLockWait)});
            EXPECT_EQ(said.size(), 1)
                << "no status question for no card recorded: " << said.join(" | ").toStdString();
            EXPECT_EQ(jobs(queue) - cardJobs, 1) << "the first card, and no other, printed";
            if (!copyQueue.isEmpty()) {
                EXPECT_EQ(jobs(copyQueue) - copyJobs, 1) << "the first card's copy, and no other, printed";
            }
            for (const QString &card : ready)
                EXPECT_TRUE(printed(card).isNull()) << card.toStdString();
            EXPECT_EQ(logRows(), 0) << "the event's log row is lost";
            EXPECT_EQ(exported(), printEventLine(first)) << "the first card's event is still exported";
        }
    }

    std::unique_ptr<database::DbConnection> other;
};

TEST_F(PrintBesideHeldLockRoad, APrintWaitsOneLockTimeAndItsLogRowIsLostUnsaid)
{
    const QStringList ready = test::ReadyFirstCards(*window, 1);
    ASSERT_EQ(ready.size(), 1);
    window->cardList().ui().DBGrid1->setCurrentIndex(window->cardList().ui().DBGrid1->model()->index(0, 1));
    ASSERT_EQ(window->GetSelectedCardDataSet().value("CardID").toString(), ready[0]);
    QFile::remove(dir.filePath("out/ev.txt"));

    QStringList said;
    const database::LockWaitsMade waits = whileHeld([this] { window->ui.btPrint->click(); }, said);

    EXPECT_EQ(waits.whole, 1) << "lock times waited by the print";
    EXPECT_LE(waits.brief, 1) << "short tries: the event's log row";
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said[0], kDateNotWritten + QStringLiteral("\r\n\r\n") + database::LockWaitText(kTestLockWait));
    EXPECT_EQ(said.filter(QStringLiteral("Kortet skrevs till")).size(), 1) << said.join(" | ").toStdString();
    EXPECT_TRUE(printed(ready[0]).isNull()) << "the print date is not written";
    EXPECT_EQ(logRows(), 0) << "the event's log row is lost";
    EXPECT_EQ(exported(), printEventLine(ready[0])) << "the event is still exported";

    // Once the other workstation is done, the next print is recorded and logged.
    said.clear();
    window->ui.btPrint->click();
    EXPECT_FALSE(printed(ready[0]).isNull());
    EXPECT_EQ(logRows(), 1);
}

// On the PDF printer the run's twenty cards are drawn into its file, and
// recorded once it is written: beside the lock that costs one lock time and
// one message naming the twenty; their events are still exported.
TEST_F(PrintBesideHeldLockRoad, ARunOnThePdfPrinterWaitsOnceAndNamesItsCardsNotRecordedInOneMessage)
{
    for (const test::RunCommand &run : test::kRunCommands) {
        SCOPED_TRACE(run.name);
        const QStringList ready = test::ReadyFirstCards(*window, kLockRunCards);
        ASSERT_EQ(ready.size(), kLockRunCards);
        QFile::remove(dir.filePath("out/ev.txt"));

        QStringList said;
        const database::LockWaitsMade waits = whileHeld([&] { run.start(*window, kLockRunCards); }, said);

        EXPECT_EQ(waits.whole, 1) << "lock times waited";
        EXPECT_LE(waits.brief, kLockRunCards) << "short tries: each card's log row";
        QStringList numbers;
        QByteArray events;
        for (const QString &card : printOrder(run, ready)) {
            numbers << cardNumber(card);
            events += printEventLine(card);
        }
        EXPECT_EQ(notRecordedMessages(said),
                  QStringList{QStringLiteral("Korten är utskrivna, men utskriftsdatum, kortstatus kunde inte sparas "
                                             "i posterna för %1 kort: kortnummer %2.\r\n\r\n")
                                  .arg(kLockRunCards)
                                  .arg(numbers.join(QStringLiteral(", "))) +
                              database::LockWaitText(kTestLockWait)});
        EXPECT_EQ(said.filter(QStringLiteral("Korten skrevs till")).size(), 1) << said.join(" | ").toStdString();
        EXPECT_EQ(said.size(), 2) << "no status question for no card recorded: "
                                  << said.join(" | ").toStdString();
        for (const QString &card : ready)
            EXPECT_TRUE(printed(card).isNull()) << card.toStdString();
        EXPECT_EQ(logRows(), 0) << "the events' log rows are lost";
        EXPECT_EQ(exported(), events) << "the events are still exported";
    }
}

class PrintRunBesideHeldLockOnQueues : public PrintBesideHeldLockRoad
{
protected:
    void SetUp() override
    {
        PrintBesideHeldLockRoad::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        for (const QString &queue : {kLockCardQueue, kLockCopyQueue})
            if (const QString why = cups()->addQueue(queue, cups()->outputPath(queue + ".pdf")); !why.isEmpty())
                GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        printing::PrintButtonLists().PrintButtonPrinters = kLockCardQueue + QLatin1Char('\t');
    }
};

TEST_F(PrintRunBesideHeldLockOnQueues, ARunOnAQueueIsToldOnceAndEndsAfterItsFirstCard)
{
    queueRunsBesideTheLock(kLockCardQueue, {});
}

// The copy's pass writes no print date after the card's failed: no second
// wait, no second message.
TEST_F(PrintRunBesideHeldLockOnQueues, ARunWithACopyPrinterIsToldOnceAndEndsAfterItsFirstCardAndItsCopy)
{
    printing::PrintButtonLists().PrintButtonCopyPrinters =
        QStringLiteral("Printer=%1%2\t").arg(kLockCopyQueue).arg(printing::kItemTabMarker);
    queueRunsBesideTheLock(kLockCardQueue, kLockCopyQueue);
}

// "Klara för tillverkning..." whose fourth card meets another workstation's
// lock: the run stops there, and its status question counts the three
// cards recorded before. Answered "Ja" with the lock let go, their status
// changes and the fourth card's does not; with the lock still held, the
// status write makes one short try and is told once.
TEST_F(PrintRunBesideHeldLockOnQueues, AfterALockTheStatusQuestionCountsAndChangesTheRecordedCardsOnly)
{
    constexpr int kRecorded = 3;
    const test::RunCommand &run = test::kRunCommands[1];
    for (const bool heldAtTheQuestion : {false, true}) {
        SCOPED_TRACE(heldAtTheQuestion ? "the lock held at the question"
                                       : "the lock let go before the question");
        const QStringList order = printOrder(run, test::ReadyFirstCards(*window, kLockRunCards));
        ASSERT_EQ(order.size(), kLockRunCards);
        int started = 0;
        bool held = false;
        database::LockWaitsMade afterTheLockedCard;
        exchange::SetCardRecordPrinter([&](int printMode, int buttonIndex, database::RowBuffer &record,
                                           int copyMode, const QImage &signature, const QImage &photo) {
            if (++started == kRecorded + 1) {
                test::Exec(*other, "BEGIN IMMEDIATE");
                held = true;
            }
            const printing::CardPrintResult r =
                printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
            if (held && !heldAtTheQuestion) {
                test::Exec(*other, "ROLLBACK");
                held = false;
            }
            afterTheLockedCard = project().lockWaitsMade();
            return r;
        });
        ScriptedMessages answers({IdOk, IdYes}); // the card not recorded, then the status question
        run.start(*window, kLockRunCards);
        const database::LockWaitsMade atTheEnd = project().lockWaitsMade();
        if (held)
            test::Exec(*other, "ROLLBACK");
        exchange::SetCardRecordPrinter({});
        QStringList said;
        for (const MessageRequest &m : answers.shown())
            said << m.text;

        EXPECT_EQ(started, kRecorded + 1) << "the run stops at the card that met the lock";
        EXPECT_EQ(said.filter(QStringLiteral("Vill du ändra status")),
                  QStringList{
                      QStringLiteral("Vill du ändra status på de %1 utskrivna tillstånden till tillverkade?")
                          .arg(kRecorded)});
        QStringList status;
        for (const QString &card : order.mid(0, kRecorded + 1)) {
            QSqlQuery q(other->database());
            q.prepare(QStringLiteral("SELECT \"Status\" FROM \"Data\" WHERE \"CardID\" = ?"));
            q.addBindValue(card);
            status << (q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>"));
        }
        // The button changes the status of the cards it records.
        EXPECT_EQ(status, (QStringList{"1", "1", "1", "2"})) << "the recorded cards, and they alone";
        if (!heldAtTheQuestion) {
            EXPECT_EQ(said.size(), 2) << said.join(" | ").toStdString();
            continue;
        }
        EXPECT_EQ(said.size(), 3) << said.join(" | ").toStdString();
        EXPECT_TRUE(said.back().startsWith(QStringLiteral("%1 av %1 kort kunde inte sparas.").arg(kRecorded)))
            << said.back().toStdString();
        EXPECT_EQ(atTheEnd.whole - afterTheLockedCard.whole, 0) << "the status write waited a lock time";
        EXPECT_LE(atTheEnd.brief - afterTheLockedCard.brief, 2) << "the card's log row's and the status write's short tries";
    }
}

} // namespace
} // namespace vantix::app
