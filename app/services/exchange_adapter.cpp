/*
 * Forwards each ExchangeServices call from the main window to the matching free function in
 * exchange/, reshaping the app-side arguments on the way. The file-local ExchangeAdapter overrides
 * every virtual of ExchangeServices. InstallExchangeAdapter registers one function-local static
 * instance through SetExchangeServices, so a single adapter lives until program exit and answers
 * every Exchange() call. Most overrides clear the error string and return the exchange function's
 * answer, or return true where they ignore that answer. Report switches, folders, the default
 * report name and the import wizard's fields go into objects that exchange/ hands out by
 * reference, so what is written here persists between calls.
 */
#include "app/services/exchange_services.h"

#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/images/person_images.h"
#include "exchange/batch/archive_dialog.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/connection/connection_dialog.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_run.h"
#include "exchange/event_export/event_export_settings_dialog.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/import/import_wizard.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "exchange/permit_import/permit_import_dialog.h"
#include "exchange/permit_import/permit_import_settings_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_list_dialog.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "exchange/update/update_dialog.h"

// The one adapter from the main window's calls to exchange/'s functions.
namespace vantix::app {

namespace {

// Final and file-local: the only way to reach it is through the ExchangeServices pointer that
// InstallExchangeAdapter registers.
class ExchangeAdapter final : public ExchangeServices
{
public:
    // Every entry is offered except PrintAll, which depends on the batch card printer hook. That
    // hook is checked at each call, so the answer changes as soon as the printer is set or
    // cleared.
    bool Offers(ExchangeEntry entry) const override
    {
        switch (entry) {
        case ExchangeEntry::Reports:
        case ExchangeEntry::ReportEditor:
        case ExchangeEntry::Invoicing:
        case ExchangeEntry::EventLog:
        case ExchangeEntry::ConnectionChooser:
        case ExchangeEntry::OnlineUpdate:
        case ExchangeEntry::ImportWizard:
        case ExchangeEntry::EventExport:
            return true;
        case ExchangeEntry::Delivery:
        case ExchangeEntry::ArchiveStatistics:
        case ExchangeEntry::ApplicationImport:
            return true;
        case ExchangeEntry::PrintAll:
            // Print-all needs the single-card print job installed.
            return exchange::CardRecordPrinterInstalled();
        }
        // Reached only for a value outside the enumerators, such as an integer cast to
        // ExchangeEntry.
        return false;
    }

    // Returns true only when the display names were read. The result of exchange's own
    // SetReportContext does not affect it, so a nullopt column list always gives false.
    bool SetReportContext(const std::optional<QString> &fieldDisplayNames, const QString &fieldsFailure,
                          const QString &fieldWidths, database::CardDatabase &cards) override
    {
        // -1 for a read that failed, so that no label is printed without
        // the photo its person has.
        const auto images = [&cards](qint64 personId, QImage *photo, QImage *signature) {
            // No open connection counts as "no photo" (0), not as a failure, so labels still print
            // without pictures.
            if (!cards.connection())
                return 0;
            // Clears the last database error before the read, so that an error text seen after a
            // Failed result comes from this read.
            database::ClearLastDbError();
            switch (database::ReadPersonImages(*cards.connection(), personId, photo, signature)) {
            case database::PersonPictures::Photo:
                return 1;
            case database::PersonPictures::NoPhoto:
                return 0;
            case database::PersonPictures::Failed:
                break;
            }
            // Only the Failed case reaches here and yields -1. Photo gives 1 and NoPhoto gives 0.
            return -1;
        };
        // The reports run against the "Data" table, the same table the user type's rules restrict.
        exchange::SetReportContext(fieldDisplayNames, fieldWidths, QString(), false, images, 3, cards,
                                   QStringLiteral("Data"), fieldsFailure);
        return fieldDisplayNames.has_value();
    }
    bool ShowReports(QString &error) override
    {
        // The error is always empty here. False from ShowReports means no report was changed, not
        // that the dialog failed.
        error.clear();
        return exchange::ShowReports();
    }
    int EditReportDefinition(const QString &reportName, const QString &newName) override
    {
        return exchange::EditReportDefinition(reportName, newName);
    }
    // Always reports success once exchange::RunReportByName returns, whatever that function
    // yields.
    bool RunReportByName(const QString &reportName, int outputKind, QString &error) override
    {
        error.clear();
        exchange::RunReportByName(reportName, outputKind);
        return true;
    }
    int GetReportOutputKind(const QString &reportName) override { return exchange::GetReportOutputKind(reportName); }
    void SetReportSwitches(bool listFilterOffered, bool buttonOptionHidden) override
    {
        // Both switches are written into references that exchange/ holds, so they stay in force
        // for later report calls until set again.
        exchange::ReportListFilterOffered() = listFilterOffered;
        exchange::ReportButtonOptionHidden() = buttonOptionHidden;
    }
    // The getter and the setter below share exchange's LastReportName, so a name set here is the
    // one returned next time.
    QString DefaultReportName() const override { return exchange::LastReportName(); }
    void SetDefaultReportName(const QString &name) override { exchange::LastReportName() = name; }
    void SetReportFolders(const QString &reportDirectory, const QString &projectFolder) override
    {
        exchange::ReportDirectory() = reportDirectory;
        exchange::ReportProjectFolder() = projectFolder;
    }

