#pragma once

#include "app/settings/common_settings.h"
#include "database/cards/card_numbers.h"

#include <QSize>
#include <QString>

#include <array>
#include <functional>

namespace vantix::capture {
struct CaptureSettings;
}
namespace vantix::database {
class CardFields;
class SettingsStore;
struct ImageExportSettings;
} // namespace vantix::database
namespace vantix::printing {
struct PrintButtonListSet;
}

// The main window's settings: what it reads from the tables "System"
// (project-wide) and "Settings" (this workstation) when a project opens,
// and writes back in numbered groups. Values owned by other parts of the
// program (capture settings, image export, print buttons, field setup) are
// read into and written from their own structures.
namespace vantix::app {

// The application import of the project ("Import permit ...").
struct PermitImportSettings
{
    bool enabled = false;
    QString type;
    QString directory; // full path, ends with a separator
    QString fileType;
    QString fieldDelimiter;
    QString textDelimiter;
    bool fieldNamesIncluded = false;
    QString formatData;

    bool operator==(const PermitImportSettings &) const = default;
};

// Project-wide values the main window keeps (the field orders of the card
// editor live in CardFields).
struct ProjectSettings
{
    int inputLayout = 1;
    bool inputLayoutFieldsOnly = false;
    int clientInputLayout = 1;
    CommonSettings common;
    PermitImportSettings permitImport;
    QString archiveGroup; // empty: no archive group
    int exportButtonEvent = 3; // 1 to 6
    database::CardNumberOptions cardNumbers;
    database::ValidityRules validity;
};

// Window states as stored: 0 normal, 1 minimised, 2 maximised.
enum StoredWindowState : int { StoredNormal = 0, StoredMinimised = 1, StoredMaximised = 2 };

struct MainWindowPlacement
{
    int width = 1024;
    int height = 576;
    int left = 0;
    int top = 0;
    int state = StoredNormal;
    int rightPanelWidth = 424;
    int personCardListHeight = 95;

    bool operator==(const MainWindowPlacement &) const = default;
};

// The card editor's window, read here for the editor.
struct EditCardWindowSettings
{
    int width = 852;
    int height = 540;
    int inputWidth = 324;
    int state = StoredNormal;
    int addressWidth = 206;

    bool operator==(const EditCardWindowSettings &) const = default;
};

// Which item of the "new" drop-down is the button's default, and which of
// the "Standard" choices is ticked.
enum class NewDefaultItem { ForSelectedPerson, ForNewPerson };
enum class NewDefaultChoice { LastUsed, SelectedPerson, NewPerson };
struct NewButtonDefault
{
    NewDefaultItem item = NewDefaultItem::ForSelectedPerson;
    NewDefaultChoice choice = NewDefaultChoice::LastUsed;

    bool operator==(const NewButtonDefault &) const = default;
};
// "Selected Last", "New Last", "Selected" or "New"; another text changes nothing.
void ReadNewButtonDefault(const QString &text, NewButtonDefault &state);
// The text of the state; "" for a state none of the four describes.
QString NewButtonDefaultText(const NewButtonDefault &state);

struct ReaderSettings
{
    QString interfaceName; // empty: no card reader
    int comPort = 1;
    QString searchField;
    QString searchFormat;
    QString writeField;
    QString writeData;

    bool operator==(const ReaderSettings &) const = default;
};

struct CoderSettings
{
    QString magEncoderName; // empty: no stripe encoder
    int magEncoderPort = 1;

    bool operator==(const CoderSettings &) const = default;
};

// This workstation's values the main window keeps.
struct WorkstationSettings
{
    MainWindowPlacement window;
    EditCardWindowSettings editCard;
    int layoutSize = 100; // percent; 0 fits the card into the view
    NewButtonDefault newButton;
    // The filter fields' columns: "" all fields, a column, or "Period:" + a column.
    std::array<QString, 3> searchFields{QString(), QStringLiteral("ClientNumber"), QStringLiteral("Field1")};
    QString replaceField;
    ReaderSettings reader;
    CoderSettings coder;
    QString mifareExternalSettings; // MifareSettings property string
};

// What a project opening reads and the window writes back.
struct MainSettings
{
    ProjectSettings project;
    WorkstationSettings workstation;
};

// The references the readers and writers fill and read besides MainSettings.
struct SettingsTargets
{
    database::CardFields &fields;
    capture::CaptureSettings &capture;
    database::ImageExportSettings &imageExport;
    printing::PrintButtonListSet &printButtons;
    bool &printButtonsAsList;
};
// The program's own instances of them.
SettingsTargets ProgramSettingsTargets(database::CardFields &fields);

// Where the window is when nothing is stored: centred on the screen.
MainWindowPlacement DefaultWindowPlacement(const QSize &screen);

// "System", the project's values in the order a project opening reads them
// (step 2 of the opening): card editor input, folders, permit import,
// archive group, common settings, capture overlay, export event, card
// number and validity rules.
ProjectSettings ReadProjectSystemSettings(const database::SettingsStore &store, const QString &projectFolder,
                                          bool logTableExists, SettingsTargets targets);
// "Settings" of this workstation (the caller opens the batch): Window,
// Settings, Printbuttons, Search, Replace, Image, Reader, Coder, Mifare
// external. An empty print button list becomes one button of that name on
// that printer.
WorkstationSettings ReadWorkstationSettings(const database::SettingsStore &store, const QSize &screen,
                                            const QString &programFolder, const QString &defaultButtonName,
                                            const QString &currentPrinter, SettingsTargets targets);
// The photo and signature proportions, the capture preview and the capture
// adjust controls of "System" (read last).
void ReadCaptureSystemValues(const database::SettingsStore &store, capture::CaptureSettings &capture);

// The "Import permit ..." values of "System", the folder relative to the
// project folder. False when some value was not written.
bool WritePermitImportSettings(database::SettingsStore &store, const PermitImportSettings &settings,
                               const QString &projectFolder);

// This workstation's "Reader" and "Coder" sections, each in one batch.
bool WriteReaderSettings(database::SettingsStore &store, const ReaderSettings &reader);
bool WriteCoderSettings(database::SettingsStore &store, const CoderSettings &coder);
// The export folder alone, as the export of one picture changes it.
bool WriteExportImageDirectory(database::SettingsStore &store, const QString &folder,
                               const QString &programFolder);

// The groups SaveProjectSettings writes.
enum SettingsGroup : int {
    DatabaseConnectionGroup = 1,
    PrintButtonsGroup = 2,
    WindowAndListGroup = 3,
    CaptureAndExportGroup = 4,
};

// Writes one group inside a settings batch, then the values every group
// writes, all in one transaction. For group 3 gridAndFields is called where
// the grid's widths and the field setup are to be written. False when some
// value was not written: then none is, and *failure says why in the
// program's words (the lock wait's text where another workstation held it).
bool SaveProjectSettings(database::SettingsStore &store, int group, const MainSettings &settings,
                         const QString &programFolder, SettingsTargets targets,
                         const std::function<void()> &gridAndFields = {}, QString *failure = nullptr);
// What the user is told of a group that SaveProjectSettings could not
// write: the group, the reason, and what of it this session keeps.
QString SettingsNotSavedText(int group, const QString &reason);

} // namespace vantix::app
