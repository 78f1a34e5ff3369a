/*
 * Holds the program-wide pointers to the installed main-window and print-engine services, which
 * stay null until they are set. It also holds the hooks and key flags as function-local statics,
 * which are built on first use.
 */
#include "database/main_window_services.h"
#include "database/print_engine_services.h"

namespace vantix::database {

namespace {
MainWindowServices *mainWindow = nullptr;
PrintEngineServices *printEngine = nullptr;
} // namespace

MainWindowServices *GetMainWindowServices()
{
    return mainWindow;
}

void SetMainWindowServices(MainWindowServices *services)
{
    mainWindow = services;
}

PrintEngineServices *GetPrintEngineServices()
{
    return printEngine;
}

void SetPrintEngineServices(PrintEngineServices *services)
{
    printEngine = services;
}

FieldRuleHooks &GetFieldRuleHooks()
{
    static FieldRuleHooks hooks;
    return hooks;
}

FieldInputKeyFlags &FieldInputKeys()
{
    static FieldInputKeyFlags flags;
    return flags;
}

void NoteFieldInputKey(int keyCode)
{
    // Each key overwrites both flags, so any later key other than 46 or 8 clears them.
    FieldInputKeys().deleteKeyPressed = keyCode == 46;
    FieldInputKeys().backspaceKeyPressed = keyCode == 8;
}

} // namespace vantix::database
