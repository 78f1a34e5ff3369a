// A change of user while another workstation holds the database (SQLite:
// its BEGIN EXCLUSIVE with a write pending; PostgreSQL: LOCK TABLE in
// ACCESS EXCLUSIVE MODE): the user before listed every card, the user now
// may see only the group "Stab". The new user's search is refused, and
// the list, the person's cards and the card show none of the cards before;
// once the lock is gone the commands on "the cards in the list" act on
// none until "Hämta" lists this user's cards, and then on exactly those.
// The user changes by "Logga ut" and a login, or by the rights dialog's OK
// giving the logged-in user's type the rule.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "app/settings/main_settings.h"
#include "app/users/login_dialog.h"
#include "app/users/user_file.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_runner.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/card_sets.h"
#include "tests/app/commands/print_button_choices.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/users/login_on_next_modal.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace vantix::app {
namespace {

const QString kOwnCardsReport = QStringLiteral("Listan");
const QString kStabRule = QStringLiteral("DbRules=Group:=:Stab");

constexpr int kWholeLockWait = 3000;

enum class UserChange { LogOutAndIn, RightsDialogOk };

class ChangeOfUserBesideLock : public test::EngineDemoWindowTest
{
protected:
    ~ChangeOfUserBesideLock() override
    {
        *m_live = false;
        releaseTheDatabase();
        exchange::SetReportFileChooser({});
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }

    // "Chef" administers; "Sara" is of the type "Stab", whose rights cover
    // the commands tried, and whose rule is given at the start or later.
    void writeUsers(bool ruleAtStart)
    {
        QString rights = QStringLiteral("Stab\t\r\nErsätt\t1\r\nSkriva ut kort\t1\r\nAnvändare\t1\r\n"
                                        "Rapporteditor\t1\r\n");
        if (ruleAtStart)
            rights += QStringLiteral("AdvRight_Stab=") + kStabRule + QStringLiteral("\r\n");
        ASSERT_TRUE(SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, RightsFilePath(),
                                      rights));
        ASSERT_TRUE(WriteUserFile(UserFilePath(), {{"Chef", "", "", 0}, {"Sara", "", "", 1}}));
    }
    void logInOnNextModal(const QString &user) { test::LogInOnNextModal(user, m_live); }
    // A report on the main window's list, written to a text file (before
    // the window starts, which lists the reports).
    void writeReport()
    {
        exchange::ReportDefinition report;
        report.fields = QStringList{QStringLiteral("ClientName")};
        report.printOut = QStringList{QStringLiteral("Method=File")};
        report.hasPrintOut = true;
        report.layout = QStringLiteral("Standard");
        report.currentDataset = true;
        ASSERT_TRUE(exchange::WriteReportDefinition(
            dir.filePath(QStringLiteral("Project/Demo/Report/%1.rep").arg(kOwnCardsReport)), report));
        reportFile = dir.filePath(QStringLiteral("listan.txt"));
        exchange::SetReportFileChooser([this](const QString &) { return reportFile; });
    }
    // The print button on the PDF printer.
    void preparePrinting() { test::UsePdfPrintButton(*window, dir.filePath(QStringLiteral("out"))); }

