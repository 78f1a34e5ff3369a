// Another workstation stores the rights file while a user is logged in
// here (written by the test as another program writes it): what the users
// dialog's OK puts in force, how an unusable rule is told, and a change of
// user beside another workstation's lock, on both engines.
#include "app/card_list/card_list_panel.h"
#include "app/rights/rights.h"
#include "app/users/login_dialog.h"
#include "app/users/login_state.h"
#include "app/users/user_file.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "tests/app/commands/card_sets.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/users/login_on_next_modal.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <set>

namespace vantix::app {
namespace {

const QString kStabRights = QStringLiteral("Stab\t\r\nErsätt\t1\r\nAnvändare\t1\r\n");

class StoredRightsRoad : public test::EngineDemoWindowTest
{
protected:
    ~StoredRightsRoad() override { *m_live = false; }

    // "Chef" administers; "Sara" is of the type "Stab".
    void writeUsers() { ASSERT_TRUE(WriteUserFile(UserFilePath(), {{"Chef", "", "", 0}, {"Sara", "", "", 1}})); }
    // As another workstation stores the rights file.
    static void storeRights(const QString &text)
    {
        ASSERT_TRUE(SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, RightsFilePath(), text));
    }
    // Starts with the user logged in; false (skipped) without the engine.
    bool startAs(const QString &user)
    {
        test::LogInOnNextModal(user, m_live);
        if (const QString skip = startOnEngine(); !skip.isEmpty()) {
            skipReason = skip;
            return false;
        }
        EXPECT_EQ(LoggedInUser(), user);
        showAtNormalSize();
        return true;
    }
    // Two cards of "Stab", three of "Lager", the others "Drift".
    void groupCards()
    {
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'Drift'"));
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'Stab' WHERE \"CardID\" IN "
                                             "(SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\" LIMIT 2)"));
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'Lager' WHERE \"CardID\" IN "
                                             "(SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\" DESC LIMIT 3)"));
    }
    std::set<qint64> cardsOf(const char *group)
    {
        return test::CardsWhere(project().database(), QStringLiteral("\"Group\" = '%1'").arg(QLatin1String(group)));
    }
    std::set<qint64> shownCards() { return test::ShownCards(window->cards().cardList()); }
    void clickGet()
    {
        QToolButton *get = window->cardList().ui().btGet;
        runFromEventLoop([get] { QTest::mouseClick(get, Qt::LeftButton); });
    }
    // "Alternativ > Användare" and its OK, clicked.
    void okTheUsersDialog()
    {
        bool oked = false;
        test::OnNextModal([&oked](QDialog *dialog) {
            auto *users = qobject_cast<LoginDialog *>(dialog);
            if (!users) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(users->findChild<QPushButton *>(QStringLiteral("btOK2")), Qt::LeftButton);
            oked = !users->isVisible();
            if (users->isVisible())
                users->reject();
        });
        runFromEventLoop([this] { window->ui.miUsers->trigger(); });
        EXPECT_TRUE(oked);
    }
    void changeUserTo(const QString &user)
    {
        test::LogInOnNextModal(user, m_live);
        runFromEventLoop([this] { window->ui.miLogout->trigger(); });
        ASSERT_EQ(LoggedInUser(), user);
    }
    int toldSince(std::size_t from, const QString &part) const
    {
        int told = 0;
        for (const QString &text : shownSince(from))
            told += text.contains(part) ? 1 : 0;
        return told;
    }

    QString skipReason;
    std::shared_ptr<bool> m_live = std::make_shared<bool>(true);
};

