/*
 * Checks user rights against a rights table whose first line names the user types and whose other
 * lines give a right followed by one column per type, with "AdvRight_" lines holding settings for
 * a type. The tests write the table and a user file, log in as a given type, and then ask
 * HasRight, register rights, load the table with the registered defaults or save it. Each other
 * type needs a 1 in its own column, while in these cases type 0 is granted every right asked for,
 * even one the table never lists.
 */
#include "app/users/login.h"
#include "app/rights/rights.h"
#include "tests/app/app_fixture.h"

#include <QDir>

using namespace vantix;
using namespace vantix::app;

namespace {

class RightsTest : public test::AppTest
{
protected:
    // The user line puts the type in the fourth tab-separated field, and the asserts stop the test
    // if the login fails or reads another type.
    void loginAsType(int type)
    {
        writeUserText(QString("Eva\t\t\t%1\r\n").arg(type));
        ASSERT_TRUE(LoginAs("Eva", false));
        ASSERT_EQ(LoggedInUserType(), type);
    }
};

TEST_F(RightsTest, HasRightByTypeAndRight)
{
    // Type n reads the nth column after the right's name, so "Ta bort kort\t1\t0" grants type 1,
    // refuses type 2 and, having no third column, refuses type 3.
    writeRightsText("Typ A\tTyp B\tTyp C\r\nTa bort kort\t1\t0\r\nVisa logg\t0\t1\t1\r\n");
    struct Case
    {
        int type;
        const char *right;
        bool granted;
    };
    // Right names match without regard to case, "Visa logg" reaches type 3 through its third
    // column, type 4 has no column at all, and "SYS" goes to type 0 alone whatever its case.
    const Case cases[] = {
        {1, "Ta bort kort", true},   {2, "Ta bort kort", false}, {3, "Ta bort kort", false},
        {1, "ta bort KORT", true},   {1, "Visa logg", false},    {3, "Visa logg", true},
        {1, "Exportknapp", false}, // never registered: only the administrator
        {0, "Exportknapp", true},  {0, "Ta bort kort", true},
        {0, "SYS", true},            {1, "SYS", false},          {2, "sys", false},
        {4, "Visa logg", false},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh state, so no login or loaded table carries over into the
        // next one.
        reset();
        loginAsType(c.type);
        EXPECT_EQ(HasRight(c.right), c.granted) << c.type << " " << c.right;
        // HasRight with the default second argument reads the table for this one question and
        // leaves it not loaded afterwards.
        EXPECT_FALSE(RightsTableLoaded()) << "a question loads the table only for itself";
    }
}

TEST_F(RightsTest, NothingIsGrantedBeforeALoginOrWithoutLoading)
{
    writeRightsText("Typ A\r\nTa bort kort\t1\r\n");
    // Before any login the type is -1 and no right is granted.
    EXPECT_EQ(LoggedInUserType(), -1);
    EXPECT_FALSE(HasRight("Ta bort kort"));
    loginAsType(1);
    // With false as the second argument HasRight does not read the file, so nothing is granted
    // until LoadRightsTable has run.
    EXPECT_FALSE(HasRight("Ta bort kort", false));
    EXPECT_TRUE(HasRight("Ta bort kort", true));
    ASSERT_TRUE(LoadRightsTable());
    EXPECT_TRUE(HasRight("Ta bort kort", false));
}

TEST_F(RightsTest, RegistrationFollowsTheMainWindowsTable)
{
    // Each returned line is a right's name, followed by "\t1" when type 1 gets it by default.
    QStringList lines = RegisterMainWindowRights(false, false);
    EXPECT_EQ(lines.first(), "Importera ansökningar\t1");
    EXPECT_TRUE(lines.contains("Inställningar"));
    EXPECT_FALSE(lines.join('\n').contains("Exportera databas"));
    EXPECT_FALSE(lines.join('\n').contains("Canon"));
    // Names and captions are parallel tab-separated lists: a "-" name marks a separator whose
    // caption starts with "-", and a caption may differ from its name.
    const QStringList names = RightNames().split('\t', Qt::SkipEmptyParts);
    const QStringList captions = RightCaptions().split('\t', Qt::SkipEmptyParts);
    ASSERT_EQ(names.size(), captions.size());
    EXPECT_EQ(names.first(), "-");
    EXPECT_EQ(captions.first(), "-Skapa tillstånd");
    EXPECT_EQ(captions[names.indexOf("Synkronisera personer")], "Synkronisera kunder");
    EXPECT_EQ(names.count("-"), 5);

    // With both flags set the database export and the Canon EOS plugin rights join, the plugin
    // bringing one more separator, six in all.
    lines = RegisterMainWindowRights(true, true);
    EXPECT_TRUE(lines.contains("Exportera databas"));
    EXPECT_EQ(lines.last(), "Canon EOS - Inställningar");
    EXPECT_TRUE(RightCaptions().contains("-Plugin - Canon EOS\t"));
    EXPECT_EQ(RightNames().split('\t', Qt::SkipEmptyParts).count("-"), 6);
}

TEST_F(RightsTest, ANewlyRegisteredRightIsAddedForTypeOneOnly)
{
    writeRightsText("Typ A\tTyp B\r\nTa bort kort\t0\t1\r\n");
    QStringList registrations;
    RegisterRight("Ta bort kort", "Delete", "1", registrations);
    RegisterRight("Layouteditor", "Layout editor", "1", registrations);
    RegisterRight("Databas", "Database", "", registrations);
    // A right already in the file keeps its columns, a new one is appended with its default, and
    // an empty default leaves just the name.
    ASSERT_TRUE(LoadRightsWithDefaults(registrations));
    EXPECT_EQ(RightsLines(), QStringList({"Ta bort kort\t0\t1", "Layouteditor\t1", "Databas"}));
    EXPECT_EQ(UserTypeNames(), "Typ A\tTyp B");
    loginAsType(2);
    // Type 2 keeps the file's grant but gets nothing from the defaults, which fill only the type 1
    // column.
    EXPECT_TRUE(HasRight("Ta bort kort"));
    EXPECT_FALSE(HasRight("Layouteditor"));
    // Nothing was written.
    EXPECT_EQ(rightsText(), "Typ A\tTyp B\r\nTa bort kort\t0\t1\r\n");
}

TEST_F(RightsTest, WithoutAFileTheRegistrationsAndDefaultNamesServe)
{
    QStringList registrations;
    RegisterRight("Layouteditor", {}, "1", registrations);
    // Without a file the call returns false, yet the table counts as loaded, built from the
    // registrations alone.
    EXPECT_FALSE(LoadRightsWithDefaults(registrations));
    EXPECT_TRUE(RightsTableLoaded());
    EXPECT_EQ(RightsLines(), QStringList({"Layouteditor\t1"}));
    EXPECT_EQ(UserTypeNames(), "Användare 1\tAnvändare 2");
    // An empty caption falls back to the right's name.
    EXPECT_EQ(RightCaptions(), "Layouteditor\t");
    EXPECT_EQ(FallbackUserTypeNames(), "Normal\tLåg");
    ASSERT_TRUE(SaveRightsTable());
    // The save writes the default type names as the header and then each line, each ended by CRLF.
    EXPECT_EQ(rightsText(), "Användare 1\tAnvändare 2\r\nLayouteditor\t1\r\n");
}

TEST_F(RightsTest, TypeSettingsAreFoundByTypeName)
{
    // A settings line is "AdvRight_", a type name, "=" and that type's settings.
    QStringList lines{"Ta bort kort\t1", "AdvRight_Kassa=DbRules=Status:=:1\tX=2"};
    // The type name matches without regard to case, and a type without a line gives an empty text.
    EXPECT_EQ(GetTypeSettingsByName("kassa", &lines), "DbRules=Status:=:1\tX=2");
    EXPECT_EQ(GetTypeSettingsByName("Other", &lines), "");
    // A new type's line is appended, an existing one is replaced and takes the case of the new
    // name, and empty settings remove the line.
    SetTypeSettings("Other", "Variables=a=1", lines);
    SetTypeSettings("KASSA", "X=3", lines);
    EXPECT_EQ(lines, QStringList({"Ta bort kort\t1", "AdvRight_KASSA=X=3", "AdvRight_Other=Variables=a=1"}));
    SetTypeSettings("kassa", "", lines);
    EXPECT_EQ(lines, QStringList({"Ta bort kort\t1", "AdvRight_Other=Variables=a=1"}));
    EXPECT_TRUE(IsTypeSettingsLine(lines[1]));
    EXPECT_FALSE(IsTypeSettingsLine(lines[0]));

    writeRightsText("Kassa\tOther\r\nAdvRight_Other=Variables=a=1\r\n");
    // Type 0 has no settings line.
    EXPECT_EQ(GetUserTypeSettings(0), "");
    // At login the table is not loaded yet and no type names are known.
    EXPECT_EQ(GetUserTypeSettings(2), "Variables=a=1");
    // Type 1 is "Kassa", which has no line, so its settings are empty.
    EXPECT_EQ(GetUserTypeSettings(1), "");
    UserTypeNames() = "Kassa\tOther";
    EXPECT_EQ(GetUserTypeSettings(2), "Variables=a=1");
    // Looking up the settings did not load the table.
    EXPECT_FALSE(RightsTableLoaded());
    loginAsType(2);
    EXPECT_EQ(LoggedInUserTypeSettings(), "Variables=a=1");
}

TEST_F(RightsTest, TypeNames)
{
    EXPECT_EQ(UserTypeName(0), "Systemansvarig");
    EXPECT_EQ(UserTypeName(1), "Normal");
    EXPECT_EQ(UserTypeName(2), "Låg");
    EXPECT_EQ(UserTypeName(3), "");
    UserTypeNames() = "Kassa\tLager\t";
    EXPECT_EQ(UserTypeName(1), "Kassa");
    EXPECT_EQ(UserTypeName(2), "Lager");
    EXPECT_EQ(UserTypeName(3), "");
    EXPECT_EQ(UserTypeName(-1), "");
}

TEST_F(RightsTest, ASaveThatFailsSaysSo)
{
    // A folder in place of the rights file makes the write fail, and the save reports it by
    // returning false.
    ASSERT_TRUE(QDir(dir.path()).mkdir("UserRights.enc"));
    SetRightsTable("A", {"Ta bort kort\t1"});
    EXPECT_FALSE(SaveRightsTable());
}

} // namespace
