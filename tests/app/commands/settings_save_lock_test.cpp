// A settings group saved while another workstation holds the card
// database: the group meets the lock once, not once a value, is told once
// in the program's words with what the session keeps, and every stored
// setting stays as it was.
#include "app/commands/print_command_group.h"
#include "app/settings/main_settings.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace vantix::app {
namespace {

// The wait this workstation makes in these tests.
constexpr int kSettingsLockWait = 400;

// Counts the statements that met the SQLite lock, each refused at once.
int countBusyRefusal(void *context, int)
{
    ++*static_cast<int *>(context);
    return 0;
}

class SettingsSaveBesideLock : public test::EngineDemoWindowTest
{
protected:
    QString stored()
    {
        return test::TableRows(project(), QStringLiteral("Settings")) +
               test::TableRows(project(), QStringLiteral("System"));
    }
    // The other workstation takes what a settings save writes.
    void hold(database::DbConnection &other)
    {
        if (GetParam() == test::Engine::Sqlite) {
            test::Exec(other, "BEGIN IMMEDIATE");
            return;
        }
        held.emplace(other);
        test::Exec(other, "SELECT 1 FROM \"Settings\" FOR UPDATE");
        test::Exec(other, "SELECT 1 FROM \"System\" FOR UPDATE");
    }
    void release(database::DbConnection &other)
    {
        if (GetParam() == test::Engine::Sqlite)
            test::Exec(other, "ROLLBACK");
        else
            held.reset();
    }

    std::optional<database::TransactionScope> held;
};

struct SavedGroup
{
    const char *group;
    int id;
    // Changes the group's values in memory and saves them as the program does.
    std::function<void(MainWindow &)> change;
};

TEST_P(SettingsSaveBesideLock, EachGroupMeetsTheLockOnceIsToldOnceAndStoresNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const auto other = otherWorkstation();
    ASSERT_TRUE(other);
    // Every group's rows stored once, so that a change has rows to meet.
    for (int group : {PrintButtonsGroup, WindowAndListGroup, CaptureAndExportGroup})
        ASSERT_TRUE(window->SaveSettingsGroup(group)) << messages.lastText().toStdString();

    const SavedGroup groups[] = {
        {"a print button changed in its editor", PrintButtonsGroup,
         [](MainWindow &w) {
             test::OnNextModal([](QDialog *d) {
                 static_cast<printing::TdlgEditPrinterButton *>(d)->nameEdit()->setText(
                     QStringLiteral("Besökare"));
                 d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
             });
             w.printCommands().editPrintButton(0);
         }},
        {"the window and list", WindowAndListGroup,
         [](MainWindow &w) {
             w.settings().workstation.searchFields[0] = QStringLiteral("Field1");
             w.settings().project.exportButtonEvent = 7;
             w.SaveSettingsGroup(WindowAndListGroup);
         }},
        {"capture and export", CaptureAndExportGroup,
         [](MainWindow &w) {
             w.settings().project.exportButtonEvent = 8;
             w.SaveSettingsGroup(CaptureAndExportGroup);
         }},
        // The connection itself goes to settings.ini; the values every
        // group writes go to the database.
        {"the database connection", DatabaseConnectionGroup,
         [](MainWindow &w) {
             w.settings().project.exportButtonEvent = 9;
             w.SaveSettingsGroup(DatabaseConnectionGroup);
         }},
    };
    database::ShortLockWait wait(project(), kSettingsLockWait);
    int refusals = 0;
    if (GetParam() == test::Engine::Sqlite) {
        sqlite3 *handle = *static_cast<sqlite3 *const *>(project().database().driver()->handle().constData());
        ASSERT_TRUE(handle);
        sqlite3_busy_handler(handle, countBusyRefusal, &refusals);
    }
    for (const SavedGroup &g : groups) {
        SCOPED_TRACE(g.group);
        refusals = 0;
        const QString before = stored();
        hold(*other);
        const std::size_t shown = messages.shown().size();
        const database::LockWaitsMade waitsBefore = project().lockWaitsMade();
        g.change(*window);
        const database::LockWaitsMade waits = project().lockWaitsMade();
        release(*other);
        // SQLite's refusals come from the counting handler at once: no wait.
        const int waited = GetParam() == test::Engine::Sqlite ? 0 : kSettingsLockWait;
        EXPECT_EQ(shownSince(shown), QStringList{SettingsNotSavedText(g.id, database::LockWaitText(waited))});
        EXPECT_EQ(stored(), before) << "a value of the group was stored";
        if (GetParam() == test::Engine::Sqlite)
            EXPECT_EQ(refusals, 1) << "the lock was met more than once";
        else // counted, not timed: the rest of the save is the machine's
            EXPECT_EQ(waits.whole + waits.brief - waitsBefore.whole - waitsBefore.brief, 1)
                << "the lock was waited for more than once";
    }
    EXPECT_TRUE(SettingsNotSavedText(PrintButtonsGroup, {}).contains("gäller tills programmet avslutas"));

    // Once the other workstation is done the same change is stored.
    if (GetParam() == test::Engine::Sqlite)
        sqlite3_busy_timeout(*static_cast<sqlite3 *const *>(project().database().driver()->handle().constData()),
                             kSettingsLockWait);
    const QString before = stored();
    const std::size_t shown = messages.shown().size();
    EXPECT_TRUE(window->SaveSettingsGroup(PrintButtonsGroup));
    EXPECT_EQ(shownSince(shown), QStringList{});
    EXPECT_NE(stored(), before);
    EXPECT_TRUE(stored().contains(QStringLiteral("Besökare"))) << stored().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsSaveBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
