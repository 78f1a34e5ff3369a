/*
 * Tests project folders: checking typed names, creating from the built-in or program-folder
 * template, locating or creating the project database, and updating the stored database name on
 * rename and copy. It also covers deleting with a confirmation and reading and writing database
 * settings with the password enciphered. ProjectsTest gives each test a temporary root holding a
 * Projekt folder for projects and a Program folder standing in for the program directory.
 * ScriptedMessages records the texts shown and supplies scripted answers to questions.
 */
#include "database/card_database.h"
#include "database/projects/project_settings.h"
#include "database/projects/projects.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/system/ini_file.h"
#include "foundation/messages/message_sink.h"
#include "foundation/files/stored_path.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace vantix;
using namespace vantix::database;

namespace {

class ProjectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        projects = QDir(dir.path()).filePath("Projekt");
        program = QDir(dir.path()).filePath("Program");
        QDir().mkpath(projects);
        QDir().mkpath(program);
    }
    QString folder(const QString &name) const { return QDir(projects).filePath(name); }
    QString ini(const QString &name) const { return QDir(folder(name)).filePath("settings.ini"); }
    // By default the settings hold only an empty [Database] section, which names no database.
    void makeProject(const QString &name, const QByteArray &settings = "[Database]\r\n")
    {
        QDir().mkpath(folder(name));
        dir.write("Projekt/" + name + "/settings.ini", settings);
    }

    test::TempDir dir;
    QString projects;
    QString program;
    ScriptedMessages messages;
};

TEST_F(ProjectsTest, TypedNamesMustNameOneFolder)
{
    // A single trailing backslash is dropped rather than refused.
    EXPECT_EQ(CleanProjectName("Kort\\"), "Kort");
    EXPECT_EQ(CleanProjectName("Nytt tomt projekt"), "Nytt tomt projekt");
    // Every listed name is refused with a non-empty reason: empty, separators of either kind, a
    // drive prefix, dot names, an embedded "..", and a line break.
    for (const QString &bad :
         QStringList{"", "\\", "..\\x", "a/b", "a\\b", "C:x", "..", ".", "a..b", QString("a\nb")}) {
        QString reason;
        EXPECT_FALSE(CleanProjectName(bad, &reason)) << bad.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST_F(ProjectsTest, NewProjectCopiesTheBuiltInTemplateAndGetsItsDatabaseOnFirstOpen)
{
    // With no template in the program folder, the built-in Qt resource path (":/") is returned.
    const QString templ = NewProjectTemplateFolder(program);
    EXPECT_TRUE(templ.startsWith(":/"));
    ASSERT_TRUE(CreateProject(projects, "Kort\\", templ));
    // Even though it is copied from read-only resources, the settings file must end up writable.
    EXPECT_TRUE(QFileInfo(ini("Kort")).isWritable());
    EXPECT_EQ(ListProjectFolders(projects), "Kort");
    // Names clash regardless of case: "kort" is refused because "Kort" exists.
    EXPECT_FALSE(CreateProject(projects, "kort", templ));
    EXPECT_EQ(messages.lastText(), "Det finns redan ett projekt med detta namn");
    // The escape attempt is refused, and nothing is created beside Projekt.
    EXPECT_FALSE(CreateProject(projects, "..\\Utanför", templ));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("Utanför")));

    CardDatabase card;
    ASSERT_TRUE(card.setProject(folder("Kort"), "Kort", program));
    // The first open with creation allowed makes db.sqlite and its tables. The second open finds
    // the existing file.
    ASSERT_TRUE(card.OpenCardDatabase(true));
    EXPECT_EQ(QFileInfo(card.openedSetting()).fileName(), "db.sqlite");
    EXPECT_TRUE(card.connection()->tableExists("Fields"));
    card.CloseCardDatabase();
    ASSERT_TRUE(card.OpenCardDatabase(true));
    EXPECT_EQ(messages.shown().size(), 2u);
}

TEST_F(ProjectsTest, TemplateInTheProgramFolderWins)
{
    // Any file under Program/sys/new project makes that folder the template, in place of the
    // built-in one.
    dir.write("Program/sys/new project/Layouts/a.kva", "x");
    const QString templ = NewProjectTemplateFolder(program);
    EXPECT_FALSE(templ.startsWith(":/"));
    ASSERT_TRUE(CreateProject(projects, "P", templ));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder("P")).filePath("Layouts/a.kva")));
}

