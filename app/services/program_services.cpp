/*
 * Plugs the program's implementations into the service pointers and hooks of the lower folders,
 * and clears them again. InstallProgramServices sets the replace-value source and asker, the main
 * window services, the field-rule look-ups, the layout file services, the session values, the
 * print-button images, the editor's password prompt, the capture backends and adjuster, the chip
 * station, the batch card printer and the exchange adapter. RemoveProgramServices resets each of
 * these. Several hooks capture the card database by reference, so it must stay alive until
 * RemoveProgramServices runs. The session values, chip station and capture devices are
 * function-local statics that outlive each install.
 */
#include "app/services/program_services.h"

#include "app/services/exchange_services.h"
#include "app/image_lists.h"
#include "app/users/login_state.h"
#include "app/users/password_dialog.h"
#include "capture/capture_dialog/capture_adjuster.h"
#include "capture/devices/capture_backends.h"
#include "capture/devices/device_backends.h"
#include "capture/settings/proportion.h"
#include "database/card_database.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "database/print_engine_services.h"
#include "database/cards/record_operations.h"
#include "devices/printer_chip/printer_chip_station.h"
#include "editor/window/install_editor_services.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/event_export/replace_value_hook.h"
#include "app/commands/replace_value_dialog.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/card_printing/chip_station.h"
#include "printing/layouts/layout_file_services.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/session_values.h"

namespace vantix::app {

namespace {

// The logged-in user and the capture proportions, for layouts and the card view.
class ProgramSessionValues final : public printing::SessionValues
{
public:
    // Each value is fetched at call time, so layouts see whoever is logged in when they ask, not
    // when the services were installed.
    QString LoggedInUser() const override { return app::LoggedInUser(); }
    QString LoggedInUserName() const override { return app::LoggedInUserName(); }
    double GetProportionRatio(int kind) const override { return capture::GetProportionRatio(kind); }
};

ProgramSessionValues &SessionValuesProvider()
{
    static ProgramSessionValues values;
    return values;
}

devices::PrinterChipStation &ChipStations()
{
    static devices::PrinterChipStation station;
    return station;
}

capture::DeviceBackends &CaptureDevices()
{
    static capture::DeviceBackends devices;
    return devices;
}

} // namespace

// The three look-ups capture cards by reference and query it at each call. Nothing is cached here,
// so they follow whatever the database holds by then.
void InstallFieldRuleHooks(database::CardDatabase &cards)
{
    database::FieldRuleHooks &hooks = database::GetFieldRuleHooks();
    hooks.findValue = [&cards](const QString &column, const QString &prefix) {
        return cards.FindFirstMatch(column, prefix);
    };
    hooks.distinctValues = [&cards](const QString &column) {
        // When the read fails, the values still come back, together with a not-read text that
        // names the column by its label rather than its column name.
        const database::DistinctValues read = cards.GetDistinctValues(column, {}, true);
        return database::FieldRuleHooks::Values{
            read.values,
            read.read ? QString()
                      : database::DistinctValuesNotReadText(cards.fields().GetFieldLabel(column), read)};
    };
    hooks.maxValue = [&cards](const QString &column) {
        // Gives an empty string rather than a number while the database has no connection.
        return cards.connection() ? database::GetMaxNumericValue(*cards.connection(), column) : QString();
    };
}

void InstallProgramServices(database::CardDatabase &cards, database::MainWindowServices &window)
{
    // The replace-value dialog: its value lists, and the event-export editor's question.
    ReplaceValueSource() = [&cards](const QString &column) { return cards.GetDistinctValues(column, {}, true); };
    exchange::SetReplaceValueAsker([](exchange::ReplaceValueQuestion &q) {
        return AskReplaceValue(q.field, q.fromValue, q.toValue, q.showOnlyMatching, q.fieldList, q.onlyMatching,
                               q.wholeValue, q.matchCase);
    });
    database::SetMainWindowServices(&window);
    InstallFieldRuleHooks(cards);
    database::SetPrintEngineServices(&printing::LayoutFileServices());
    printing::SetSessionValues(&SessionValuesProvider());
    // Button index i shows image i of the PrintButtons image list.
    printing::SetPrintButtonImageProvider([](int index) { return ListImage(ImageList::PrintButtons, index); });
    // The layout editor borrows the new-password dialog. RemoveProgramServices clears it through
    // editor::SetNewPasswordPrompt, not through this install call.
    editor::InstallLayoutEditorServices([](QString &password) { return AskNewPassword(password); });
    capture::SetCaptureBackends(&CaptureDevices());
    capture::InstallCaptureAdjuster();
    printing::InstallChipStation(&ChipStations());
    // The batch print prints each card through the same job as the main
    // window's print buttons.
    exchange::SetCardRecordPrinter([](int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                      const QImage &signature, const QImage &photo) {
        return printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
    });
    InstallExchangeAdapter();
}

void RemoveProgramServices()
{
    ReplaceValueSource() = nullptr;
    exchange::SetReplaceValueAsker(nullptr);
    database::SetMainWindowServices(nullptr);
    // Replaces the hooks with a default FieldRuleHooks, dropping the lambdas that hold a reference
    // to the card database.
    database::GetFieldRuleHooks() = database::FieldRuleHooks();
    database::SetPrintEngineServices(nullptr);
    printing::SetSessionValues(nullptr);
    printing::SetPrintButtonImageProvider({});
    editor::SetNewPasswordPrompt({});
    capture::SetCaptureBackends(nullptr);
    capture::UninstallCaptureAdjuster();
    // After this, Exchange() answers "not available" again and every Offers() is false.
    SetExchangeServices(nullptr);
    exchange::SetCardRecordPrinter(nullptr);
    printing::InstallChipStation(nullptr);
    printing::EditMifareSettingsCallback = nullptr;
    // The field rules hold the window's connection, which goes with it.
    database::ClosePropertiesTable();
}

} // namespace vantix::app