    void clickGet()
    {
        QToolButton *get = window->cardList().ui().btGet;
        runFromEventLoop([get] { QTest::mouseClick(get, Qt::LeftButton); });
    }
    std::set<qint64> shownCards() { return test::ShownCards(window->cards().cardList()); }
    std::set<qint64> personsCards()
    {
        std::set<qint64> cards;
        const auto &person = window->cards().personCards();
        for (int row = 0; row < person.rowCount(); ++row)
            cards.insert(person.record(row).value(QStringLiteral("CardID")).toLongLong());
        return cards;
    }
    std::set<qint64> cardsWhere(const QString &condition) { return test::CardsWhere(project().database(), condition); }
    std::set<qint64> cardsWithOther(const QString &value) { return test::CardsWithOther(project().database(), value); }
    // The cards of the names in the report after its title line (each
    // card's name is its own).
    std::set<qint64> reportedCards() { return test::CardsNamed(project().database(), test::ReportedNames(reportFile)); }
    QAction *reportItem()
    {
        for (QAction *item : window->ui.pmReport->actions())
            if (item->text() == kOwnCardsReport)
                return item;
        return nullptr;
    }
    // "Alla i listan..." from the print button's drop-down, as a user
    // chooses it, the count dialog answered with every card listed.
    void choosePrintAll()
    {
        const int cards = window->cards().cardList().rowCount();
        test::ChooseFromPrintButton(*window, "miPrintAll", [cards](QDialog *dialog) {
            auto *count = qobject_cast<exchange::PrintAllMaxDialog *>(dialog);
            if (!count) {
                dialog->reject();
                return;
            }
            count->seMax->setValue(cards);
            QTest::mouseClick(count->btOK, Qt::LeftButton);
        });
    }

    // Starts as the user before, lists every card, takes the lock and
    // changes the user; then tries the list and its commands.
    void changeUser(UserChange change);

    QString reportFile;
    std::shared_ptr<bool> m_live = std::make_shared<bool>(true);
};

struct CommandOnTheList
{
    const char *name;
    std::function<void()> run;
    // The cards it changed, listed or printed.
    std::function<std::set<qint64>()> actedOn;
    bool needsCards; // offered only while the list shows a card
};

