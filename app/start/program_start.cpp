/*
 * Holds the start-up rules that need no window. Each INI writer opens the program INI file, writes
 * its keys in [Settings], closes it and passes the outcome to TellUnwritten, which warns the user
 * on failure. ReadProgramIniSettings opens and closes the same file around its reads.
 * ChooseStartProject joins the parsed command line and the read settings, and writes the choice
 * back only when it changed. The rest build the caption, the customer-detail lists and the
 * defaults from strings, and look for the manual and the customer file in the program folder.
 */
#include "app/start/program_start.h"

#include "app/start/about_dialog.h"
#include "database/fields/card_fields.h"
#include "foundation/system/app_folders.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/files/file_names.h"
#include "foundation/format_settings.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::app {

namespace {

const QString kSettings = QLatin1String(kProgramIniSection);

// Adds "/" unless the path already ends with either separator, and an empty path stays empty
// rather than becoming "/": "/opt/x" gives "/opt/x/", and "" gives "".
QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// The first item of the list equal to name ignoring case; "" when none.
QString FindListItem(const QString &name, const QString &list)
{
    // The item comes back in the list's own spelling, not in the spelling of name.
    for (const QString &item : SplitItems(list))
        if (SameTextCI(item, name))
            return item;
    return {};
}

} // namespace

ProgramIniSettings ReadProgramIniSettings()
{
    ProgramIniSettings ini;
    // The file is open only until CloseIniFile, so every read must sit between the two calls.
    OpenIniFile(GetDefaultIniFileName());
    ini.language = ReadIniString(kSettings, QStringLiteral("Language"), QString());
    // WithSlash makes sure the projects folder ends with a separator, whatever the INI value
    // holds, as the struct's field promises.
    ini.projectDirectory = WithSlash(ReadIniPath(kSettings, QStringLiteral("ProjectDirectory"),
                                                 GetAppFolder() + QStringLiteral("Project/"), GetAppFolder()));
    ini.currentProject = ReadIniString(kSettings, QStringLiteral("CurrentProject"), QString());
    ini.openLastProject = ReadIniBool(kSettings, QStringLiteral("CurrentProjectOpen"), false);
    CloseIniFile();
    return ini;
}

namespace {

// A choice the program INI file did not take is lost at the next start:
// the user is told which file refused it, and why.
bool TellUnwritten(bool written, const QString &english, const QString &swedish)
{
    if (written)
        return true;
    // The INI layer's own reason is preferred; the generic "cannot be written" text is used only
    // when it gives none.
    QString why = LastIniWriteProblem();
    if (why.isEmpty())
        why = TranslateText(QStringLiteral("The file cannot be written."),
                            QStringLiteral("Filen går inte att skriva."));
    // The %s takes the INI file's path with native separators, and the reason follows after a
    // single space.
    ShowMessageBoxFlags(TranslateFmt(english, swedish, {QDir::toNativeSeparators(GetDefaultIniFileName())}) +
                            QLatin1Char(' ') + why,
                        MbIconWarning);
    return false;
}

bool TellProjectChoiceUnwritten(bool written)
{
    return TellUnwritten(written,
                         QStringLiteral("The project choice could not be saved in %s."),
                         QStringLiteral("Valet av projekt kunde inte sparas i %s."));
}

} // namespace

bool WriteProjectChoice(const QString &project, bool openLast)
{
    OpenIniFile(GetDefaultIniFileName());
    bool ok = WriteIniString(kSettings, QStringLiteral("CurrentProject"), project, QString());
    // The second write sits before "&& ok", so it is still tried when the first failed, and ok
    // ends true only when both succeeded.
    ok = WriteIniBool(kSettings, QStringLiteral("CurrentProjectOpen"), openLast, false) && ok;
    CloseIniFile();
    return TellProjectChoiceUnwritten(ok);
}

bool WriteCurrentProject(const QString &project)
{
    OpenIniFile(GetDefaultIniFileName());
    const bool ok = WriteIniString(kSettings, QStringLiteral("CurrentProject"), project, QString());
    CloseIniFile();
    return TellProjectChoiceUnwritten(ok);
}

