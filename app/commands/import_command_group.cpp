/*
 * Runs the data import from the main window. After the import right and readyCards checks, it
 * builds the target fields from the card fields and the card view's captions, loads the saved
 * settings and shows the Exchange import wizard. A finished wizard without a source query only
 * saves the settings. One with a source hands the empty, save and import steps to
 * EmptySaveAndImport, and either way the card list is fetched again with btGetClick.
 */
#include "app/commands/import_command_group.h"

#include "app/card_view/card_view_panel.h"
#include "app/commands/import_data_settings.h"
#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/rights/rights.h"
#include "app/services/exchange_services.h"
#include "app/settings/main_settings.h"
#include "database/bulk_changes/row_import.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/projects/settings_store.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/status_dialog.h"

#include <QAction>
#include <QLabel>
#include <QSqlQuery>

namespace vantix::app {

ImportCommandGroup::ImportCommandGroup(WindowContext &window, const MainWindowUi &ui, CardViewPanel &view,
                                       QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_view(view)
{
    connect(m_ui.miImportData, &QAction::triggered, this, &ImportCommandGroup::miImportDataClick);
}

void ImportCommandGroup::miImportDataClick()
{
    database::CardDatabase &cards = m_window.cards();
    if (!HasRight(QStringLiteral("Importera data")) || !m_window.readyCards())
        return;
    database::DbConnection &connection = *cards.connection();
    const CardViewUi &view = m_view.ui();
    // The notes captions and whether the signature panel shows decide those targets' labels and
    // whether a Signature target is offered.
    const ImportTargets targets = BuildImportTargets(connection, cards.fields(), view.laAntPers->text(),
                                                     view.laAntKort->text(), !view.paSign->isHidden());
    database::SettingsStore store(connection);
    ImportWizardValues values;
    values.settingsText = LoadImportSettings(store);
    values.fromMainWindow = true;
    QString error;
    // A wizard error is shown whether or not it finished.
    const bool finished =
        Exchange().ImportDataWizard(targets.destinationFields, targets.fieldDescriptions, values, error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    if (finished) {
        QSqlQuery *source = Exchange().ImportSourceQuery();
        if (!source) {
            // The settings are the user's choices, also with nothing to import.
            SaveImportSettings(store, values.settingsText);
        } else {
            const bool update = values.updateData;
            // The tables are emptied only when both importData and emptyDatabase are set, and the
            // key column is passed only for an update.
            EmptySaveAndImport(
                store, values.settingsText, values.importData && values.emptyDatabase,
                update ? values.updateId : QString(), [](const QString &status) { ShowStatus(status); },
                [&] {
                    CloseStatus(); // the import shows its own progress
                    return database::ImportRowsIntoData(
                        values.fieldDefinitions, *source, update ? values.updateId : QString(),
                        update ? values.updateFields : QString(), connection,
                        database::DirectImportServices(
                            connection, !m_window.settings().project.cardNumbers.counterDisabled),
                        values.sourceRows, values.sourceName);
                });
            CloseStatus();
        }
        m_window.btGetClick();
    }
    // Freed after every wizard run, finished or cancelled.
    Exchange().FreeImportDataWizard();
}

} // namespace vantix::app
