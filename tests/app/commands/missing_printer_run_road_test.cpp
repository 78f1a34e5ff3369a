// A run of twenty cards whose printer goes missing between its fifth and
// sixth card, through the print commands a clerk uses ("Alla i listan...",
// "Klara för tillverkning..."): the queue deleted, or the scheduler stopped.
// The run asks about the missing printer once: "Nej" ends it with the five
// cards printed before recorded, "Ja" prints the rest on the printer named
// without asking again; a scheduler that does not answer is told once and
// ends the run.
#include "app/commands/print_command_group.h"
#include "exchange/batch/card_print_hook.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace vantix::app {
namespace {

const QString kMissingRunCardQueue = QStringLiteral("RunCards");
const QString kMissingRunCopyQueue = QStringLiteral("RunCopies");
const QString kMissingRunSpareQueue = QStringLiteral("RunSpare");
constexpr int kMissingRunCards = 20;
// The printer goes missing before the run's sixth card is printed.
constexpr int kMissingRunPrintedBefore = 5;

class MissingPrinterRunRoad : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        ASSERT_TRUE(created);
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        for (const QString &queue : {kMissingRunCardQueue, kMissingRunCopyQueue, kMissingRunSpareQueue})
            ASSERT_TRUE(addQueue(queue));
        // The default printer is offered for a missing one, never the queue
        // listed next to it (RunCopies).
        int exitCode = -1;
        printing::testing::RunTool("/usr/sbin/lpadmin", {"-d", kMissingRunSpareQueue}, &exitCode);
        ASSERT_EQ(exitCode, 0);
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\n"
                                    "E={Event}\r\nC={CardID}\r\n");
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        window->settings().project.common.CheckIfReady = false;
        // Cards enough for a run of twenty: the demo's first ones again.
        QSqlQuery more(window->cards().connection()->database());
        ASSERT_TRUE(more.exec(QStringLiteral(
            "INSERT INTO \"Data\" (\"PersonID\", \"Status\", \"Group\", \"Layout\", \"CardNumber\", "
            "\"ValidFrom\", \"ValidTo\", \"ClientName\", \"Field1\") SELECT \"PersonID\", \"Status\", "
            "\"Group\", \"Layout\", \"CardNumber\" || '-2', \"ValidFrom\", \"ValidTo\", \"ClientName\", "
            "\"Field1\" FROM \"Data\" ORDER BY \"CardID\" LIMIT 10")))
            << more.lastError().text().toStdString();
        window->cards().RefreshCardList();
        ASSERT_GE(listed(), kMissingRunCards);
        printing::PrintButtonLists().PrintButtonPrinters = kMissingRunCardQueue;
        window->printCommands().RebuildPrintButtons();
        window->printCommands().setPrintButtonUnderMouse(0);
        window->printCommands().pmPrintCopyPopup();
        // The program's own job, with the printer taken away before the
        // run's sixth card.
        exchange::SetCardRecordPrinter([this](int printMode, int buttonIndex, database::RowBuffer &record,
                                              int copyMode, const QImage &signature, const QImage &photo) {
            ++cardsStarted;
            if (beforeCard)
                beforeCard(cardsStarted);
            return printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
        });
    }
    void TearDown() override
    {
        exchange::SetCardRecordPrinter({});
        printing::SelectPrinterByName({});
    }

    bool addQueue(const QString &queue)
    {
        const QString why = cups()->addQueue(queue, cups()->outputPath(queue + ".pdf"));
        EXPECT_EQ(why, QString()) << "lpadmin could not create the queue " << queue.toStdString();
        return why.isEmpty();
    }
    // Takes the queue away, counting the jobs it was given first.
    void deleteQueue(const QString &queue)
    {
        jobsOfDeleted = jobs(queue);
        int exitCode = -1;
        const QString said = printing::testing::RunTool("/usr/sbin/lpadmin", {"-x", queue}, &exitCode);
        EXPECT_EQ(exitCode, 0) << said.toStdString();
    }
    // Every job a queue was ever given.
    static int jobs(const QString &queue)
    {
        return int(printing::testing::RunTool("lpstat", {"-W", "all", "-o", queue}).count(queue + "-"));
    }
    // The print events exported, one CardID each.
    QStringList eventCards() const
    {
        QStringList cards;
        for (const QString &line : QString::fromLatin1(dir.read("out/ev.txt")).split(QStringLiteral("\r\n")))
            if (line.contains(QLatin1Char(';')))
                cards << line.section(QLatin1Char(';'), 1);
        cards.sort();
        return cards;
    }
    // Of the ready cards, those whose Status or Printed say they were printed.
    QStringList cardsMarkedPrinted() const
    {
        QSqlQuery q(window->cards().connection()->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" WHERE \"CardID\" IN (%1) AND "
                                          "(\"Status\" <> 2 OR \"Printed\" IS NOT NULL)")
                               .arg(ready.join(QLatin1Char(',')))));
        QStringList cards;
        while (q.next())
            cards << q.value(0).toString();
        cards.sort();
        return cards;
    }
    // The run started with its cards ready and nothing exported: what it said.
    QStringList run(const test::RunCommand &command)
    {
        ready = test::ReadyFirstCards(*window, kMissingRunCards);
        EXPECT_EQ(ready.size(), kMissingRunCards);
        QFile::remove(dir.filePath("out/ev.txt"));
        cardsStarted = 0;
        const std::size_t before = messages.shown().size();
        command.start(*window, kMissingRunCards);
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return said;
    }
    static QString question(const QString &missing)
    {
        return QStringLiteral("Kunde inte hitta skrivare %1. Vill du fortsätta att skriva ut kortet på skrivare ")
            .arg(missing);
    }
    // The ready-for-production run asks about the status of what it printed.
    static QString statusQuestion(const test::RunCommand &command, int printed)
    {
        return command.name == test::kRunCommands[1].name
                   ? QStringLiteral("Vill du ändra status på de %1 utskrivna tillstånden till tillverkade?").arg(printed)
                   : QString();
    }
    static QStringList withStatusQuestion(QStringList said, const test::RunCommand &command, int printed)
    {
        if (const QString status = statusQuestion(command, printed); !status.isEmpty())
            said << status;
        return said;
    }

    QStringList ready;
    int cardsStarted = 0;
    int jobsOfDeleted = -1;
    // Called with the card's number in the run (from 1) before it prints.
    std::function<void(int card)> beforeCard;
};

