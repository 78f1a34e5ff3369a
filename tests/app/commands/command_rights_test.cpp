/*
 * Checks how the command rights turn a user type, a tab-separated rights table and whether any
 * card is listed into enabled or disabled buttons and menu items. The fixture installs a
 * two-column rights table and an exchange adapter, and its destructor undoes both global settings.
 * Most tests register items in a CommandRightsTable and call apply with a CommandState; others ask
 * FindCommandRule and CommandEnabled about one rule, compare the registered rights with those the
 * rules ask for, or drive a MainWindow through BuildRightsCatalogue. loginAs only changes the
 * current login, so a new state must be applied after it.
 */
#include "app/commands/command_rights.h"

#include "app/services/exchange_services.h"
#include "app/users/login_state.h"
#include "app/main_window/main_window.h"
#include "app/rights/rights.h"
#include "capture/device_plugins/capture_plugins.h"
#include "tests/app/app_fixture.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>

namespace vantix::app {
namespace {

// Type 1 may make and change cards and see the log; type 2 may only print.
class CommandRightsTest : public test::AppTest
{
protected:
    // Each row is a right followed by a 1 or 0 per column in order: "Visa logg\t1\t0" gives the
    // log to type 1 and withholds it from type 2, and "Skriva ut kort\t1\t1" lets both print.
    CommandRightsTest()
    {
        SetRightsTable(QStringLiteral("Normal\tLåg"),
                       {QStringLiteral("Nytt, ändra kort\t1\t0"), QStringLiteral("Ta bort kort\t0\t0"),
                        QStringLiteral("Skriva ut kort\t1\t1"), QStringLiteral("Visa logg\t1\t0"),
                        QStringLiteral("Inställningar\t1\t0")});
        InstallExchangeAdapter();
    }
    // Both are process-wide settings: a later test would otherwise see no exchange services or the
    // Canon EOS plug-in flag set by the window test.
    ~CommandRightsTest() override
    {
        SetExchangeServices(nullptr);
        capture::CapturePlugins() = capture::CapturePluginState();
    }
    static void loginAs(int type) { CurrentLogin().userType = type; }
    // HasRight is asked each time the state is used, so the answer follows whatever loginAs set
    // before apply or CommandEnabled runs.
    static CommandState state(bool cardsListed)
    {
        return {[](const QString &right) { return HasRight(right); }, cardsListed};
    }
};

TEST_F(CommandRightsTest, EachUserTypeGetsItsCommandsAndCardCommandsNeedCards)
{
    QMenu menu;
    std::map<std::string, QObject *> items;
    // The buttons are parented to the menu, which deletes them when the test ends.
    for (const char *name : {"btNew", "btEdit", "btDelete", "btPrint", "btEx"}) {
        auto *button = new QToolButton(&menu);
        button->setObjectName(QLatin1String(name));
        items[name] = button;
    }
    for (const char *name : {"miEditCard", "miViewLog", "miCommonSettings"}) {
        QAction *action = menu.addAction(QLatin1String(name));
        action->setObjectName(QLatin1String(name));
        items[name] = action;
    }
    CommandRightsTable table;
    for (const auto &[name, item] : items)
        ASSERT_TRUE(table.add(item));

    // An item counts as on when its QAction, or failing that its QWidget, is enabled.
    const auto enabled = [&] {
        std::set<std::string> on;
        for (const auto &[name, item] : items)
            if (auto *action = qobject_cast<QAction *>(item); action ? action->isEnabled()
                                                                      : qobject_cast<QWidget *>(item)->isEnabled())
                on.insert(name);
        return on;
    };
    // Type 0, which is in neither column of the table, gets every item; without cards btEdit,
    // btDelete, btPrint, btEx and miEditCard go off for every type, and type -1 gets nothing.
    const struct
    {
        int type;
        bool cards;
        std::set<std::string> on;
    } cases[] = {
        {0, true, {"btNew", "btEdit", "btDelete", "btPrint", "btEx", "miEditCard", "miViewLog", "miCommonSettings"}},
        {0, false, {"btNew", "miViewLog", "miCommonSettings"}}, // no card: delete, print, export off for all
        {1, true, {"btNew", "btEdit", "btPrint", "miEditCard", "miViewLog", "miCommonSettings"}},
        {1, false, {"btNew", "miViewLog", "miCommonSettings"}},
        {2, true, {"btPrint"}},
        {-1, true, {}}, // nobody logged in
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(testing::Message() << "type " << item.type << (item.cards ? " with cards" : " without cards"));
        loginAs(item.type);
        table.apply(state(item.cards));
        EXPECT_EQ(enabled(), item.on);
    }
}

TEST_F(CommandRightsTest, AnItemRegisteredAfterTheApplyTakesItsStateAtOnce)
{
    CommandRightsTable table;
    QToolButton before;
    before.setObjectName(QStringLiteral("btNew"));
    QToolButton unknown;
    unknown.setObjectName(QStringLiteral("btSomethingElse"));
    // A name with no rule is refused and the item is not governed.
    EXPECT_FALSE(table.add(&unknown));
    ASSERT_TRUE(table.add(&before));
    EXPECT_TRUE(before.isEnabled()); // nothing applied yet: left alone

    loginAs(2);
    table.apply(state(true));
    EXPECT_FALSE(before.isEnabled());
    // Its own name matches no rule, so the second argument to add names the rule it follows.
    QToolButton printCopy; // a print button made later, governed as btPrint
    printCopy.setObjectName(QStringLiteral("btPrintButton3"));
    auto deleted = std::make_unique<QToolButton>();
    deleted->setObjectName(QStringLiteral("btDelete"));
    ASSERT_TRUE(table.add(&printCopy, QStringLiteral("btPrint")));
    ASSERT_TRUE(table.add(deleted.get()));
    // The table was already applied for type 2, who may print but not delete, so add sets each
    // state at once.
    EXPECT_TRUE(printCopy.isEnabled());
    EXPECT_FALSE(deleted->isEnabled());

    deleted.reset(); // a destroyed item is simply skipped
    loginAs(1);
    // Type 1 without cards: btNew comes back on, but the print copy goes off because printing
    // needs a listed card.
    table.apply(state(false));
    EXPECT_TRUE(before.isEnabled());
    EXPECT_FALSE(printCopy.isEnabled());
}

TEST_F(CommandRightsTest, CommandsOfAnExchangeEntryThatIsNotInstalledStayDisabled)
{
    // With no exchange services every listed command stays off, even for type 0 with cards, while
    // btNew is unaffected.
    SetExchangeServices(nullptr);
    loginAs(0);
    for (const char *name : {"miViewLog", "miReports", "miOnlineUpdate", "miImportData", "miDataBase", "btEx"}) {
        SCOPED_TRACE(name);
        const CommandRule *rule = FindCommandRule(QLatin1String(name));
        ASSERT_NE(rule, nullptr);
        EXPECT_FALSE(CommandEnabled(*rule, state(true), true));
    }
    EXPECT_TRUE(CommandEnabled(*FindCommandRule(QStringLiteral("btNew")), state(true), true));
    // The database export is offered only while its item shows.
    EXPECT_FALSE(CommandEnabled(*FindCommandRule(QStringLiteral("miExportDB")), state(true), false));
    EXPECT_TRUE(CommandEnabled(*FindCommandRule(QStringLiteral("miExportDB")), state(true), true));
}

// A right asked for under a name nobody registers can be given to no user
// type: only the names left to the administrator on purpose may be missing.
TEST_F(CommandRightsTest, EveryRightTheCommandsAskForIsRegisteredOrLeftToTheAdministrator)
{
    RegisterMainWindowRights(true, true);
    // The names are compared without case, so a right asked for in other letter case still counts
    // as registered.
    const QStringList registered = RightNames().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    const auto isRegistered = [&registered](const char *right) {
        return registered.contains(QString::fromUtf8(right), Qt::CaseInsensitive);
    };
    std::set<std::string> asked;
    for (const CommandRule &rule : MainWindowCommandRules())
        asked.insert(rule.right);
    std::set<std::string> adminOnly;
    // Each administrator-only right must be both unregistered and asked for by some rule, so the
    // list can hold no stale entry.
    for (const char *right : AdministratorOnlyRights()) {
        EXPECT_FALSE(isRegistered(right)) << right << " is registered: it is no longer the administrator's alone";
        EXPECT_TRUE(asked.contains(right)) << right << " is asked for by no command";
        adminOnly.insert(right);
    }
    for (const std::string &right : asked)
        EXPECT_TRUE(isRegistered(right.c_str()) || adminOnly.contains(right))
            << right << " is asked for but can be given to nobody";

    // Registered rights that no rule asks for, each for a reason.
    std::set<std::string> unasked;
    // Entries of "-" are left out of the comparison.
    for (const QString &name : registered)
        if (name != QLatin1String("-") && !asked.contains(name.toStdString()))
            unasked.insert(name.toStdString());
    const std::set<std::string> governedElsewhere{
        "Canon EOS - Inställningar", // the Canon EOS plug-in's settings (BuildRightsCatalogue)
        "Tillval",                   // governs nothing: the add-on items have rights of their own
    };
    // Exactly these two may be registered without any rule asking for them; any other such name
    // fails the test.
    EXPECT_EQ(unasked, governedElsewhere);
}

// Rights the registration offers for commands of their own, apart from
// "Inställningar": type 1 holds the right, type 2 holds "Inställningar" only.
TEST_F(CommandRightsTest, ReplaceAndPrintSettingsAreGovernedByTheirOwnRegisteredRights)
{
    const struct
    {
        const char *item;
        const char *right;
    } cases[] = {
        {"miReplace", "Ersätt"},
        {"miPrinterSettings", "Utskriftsinställningar"},
        {"miPrintSettings", "Utskriftsinställningar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const CommandRule *rule = FindCommandRule(QLatin1String(c.item));
        ASSERT_NE(rule, nullptr);
        // The table is rebuilt for each case with the command's right given to type 1 only and
        // "Inställningar" to type 2 only, so type 2 being refused shows the command does not fall
        // back on "Inställningar".
        SetRightsTable(QStringLiteral("Ettan\tTvåan"),
                       {QString::fromUtf8(c.right) + QStringLiteral("\t1\t0"), QStringLiteral("Inställningar\t0\t1")});
        loginAs(1);
        EXPECT_TRUE(CommandEnabled(*rule, state(false), true));
        loginAs(2);
        EXPECT_FALSE(CommandEnabled(*rule, state(false), true));
    }
}

TEST_F(CommandRightsTest, TheWindowAppliesTheTableAndTheCanonEosSettingsAtEachLogin)
{
    capture::CapturePlugins().CanonEosPluginFound = true;
    MainWindow window;
    // With its item hidden, the database export stays off whatever the rights say.
    window.ui.miExportDB->setVisible(false);

    loginAs(1);
    window.BuildRightsCatalogue();
    EXPECT_TRUE(window.ui.btNew->isEnabled());
    EXPECT_TRUE(window.ui.miNewNewMain->isEnabled());
    EXPECT_FALSE(window.ui.btEdit->isEnabled()); // no project: no cards listed
    EXPECT_FALSE(window.ui.miUsers->isEnabled());
    EXPECT_TRUE(window.ui.miCommonSettings->isEnabled());
    EXPECT_FALSE(window.ui.miExportDB->isEnabled());
    // Type 1 gets the Canon EOS settings "CanSettings=0", while type 0 below gets an empty string.
    EXPECT_EQ(capture::CapturePlugins().CanonEosSettings, QStringLiteral("CanSettings=0"));

    loginAs(2);
    window.BuildRightsCatalogue();
    EXPECT_FALSE(window.ui.btNew->isEnabled());
    EXPECT_FALSE(window.ui.miNewNewMain->isEnabled());
    EXPECT_FALSE(window.ui.miCommonSettings->isEnabled());
    QAction later(QStringLiteral("Ändra status"));
    later.setObjectName(QStringLiteral("miEditStatus"));
    // Type 2 is already applied, so the item registered now is disabled as soon as it is added.
    EXPECT_TRUE(window.RegisterCommandItem(&later));
    EXPECT_FALSE(later.isEnabled());

    loginAs(0);
    window.BuildRightsCatalogue();
    EXPECT_TRUE(window.ui.btNew->isEnabled());
    EXPECT_TRUE(window.ui.miUsers->isEnabled());
    EXPECT_TRUE(window.ui.miViewLog->isEnabled());
    EXPECT_EQ(capture::CapturePlugins().CanonEosSettings, QString());
}

} // namespace
} // namespace vantix::app
