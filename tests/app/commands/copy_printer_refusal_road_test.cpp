// The demo's print button with a copy printer whose queue takes no job,
// through the print commands a clerk uses: the card ("Skriv ut kort") and
// the runs of twenty cards ("Alla i listan...", "Klara för
// tillverkning..."). The copy printer's refusal is the one thing said; the
// first card stays printed, recorded and raised, and a run goes no further.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace vantix::app {
namespace {

const QString kCopyRoadCardQueue = QStringLiteral("CopyRoadCards");
const QString kCopyRoadCopyQueue = QStringLiteral("CopyRoadCopies");
constexpr int kCopyRoadRunCards = 20;

class CopyPrinterRefusalRoad : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        ASSERT_TRUE(created);
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        for (const QString &queue : {kCopyRoadCardQueue, kCopyRoadCopyQueue})
            if (const QString why = cups()->addQueue(queue, cups()->outputPath(queue + ".pdf"));
                !why.isEmpty())
                GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        int exitCode = -1;
        const QString said =
            printing::testing::RunTool("/usr/sbin/cupsreject", {kCopyRoadCopyQueue}, &exitCode);
        ASSERT_EQ(exitCode, 0) << said.toStdString();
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
        ASSERT_GE(listed(), kCopyRoadRunCards);
        // The demo's button prints on one queue and copies on the other.
        printing::PrintButtonLists().PrintButtonPrinters = kCopyRoadCardQueue;
        printing::PrintButtonLists().PrintButtonCopyPrinters =
            QStringLiteral("Printer=%1%2").arg(kCopyRoadCopyQueue).arg(printing::kItemTabMarker);
        window->printCommands().RebuildPrintButtons();
        window->printCommands().setPrintButtonUnderMouse(0);
        window->printCommands().pmPrintCopyPopup();
    }
    void TearDown() override { printing::SelectPrinterByName({}); }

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
        return cards;
    }
    // Of the ready cards, those whose Status or Printed say they were printed.
    QStringList cardsMarkedPrinted() const
    {
        QSqlQuery q(window->cards().connection()->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" WHERE \"CardID\" IN (%1) AND "
                                          "(\"Status\" <> 2 OR \"Printed\" IS NOT NULL) ORDER BY \"CardID\"")
                               .arg(ready.join(QLatin1Char(',')))));
        QStringList cards;
        while (q.next())
            cards << q.value(0).toString();
        return cards;
    }

    QStringList ready;
};

struct CopyRoadCommand
{
    const char *name;
    std::function<void(MainWindow &)> start;
    // The ready cards' run: it takes them in CardID order, not the list's,
    // and asks about the status of those it printed.
    bool readyRun;
};

const CopyRoadCommand kCopyRoadCommands[] = {
    {"Skriv ut kort", test::PrintFirstCard, false},
    {test::kRunCommands[0].name,
     [](MainWindow &window) { test::kRunCommands[0].start(window, kCopyRoadRunCards); }, false},
    {test::kRunCommands[1].name,
     [](MainWindow &window) { test::kRunCommands[1].start(window, kCopyRoadRunCards); }, true},
};

TEST_F(CopyPrinterRefusalRoad, ACopyPrinterThatRefusesIsToldOnceAndTheRunStopsAfterTheFirstCard)
{
    const QString refused = QStringLiteral("Skrivaren %1 tar inte emot utskrifter.").arg(kCopyRoadCopyQueue);
    for (const CopyRoadCommand &command : kCopyRoadCommands) {
        SCOPED_TRACE(command.name);
        ready = test::ReadyFirstCards(*window, kCopyRoadRunCards);
        ASSERT_EQ(ready.size(), kCopyRoadRunCards);
        QFile::remove(dir.filePath("out/ev.txt"));
        const int cardJobs = jobs(kCopyRoadCardQueue);
        const std::size_t before = messages.shown().size();
        command.start(*window);

        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        QStringList expected{refused};
        if (command.readyRun)
            expected << QStringLiteral(
                "Vill du ändra status på de 1 utskrivna tillstånden till tillverkade?");
        EXPECT_EQ(said, expected);
        // The first card the command prints: printed, recorded, its event raised.
        const QString first = command.readyRun ? *std::min_element(ready.cbegin(), ready.cend(),
                                                                   [](const QString &a, const QString &b) {
                                                                       return a.toLongLong() < b.toLongLong();
                                                                   })
                                               : ready.first();
        EXPECT_EQ(cardsMarkedPrinted(), QStringList{first});
        EXPECT_EQ(eventCards(), QStringList{first});
        EXPECT_EQ(jobs(kCopyRoadCardQueue), cardJobs + 1);
        EXPECT_EQ(jobs(kCopyRoadCopyQueue), 0);
    }
}

} // namespace
} // namespace vantix::app
