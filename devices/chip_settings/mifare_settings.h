#pragma once

#include "printing/card_printing/chip_station.h"

#include <QString>
#include <QStringList>

// The chip-encoding settings (MifareSettings) of the workstation's
// external unit and of each print button: a property string of "Type",
// "Active", "MifareID", "MifareIDFormat", "Driver", "Port", "Hopper",
// "Pause" and "EncodeMethod". Which items a type uses is decided by what
// its name contains, ignoring case.
namespace vantix::devices {

// printing::MifareEncoderKind: 0 empty settings, 3 a type containing
// "fargo pcsc", 2 one containing "fargo", 1 any other.
int GetMifareEncoderKind(const QString &settings);
// "Active" is "1".
bool IsMifareEncodingActive(const QString &settings);

// The parts of the settings dialog a type shows.
struct MifareSettingsPanels
{
    bool driver = false;   // "PCSC" or "Datacard": the reader
    bool port = false;     // any other type: the port
    bool hopper = false;   // "Fargo": the hopper (and the pause)
    bool encoding = false; // with the reader: the encoding method
};
MifareSettingsPanels MifareSettingsPanelsFor(const QString &type);

// The types a settings dialog offers: the TAB list's entries, "PCSC" when
// it is empty.
QStringList MifareTypeChoices(const QString &typeList);
// The reader to preselect: the settings' one, else the second, else the
// first; -1 without readers.
int PreferredReaderIndex(const QStringList &readers, const QString &driver);

// "EncodeMethod" as the dialog's list shows it: 0 "None", 1 "WithPreview"
// (also for anything unknown), 2 "NoPreview".
int EncodeMethodIndex(const QString &method);
QString EncodeMethodAt(int index);

// What the dialog's controls hold when OK is pressed.
struct MifareSettingsChoice
{
    QString type;
    bool fieldShown = false; // the "MifareID" group (there was a field list)
    QString field;           // "" for none
    bool decimal = false;
    QString driver;
    QString port;
    int hopper = 0;
    bool pauseShown = false;
    int pause = 0;
    int encodeIndex = 1;
    bool active = false;
};
// settings with the choice written back: "Type"; "MifareID" and
// "MifareIDFormat" (when the group was shown); "Driver", "Port", "Hopper"
// and "Pause" as the type shows them; "EncodeMethod", or without the
// encoding part removed; "Active".
QString ApplyMifareSettingsChoice(const QString &settings, const MifareSettingsChoice &choice);

} // namespace vantix::devices