TEST_F(ProjectsTest, DefaultDatabaseFilesAndLegacyAccessFiles)
{
    makeProject("Kort");
    // With no database file and no Name key, the default db.sqlite is returned with create set.
    ProjectDatabase none = LocateProjectDatabase(folder("Kort"), "Kort", {}, program);
    EXPECT_TRUE(none.create);
    EXPECT_EQ(none.setting, QDir(folder("Kort")).filePath("db.sqlite"));

    // A DB.mdb present gives an error asking for conversion instead of a setting.
    dir.write("Projekt/Kort/DB.mdb", "");
    ProjectDatabase legacy = LocateProjectDatabase(folder("Kort"), "Kort", {}, program);
    EXPECT_FALSE(legacy.error.isEmpty());
    EXPECT_TRUE(legacy.error.contains("konverteras"));

    CardDatabase access;
    access.databaseName = QDir(folder("Kort")).filePath("Gammal.MDB");
    // Access files are refused on open. databaseIsMdb matches ".MDB" regardless of case but is
    // false for ".accdb".
    EXPECT_FALSE(access.OpenCardDatabase(false));
    EXPECT_TRUE(access.databaseIsMdb());
    EXPECT_TRUE(messages.lastText().contains("konverteras"));
    access.databaseName = QDir(folder("Kort")).filePath("Gammal.accdb");
    EXPECT_FALSE(access.OpenCardDatabase(false));
    EXPECT_FALSE(access.databaseIsMdb());

    dir.write("Projekt/Kort/db.sqlite", "");
    EXPECT_TRUE(LocateProjectDatabase(folder("Kort"), "Kort", {}, program).setting.endsWith("/db.sqlite"));
    // A file named after the project, in any case, is chosen over db.sqlite, which is still
    // present.
    dir.write("Projekt/Kort/kort.SQLITE", "");
    EXPECT_TRUE(LocateProjectDatabase(folder("Kort"), "Kort", {}, program).setting.endsWith("/kort.SQLITE"));

    // A named database that is missing is reported, never created.
    dir.write("Projekt/Kort/settings.ini", "[Database]\r\nName=Data\\saknas.sqlite\r\n");
    CardDatabase card;
    ASSERT_TRUE(card.setProject(folder("Kort"), "Kort", program));
    EXPECT_FALSE(card.OpenCardDatabase(false));
    EXPECT_TRUE(messages.lastText().contains("saknas.sqlite finns inte"))
        << messages.lastText().toStdString();
    // A relative name is resolved against the program folder, and the missing file is not created
    // there.
    EXPECT_FALSE(QFileInfo::exists(QDir(program).filePath("Data/saknas.sqlite")));

    // Backslashes in a stored relative name become '/' in the native path.
    const ProjectDatabase relative = LocateProjectDatabase(folder("Kort"), "Kort", "Data\\x.sqlite", program);
    EXPECT_EQ(relative.setting, QDir(program).filePath("Data/x.sqlite"));
    // A PostgreSQL connection string is passed through untouched.
    const QString pg = "PgServer=db.local;PgDatabase=kort;";
    EXPECT_EQ(LocateProjectDatabase(folder("Kort"), "Kort", pg, program).setting, pg);
}

TEST_F(ProjectsTest, RenameMovesOnlyTheProjectFolderPrefix)
{
    const QString base = "/srv/Kort/Kort";
    const QString renamed = "/srv/Kort/Nytt";
    // A file in the old folder moves to the new one, and one named after the old project keeps its
    // name.
    EXPECT_EQ(RenamedDatabasePath("/srv/Kort/Kort/db2.sqlite", base, renamed, "Nytt"),
              "/srv/Kort/Nytt/db2.sqlite");
    EXPECT_EQ(RenamedDatabasePath("/srv/Kort/Kort/Kort.sqlite", base, renamed, "Nytt"),
              "/srv/Kort/Nytt/Kort.sqlite");
    // DB.sqlite and the new project's own name give std::nullopt. The "Standard" case below shows
    // that a rename then drops the Name key.
    EXPECT_EQ(RenamedDatabasePath("/srv/Kort/Kort/DB.sqlite", base, renamed, "Nytt"), std::nullopt);
    EXPECT_EQ(RenamedDatabasePath("/srv/Kort/Kort/Nytt.sqlite", base, renamed, "Nytt"), std::nullopt);
    // The prefix must match a whole folder name, so KortX is left alone.
    EXPECT_EQ(RenamedDatabasePath("/srv/Kort/KortX/db.sqlite", base, renamed, "Nytt"),
              "/srv/Kort/KortX/db.sqlite");
    EXPECT_EQ(RenamedDatabasePath("/data/db.sqlite", base, renamed, "Nytt"), "/data/db.sqlite");
}

