// The demo's print button on its PDF printer while another workstation
// holds the SQLite file's write lock, the event log on: the card's
// write-back waits the lock time once and says so, and the print event's
// log row after it waits only briefly and is lost unsaid, for one card
// and for a run of cards alike. The event is still exported.
#include "app/commands/print_command_group.h"
#include "database/connection/db_connection.h"
#include "exchange/event_export/event_export_rules.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/test_databases.h"
#include "tests/printing/private_cups.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QToolButton>

#include <functional>
#include <optional>

namespace vantix::app {
namespace {

// This workstation's lock time in these tests, set as the program sets a
// wait: long enough that two lock times stand apart from one by more than
// the bound's second.
constexpr int kTestLockWait = 2000;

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
        lockWait.emplace(project(), kTestLockWait);
        QString error;
        other = database::DbConnection::Open(
            database::BuildConnectionSpec(project().database().databaseName(), {}, {}), &error);
        ASSERT_TRUE(other) << error.toStdString();
    }
    void TearDown() override
    {
        other.reset();
        lockWait.reset();
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }

    database::DbConnection &project() { return *window->cards().connection(); }
    // The command run while the other workstation holds the write lock:
    // its time in milliseconds and what it said.
    qint64 whileHeld(const std::function<void()> &command, QStringList &said)
    {
        test::Exec(*other, "BEGIN IMMEDIATE");
        const std::size_t before = messages.shown().size();
        QElapsedTimer clock;
        clock.start();
        command();
        const qint64 ms = clock.elapsed();
        test::Exec(*other, "ROLLBACK");
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return ms;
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

    // Both run commands, each with one card ready, beside the held lock.
    void runsBesideTheLock()
    {
        for (const test::RunCommand &run : test::kRunCommands) {
            SCOPED_TRACE(run.name);
            const QStringList ready = test::ReadyFirstCards(*window, 1);
            ASSERT_EQ(ready.size(), 1);
            QFile::remove(dir.filePath("out/ev.txt"));

            QStringList said;
            const qint64 ms = whileHeld([&] { run.start(*window, 1); }, said);

            EXPECT_LT(ms, kTestLockWait + 1000) << "the card and its event waited more than one lock time";
            EXPECT_EQ(said.filter(kDateNotWritten).size(), 1) << said.join(" | ").toStdString();
            EXPECT_EQ(said.filter(database::LockWaitText(kTestLockWait)).size(), 1)
                << said.join(" | ").toStdString();
            EXPECT_TRUE(printed(ready[0]).isNull()) << "the print date is not written";
            EXPECT_EQ(logRows(), 0) << "the event's log row is lost";
            EXPECT_EQ(exported(), printEventLine(ready[0])) << "the event is still exported";
        }
    }

    std::optional<database::ShortLockWait> lockWait;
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
    const qint64 ms = whileHeld([this] { window->ui.btPrint->click(); }, said);

    EXPECT_LT(ms, kTestLockWait + 1000) << "the print and its event waited more than one lock time";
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

// On the PDF printer a run's cards are recorded once its file is written;
// on a queue each card is recorded as it is printed.
TEST_F(PrintBesideHeldLockRoad, EachCardOfARunOnThePdfPrinterWaitsOneLockTimeAndItsLogRowIsLostUnsaid)
{
    runsBesideTheLock();
}

TEST_F(PrintBesideHeldLockRoad, EachCardOfARunOnAQueueWaitsOneLockTimeAndItsLogRowIsLostUnsaid)
{
    if (!cupsProblem().isEmpty())
        GTEST_SKIP() << cupsProblem().toStdString();
    const QString queue = QStringLiteral("LockQueue");
    if (const QString why = cups()->addQueue(queue, cups()->outputPath(queue + ".pdf")); !why.isEmpty())
        GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
    printing::PrintButtonLists().PrintButtonPrinters = queue + QLatin1Char('\t');
    runsBesideTheLock();
}

} // namespace
} // namespace vantix::app
