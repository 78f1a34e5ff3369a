/*
 * Lets the user choose new database credentials for the open project and hands the switch to
 * ChangeDatabaseConnection, with callbacks that create missing tables and store the settings. The
 * outcome it returns decides whether the window quits, stays as it is, or reloads.
 */
#include "app/main_window/main_window.h"

#include "app/commands/connection_change.h"
#include "database/tables/table_copy.h"

// Changing the project's database connection.
namespace vantix::app {

void MainWindow::miDataBaseClick()
{
    if (!m_cards.isOpen())
        return;
    QString answer;
    if (!SelectDatabaseConnection(m_cards.databaseName, m_cards.databaseUserId, m_cards.databasePassword,
                                  answer))
        return;
    ConnectionChangeSteps steps;
    database::DbConnection &source = *m_cards.connection();
    steps.createMissingTables = [&source](const ConnectionValues &chosen) {
        return database::CreateMissingTables(source, chosen.name, chosen.user, chosen.password);
    };
    steps.storeSettings = [this] { return writeDatabaseSettings(); };
    switch (ChangeDatabaseConnection(m_cards, answer, steps)) {
    case ConnectionChange::Unchanged:
        return;
    case ConnectionChange::Lost:
        quitWithoutSaving();
        return;
    case ConnectionChange::Changed:
    case ConnectionChange::FellBack:
        break;
    }
    // Both Changed and FellBack can leave a different connection in place, so field settings are
    // reloaded from it before the project is reopened.
    m_cards.fields().LoadFieldSettings(*m_cards.connection());
    OpenProject(m_currentProject);
}

} // namespace vantix::app