// The users dialog's OK puts in force the rights and the rule stored now:
// the list shows the stored rule's cards, and a right taken away since the
// login is gone from the menus.
TEST_P(StoredRightsRoad, TheUsersDialogsOkPutsTheStoredRightsAndRuleInForce)
{
    ASSERT_NO_FATAL_FAILURE(writeUsers());
    ASSERT_NO_FATAL_FAILURE(storeRights(kStabRights + QStringLiteral("AdvRight_Stab=DbRules=Group:=:Stab\r\n")));
    if (!startAs(QStringLiteral("Sara")))
        GTEST_SKIP() << skipReason.toStdString();
    groupCards();
    clickGet();
    ASSERT_EQ(shownCards(), cardsOf("Stab"));
    ASSERT_TRUE(window->ui.miReplace->isEnabled());

    ASSERT_NO_FATAL_FAILURE(storeRights(QStringLiteral("Stab\t\r\nErsätt\t0\r\nAnvändare\t1\r\n"
                                                       "AdvRight_Stab=DbRules=Group:=:Lager\r\n")));
    okTheUsersDialog();
    EXPECT_EQ(LoggedInUserTypeSettings(), QStringLiteral("DbRules=Group:=:Lager"));
    EXPECT_EQ(shownCards(), cardsOf("Lager")) << "the list follows the stored rule";
    EXPECT_FALSE(window->ui.miReplace->isEnabled()) << "\"Ersätt...\" follows the stored rights";
}

// A rule that cannot be used leaves the user without cards and is told once
// at each step: a change of user to a user of its type, the users dialog's
// OK with the rule as it was, and with another such rule stored meanwhile.
TEST_P(StoredRightsRoad, AnUnusableRuleIsToldOnceAtEachStep)
{
    ASSERT_NO_FATAL_FAILURE(writeUsers());
    ASSERT_NO_FATAL_FAILURE(storeRights(kStabRights + QStringLiteral("AdvRight_Stab=DbRules=Status:=:x\r\n")));
    if (!startAs(QStringLiteral("Chef")))
        GTEST_SKIP() << skipReason.toStdString();
    const QString unusable = QStringLiteral("kan inte användas");
    const struct
    {
        const char *step;
        QString storedBefore; // empty: the file stays
        bool changeUser;
    } steps[] = {
        {"a change of user", {}, true},
        {"the users dialog's OK, nothing changed", {}, false},
        {"the users dialog's OK, another unusable rule stored",
         kStabRights + QStringLiteral("AdvRight_Stab=DbRules=Status:=:y\r\n"), false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (!step.storedBefore.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(storeRights(step.storedBefore));
        }
        const std::size_t before = messages.shown().size();
        if (step.changeUser) {
            ASSERT_NO_FATAL_FAILURE(changeUserTo(QStringLiteral("Sara")));
        } else {
            okTheUsersDialog();
        }
        EXPECT_EQ(toldSince(before, unusable), 1) << shownSince(before).join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(shownCards(), std::set<qint64>());
    }
}

// A change of user while another workstation holds the database: the
// window is drawn before the new user's search waits for the lock, not
// left blank until the wait is over (the lock's words come after it).
TEST_P(StoredRightsRoad, TheWindowIsDrawnBeforeAChangeOfUsersWait)
{
    ASSERT_NO_FATAL_FAILURE(writeUsers());
    ASSERT_NO_FATAL_FAILURE(storeRights(kStabRights));
    if (!startAs(QStringLiteral("Chef")))
        GTEST_SKIP() << skipReason.toStdString();
    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    ASSERT_TRUE(project().setLockWait(500));

    // The messages told when the window was first drawn after it was hidden.
    struct FirstPaint : QObject
    {
        FirstPaint(QWidget *window, const ScriptedMessages &messages)
            : window(window)
            , messages(messages)
        {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (event->type() == QEvent::Paint && widget && widget->window() == window && toldAt < 0)
                toldAt = int(messages.shown().size());
            return false;
        }
        QWidget *window;
        const ScriptedMessages &messages;
        int toldAt = -1;
    } firstPaint(window.get(), messages);

    const std::size_t before = messages.shown().size();
    test::LogInOnNextModal(QStringLiteral("Sara"), m_live);
    runFromEventLoop([&] {
        // From the hiding on, in the same step: paints before it are not counted.
        qApp->installEventFilter(&firstPaint);
        window->ui.miLogout->trigger();
    });
    qApp->removeEventFilter(&firstPaint);
    ASSERT_EQ(LoggedInUser(), QStringLiteral("Sara"));
    ASSERT_GT(messages.shown().size(), before) << "the lock was told after the wait";
    EXPECT_EQ(firstPaint.toldAt, int(before)) << "drawn before the wait, not after it";
}

INSTANTIATE_TEST_SUITE_P(Engines, StoredRightsRoad, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
