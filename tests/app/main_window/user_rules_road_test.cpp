// A user whose type may see only the group "Stab", and a person with one
// card inside that rule and one outside it (group "Drift"). Through the
// person's cards grid beside the main list, clicked as a user clicks, the
// card panel and every card command reach only the card inside. Then the
// type's rule is changed in the rights dialog while the user is logged in:
// at its OK the list and "Ersätt..." follow the rule as stored.
#include "app/card_list/card_list_panel.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "app/users/login_dialog.h"
#include "app/users/login_state.h"
#include "app/users/user_file.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "printing/card_view/layout_view_values.h"
#include "tests/app/commands/card_sets.h"
#include "tests/app/commands/print_button_choices.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/users/login_on_next_modal.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>

namespace vantix::app {
namespace {

class UserRulesRoad : public test::EngineDemoWindowTest
{
protected:
    ~UserRulesRoad() override { *m_live = false; }

    // "Sara" is of the type "Stab", whose rule lets her see its group only.
    void writeUsers()
    {
        const QString rights = QStringLiteral("Stab\t\r\nNytt, ändra kort\t1\r\nTa bort kort\t1\r\n"
                                              "Skriva ut kort\t1\r\nErsätt\t1\r\nAnvändare\t1\r\n"
                                              "AdvRight_Stab=DbRules=Group:=:Stab\r\n");
        ASSERT_TRUE(SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, RightsFilePath(),
                                      rights));
        ASSERT_TRUE(WriteUserFile(UserFilePath(), {{"Chef", "", "", 0}, {"Sara", "", "", 1}}));
    }
    void logInOnNextModal(const QString &user) { test::LogInOnNextModal(user, m_live); }
    void exec(const QString &sql) { test::Exec(project(), sql); }
    std::set<qint64> cardsWhere(const QString &condition) { return test::CardsWhere(project().database(), condition); }
    std::set<qint64> shownCards() { return test::ShownCards(window->cards().cardList()); }
    std::set<qint64> personsCards()
    {
        std::set<qint64> cards;
        const auto &person = window->cards().personCards();
        for (int row = 0; row < person.rowCount(); ++row)
            cards.insert(person.record(row).value(QStringLiteral("CardID")).toLongLong());
        return cards;
    }
    void clickGet()
    {
        QToolButton *get = window->cardList().ui().btGet;
        runFromEventLoop([get] { QTest::mouseClick(get, Qt::LeftButton); });
    }
    // Clicks, in the person's cards grid, a card other than the main list's
    // current one when the grid shows one, else its first row: the card
    // commands then act on the grid's card.
    void clickOtherPersonsCard()
    {
        QTableView *grid = window->cardList().ui().DBGrid2;
        const auto &person = window->cards().personCards();
        const qint64 listed = window->mainListRecord().value(QStringLiteral("CardID")).toLongLong();
        int row = 0;
        for (int r = 0; r < person.rowCount(); ++r)
            if (person.record(r).value(QStringLiteral("CardID")).toLongLong() != listed)
                row = r;
        int column = 0;
        while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
            ++column;
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        runFromEventLoop([grid, at] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at); });
    }
    QString nameOf(qint64 card) { return QStringLiteral("Bo %1").arg(card); }

    std::shared_ptr<bool> m_live = std::make_shared<bool>(true);
};

struct PersonGridCommand
{
    const char *name;
    std::function<void()> run;
    // The cards it changed, printed or deleted; none for the panel alone.
    std::function<std::set<qint64>()> actedOn;
};

