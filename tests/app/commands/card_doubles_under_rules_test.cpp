// "Ta bort kortdubletter..." for a user whose type may see only the group
// "Stab": two of its cards share a number, and one of its cards shares a
// number with a newer card of the group "Drift". Only the double inside the
// rule is counted, shown in the question and deleted; the card outside is
// neither counted nor deleted, and no card inside is deleted for it. The
// list and its count line then show what the database holds.
#include "app/card_list/card_list_panel.h"
#include "app/rights/rights.h"
#include "app/users/login_state.h"
#include "app/users/user_file.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "tests/app/commands/card_sets.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/users/login_on_next_modal.h"

#include <QAction>
#include <QSqlQuery>
#include <QTreeWidget>

#include <memory>
#include <set>

namespace vantix::app {
namespace {

class CardDoublesUnderRules : public test::EngineDemoWindowTest
{
protected:
    ~CardDoublesUnderRules() override { *m_live = false; }

    // "Sara" is of the type "Stab", whose rule lets her see its group only.
    void writeUsers()
    {
        const QString rights = QStringLiteral("Stab\t\r\nTa bort kortdubletter\t1\r\nAnvändare\t1\r\n"
                                              "AdvRight_Stab=DbRules=Group:=:Stab\r\n");
        ASSERT_TRUE(SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, RightsFilePath(),
                                      rights));
        ASSERT_TRUE(WriteUserFile(UserFilePath(), {{"Chef", "", "", 0}, {"Sara", "", "", 1}}));
    }
    void exec(const QString &sql) { test::Exec(project(), sql); }
    std::set<qint64> cardsWhere(const QString &condition) { return test::CardsWhere(project().database(), condition); }
    qint64 countAll()
    {
        QSqlQuery q(project().database());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\"")) && q.next() ? q.value(0).toLongLong() : -1;
    }
    // The count line: "current / rows - all cards".
    QString countLine() const
    {
        QTreeWidget *line = window->cardList().ui().lvDS1;
        return line->topLevelItemCount() > 0 ? line->topLevelItem(0)->text(0) : QString();
    }

    std::shared_ptr<bool> m_live = std::make_shared<bool>(true);
};

TEST_P(CardDoublesUnderRules, OnlyTheCardsOfTheUsersRulesAreCountedShownAndDeleted)
{
    ASSERT_NO_FATAL_FAILURE(writeUsers());
    test::LogInOnNextModal(QStringLiteral("Sara"), m_live);
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(LoggedInUser(), QStringLiteral("Sara"));
    showAtNormalSize();

    // Every card its own number, of the group "Drift"; then of the first
    // four, the first three "Stab": the first two share a number, the third
    // shares one with the fourth, newer, outside the rule.
    exec(QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'Drift', \"CardNumber\" = 'N' || \"CardID\""));
    QList<qint64> first;
    {
        QSqlQuery q(project().database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\" LIMIT 4")));
        while (q.next())
            first << q.value(0).toLongLong();
    }
    ASSERT_EQ(first.size(), 4);
    const auto set = [this](qint64 card, const char *group, const char *number) {
        exec(QStringLiteral("UPDATE \"Data\" SET \"Group\" = '%1', \"CardNumber\" = '%2' WHERE \"CardID\" = %3")
                 .arg(QLatin1String(group), QLatin1String(number))
                 .arg(card));
    };
    set(first[0], "Stab", "0042");
    set(first[1], "Stab", "0042");
    set(first[2], "Stab", "0043");
    set(first[3], "Drift", "0043");
    window->btGetClick();
    ASSERT_EQ(test::ShownCards(window->cards().cardList()), (std::set<qint64>{first[0], first[1], first[2]}));
    const std::set<qint64> before = cardsWhere(QStringLiteral("1 = 1"));

    messages.answer(IdYes);
    const std::size_t shown = messages.shown().size();
    runFromEventLoop([this] { window->ui.miDeleteCardDoubles->trigger(); });

    EXPECT_EQ(shownSince(shown), (QStringList{QStringLiteral("2 kort med 1 kortnummer funna.\r\n\r\n"
                                                             "Vill du ta bort dubletten nu?"),
                                              QStringLiteral("1 dublett borttagen.")}));
    std::set<qint64> after = before;
    after.erase(first[0]);
    EXPECT_EQ(cardsWhere(QStringLiteral("1 = 1")), after) << "the older card inside the rule, and only it";
    EXPECT_EQ(test::ShownCards(window->cards().cardList()), (std::set<qint64>{first[1], first[2]}));
    EXPECT_TRUE(countLine().endsWith(QStringLiteral(" / 2 - %1").arg(countAll()))) << countLine().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, CardDoublesUnderRules, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
