// The commands on "the cards in the list" after a search that another
// workstation's lock refused (SQLite: its BEGIN EXCLUSIVE with a write
// pending; PostgreSQL: LOCK TABLE in ACCESS EXCLUSIVE MODE): "Ersätt..." of
// a value, a special function and a report on the current list change or
// list the cards the list shows, never those of the search refused. A list
// that showed cards keeps them; one that showed none (and still shows none)
// has none to act on.
#include "app/card_list/card_list_panel.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_runner.h"
#include "tests/app/commands/card_sets.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/app/engine_demo_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <set>

namespace vantix::app {
namespace {

const QString kShownListReport = QStringLiteral("Listan");

class ShownListCommands : public test::EngineDemoWindowTest
{
protected:
    void SetUp() override
    {
        // A report on the main window's list, written to a text file.
        exchange::ReportDefinition report;
        report.fields = QStringList{QStringLiteral("ClientName")};
        report.printOut = QStringList{QStringLiteral("Method=File")};
        report.hasPrintOut = true;
        report.layout = QStringLiteral("Standard");
        report.currentDataset = true;
        ASSERT_TRUE(exchange::WriteReportDefinition(
            dir.filePath(QStringLiteral("Project/Demo/Report/%1.rep").arg(kShownListReport)), report));
        reportFile = dir.filePath(QStringLiteral("listan.txt"));
        exchange::SetReportFileChooser([this](const QString &) { return reportFile; });
    }
    void TearDown() override
    {
        releaseTheDatabase();
        exchange::SetReportFileChooser({});
    }

    // The name typed into the first filter field (bound to Kundnamn), then "Hämta".
    void search(const QString &name)
    {
        QComboBox *filter = window->cardList().ui().cbFilter[0];
        filter->setEditText(name);
        QToolButton *get = window->cardList().ui().btGet;
        runFromEventLoop([get] { QTest::mouseClick(get, Qt::LeftButton); });
    }
    // The CardIDs of the rows the list shows, from its keys.
    std::set<qint64> shownCards() { return test::ShownCards(window->cards().cardList()); }
    std::set<qint64> cardsWhere(const QString &condition) { return test::CardsWhere(project().database(), condition); }
    std::set<qint64> cardsWithOther(const QString &value) { return test::CardsWithOther(project().database(), value); }
    // The cards of the names (each card's name is its own).
    std::set<qint64> cardsNamed(const std::set<QString> &names) { return test::CardsNamed(project().database(), names); }
    // The report's rows after its title line.
    std::set<QString> reportedNames() { return test::ReportedNames(reportFile); }
    QAction *reportItem()
    {
        for (QAction *item : window->ui.pmReport->actions())
            if (item->text() == kShownListReport)
                return item;
        return nullptr;
    }

    QString reportFile;
};

struct ListCommand
{
    const char *name;
    std::function<void()> run;
    // What the command left to see: the cards it changed, or those it listed.
    std::function<std::set<qint64>()> actedOn;
    // What it told, for the number of cards shown.
    std::function<void(const QStringList &told, int cards)> checkTold;
};

TEST_P(ShownListCommands, ActOnTheCardsShownAfterASearchTheLockRefused)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    MainWindowUi &ui = window->ui;
    window->cardList().SetFilterColumn(0, QStringLiteral("ClientName"));
    ASSERT_TRUE(reportItem()) << "the report menu offers the list's report";

    // "Ersätt..." asks its question first, then tells the count.
    const auto toldCount = [](const QStringList &told, int cards) {
        EXPECT_EQ(told.value(1), QStringLiteral("%1 poster har ändrats.").arg(cards));
    };
    const ListCommand commands[] = {
        {"Ersätt..., Övrigt \"%\" to \"R3C\"",
         [&] {
             test::AnswerReplaceDialog(QStringLiteral("Field5"), QStringLiteral("%"), QStringLiteral("R3C"), true,
                                       false);
             messages.answer(IdOk);
             ui.miReplace->trigger();
         },
         [&] { return cardsWithOther(QStringLiteral("R3C")); }, toldCount},
        {"Ersätt..., !!Upper on Övrigt",
         [&] {
             test::AnswerReplaceDialog(QStringLiteral("Field5"), QStringLiteral("!!Upper"), QString(), false, false);
             messages.answer(IdOk);
             ui.miReplace->trigger();
         },
         [&] { return cardsWithOther(QStringLiteral("FORE")); }, toldCount},
        {"the report on the current list",
         [&] {
             QFile::remove(reportFile);
             reportItem()->trigger();
         },
         [&] { return cardsNamed(reportedNames()); },
         [](const QStringList &told, int cards) {
             EXPECT_EQ(told, cards > 0 ? QStringList() : QStringList{QStringLiteral("Inget att rapportera.")});
         }},
    };
    const struct
    {
        const char *shown;
        QString first; // the search whose rows are shown when the next is refused
        int cards;     // how many it shows
    } lists[] = {
        {"a list of three cards", QStringLiteral("Lars Ek"), 3},
        {"a list of no card", QStringLiteral("qwertz"), 0},
    };
    for (const auto &list : lists) {
        for (const ListCommand &command : commands) {
            SCOPED_TRACE(std::string(list.shown) + ", " + command.name);
            // Three cards of "Lars Ek", the others' names begin "Bo".
            test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = 'Bo ' || \"CardID\", "
                                                 "\"Field5\" = 'fore'"));
            test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = 'Lars Ek ' || \"CardID\" "
                                                 "WHERE \"CardID\" IN (SELECT \"CardID\" FROM \"Data\" "
                                                 "ORDER BY \"CardID\" DESC LIMIT 3)"));
            search(list.first);
            const std::set<qint64> shown = shownCards();
            ASSERT_EQ(int(shown.size()), list.cards);
            ASSERT_GT(cardsWhere(QStringLiteral("\"ClientName\" LIKE 'Bo %'")).size(), 3u);

            ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
            shortenLockWait();
            const std::size_t refused = messages.shown().size();
            search(QStringLiteral("Bo"));
            ASSERT_EQ(shownSince(refused).size(), 1) << "the refused search is told";
            releaseTheDatabase();
            ASSERT_EQ(shownCards(), shown) << "the list keeps what it showed";

            const std::size_t told = messages.shown().size();
            runFromEventLoop(command.run);
            EXPECT_EQ(command.actedOn(), shown);
            command.checkTold(shownSince(told), list.cards);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ShownListCommands, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
