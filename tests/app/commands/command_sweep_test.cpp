#include "app/users/login_state.h"
#include "app/rights/rights.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// Every command of the main window triggered as a user would, on the demo
// project: each opens its window or message (closed here), changes the
// window in place, or is disabled or hidden for the user; none is
// connected to nothing. The sweep runs again in the same window after the
// same project was chosen again and the chooser cancelled, so whatever a
// reopen leaves behind is used.
namespace vantix::app {
namespace {

// QObject::isSignalConnected is protected; its member pointer is not.
struct SignalPeek : QObject
{
    using QObject::isSignalConnected;
};

template <typename Object, typename Signal> bool IsConnected(const Object *object, Signal signal)
{
    const auto peek = &SignalPeek::isSignalConnected;
    return (static_cast<const QObject *>(object)->*peek)(QMetaMethod::fromSignal(signal));
}

bool ActionIsConnected(const QAction *action)
{
    if (action->menu() || IsConnected(action, &QAction::triggered))
        return true;
    if (action->actionGroup() && IsConnected(action->actionGroup(), &QActionGroup::triggered))
        return true;
    for (const QObject *owner : action->associatedObjects())
        if (const auto *menu = qobject_cast<const QMenu *>(owner);
            menu && IsConnected(menu, &QMenu::triggered))
            return true;
    return false;
}

struct Command
{
    std::string name;
    QPointer<QAction> action;
    QPointer<QToolButton> button;
    bool reachable = true; // shown, and every menu and button on its way shown and enabled
};

// A menu as it is when opened: items its opening builds included.
void CollectMenu(QMenu *menu, const std::string &path, bool reachable, std::vector<Command> &out,
                 std::set<QMenu *> &seen)
{
    if (!menu || !seen.insert(menu).second)
        return;
    emit menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const std::string name =
            path + " > " +
            (action->objectName().isEmpty() ? action->text() : action->objectName()).toStdString();
        const bool itemShown = reachable && action->isVisible();
        if (action->menu())
            CollectMenu(action->menu(), name, itemShown && action->isEnabled(), out, seen);
        else
            out.push_back({name, action, nullptr, itemShown});
    }
    emit menu->aboutToHide();
}

std::vector<Command> CollectCommands(MainWindow &window)
{
    std::vector<Command> out;
    std::set<QMenu *> seen;
    for (QAction *top : window.menuBar()->actions())
        if (top->menu())
            CollectMenu(top->menu(), top->menu()->objectName().toStdString(),
                        top->isVisible() && top->isEnabled(), out, seen);
    for (QToolButton *button : window.ui.ToolBar1->findChildren<QToolButton *>()) {
        const bool shown = button->isVisibleTo(window.ui.ToolBar1);
        out.push_back({button->objectName().toStdString(), nullptr, button, shown});
        CollectMenu(button->menu(), button->objectName().toStdString(), shown && button->isEnabled(), out,
                    seen);
    }
    CollectMenu(window.ui.pmList, "pmList", true, out, seen);
    return out;
}

// Closes whatever a command opens: pop-up menus, modal windows (nested
// ones first) and other windows that were not there before.
class WindowCloser
{
public:
    WindowCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeOpen(); });
        m_timer.start();
    }
    // What was closed since the last call.
    std::vector<std::string> take() { return std::exchange(m_closed, {}); }
    void closeNewWindows(const QWidgetList &before)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !before.contains(widget) && !qobject_cast<QMenu *>(widget)) {
                m_closed.push_back(describe(widget));
                widget->close();
            }
    }

private:
    static std::string describe(QWidget *widget)
    {
        return (QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                widget->objectName() + QStringLiteral(" \"") + widget->windowTitle() + QLatin1Char('"'))
            .toStdString();
    }
    void closeOpen()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            m_closed.push_back("popup " + popup->objectName().toStdString());
            popup->close();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            m_closed.push_back(describe(modal));
            // A window that refuses to close goes after a few tries.
            if (++m_tries[modal] > 20)
                modal->hide();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    QTimer m_timer;
    std::vector<std::string> m_closed;
    std::map<QWidget *, int> m_tries;
};

// Commands that work in place and open nothing that stays: the packing
// (its status window comes and goes with it), the default of "Nytt" and
// the card status set from the list.
bool WorksInPlace(const std::string &name)
{
    static const std::set<std::string> names{
        "miTools > Systemunderhåll > miPackDB", "btNew > Standard > miNewDefaultLast",
        "btNew > Standard > miNewDefaultSelected", "btNew > Standard > miNewDefaultNew"};
    return names.contains(name) || name.starts_with("pmList > Ändra kortstatus > ");
}

// Commands the sweep does not run: they end the window or the login
// ("Arbeta med..." runs between the sweeps).
const std::set<std::string> &NotRun()
{
    static const std::set<std::string> names{"miFile > miClose", "miFile > miLogout",
                                             "miFile > miSelectProject"};
    return names;
}

struct SweepResult
{
    std::vector<std::string> unconnected;
    std::vector<std::string> silent;            // enabled and run, nothing opened, not in place
    std::set<std::string> run;                  // enabled and shown: triggered
    std::map<std::string, std::string> answers; // what each command run opened or told
};