    void SetInvoicingContext(database::CardDatabase *cards, const QString &projectFolder) override
    {
        exchange::SetInvoicingContext(cards, projectFolder);
    }
    bool ShowInvoicingBasis(QString &error) override
    {
        error.clear();
        exchange::ShowInvoicingBasis();
        return true;
    }
    bool ShowEventLog(database::DbConnection &connection, QString &error) override
    {
        error.clear();
        exchange::ShowEventLog(connection);
        return true;
    }
    bool SelectDatabaseConnection(const QString &connection, const QString &user, const QString &password,
                                  QString &answer) override
    {
        // The answer is cleared before the chooser runs. True means only that the chooser was
        // shown; an empty answer then means cancelled.
        answer.clear();
        exchange::SelectDatabaseConnection(connection, user, password, answer);
        return true;
    }
    bool OnlineUpdate(QString &error) override
    {
        error.clear();
        return exchange::OnlineUpdate();
    }

    bool ImportDataWizard(const QString &destinationFields, const QString &fieldDescriptions,
                          ImportWizardValues &values, QString &error) override
    {
        error.clear();
        // The wizard works on exchange's single shared state. The caller's values are copied in,
        // the wizard runs, and the fields are copied back out. fromMainWindow becomes
        // offerActiveDirectory.
        exchange::ImportWizardState &state = exchange::ImportWizard();
        state.settingsText = values.settingsText;
        state.importData = values.importData;
        state.emptyDatabase = values.emptyDatabase;
        state.updateData = values.updateData;
        state.offerActiveDirectory = values.fromMainWindow;
        const bool finished = exchange::ImportDataWizard(destinationFields, fieldDescriptions, false, QString(), false);
        // Copied back whether or not the wizard finished, so values holds the state's current text
        // even after a cancel. fieldDefinitions, updateId, updateFields, sourceRows and sourceName
        // are outputs only and are never copied in.
        values.settingsText = state.settingsText;
        values.fieldDefinitions = state.fieldDefinitions;
        values.updateId = state.updateId;
        values.updateFields = state.updateFields;
        values.importData = state.importData;
        values.emptyDatabase = state.emptyDatabase;
        values.updateData = state.updateData;
        values.sourceRows = state.sourceRows;
        values.sourceName = state.sourceName;
        return finished;
    }
    bool AskPrintAllMax(int &count, const QString &caption, const QString &information) override
    {
        return exchange::AskPrintAllMax(count, caption, information);
    }
    bool PrintAllReadyForProduction(int printButtonIndex, QString &error) override
    {
        // Without the card printer hook the batch has no job to print each card with. So it
        // refuses with NotAvailableText before exchange is called, and it does so even though the
        // adapter is installed.
        if (!exchange::CardRecordPrinterInstalled()) {
            error = NotAvailableText();
            return false;
        }
        error.clear();
        return exchange::PrintAllReadyForProduction(printButtonIndex);
    }
    bool ShowDeliveryDialog(QString &error) override
    {
        error.clear();
        return exchange::ShowDeliveryDialog();
    }
    bool ShowTidyUpArchive(QString &error) override
    {
        error.clear();
        exchange::ShowTidyUpArchive();
        return true;
    }
    bool EditImportPermitSettings(QString &error) override
    {
        error.clear();
        return exchange::EditImportPermitSettings();
    }
    bool ImportPermitFiles(database::CardDatabase &cards, QString &error) override
    {
        error.clear();
        return exchange::ImportPermitFiles(cards);
    }

    // Reads the source query from the same shared wizard state that ImportDataWizard left behind.
    QSqlQuery *ImportSourceQuery() override { return exchange::ImportWizard().sourceQuery; }
    void FreeImportDataWizard() override
    {
        exchange::FreeImportDataWizard();
        // Resets the flag after freeing, so the shared state does not keep the main window's
        // setting once the wizard is released.
        exchange::ImportWizard().offerActiveDirectory = false;
    }

    bool LoadEventExportLayouts() override { return exchange::LoadEventExportLayouts(); }
    bool EventExportLayoutsLoaded() const override { return exchange::EventExportLayoutsLoaded(); }
    bool HasEventExportButton() override { return exchange::HasEventExportButton(); }
    bool ExportEvent(int event, const QString &fieldValues, const QString &userName, bool manual,
                     const layout::Graphic &signature, const layout::Graphic &photo, QString &error) override
    {
        // Packs the arguments into exchange's input record. The error is cleared first, so any
        // text it holds afterwards was written by exchange::ExportEvent.
        exchange::CardEventExport input;
        input.event = event;
        input.fieldValues = fieldValues;
        input.userName = userName;
        input.manual = manual;
        input.photo = photo;
        input.signature = signature;
        error.clear();
        return exchange::ExportEvent(input, error);
    }
    bool ShowEventExportSettings(int applicationIndex, const QString &fieldList, QString &error) override
    {
        error.clear();
        return exchange::ShowEventExportSettings(applicationIndex, fieldList);
    }
    void SetEventExportHosted() override { exchange::SetEventExportHosted(); }
};

} // namespace

void InstallExchangeAdapter()
{
    // A function-local static, so repeated calls reinstall the same object. RemoveProgramServices
    // uninstalls it with SetExchangeServices(nullptr), and the object itself stays alive.
    static ExchangeAdapter adapter;
    SetExchangeServices(&adapter);
}

} // namespace vantix::app