bool WriteProgramLanguage(const QString &language)
{
    OpenIniFile(GetDefaultIniFileName());
    const bool ok = WriteIniString(kSettings, QStringLiteral("Language"), language, QString());
    CloseIniFile();
    return TellUnwritten(ok,
                         QStringLiteral("The language choice could not be saved in %s."),
                         QStringLiteral("Valet av språk kunde inte sparas i %s."));
}

StartArguments ParseStartArguments(const QString &commandLineList)
{
    StartArguments args;
    args.user = GetPropValue(QStringLiteral("User"), commandLineList);
    args.project = GetPropValue(QStringLiteral("Project"), commandLineList);
    // Each item is compared whole, ignoring case, so only the bare words set the flags.
    for (const QString &item : SplitItems(commandLineList)) {
        if (SameTextCI(item, QStringLiteral("Settings")))
            args.settings = true;
        if (SameTextCI(item, QStringLiteral("langextract")))
            args.languageExtract = true;
    }
    return args;
}

QString ProjectFolderOf(const QString &projectDirectory, const QString &project)
{
    // "/data/Projects" and "Demo" give "/data/Projects/Demo/"; WithSlash avoids a doubled
    // separator when the folder already ends with one.
    return WithSlash(projectDirectory) + project + QLatin1Char('/');
}

std::optional<QString> ChooseStartProject(ProgramIniSettings &ini, const QString &argumentProject,
                                          const ProjectChooser &chooser)
{
    // A project name never climbs out of the projects folder.
    const bool plainName = !argumentProject.isEmpty() && !argumentProject.contains(QLatin1Char('/')) &&
                           !argumentProject.contains(QLatin1Char('\\')) && argumentProject != QLatin1String("..") &&
                           argumentProject != QLatin1String(".");
    // An accepted argument returns at once, and the INI settings are neither used nor rewritten; a
    // name whose folder does not exist falls through to the saved choice.
    if (plainName && QFileInfo(ProjectFolderOf(ini.projectDirectory, argumentProject)).isDir())
        return argumentProject;

    QString project = ini.currentProject;
    bool openLast = ini.openLastProject;
    // The projects folder's subfolders, joined with TAB so that FindListItem can search them as
    // one list.
    const QString listed =
        QDir(ini.projectDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort).join(QLatin1Char('\t'));
    const QString last = FindListItem(project, listed);
    // The chooser is skipped only when the last project is to reopen and its folder is still
    // listed; it edits project and openLast in place, starting from the saved values.
    if (!openLast || last.isEmpty()) {
        if (!chooser(ini.projectDirectory, project, openLast))
            return std::nullopt;
    }
    // Comparing against the values read at start means an unchanged choice writes nothing; a
    // failed write is reported by WriteProjectChoice, but ini is still updated and the project
    // still returned.
    if (project != ini.currentProject || openLast != ini.openLastProject) {
        WriteProjectChoice(project, openLast);
        ini.currentProject = project;
        ini.openLastProject = openLast;
    }
    return project;
}

QString MakeLoginLine(const QString &user, const QString &time)
{
    return TranslateFmt(QStringLiteral("User: %s - logged in: %s"), QStringLiteral("Användare: %s - Inloggad: %s"),
                        {user, time});
}

QString LoginTimeText()
{
    return FormatDateTime(CurrentFormat().longTimeFormat, Now());
}

QString CustomerLine(const QString &company, const QString &number)
{
    return company + QStringLiteral(" (") + number + QLatin1Char(')');
}

QString MainWindowCaption(const QString &project, const QString &customerLine, const QString &loginLine)
{
    return QLatin1String(kApplicationTitle) + QLatin1Char(' ') + QLatin1String(kProgramVersion) +
           QStringLiteral(" - ") + project + QStringLiteral(" - ") + customerLine + QLatin1Char(' ') + loginLine;
}

QString MifareExternalTypesOf(const QString &extraValue)
{
    // The copy is needed because replace works in place; "Zebra;Fargo" gives "Zebra<TAB>Fargo".
    return QString(extraValue).replace(QLatin1Char(';'), QLatin1Char('\t'));
}

