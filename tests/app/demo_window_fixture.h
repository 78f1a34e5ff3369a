/*
 * Gives each test a demo installation in a temporary program folder of its own, with every global
 * the program keeps for a run reset to its default before the test and again after it. The
 * constructor resets state and then creates the demo folder; a test then starts the main window
 * with startWindow and reads the card list through listed and rowsInView. The destructor destroys
 * the window before resetting state again.
 */
#pragma once

#include "app/main_window/main_window.h"
#include "app/card_list/card_list_panel.h"

#include "app/users/login_state.h"
#include "app/start/plugin_discovery.h"
#include "app/commands/replace_value_logic.h"
#include "app/rights/rights.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "database/images/image_export.h"
#include "database/cards/record_operations.h"
#include "devices/printer_chip/fargo_station.h"
#include "demo/demo_project.h"
#include "exchange/event_export/event_export_layouts.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

// The main window started on the demo installation, each test in a program
// folder of its own, with everything the program keeps for its run reset.
namespace vantix::test {

// Clears login, rights, language, capture, printing, export and replace-history globals so that
// nothing one test sets carries into the next.
inline void ResetDemoProgramState()
{
    ResetIniState();
    app::ResetLoginState();
    app::ResetRightsState();
    ResetLanguageState();
    ClientInfo = TClientInfo();
    capture::CurrentCaptureSettings() = capture::CaptureSettings();
    capture::CapturePlugins() = capture::CapturePluginState();
    app::FargoMifarePlugin() = app::FargoMifarePluginState();
    devices::FargoPluginFolder.clear();
    printing::PrintButtonLists() = printing::PrintButtonListSet();
    printing::ShowPrintButtonsAsList = false;
    printing::DisplayedLayoutState() = printing::LayoutViewState();
    printing::LayoutDirectory().clear();
    printing::DisplayedLayout().clear();
    database::ImageExport = database::ImageExportSettings();
    database::PhotoLayoutNames().clear();
    exchange::ResetEventExportLayouts();
    app::ReplaceHistory().clear();
    app::ReplaceLastField().clear();
}

class DemoWindowTest : public testing::Test
{
protected:
    DemoWindowTest()
    {
        ResetDemoProgramState();
        QString error;
        // A failure is kept in created rather than thrown, so a test can check it before starting
        // the window.
        created = demo::CreateDemoProgramFolder(dir.path(), &error);
        EXPECT_TRUE(created) << error.toStdString();
    }
    ~DemoWindowTest() override
    {
        // The window goes first, so its teardown still runs against the state of its own run.
        window.reset();
        ResetDemoProgramState();
    }

    bool startWindow(const QString &commandLine = {})
    {
        window = std::make_unique<app::MainWindow>();
        return window->start(commandLine);
    }
    // Counts every row in the list's model, including rows scrolled out of view.
    int listed() const { return window->cardList().ui().DBGrid1->model()->rowCount(); }
    // The window as a user sees it: shown at a normal desktop size.
    void showAtNormalSize()
    {
        window->resize(1280, 900);
        window->show();
        QApplication::processEvents();
    }
    // Rows of the card list inside its visible area (none while it is collapsed).
    int rowsInView() const
    {
        const QTableView *list = window->cardList().ui().DBGrid1;
        int rows = 0;
        // The loop stops at once while the list is hidden, giving 0; otherwise a row counts only
        // if it fits wholly in the viewport, so in a 300-pixel viewport a 30-pixel row starting at
        // 280 (ending at 310) is left out.
        for (int row = 0; row < listed() && list->isVisible(); ++row)
            if (list->rowViewportPosition(row) >= 0 &&
                list->rowViewportPosition(row) + list->rowHeight(row) <= list->viewport()->height())
                ++rows;
        return rows;
    }

    // Declared before folder, so the guard gets an existing path and is destroyed before the
    // directory.
    TempDir dir;
    ProgramFolderGuard folder{dir.path()};
    ScriptedMessages messages;
    bool created = false;
    std::unique_ptr<app::MainWindow> window;
};

} // namespace vantix::test
