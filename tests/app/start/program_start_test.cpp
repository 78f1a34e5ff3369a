/*
 * Tests the start of the program. It covers reading the program INI file, parsing the
 * tab-separated command line, choosing the start project, building the window caption and chip
 * printer lists, the about fallbacks, the advanced defaults, the translated field captions, and
 * finding the manual and customer files. The fixture points the program folder at a temporary
 * folder for each test. It resets INI state on both ends and language state at the end, so nothing
 * read by one test reaches the next. Tests that rewrite the INI call ResetIniState before reading
 * again.
 */
#include "app/start/program_start.h"

#include "app/start/about_dialog.h"
#include "foundation/system/app_folders.h"
#include "foundation/format_settings.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vantix::app {
namespace {

class ProgramStartTest : public testing::Test
{
protected:
    ProgramStartTest() { ResetIniState(); }
    ~ProgramStartTest() override
    {
        ResetIniState();
        ResetLanguageState();
    }

    void makeProjects(const QStringList &names) const
    {
        for (const QString &name : names)
            ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/" + name)));
    }
    // Only the default INI file's name is used, so the copy read and written is the one in the
    // temporary program folder.
    QByteArray ini() const { return dir.read(QFileInfo(GetDefaultIniFileName()).fileName()); }
    void writeIni(const QByteArray &text) const { dir.write(QFileInfo(GetDefaultIniFileName()).fileName(), text); }