TEST_F(ProjectsTest, RenameRewritesTheDatabaseName)
{
    // The Name points into the project's own folder, and the UserID must survive the rewrite.
    makeProject("Gammal",
                "[Database]\r\nName=" + folder("Gammal").toUtf8() + "/Gammal.sqlite\r\nUserID=u\r\n");
    makeProject("Standard", "[Database]\r\nName=" + folder("Standard").toUtf8() + "/db.sqlite\r\n");
    makeProject("Extern", "[Database]\r\nName=/data/kort.sqlite\r\n");
    makeProject("Tom", "; nothing\r\n");

    ASSERT_TRUE(RenameProject(projects, "Gammal", "Ny\\", program));
    EXPECT_FALSE(QFileInfo::exists(folder("Gammal")));
    const IniFile moved(ini("Ny"));
    // The expected value goes through NativeToStored, the same form the file keeps paths in.
    EXPECT_EQ(moved.value("Database", "Name").value_or(""), NativeToStored(folder("Ny") + "/Gammal.sqlite"));
    EXPECT_EQ(moved.value("Database", "UserID").value_or(""), "u");

    ASSERT_TRUE(RenameProject(projects, "Standard", "Standard2", program));
    // A Name that was db.sqlite in the old folder is removed.
    EXPECT_FALSE(IniFile(ini("Standard2")).hasKey("Database", "Name"));
    ASSERT_TRUE(RenameProject(projects, "Extern", "Extern2", program));
    EXPECT_EQ(IniFile(ini("Extern2")).value("Database", "Name").value_or(""), "/data/kort.sqlite");
    ASSERT_TRUE(RenameProject(projects, "Tom", "Tom2", program));
    // A file without a [Database] section is kept byte for byte.
    EXPECT_EQ(dir.read("Projekt/Tom2/settings.ini"), "; nothing\r\n");

    // Renaming onto an existing project or out of the Projekt folder fails, and Ny stays.
    EXPECT_FALSE(RenameProject(projects, "Ny", "Extern2", program));
    EXPECT_FALSE(RenameProject(projects, "Ny", "../Ut", program));
    EXPECT_TRUE(QFileInfo::exists(folder("Ny")));
}

TEST_F(ProjectsTest, CopyUsesTheDefaultDatabaseOfItsOwnFolder)
{
    // The Name points at Kort.sqlite while a db.sqlite also exists, so the copy has a choice to
    // make.
    makeProject("Kort", "[Database]\r\nName=" + folder("Kort").toUtf8() + "/Kort.sqlite\r\n");
    dir.write("Projekt/Kort/Kort.sqlite", "");
    dir.write("Projekt/Kort/db.sqlite", "");
    dir.write("Projekt/Kort/Layouts/a.kva", "layout");
    ASSERT_TRUE(CopyProject(projects, "Kort", "Kort_Kopia"));
    EXPECT_EQ(dir.read("Projekt/Kort_Kopia/Layouts/a.kva"), "layout");
    // The copy loses the Name key and so opens its own db.sqlite. The source keeps its key.
    EXPECT_FALSE(IniFile(ini("Kort_Kopia")).hasKey("Database", "Name"));
    const ProjectDatabase db = LocateProjectDatabase(folder("Kort_Kopia"), "Kort_Kopia", {}, program);
    EXPECT_EQ(db.setting, QDir(folder("Kort_Kopia")).filePath("db.sqlite"));
    EXPECT_TRUE(IniFile(ini("Kort")).hasKey("Database", "Name"));
    // Copying onto an existing project name fails.
    EXPECT_FALSE(CopyProject(projects, "Kort", "Kort_Kopia"));
}