void ChangeOfUserBesideLock::changeUser(UserChange change)
{
    ASSERT_NO_FATAL_FAILURE(writeUsers(change == UserChange::LogOutAndIn));
    ASSERT_NO_FATAL_FAILURE(writeReport());
    // The user before: "Chef", or "Sara" while her type has no rule.
    logInOnNextModal(change == UserChange::LogOutAndIn ? QStringLiteral("Chef") : QStringLiteral("Sara"));
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    showAtNormalSize();
    ASSERT_NO_FATAL_FAILURE(preparePrinting());
    MainWindowUi &ui = window->ui;

    // Three cards of "Stab"; each card's name is its own.
    test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = 'Bo ' || \"CardID\", "
                                         "\"Group\" = 'Drift', \"Field5\" = 'fore', \"Printed\" = NULL"));
    test::Exec(project(),
               QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'Stab' WHERE \"CardID\" IN "
                              "(SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\" DESC LIMIT 3)"));
    const std::set<qint64> all = cardsWhere(QStringLiteral("1 = 1"));
    const std::set<qint64> stab = cardsWhere(QStringLiteral("\"Group\" = 'Stab'"));
    ASSERT_EQ(stab.size(), 3u);
    ASSERT_GT(all.size(), stab.size() + 2);
    clickGet();
    ASSERT_EQ(shownCards(), all) << "the user before lists every card";
    ASSERT_FALSE(personsCards().empty());

    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    const std::size_t before = messages.shown().size();
    // One whole lock wait before the box that tells the lock (the search),
    // then only short ones: the list knows the lock once its search was
    // refused.
    ASSERT_TRUE(project().setLockWait(kWholeLockWait));
    const database::LockWaitsMade waitsBefore = project().lockWaitsMade();
    QElapsedTimer took;
    took.start();
    QComboBox *const search = window->cardList().ui().cbFilter[0];
    if (change == UserChange::LogOutAndIn) {
        // The user before typed a search that finds none of the cards.
        search->setEditText(QStringLiteral("Zz"));
        logInOnNextModal(QStringLiteral("Sara"));
        runFromEventLoop([&ui] { ui.miLogout->trigger(); });
        ASSERT_EQ(LoggedInUser(), QStringLiteral("Sara"));
        EXPECT_EQ(search->currentText(), QString()) << "the search typed before is not the new user's";
    } else {
        test::OnNextModal([](QDialog *dialog) {
            auto *rights = qobject_cast<RightsDialog *>(dialog);
            if (!rights) {
                dialog->reject();
                return;
            }
            // As the advanced settings leave the type; the login's copy of
            // the type's settings is the window's to read again.
            rights->session().setSettings(1, kStabRule);
            QTest::mouseClick(rights->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
        });
        runFromEventLoop([&ui] { ui.miRights->trigger(); });
        ASSERT_EQ(LoggedInUserTypeSettings(), kStabRule);
    }
    const qint64 elapsed = took.elapsed();
    // Counted as each statement is refused, which no load on the machine changes.
    const database::LockWaitsMade waitsAfter = project().lockWaitsMade();
    EXPECT_EQ(waitsAfter.whole - waitsBefore.whole, 1) << "whole lock waits";
    EXPECT_EQ(waitsAfter.brief - waitsBefore.brief, 3) << "short waits";
    EXPECT_GE(elapsed, kWholeLockWait);
    EXPECT_EQ(shownSince(before).size(), 1u) << "the refused search is told once";
    EXPECT_EQ(shownCards(), std::set<qint64>()) << "none of the cards before stays";
    EXPECT_EQ(personsCards(), std::set<qint64>());
    releaseTheDatabase();
    QTest::qWait(50);
    EXPECT_EQ(shownCards(), std::set<qint64>()) << "the refused search is not run behind the user's back";

    const CommandOnTheList commands[] = {
        {"Ersätt..., Övrigt \"%\" to \"R3C\"",
         [&] {
             test::AnswerReplaceDialog(QStringLiteral("Field5"), QStringLiteral("%"), QStringLiteral("R3C"),
                                       true, false);
             messages.answer(IdOk);
             ui.miReplace->trigger();
         },
         [&] { return cardsWithOther(QStringLiteral("R3C")); }, false},
        {"Ersätt..., !!Upper on Övrigt",
         [&] {
             test::AnswerReplaceDialog(QStringLiteral("Field5"), QStringLiteral("!!Upper"), QString(), false,
                                       false);
             messages.answer(IdOk);
             ui.miReplace->trigger();
         },
         [&] { return cardsWithOther(QStringLiteral("FORE")); }, false},
        {"the report on the current list",
         [&] {
             QFile::remove(reportFile);
             ASSERT_TRUE(reportItem());
             reportItem()->trigger();
         },
         [&] { return reportedCards(); }, false},
        {"Alla i listan...", [&] { choosePrintAll(); },
         [&] { return cardsWhere(QStringLiteral("\"Printed\" IS NOT NULL")); }, true},
    };
    // Until "Hämta" the list shows no card (a command that changed cards
    // lists them again, this user's); then it shows this user's cards. A
    // command acts on the cards shown, never on any outside the rule.
    for (const bool searched : {false, true}) {
        if (searched)
            clickGet();
        EXPECT_EQ(shownCards(), searched ? stab : std::set<qint64>());
        for (const CommandOnTheList &command : commands) {
            if (command.needsCards && !searched)
                continue;
            SCOPED_TRACE(std::string(command.name) + (searched ? ", after Hämta" : ", before Hämta"));
            test::Exec(project(),
                       QStringLiteral("UPDATE \"Data\" SET \"Field5\" = 'fore', \"Printed\" = NULL"));
            const std::set<qint64> shown = shownCards();
            EXPECT_TRUE(std::includes(stab.begin(), stab.end(), shown.begin(), shown.end()));
            runFromEventLoop(command.run);
            EXPECT_EQ(command.actedOn(), shown);
        }
    }
}

TEST_P(ChangeOfUserBesideLock, ByLoggingOutAndIn)
{
    changeUser(UserChange::LogOutAndIn);
}

TEST_P(ChangeOfUserBesideLock, ByTheRightsDialogsOk)
{
    changeUser(UserChange::RightsDialogOk);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangeOfUserBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
