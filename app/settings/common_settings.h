#pragma once

#include "database/tables/card_schema.h"

#include <QString>

namespace vantix::database {
class CardFields;
class SettingsStore;
}

// The project-wide working settings of the common settings dialog, where
// the project keeps them (table "System"; automatic search per workstation)
// and their defaults.
namespace vantix::app {

struct CommonSettings
{
    QString LayoutDirectory; // full paths with a trailing separator
    QString ReportDirectory;
    bool ShowAllRecords = true;
    QString PersonCheckFields; // TAB list of the columns that identify a person
    int PersonCheckType = 0;   // 1: a single match is certain
    bool AutoCompleteEnabled = false;
    bool CheckIfReady = true;
    bool AutomaticSearch = false;
    bool LogEventsEnabled = false;
    bool DeliveryEnabled = false;
    bool InvoiceEnabled = false;
    int NewCardStatus = database::CardReadyToPrint;

    bool operator==(const CommonSettings &) const = default;
};

// The status of a new card and the item of "Vid nytt tillstånd" showing it:
// item 0 "Ansökan" is status 5, item 1 "Klart för tillverkning" status 2
// (and any other stored status).
int NewStatusItem(int newCardStatus);
int NewStatusOfItem(int item);

// Folders are stored relative to the project folder when inside it. Event
// logging is off in a database without the table "Log".
CommonSettings ReadCommonSettings(const database::SettingsStore &store, const QString &projectFolder,
                                  bool logTableExists);
// False when a value could not be written.
bool WriteCommonSettings(database::SettingsStore &store, const QString &projectFolder,
                         const CommonSettings &settings);

// "Delivered" and "Invoiced" are columns of the system while delivery and
// invoicing are off: hidden from grids, editor, reports and lists.
void HideSwitchedOffColumns(database::CardFields &fields, const CommonSettings &settings);

} // namespace vantix::app