    test::TempDir dir;
    // Declared after dir so that dir exists before the guard takes its path, and the guard is
    // destroyed first.
    test::ProgramFolderGuard folder{dir.path()};
};

TEST_F(ProgramStartTest, TheProgramIniGivesTheProjectsFolderUnderTheProgramFolderByDefault)
{
    const ProgramIniSettings s = ReadProgramIniSettings();
    // With no INI file, projects live in "Project/" under the program folder, and opening the last
    // project is off.
    EXPECT_EQ(s.projectDirectory, GetAppFolder() + "Project/");
    EXPECT_TRUE(s.language.isEmpty());
    EXPECT_TRUE(s.currentProject.isEmpty());
    EXPECT_FALSE(s.openLastProject);

    // A ProjectDirectory starting with a backslash is taken under the program folder: "\Projekt"
    // becomes the folder's "Projekt/", with a trailing slash.
    writeIni("[Settings]\r\nLanguage=English\r\nProjectDirectory=\\Projekt\r\nCurrentProject=Lund\r\n"
             "CurrentProjectOpen=1\r\n");
    // The reset makes the next read see the file just written.
    ResetIniState();
    const ProgramIniSettings read = ReadProgramIniSettings();
    EXPECT_EQ(read.language, "English");
    EXPECT_EQ(QDir::cleanPath(read.projectDirectory), QDir::cleanPath(dir.filePath("Projekt")));
    EXPECT_TRUE(read.projectDirectory.endsWith('/'));
    EXPECT_EQ(read.currentProject, "Lund");
    EXPECT_TRUE(read.openLastProject);
}

TEST_F(ProgramStartTest, TheCommandLineNamesUserProjectSettingsAndLanguageExtract)
{
    const StartArguments args = ParseStartArguments("User=eva\tProject=Lund\tsettings\tLangExtract\t");
    EXPECT_EQ(args.user, "eva");
    EXPECT_EQ(args.project, "Lund");
    EXPECT_TRUE(args.settings);
    EXPECT_TRUE(args.languageExtract);
    // Flags must match a whole tab-separated word: "Settings=1" and "langextract2" set nothing.
    const StartArguments none = ParseStartArguments("Settings=1\tlangextract2");
    EXPECT_FALSE(none.settings);
    EXPECT_FALSE(none.languageExtract);
}

// One case of the project choice: the folders, the program INI file, the
// argument and what the chooser answers.
struct ChoiceCase
{
    const char *name;
    QStringList folders;
    QString current;
    bool openLast;
    QString argument;
    bool chooserCancels;
    // Expected:
    bool chooserAsked;
    QString chosen; // "" for a cancelled start
    bool iniWritten;
};

TEST_F(ProgramStartTest, TheProjectIsChosenByArgumentLastProjectOrChooser)
{
    // A valid argument wins without asking. An unknown or climbing argument falls back to the
    // open-last project. "malmö" matches the "Malmö" folder and is returned as the INI spells it.
    // A missing last project, or open-last off, asks the chooser, whose answer is written back to
    // the INI. A cancel yields no project and leaves the INI as it was.
    const ChoiceCase cases[] = {
        {"argument naming a folder", {"Lund", "Malmö"}, "Malmö", true, "Lund", false, false, "Lund", false},
        {"argument naming no folder", {"Lund", "Malmö"}, "Malmö", true, "Umeå", false, false, "Malmö", false},
        {"argument climbing out", {"Lund", "Malmö"}, "Malmö", true, "../Lund", false, false, "Malmö", false},
        {"last project kept", {"Lund", "Malmö"}, "malmö", true, "", false, false, "malmö", false},
        {"last project gone", {"Lund", "Malmö"}, "Umeå", true, "", false, true, "Lund", true},
        {"open-last off", {"Lund", "Malmö"}, "Malmö", false, "", false, true, "Lund", true},
        {"chooser cancelled", {"Lund", "Malmö"}, "Malmö", false, "", true, true, "", false},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir projects;
        for (const QString &name : c.folders)
            ASSERT_TRUE(QDir().mkpath(projects.filePath(name)));
        writeIni(QStringLiteral("[Settings]\r\nCurrentProject=%1\r\nCurrentProjectOpen=%2\r\n")
                     .arg(c.current)
                     .arg(c.openLast ? 1 : 0)
                     .toLatin1()); // the INI file is in the ANSI code page
        ResetIniState();
        ProgramIniSettings ini = ReadProgramIniSettings();
        // The folder is overridden per case, with the trailing slash the reader gives. The chooser
        // must receive this exact string.
        ini.projectDirectory = projects.path() + '/';
        // The INI's bytes before the choice, so a write is detected by a change in content.
        const QByteArray before = this->ini();
        bool asked = false;
        const auto chosen = ChooseStartProject(ini, c.argument, [&](const QString &folder, QString &project,
                                                                     bool &openLast) {
            asked = true;
            EXPECT_EQ(folder, projects.path() + '/');
            if (c.chooserCancels)
                return false;
            project = "Lund";
            openLast = true;
            return true;
        });
        EXPECT_EQ(asked, c.chooserAsked);
        // A cancelled start returns no value, and value_or turns it into the "" that the case
        // table expects.
        EXPECT_EQ(chosen.value_or(QString()), c.chosen);
        EXPECT_EQ(this->ini() != before, c.iniWritten) << this->ini().toStdString();
        // A re-read confirms that the chooser's answer, project and open-last flag alike, reached
        // the file.
        if (c.iniWritten) {
            ResetIniState();
            const ProgramIniSettings after = ReadProgramIniSettings();
            EXPECT_EQ(after.currentProject, "Lund");
            EXPECT_TRUE(after.openLastProject);
        }
    }
}

TEST_F(ProgramStartTest, TheCaptionCarriesVersionProjectCustomerAndLogin)
{
    const ScopedFormat format(FormatSettings::Swedish());
    // The parts are joined by " - ", and the customer number follows the customer name in
    // parentheses.
    EXPECT_EQ(MainWindowCaption("Lund", CustomerLine("Demo AB", "1234"), MakeLoginLine("eva", "09:15:00")),
              "Vantix 1.08 - Lund - Demo AB (1234) Användare: eva - Inloggad: 09:15:00");
}

TEST_F(ProgramStartTest, FargoPcscFollowsFargoInTheChipPrinters)
{
    const struct
    {
        const char *extra;
        const char *printers;
    } cases[] = {
        {"Fargo;DataCard", "Fargo\tFargo PCSC\tDataCard"},
        {"DataCard;fargo", "DataCard\tfargo\tFargo PCSC"},
        {"fargo pcsc;Fargo", "fargo pcsc\tFargo"},
        {"DataCard", "DataCard"},
        {"", ""},
    };
    // Semicolons become tabs. A PCSC entry is added after the first entry equal, ignoring case, to
    // the name it extends, written in its fixed spelling. A PCSC entry already present in any case
    // stops the addition.
    for (const auto &c : cases)
        EXPECT_EQ(MifarePrintersOf(c.extra), c.printers) << c.extra;
    // Without any such entry, only the separators change.
    EXPECT_EQ(MifareExternalTypesOf("A;B"), "A\tB");
}

TEST_F(ProgramStartTest, AboutTextsFallBackToTheBuiltInAddresses)
{
    // Empty texts give the same built-in constants that AboutDialog uses.
    EXPECT_EQ(AboutWebText(""), kDefaultAboutWeb);
    EXPECT_EQ(AboutMailText(""), kDefaultAboutMail);
    EXPECT_EQ(AboutWebText("www.kund.se"), "www.kund.se");
}

TEST_F(ProgramStartTest, AdvancedDefaultsHoldTheFiveDisplayLists)
{
    const QString d = MakeAdvancedDefaults("ClientName=Namn\tField1=Reg.nr.\t");
    // Tab-separated captions come back separated by semicolons, with the final one kept. The
    // status lists and date fields are fixed defaults.
    EXPECT_EQ(GetPropValue("FieldDisplayNames", d), "ClientName=Namn;Field1=Reg.nr.;");
    EXPECT_EQ(GetPropValue("StatusDisplayNames", d), "1=Aktivt;2=Klart för tillv.;3=Spärrat;4=Makulerat");
    EXPECT_EQ(GetPropValue("StatusColors", d), "1=1;2=2;3=3;4=4");
    EXPECT_EQ(GetPropValue("StatusFields", d), "status");
    EXPECT_EQ(GetPropValue("DateFields", d), "ValidFrom;ValidTo;Created;Changed;Printed");
}

TEST_F(ProgramStartTest, TheDefaultFieldCaptionsComeFromTheLanguageWhenOneIsLoaded)
{
    // With no language loaded, the built-in captions are used. Only their start is checked.
    EXPECT_TRUE(TranslatedDefaultFieldCaptions().startsWith("PersonID=KundID\tClientName=Kundnamn\t"));
    const QString file = dir.write("Language/English.txt",
                                   "DefaultFieldNames=PersonID=Customer ID;ClientName=Customer name\r\n");
    ASSERT_TRUE(LoadLanguageFile(file));
    // The language's semicolon pairs come back tab-joined, with no built-in captions added and no
    // trailing tab.
    EXPECT_EQ(TranslatedDefaultFieldCaptions(), "PersonID=Customer ID\tClientName=Customer name");
}

TEST_F(ProgramStartTest, TheManualAndTheCustomerFileAreFoundInTheProgramFolderOnly)
{
    const QString manual = GetExeBaseNameOnly() + ".pdf";
    test::TempDir elsewhere;
    elsewhere.write(manual, "%PDF");
    const QString previous = QDir::currentPath();
    // A manual in the current directory must not be found, because only the folder passed in is
    // searched.
    QDir::setCurrent(elsewhere.path());
    EXPECT_TRUE(FindManualFile(GetAppFolder()).isEmpty());
    dir.write(manual, "%PDF");
    EXPECT_EQ(FindManualFile(GetAppFolder()), QFileInfo(dir.filePath(manual)).absoluteFilePath());
    // Restored here, before the test ends, because elsewhere is removed at the end of the test.
    QDir::setCurrent(previous);

    EXPECT_TRUE(FindCustomerFile(GetAppFolder()).isEmpty());
    dir.write("5678 Kund.clt", "x");
    dir.write("1234 Kund.clt", "x");
    // The lower name is returned even though it was written last, so the result does not follow
    // the order in which files were made.
    EXPECT_EQ(QFileInfo(FindCustomerFile(GetAppFolder())).fileName(), "1234 Kund.clt");
}

} // namespace
} // namespace vantix::app