TEST_F(MissingPrinterRunRoad, AQueueDeletedMidRunIsAskedAboutOnceAndNoEndsTheRunWithTheFiveCardsRecorded)
{
    beforeCard = [this](int card) {
        if (card == kMissingRunPrintedBefore + 1)
            deleteQueue(kMissingRunCardQueue);
    };
    for (const test::RunCommand &command : test::kRunCommands) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(addQueue(kMissingRunCardQueue));
        const int cardJobs = jobs(kMissingRunCardQueue);
        const int copiesBefore = jobs(kMissingRunCopyQueue);
        const int spareBefore = jobs(kMissingRunSpareQueue);
        messages.answer(IdNo);
        const QStringList said = run(command);

        ASSERT_EQ(said.size(), statusQuestion(command, kMissingRunPrintedBefore).isEmpty() ? 1 : 2)
            << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].startsWith(question(kMissingRunCardQueue))) << said[0].toStdString();
        EXPECT_EQ(said.mid(1), withStatusQuestion({}, command, kMissingRunPrintedBefore));
        EXPECT_EQ(cardsStarted, kMissingRunPrintedBefore + 1) << "the run ends at the sixth card";
        EXPECT_EQ(jobsOfDeleted - cardJobs, kMissingRunPrintedBefore);
        const QStringList marked = cardsMarkedPrinted();
        EXPECT_EQ(marked.size(), kMissingRunPrintedBefore);
        EXPECT_EQ(eventCards(), marked) << "the five printed cards, and only they, are raised";
        EXPECT_EQ(jobs(kMissingRunCopyQueue), copiesBefore) << "nothing printed on another printer";
        EXPECT_EQ(jobs(kMissingRunSpareQueue), spareBefore) << "nothing printed on another printer";
    }
}

