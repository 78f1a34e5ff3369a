/*
 * Runs the data import from the main window. It gathers the card tables' fields as import targets
 * and loads the wizard's saved settings text from the database's settings store. The exchange
 * services' wizard then chooses the source, the columns and the options. If the wizard finished,
 * the card tables may be emptied first, the settings text is saved back, and the wizard's source
 * rows are imported into the data table. The wizard is freed at the end, whether it finished or
 * not.
 */
#include "app/main_window/main_window.h"

#include "app/card_view/card_view_ui.h"
#include "app/services/exchange_services.h"
#include "app/commands/import_data_settings.h"
#include "app/rights/rights.h"
#include "database/connection/db_connection.h"
#include "database/bulk_changes/row_import.h"
#include "database/projects/settings_store.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/status_dialog.h"

#include <QLabel>
#include <QSqlQuery>

// The data import: the wizard with the card tables as targets, and the
// rows it chose imported into them.
namespace vantix::app {

void MainWindow::miImportDataClick()
{
    // Without an open database, or without the "Importera data" right, the command does nothing.
    if (!m_cards.isOpen() || !HasRight(QStringLiteral("Importera data")))
        return;
    database::DbConnection &connection = *m_cards.connection();
    // The texts of the view's laAntPers and laAntKort labels, and whether paSign is shown, go into
    // the targets along with the project's fields.
    const ImportTargets targets = BuildImportTargets(connection, m_cards.fields(), viewUi().laAntPers->text(),
                                                     viewUi().laAntKort->text(), !viewUi().paSign->isHidden());
    database::SettingsStore store(connection);
    ImportWizardValues values;
    values.settingsText = LoadImportSettings(store);
    values.fromMainWindow = true;
    QString error;
    const bool finished =
        Exchange().ImportDataWizard(targets.destinationFields, targets.fieldDescriptions, values, error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    if (finished) {
        // emptied starts true so that an import without emptying goes ahead. It turns false only
        // when a requested emptying fails, and that skips the import below.
        bool emptied = true;
        if (values.importData && values.emptyDatabase) {
            emptied = EmptyCardTables(connection, [](const QString &status) { ShowStatus(status); });
            CloseStatus();
            if (!emptied)
                ShowMessageBoxFlags(
                    TranslateText(QStringLiteral("The database could not be emptied; nothing "
                                                 "was removed or imported."),
                                  QStringLiteral("Databasen kunde inte tömmas; inget togs bort "
                                                 "eller importerades.")),
                    MbIconError);
        }
        // The settings are saved even when the emptying failed.
        SaveImportSettings(store, values.settingsText);
        QSqlQuery *source = Exchange().ImportSourceQuery();
        if (emptied && source) {
            const bool update = values.updateData;
            // The update id and update fields are passed only when the wizard chose updating;
            // otherwise both are empty strings. The card number counter is used unless the project
            // has it disabled.
            database::ImportRowsIntoData(
                values.fieldDefinitions, *source, update ? values.updateId : QString(),
                update ? values.updateFields : QString(), connection,
                database::DirectImportServices(connection, !m_settings.project.cardNumbers.counterDisabled));
        }
        // The search runs again after every finished wizard, so the lists show the imported rows.
        btGetClick();
    }
    // Reached on every path, including a cancelled wizard, so the wizard and its source query are
    // always released.
    Exchange().FreeImportDataWizard();
}

} // namespace vantix::app
