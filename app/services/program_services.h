#pragma once

namespace vantix::database {
class CardDatabase;
class MainWindowServices;
} // namespace vantix::database

// What the lower folders ask of the program, installed by the main window
// before the first project opens and removed when it goes: the main
// window's services and the field rules' hooks (database), the layout file
// answers (database from printing), the session values (printing), the
// main image list behind the print buttons' pictures and the layout
// editor's entries with the new-password dialog it borrows, and the
// adapter to reports, data exchange and online update.
namespace vantix::app {

// The field rules' look-ups, forwarded to the open card database.
void InstallFieldRuleHooks(database::CardDatabase &cards);

void InstallProgramServices(database::CardDatabase &cards, database::MainWindowServices &window);
// Everything back to "nothing installed".
void RemoveProgramServices();

} // namespace vantix::app