TEST_F(MissingPrinterRunRoad, YesPrintsTheRestOfTheRunOnThePrinterNamedWithoutAskingAgain)
{
    beforeCard = [this](int card) {
        if (card == kMissingRunPrintedBefore + 1)
            deleteQueue(kMissingRunCardQueue);
    };
    for (const test::RunCommand &command : test::kRunCommands) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(addQueue(kMissingRunCardQueue));
        const int cardJobs = jobs(kMissingRunCardQueue);
        const int copiesBefore = jobs(kMissingRunCopyQueue);
        const int spareBefore = jobs(kMissingRunSpareQueue);
        messages.answer(IdYes);
        const QStringList said = run(command);

        ASSERT_FALSE(said.isEmpty());
        EXPECT_TRUE(said[0].startsWith(question(kMissingRunCardQueue))) << said[0].toStdString();
        EXPECT_EQ(said.mid(1), withStatusQuestion({}, command, kMissingRunCards)) << "no further question";
        // The default printer, named by the question, takes the rest of the run.
        const QString named = said[0].mid(question(kMissingRunCardQueue).size()).chopped(1);
        ASSERT_EQ(named, kMissingRunSpareQueue);
        EXPECT_EQ(jobsOfDeleted - cardJobs, kMissingRunPrintedBefore);
        EXPECT_EQ(jobs(named) - (named == kMissingRunCopyQueue ? copiesBefore : spareBefore),
                  kMissingRunCards - kMissingRunPrintedBefore);
        QStringList all = ready;
        all.sort();
        EXPECT_EQ(cardsMarkedPrinted(), all);
        EXPECT_EQ(eventCards(), all);
    }
}

// The copy printer deleted before the sixth card: that card is printed and
// recorded on its own printer, its copy is told not printed, and the run
// goes no further.
TEST_F(MissingPrinterRunRoad, NoAtAMissingCopyPrinterKeepsTheCardRecordedTellsTheCopyAndEndsTheRun)
{
    printing::PrintButtonLists().PrintButtonCopyPrinters =
        QStringLiteral("Printer=%1%2").arg(kMissingRunCopyQueue).arg(printing::kItemTabMarker);
    window->printCommands().RebuildPrintButtons();
    window->printCommands().pmPrintCopyPopup();
    beforeCard = [this](int card) {
        if (card == kMissingRunPrintedBefore + 1)
            deleteQueue(kMissingRunCopyQueue);
    };
    for (const test::RunCommand &command : test::kRunCommands) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(addQueue(kMissingRunCopyQueue));
        const int cardJobs = jobs(kMissingRunCardQueue);
        const int copyJobs = jobs(kMissingRunCopyQueue);
        messages.answer(IdNo);
        const QStringList said = run(command);

        constexpr int printed = kMissingRunPrintedBefore + 1;
        ASSERT_EQ(said.size(), statusQuestion(command, printed).isEmpty() ? 2 : 3) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].startsWith(question(kMissingRunCopyQueue))) << said[0].toStdString();
        EXPECT_EQ(said.mid(1), withStatusQuestion({QStringLiteral("Kopian av kortet skrevs inte ut.")}, command,
                                                  printed));
        EXPECT_EQ(cardsStarted, printed);
        EXPECT_EQ(jobs(kMissingRunCardQueue) - cardJobs, printed);
        EXPECT_EQ(jobsOfDeleted - copyJobs, kMissingRunPrintedBefore);
        const QStringList marked = cardsMarkedPrinted();
        EXPECT_EQ(marked.size(), printed);
        EXPECT_EQ(eventCards(), marked);
    }
}