class CommandSweepTest : public test::DemoWindowTest
{
protected:
    SweepResult sweep()
    {
        SweepResult result;
        WindowCloser closer;
        const std::vector<Command> commands = CollectCommands(*window);
        for (Command command : commands) {
            SCOPED_TRACE(command.name);
            // A command run before may have built its menu or button anew
            // (print buttons, report menus): run the new one.
            if (!command.action && !command.button) {
                for (const Command &fresh : CollectCommands(*window))
                    if (fresh.name == command.name)
                        command = fresh;
                if (!command.action && !command.button) {
                    ADD_FAILURE() << command.name << " is gone after the commands run before it";
                    continue;
                }
            }
            const bool connected = command.action ? ActionIsConnected(command.action)
                                                  : IsConnected(command.button.data(), &QToolButton::clicked) ||
                                                        command.button->menu() != nullptr;
            if (!connected)
                result.unconnected.push_back(command.name);
            const bool enabled = command.action ? command.action->isEnabled() : command.button->isEnabled();
            if (!connected || !enabled || !command.reachable || NotRun().contains(command.name))
                continue;
            result.run.insert(command.name);
            const QWidgetList before = QApplication::topLevelWidgets();
            const std::size_t messagesBefore = messages.shown().size();
            if (command.action)
                command.action->trigger();
            else
                command.button->click();
            QApplication::processEvents();
            closer.closeNewWindows(before);
            const std::vector<std::string> closed = closer.take();
            const bool told = messages.shown().size() > messagesBefore;
            std::string answer = told ? "message: " + messages.lastText().toStdString() : std::string();
            for (const std::string &window : closed)
                answer += (answer.empty() ? "" : "; ") + window;
            result.answers[command.name] = answer;
            if (closed.empty() && !told && !WorksInPlace(command.name))
                result.silent.push_back(command.name);
            // The window still has its project open.
            EXPECT_TRUE(window->cards().isOpen());
        }
        return result;
    }

    // "Arkiv > Arbeta med..." on the project already open, then again with
    // the chooser cancelled.
    void chooseTheSameProjectAndThenCancel()
    {
        // A second project, so that the chooser is shown at all.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Annat")));
        std::vector<std::string> choosers;
        const auto answer = [&choosers](bool open) {
            test::OnNextModal([&choosers, open](QDialog *dialog) {
                choosers.push_back(dialog->windowTitle().toStdString());
                if (open)
                    dialog->accept();
                else
                    dialog->reject();
            });
        };
        answer(true);
        window->ui.miSelectProject->trigger();
        ASSERT_TRUE(window->cards().isOpen());
        answer(false);
        window->ui.miSelectProject->trigger();
        ASSERT_TRUE(window->cards().isOpen());
        EXPECT_EQ(choosers, std::vector<std::string>({"Arbeta med", "Arbeta med"}));
        EXPECT_EQ(listed(), demo::kDemoCards);
    }

    static std::string joined(const std::vector<std::string> &names)
    {
        std::string text;
        for (const std::string &name : names)
            text += name + "\n";
        return text;
    }
};

TEST_F(CommandSweepTest, EveryCommandAnsweredForTheAdministratorBeforeAndAfterAReopen)
{
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    ASSERT_EQ(LoggedInUserType(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first sweep" : "after the same project and a cancelled chooser");
        SweepResult result = sweep();
        EXPECT_TRUE(result.unconnected.empty()) << joined(result.unconnected);
        EXPECT_TRUE(result.silent.empty()) << joined(result.silent);
        // The data fields (after a reopen too), the replace and the import
        // open their windows.
        const std::pair<const char *, const char *> windows[] = {
            {"miData > miDataFieldsClient", "dlgEditDataFields"},
            {"miData > miDataFieldsPermit", "dlgEditDataFields"},
            {"miTools > miReplace", "dlgChangeValue"},
            {"miTools > miImportData", "dlgImportDataWizard"},
        };
        for (const auto &[item, dialog] : windows)
            EXPECT_NE(result.answers[item].find(dialog), std::string::npos)
                << item << ": " << result.answers[item];
        if (round == 0)
            chooseTheSameProjectAndThenCancel();
    }
}

TEST_F(CommandSweepTest, AUserTypeWithoutRightsHasOnlyTheCommandsThatNeedNone)
{
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    SetRightsTable(QStringLiteral("Ingen"), {});
    CurrentLogin().userType = 1;
    window->BuildRightsCatalogue();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first sweep" : "after the same project and a cancelled chooser");
        SweepResult result = sweep();
        EXPECT_TRUE(result.unconnected.empty()) << joined(result.unconnected);
        EXPECT_TRUE(result.silent.empty()) << joined(result.silent);
        // What needs no right still answers; nothing governed by a right ran.
        EXPECT_NE(result.answers["miHelp > miAbout"].find("dlgImAbout"), std::string::npos);
        EXPECT_NE(result.answers["miOptions > miChangePassword"].find("dlgChangePassword"),
                  std::string::npos);
        for (const std::string &name : result.run) {
            const std::string item = name.substr(name.rfind(' ') + 1);
            EXPECT_EQ(FindCommandRule(QString::fromStdString(item)), nullptr) << name;
        }
        if (round == 0)
            chooseTheSameProjectAndThenCancel();
    }
}

} // namespace
} // namespace vantix::app
