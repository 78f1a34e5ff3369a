#pragma once

#include <QString>

#include <functional>
#include <optional>

// The program's start-up rules that need no window: what the program INI
// file and the command line say, which project opens, the window caption,
// the customer-detail lists and the program's own files.
namespace vantix::app {

inline constexpr char kApplicationTitle[] = "Vantix";
inline constexpr char kProgramVersion[] = "1.08";
inline constexpr char kStatusVersionText[] = "Version 1.08";
inline constexpr char kProgramIniSection[] = "Settings";

// The program INI file's [Settings]: language and project choice.
struct ProgramIniSettings
{
    QString language;
    QString projectDirectory; // full path, ends with "/"
    QString currentProject;
    bool openLastProject = false;
};
ProgramIniSettings ReadProgramIniSettings();
// [Settings] CurrentProject and CurrentProjectOpen; false, and the user
// told, when not written.
bool WriteProjectChoice(const QString &project, bool openLast);
// [Settings] CurrentProject alone; the same.
bool WriteCurrentProject(const QString &project);
// [Settings] Language; the same.
bool WriteProgramLanguage(const QString &language);

// The command line as a property string (program-folder option removed).
struct StartArguments
{
    QString user;              // "User=": offered to the login
    QString project;           // "Project=": opened when its folder exists
    bool settings = false;     // the bare item "Settings": the settings browser, then quit
    bool languageExtract = false; // "langextract": learning mode
};
StartArguments ParseStartArguments(const QString &commandLineList);

// The project chooser: (projects folder, var project, var open-last) ->
// false on Cancel.
using ProjectChooser = std::function<bool(const QString &, QString &, bool &)>;
// Which project the start opens: the argument's when its folder exists
// (nothing written), else the last one when it is to be opened and still
// exists, else the chooser's; a changed choice is written to the program
// INI file. nullopt when the chooser was cancelled.
std::optional<QString> ChooseStartProject(ProgramIniSettings &ini, const QString &argumentProject,
                                          const ProjectChooser &chooser);
// The project's folder: projects folder + name + "/".
QString ProjectFolderOf(const QString &projectDirectory, const QString &project);

// "User: %s - logged in: %s" with the user and the time in the locale's long time format.
QString MakeLoginLine(const QString &user, const QString &time);
QString LoginTimeText();
// company " (" number ")".
QString CustomerLine(const QString &company, const QString &number);
// title " " version " - " project " - " customer line " " login line.
QString MainWindowCaption(const QString &project, const QString &customerLine, const QString &loginLine);

// Customer-detail lists: ";" turned into TAB; "Fargo PCSC" joins the
// printers right after "Fargo" unless it is there already.
QString MifareExternalTypesOf(const QString &extraValue);
QString MifarePrintersOf(const QString &extraValue);
// The about box's web and mail texts, with the built-in defaults for empty ones.
QString AboutWebText(const QString &customerText);
QString AboutMailText(const QString &customerText);

// The display lists of the user types' advanced settings; fieldDisplayNames
// is a TAB list of column=label items.
QString MakeAdvancedDefaults(const QString &fieldDisplayNames);

// Components TranslateMainWindow leaves alone.
QString MainWindowTranslationExclusions();
// The default field captions: the language's "DefaultFieldNames" (";"
// separated) with a language loaded, else the built-in list.
QString TranslatedDefaultFieldCaptions();

// The manual, <program base name>.pdf in the program folder; "" when absent.
QString FindManualFile(const QString &programFolder);
// The customer details file of the program folder (the first "*.clt" by
// name); "" when there is none.
QString FindCustomerFile(const QString &programFolder);

} // namespace vantix::app
