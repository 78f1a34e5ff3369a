// The demo's print button on a printer whose queue takes no job, through
// the print commands a clerk uses: the card ("Skriv ut kort") and the runs
// ("Alla i listan...", "Klara för tillverkning..."). The printer's refusal
// is the one thing said, no card is marked printed and no print event is
// raised; the same queue taking jobs again prints and records every card.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <functional>
#include <memory>

namespace vantix::app {
namespace {

const QString kQueue = QStringLiteral("CardRefusalQueue");

class CardPrinterRefusalRoad : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        ASSERT_TRUE(created);
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        if (const QString why = cups()->addQueue(kQueue, cups()->outputPath(kQueue + ".pdf")); !why.isEmpty())
            GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\n"
                                    "E={Event}\r\nC={CardID}\r\n");
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        window->settings().project.common.CheckIfReady = false;
        // The demo's button prints on the queue.
        printing::PrintButtonLists().PrintButtonPrinters = kQueue;
        window->printCommands().RebuildPrintButtons();
        window->printCommands().setPrintButtonUnderMouse(0);
        window->printCommands().pmPrintCopyPopup();
    }
    void TearDown() override { printing::SelectPrinterByName({}); }

    // The queue takes jobs, or refuses them as a queue set to reject does.
    static void setAccepting(bool accepting)
    {
        int exitCode = -1;
        const QString said = printing::testing::RunTool(
            accepting ? "/usr/sbin/cupsaccept" : "/usr/sbin/cupsreject", {kQueue}, &exitCode);
        ASSERT_EQ(exitCode, 0) << said.toStdString();
    }
    // The first cards of the list ready for production and not printed,
    // every other card active; no event yet.
    void readyCards(int cards)
    {
        ready = test::ReadyFirstCards(*window, cards);
        ASSERT_FALSE(ready.isEmpty());
        QFile::remove(dir.filePath("out/ev.txt"));
    }
    // Of the ready cards, those whose Status or Printed say they were printed.
    int cardsMarkedPrinted() { return test::CardsMarkedPrinted(*window, ready); }
    int printEvents() const { return int(dir.read("out/ev.txt").count("\r\n")); }
    // Every job the queue was ever given.
    static int jobs()
    {
        return int(printing::testing::RunTool("lpstat", {"-W", "all", "-o", kQueue}).count(kQueue + "-"));
    }
    QStringList saidSince(std::size_t before) const
    {
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return said;
    }

    QStringList ready;
};

// Every command that prints cards on the button's printer, with the cards it prints.
struct CardCommand
{
    const char *name;
    std::function<void(MainWindow &)> start;
    int cards;
};

const CardCommand kCardCommands[] = {
    {"Skriv ut kort", test::PrintFirstCard, 1},
    {test::kRunCommands[0].name, [](MainWindow &window) { test::kRunCommands[0].start(window, 3); }, 3},
    {test::kRunCommands[1].name, [](MainWindow &window) { test::kRunCommands[1].start(window, 3); }, 3},
};

TEST_F(CardPrinterRefusalRoad, ACardTheQueueRefusesIsToldOnceAndNeitherMarkedNorRaised)
{
    const QString refused = QStringLiteral("Skrivaren %1 tar inte emot utskrifter.").arg(kQueue);
    for (const bool accepting : {false, true}) {
        setAccepting(accepting);
        for (const CardCommand &command : kCardCommands) {
            SCOPED_TRACE(std::string(command.name) +
                         (accepting ? " on a queue taking jobs" : " on a refusing queue"));
            readyCards(3);
            const int jobsBefore = jobs();
            const std::size_t before = messages.shown().size();
            command.start(*window);
            const QStringList said = saidSince(before);
            const QString shown = said.join(QStringLiteral(" | "));
            if (!accepting) {
                // A run stops at the card the printer refused: the next
                // would be refused the same.
                EXPECT_EQ(said, QStringList{refused});
                EXPECT_EQ(cardsMarkedPrinted(), 0);
                EXPECT_EQ(printEvents(), 0);
                EXPECT_EQ(jobs(), jobsBefore);
            } else {
                EXPECT_EQ(said.filter(QStringLiteral("kunde inte")), QStringList()) << shown.toStdString();
                EXPECT_EQ(cardsMarkedPrinted(), command.cards);
                EXPECT_EQ(printEvents(), command.cards);
                EXPECT_EQ(jobs(), jobsBefore + command.cards);
            }
        }
    }
}

} // namespace
} // namespace vantix::app