// The printer the user chose for the rest of the run is deleted as well,
// before the eighth card: that is told once, nothing is printed on a
// printer the user did not choose, and the run ends with seven cards.
TEST_F(MissingPrinterRunRoad, AChosenPrinterThatGoesMissingTooIsToldOnceAndEndsTheRun)
{
    const test::RunCommand &command = test::kRunCommands[0];
    QString named;
    beforeCard = [&](int card) {
        if (card == kMissingRunPrintedBefore + 1)
            deleteQueue(kMissingRunCardQueue);
        if (card == kMissingRunPrintedBefore + 3) {
            named = messages.shown().back().text.mid(question(kMissingRunCardQueue).size()).chopped(1);
            deleteQueue(named);
        }
    };
    ASSERT_TRUE(addQueue(kMissingRunCardQueue));
    const QHash<QString, int> jobsBefore{{kMissingRunCopyQueue, jobs(kMissingRunCopyQueue)},
                                         {kMissingRunSpareQueue, jobs(kMissingRunSpareQueue)}};
    messages.answer(IdYes);
    const QStringList said = run(command);

    ASSERT_EQ(said.size(), 2) << said.join(" | ").toStdString();
    EXPECT_TRUE(said[0].startsWith(question(kMissingRunCardQueue))) << said[0].toStdString();
    EXPECT_EQ(said[1], QStringLiteral("Skrivaren %1 finns inte.").arg(named));
    EXPECT_EQ(cardsStarted, kMissingRunPrintedBefore + 3);
    EXPECT_EQ(jobsOfDeleted - jobsBefore.value(named), 2) << "the sixth and seventh card on the printer named";
    const QStringList marked = cardsMarkedPrinted();
    EXPECT_EQ(marked.size(), kMissingRunPrintedBefore + 2);
    EXPECT_EQ(eventCards(), marked);
}

// A button whose printer takes cards over HTTP, which cannot be used: told
// once, and the run ends at its first card with nothing printed.
TEST_F(MissingPrinterRunRoad, APrinterOverHttpIsToldOnceAndEndsTheRun)
{
    printing::PrintButtonLists().PrintButtonPrinters = QStringLiteral("HTTP@proxy:81");
    for (const test::RunCommand &command : test::kRunCommands) {
        SCOPED_TRACE(command.name);
        const QStringList said = run(command);
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].startsWith("Skrivaren HTTP@proxy:81 skickar kort över HTTP")) << said[0].toStdString();
        EXPECT_EQ(cardsStarted, 1);
        EXPECT_TRUE(cardsMarkedPrinted().isEmpty());
        EXPECT_TRUE(eventCards().isEmpty());
    }
}

// The scheduler stopped before the sixth card: there is no printer to
// offer, so nothing is asked; it is told once and the run ends.
TEST_F(MissingPrinterRunRoad, AStoppedSchedulerIsToldOnceWithoutAQuestionAndEndsTheRun)
{
    beforeCard = [this](int card) {
        if (card != kMissingRunPrintedBefore + 1)
            return;
        jobsOfDeleted = jobs(kMissingRunCardQueue);
        cups()->stop();
    };
    for (const test::RunCommand &command : test::kRunCommands) {
        SCOPED_TRACE(command.name);
        const int cardJobs = jobs(kMissingRunCardQueue);
        const QStringList said = run(command);
        const QString why = cups()->start();
        ASSERT_EQ(why, QString());

        EXPECT_EQ(said, withStatusQuestion({printing::SchedulerNotAnsweringText(kMissingRunCardQueue)}, command,
                                           kMissingRunPrintedBefore));
        EXPECT_EQ(said.value(0),
                  "Utskriftstjänsten (CUPS) svarar inte, så skrivaren RunCards kan inte nås.");
        EXPECT_EQ(cardsStarted, kMissingRunPrintedBefore + 1);
        EXPECT_EQ(jobsOfDeleted - cardJobs, kMissingRunPrintedBefore);
        const QStringList marked = cardsMarkedPrinted();
        EXPECT_EQ(marked.size(), kMissingRunPrintedBefore);
        EXPECT_EQ(eventCards(), marked);
    }
}

} // namespace
} // namespace vantix::app