TEST_P(UserRulesRoad, ThePersonsCardsAndTheRulesInForceAreTheStoredRulesOfTheLoggedInUsersType)
{
    ASSERT_NO_FATAL_FAILURE(writeUsers());
    logInOnNextModal(QStringLiteral("Sara"));
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(LoggedInUser(), QStringLiteral("Sara"));
    showAtNormalSize();
    ASSERT_NO_FATAL_FAILURE(test::UsePdfPrintButton(*window, dir.filePath(QStringLiteral("out"))));
    MainWindowUi &ui = window->ui;

    // Every card's name is its own; a person with two cards, one of them "Stab".
    exec(QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = 'Bo ' || \"CardID\", \"Group\" = 'Drift', "
                        "\"Field5\" = 'fore'"));
    QSqlQuery twice(project().database());
    ASSERT_TRUE(twice.exec(QStringLiteral("SELECT MIN(\"CardID\"), MAX(\"CardID\") FROM \"Data\" "
                                          "GROUP BY \"PersonID\" HAVING COUNT(*) >= 2 ORDER BY 1")) &&
                twice.next());
    const qint64 inside = twice.value(0).toLongLong();
    const qint64 outside = twice.value(1).toLongLong();
    twice.finish();
    exec(QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'Stab' WHERE \"CardID\" = %1").arg(inside));
    const std::set<qint64> insideOnly{inside};

    const PersonGridCommand commands[] = {
        {"the card panel", [] {}, {}},
        {"Ändra",
         [&] {
             test::OnNextModal([](QDialog *dialog) {
                 auto *editor = qobject_cast<TdlgEditCard *>(dialog);
                 if (!editor) {
                     dialog->reject();
                     return;
                 }
                 EXPECT_TRUE(editor->SetFieldInputText(QStringLiteral("Field2"), QStringLiteral("Ändrat")));
                 editor->btOK->click();
                 if (editor->isVisible())
                     editor->reject();
             });
             QTest::mouseClick(ui.btEdit, Qt::LeftButton);
         },
         [&] { return cardsWhere(QStringLiteral("\"Field2\" = 'Ändrat'")); }},
        {"Skriv ut kort", [&] { QTest::mouseClick(ui.btPrint, Qt::LeftButton); },
         [&] { return cardsWhere(QStringLiteral("\"Printed\" IS NOT NULL")); }},
        {"Ange markerad post som levererad idag",
         [&] { window->findChild<QAction *>(QStringLiteral("miDeliveredNow"))->trigger(); },
         [&] { return cardsWhere(QStringLiteral("\"Delivered\" IS NOT NULL")); }},
        {"Ta bort kort",
         [&] {
             messages.answer(IdYes);
             QTest::mouseClick(ui.btDelete, Qt::LeftButton);
         },
         [&] {
             std::set<qint64> gone;
             for (const qint64 card : {inside, outside})
                 if (cardsWhere(QStringLiteral("\"CardID\" = %1").arg(card)).empty())
                     gone.insert(card);
             return gone;
         }},
    };
    for (const PersonGridCommand &command : commands) {
        SCOPED_TRACE(command.name);
        exec(QStringLiteral("UPDATE \"Data\" SET \"Field2\" = 'fore', \"Printed\" = NULL, \"Delivered\" = NULL"));
        clickGet();
        ASSERT_EQ(shownCards(), insideOnly);
        EXPECT_EQ(personsCards(), insideOnly) << "the person's cards show only those of the rule";
        clickOtherPersonsCard();
        EXPECT_EQ(printing::LookupLayoutViewValue(QStringLiteral("ClientName")), nameOf(inside))
            << "the panel shows the card of the rule";
        runFromEventLoop(command.run);
        if (command.actedOn) {
            EXPECT_EQ(command.actedOn(), insideOnly);
        }
    }

    // The rule is now "Drift", given in the rights dialog while Sara is
    // logged in: at its OK the list is searched again under it.
    const std::set<qint64> drift = cardsWhere(QStringLiteral("\"Group\" = 'Drift'"));
    ASSERT_FALSE(drift.empty());
    test::OnNextModal([](QDialog *dialog) {
        auto *rights = qobject_cast<RightsDialog *>(dialog);
        if (!rights) {
            dialog->reject();
            return;
        }
        // As the advanced settings leave the type.
        rights->session().setSettings(1, QStringLiteral("DbRules=Group:=:Drift"));
        QTest::mouseClick(rights->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
    });
    runFromEventLoop([&ui] { ui.miRights->trigger(); });
    EXPECT_EQ(shownCards(), drift) << "the list follows the stored rule";
    EXPECT_EQ(LoggedInUserTypeSettings(), QStringLiteral("DbRules=Group:=:Drift"));
    exec(QStringLiteral("UPDATE \"Data\" SET \"Field5\" = 'fore'"));
    test::AnswerReplaceDialog(QStringLiteral("Field5"), QStringLiteral("%"), QStringLiteral("R3C"), true, false);
    messages.answer(IdOk);
    runFromEventLoop([&ui] { ui.miReplace->trigger(); });
    EXPECT_EQ(test::CardsWithOther(project().database(), QStringLiteral("R3C")), drift)
        << "\"Ersätt...\" changes the cards of the stored rule";
}

INSTANTIATE_TEST_SUITE_P(Engines, UserRulesRoad, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