QString MifarePrintersOf(const QString &extraValue)
{
    const QString printers = MifareExternalTypesOf(extraValue);
    const int fargo = IndexOfItem(QStringLiteral("Fargo"), printers);
    // With no "Fargo" item, or with "Fargo PCSC" already present, the list is returned unchanged.
    if (fargo < 0 || IndexOfItem(QStringLiteral("Fargo PCSC"), printers) >= 0)
        return printers;
    QStringList items = printers.split(QLatin1Char('\t'));
    // Inserting at the index after "Fargo" places the new item right behind it: "Fargo;Evolis"
    // becomes "Fargo<TAB>Fargo PCSC<TAB>Evolis".
    items.insert(fargo + 1, QStringLiteral("Fargo PCSC"));
    return items.join(QLatin1Char('\t'));
}

QString AboutWebText(const QString &customerText)
{
    return customerText.isEmpty() ? QString::fromLatin1(kDefaultAboutWeb) : customerText;
}

QString AboutMailText(const QString &customerText)
{
    return customerText.isEmpty() ? QString::fromLatin1(kDefaultAboutMail) : customerText;
}

QString MakeAdvancedDefaults(const QString &fieldDisplayNames)
{
    QString defaults;
    // Each SetPropValue returns the updated property string, so the calls chain through defaults;
    // the field names arrive TAB-separated and are stored with ";".
    defaults = SetPropValue(QStringLiteral("FieldDisplayNames"), TabToSemicolon(fieldDisplayNames), defaults);
    defaults = SetPropValue(QStringLiteral("StatusDisplayNames"),
                            QStringLiteral("1=%1;2=%2;3=%3;4=%4")
                                .arg(QStringLiteral("Aktivt"), QStringLiteral("Klart för tillv."),
                                     QStringLiteral("Spärrat"), QStringLiteral("Makulerat")),
                            defaults);
    defaults = SetPropValue(QStringLiteral("StatusColors"), QStringLiteral("1=1;2=2;3=3;4=4"), defaults);
    defaults = SetPropValue(QStringLiteral("StatusFields"), QStringLiteral("status"), defaults);
    defaults = SetPropValue(QStringLiteral("DateFields"), QStringLiteral("ValidFrom;ValidTo;Created;Changed;Printed"),
                            defaults);
    return defaults;
}

QString MainWindowTranslationExclusions()
{
    return QStringLiteral("Form1;plFilter1;plFilter2;plFilter3;cbFilter1;cbFilter2;cbFilter3;pFram;t1;"
                          "btLayoutsDummy;ImpLay1;lvRight;lvDS1;lvDS2;ListView1;lvLayoutsStatus;laProdEmail;"
                          "laProdPris;laProdPrinterTop;laProdPrinterLeft;laProdCopyTop;laProdCopyLeft;lstArk;"
                          "lstUt;lstEjUt;lastLev;lastKlart;lastMak;lastSparr");
}

QString TranslatedDefaultFieldCaptions()
{
    const QString builtIn = database::BuiltInFieldCaptions();
    // With no language loaded, the built-in list is used as it is. Otherwise the text is looked up
    // with "DefaultFieldNames" and the built-in list in ";" form, and the answer is turned back
    // into a TAB list.
    if (!LanguageLoaded)
        return builtIn;
    return SemicolonToTab(TranslateText(QStringLiteral("DefaultFieldNames"), TabToSemicolon(builtIn)));
}

QString FindManualFile(const QString &programFolder)
{
    // Only this exact name is tried; a found file is returned as an absolute path.
    const QString name = GetExeBaseNameOnly() + QStringLiteral(".pdf");
    const QFileInfo manual(QDir(programFolder).filePath(name));
    return manual.isFile() ? manual.absoluteFilePath() : QString();
}

QString FindCustomerFile(const QString &programFolder)
{
    // Both spellings of the extension are matched, and the files are sorted by name, so the same
    // file is picked on every run; the result is a path inside programFolder.
    const QStringList files =
        QDir(programFolder).entryList({QStringLiteral("*.clt"), QStringLiteral("*.CLT")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : QDir(programFolder).filePath(files.first());
}

} // namespace vantix::app