TEST_F(ProjectsTest, DeleteAsksAndNeverTakesTheOpenProject)
{
    // Points the user data folder into the temporary root, so nothing DeleteProject puts there
    // reaches the real one.
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath("share").toUtf8());
    makeProject("Öppen");
    makeProject("Gammal");
    // The open project is matched regardless of case and is refused without asking.
    EXPECT_FALSE(DeleteProject(projects, "öppen", "Öppen"));
    EXPECT_EQ(messages.lastText(), "Du kan inte ta bort det öppna projektet.");
    // answer scripts the reply to the next question shown.
    messages.answer(IdNo);
    EXPECT_FALSE(DeleteProject(projects, "Gammal", "Öppen"));
    EXPECT_TRUE(messages.lastText().startsWith("Är du säker på att du vill ta bort projektet Gammal"));
    EXPECT_TRUE(QFileInfo::exists(folder("Gammal")));
    messages.answer(IdYes);
    EXPECT_TRUE(DeleteProject(projects, "Gammal", "Öppen"));
    EXPECT_FALSE(QFileInfo::exists(folder("Gammal")));
    EXPECT_TRUE(QFileInfo::exists(folder("Öppen")));
}

TEST_F(ProjectsTest, PasswordsAreReadAndWrittenOnlyThroughTheCipher)
{
    // A plain-text Password is read back as it stands.
    makeProject("Kort",
                "[Database]\r\nName=PgServer=h;PgDatabase=k;\r\nUserID=kort\r\nPassword=klartext\r\n");
    ProjectDatabaseSettings s = ReadProjectDatabaseSettings(folder("Kort"));
    EXPECT_EQ(s.name, "PgServer=h;PgDatabase=k;");
    EXPECT_EQ(s.userId, "kort");
    EXPECT_EQ(s.password, "klartext");

    // A value with the enciphered prefix that cannot be deciphered gives an error.
    makeProject("Hemlig", "[Database]\r\nPassword=Encrypted.Hex:zz\r\n");
    EXPECT_FALSE(ReadProjectDatabaseSettings(folder("Hemlig")).error.isEmpty());

    // A path to DB.sqlite inside the project folder is stored as no Name at all. The password is
    // written as "Encrypted.Hex:" followed by the hex from the settings keys.
    ASSERT_TRUE(WriteProjectDatabaseSettings(folder("Kort"), "Kort", program, folder("Kort") + "/DB.sqlite",
                                             "u", "pw;'="));
    const IniFile written(ini("Kort"));
    EXPECT_FALSE(written.hasKey("Database", "Name"));
    const QString stored = written.value("Database", "Password").value_or("");
    const CipherKeySettings &keys = CipherKeys();
    EXPECT_EQ(stored, "Encrypted.Hex:" +
                          EncryptTextToHex(keys.SettingsPasswordKey, keys.SettingsPasswordIV, "pw;'="));
    EXPECT_FALSE(stored.contains("pw"));
    EXPECT_EQ(ReadProjectDatabaseSettings(folder("Kort")).password, "pw;'=");
    // A program-relative path is stored with backslashes, and an empty user and password remove
    // their keys.
    ASSERT_TRUE(
        WriteProjectDatabaseSettings(folder("Kort"), "Kort", program, program + "/Data/x.sqlite", "", ""));
    const IniFile cleared(ini("Kort"));
    EXPECT_EQ(cleared.value("Database", "Name").value_or(""), "Data\\x.sqlite");
    EXPECT_FALSE(cleared.hasKey("Database", "Password"));
    EXPECT_FALSE(cleared.hasKey("Database", "UserID"));
}

// The lead's INI layer takes over settings.ini through this seam.
TEST_F(ProjectsTest, SettingsSourceCanBeReplaced)
{
    // Logs every section and key read, returns a connection string for Name and empty text
    // otherwise, and accepts writes and removals without storing them.
    struct Recorder final : ProjectSettingsSource
    {
        QStringList *log;
        explicit Recorder(QStringList *l)
            : log(l)
        {}
        QString readString(const QString &, const QString &section, const QString &key) override
        {
            *log << section + "/" + key;
            return key == "Name" ? "PgServer=x;PgDatabase=y;" : QString();
        }
        bool writeString(const QString &, const QString &, const QString &, const QString &) override
        {
            return true;
        }
        bool removeKey(const QString &, const QString &, const QString &) override { return true; }
    };
    QStringList log;
    SetProjectSettingsSource(std::make_unique<Recorder>(&log));
    EXPECT_EQ(ReadProjectDatabaseSettings("/nowhere").name, "PgServer=x;PgDatabase=y;");
    // The settings are read in this order: Name, then UserID, then Password.
    EXPECT_EQ(log, (QStringList{"Database/Name", "Database/UserID", "Database/Password"}));
    // Passing nullptr restores the default settings.ini source for later tests.
    SetProjectSettingsSource(nullptr);
}

} // namespace
