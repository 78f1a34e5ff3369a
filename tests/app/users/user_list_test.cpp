/*
 * Tests of the user list kept in the user file. Each test writes file text through the fixture,
 * loads it into a UserList or calls the free login and password functions, then checks the result
 * codes, the logged-in state and the bytes written back. A record is a tab-separated line of name,
 * password, full name and type, ending in CRLF, and names match without regard to case. Two
 * whole-file contents are special: a lone WinUser line and a lone SYS line with one number. Saving
 * turns plain passwords into digests. The logged-in state and the file both outlive a UserList, so
 * the fixture's reset comes between cases.
 */
#include "app/users/login.h"
#include "app/users/password_hash.h"
#include "app/users/user_list.h"
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QFileInfo>

using namespace vantix;
using namespace vantix::app;

namespace {

class UserListTest : public test::AppTest
{};

TEST_F(UserListTest, CheckUserOverUserFileContents)
{
    // Each case gives one file text, one login attempt, the code CheckUser must return, and the
    // logged-in type and full name it leaves; a type of -1 means none was set.
    struct Case
    {
        const char *file;
        const char *name;
        const char *password;
        int code;
        int type; // the logged-in type afterwards
        const char *fullName;
    };
    const Case cases[] = {
        {"Eva\tpw\tEva Ek\t1\r\n", "Eva", "pw", LoginAccepted, 1, "Eva Ek"},
        {"Eva\tpw\tEva Ek\t1\r\n", "eVA", "pw", LoginAccepted, 1, "Eva Ek"},
        {"Eva\tpw\tEva Ek\t1\r\n", "Eva", "PW", LoginWrongPassword, -1, ""},
        {"Eva\tpw\tEva Ek\t1\r\n", "Per", "pw", LoginUnknownUser, -1, ""},
        // The first line of a name decides.
        {"eva\tone\t\t2\r\nEva\ttwo\t\t0\r\n", "EVA", "two", LoginWrongPassword, -1, ""},
        {"eva\tone\t\t2\r\nEva\ttwo\t\t0\r\n", "EVA", "one", LoginAccepted, 2, ""},
        // A missing password field reads as empty; the fifth field is ignored.
        {"Ola\r\n", "ola", "", LoginAccepted, -1, ""},
        {"Ola\t\tOla Berg\t0\tclient list\r\n", "Ola", "", LoginAccepted, 0, "Ola Berg"},
        // "WinUser" with a password is an ordinary user.
        {"WinUser\tpw\t\t1\r\n", "WinUser", "pw", LoginAccepted, 1, ""},
        // A type that is not a number gives no type at all.
        {"Kim\tpw\t\tx\r\n", "Kim", "pw", LoginAccepted, -1, ""},
    };
    for (const Case &c : cases) {
        // Clears the file and the logged-in state between cases, so the -1 expected after a
        // refused login cannot come from the case before.
        reset();
        writeUserText(QString::fromUtf8(c.file));
        UserList list;
        ASSERT_EQ(list.LoadUserList(true), LoginListLoaded);
        EXPECT_EQ(list.CheckUser(c.name, c.password), c.code) << c.file << " / " << c.name;
        EXPECT_EQ(LoggedInUserType(), c.type) << c.file << " / " << c.name;
        // The full name is checked only on acceptance; after a refusal it is not specified here.
        if (c.code == LoginAccepted) {
            EXPECT_EQ(LoggedInUserName(), c.fullName);
        }
    }
}

TEST_F(UserListTest, SpecialContentsAreRecognisedExactly)
{
    // Each special meaning holds only when the listed content is the whole file. A password after
    // WinUser, a second line, or another number after SYS turns it off, while letter case and
    // trailing empty fields do not.
    struct Case
    {
        const char *file;
        bool windowsMode;
        bool firstStart;
    };
    const Case cases[] = {
        {"WinUser\r\n", true, false},
        {"winuser\t\t\t0\r\n", true, false},
        {"WinUser\tpw\r\n", false, false},
        {"WinUser\r\nEva\r\n", false, false},
        {"SYS\t807395\r\n", false, true},
        {"sys\t807395\t\t0\r\n", false, true},
        {"SYS\t807396\r\n", false, false},
        {"SYS\t807395\r\nEva\tpw\t\t0\r\n", false, false},
    };
    for (const Case &c : cases) {
        reset();
        writeUserText(QString::fromUtf8(c.file));
        UserList list;
        list.LoadUserList(true);
        EXPECT_EQ(WindowsLoginMode(), c.windowsMode) << c.file;
        EXPECT_EQ(list.firstStart(), c.firstStart) << c.file;
        // In Windows login mode the WinUser line is a marker, not a user, so no record is loaded.
        if (c.windowsMode) {
            EXPECT_TRUE(list.records().empty());
        }
    }
}

TEST_F(UserListTest, AMissingFileIsReported)
{
    UserList list;
    // With no file at all the load reports LoginNoUserFile rather than loading an empty list.
    EXPECT_EQ(list.LoadUserList(true), LoginNoUserFile);
    EXPECT_TRUE(list.records().empty());
}

TEST_F(UserListTest, OldPlainPasswordsAreReplacedByDigestsAtTheNextSave)
{
    writeUserText("Eva\tsecret\tEva Ek\t1\r\nOla\t\tOla Berg\t0\r\n");
    UserList list;
    list.LoadUserList(false);
    // The save rewrites Eva's "secret" as a digest that still matches it, while Ola's empty
    // password stays empty and her line comes back exactly as it was read.
    ASSERT_TRUE(list.SaveUserList());
    const QString text = userText();
    EXPECT_FALSE(text.contains("secret"));
    const UserRecords saved = users();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(IsPasswordHash(saved[0].password));
    EXPECT_TRUE(PasswordMatches(saved[0].password, "secret"));
    EXPECT_EQ(saved[1].password, ""); // an empty password stays an empty field
    // Section 1 of the text split on CRLF is Ola's line, the second record.
    EXPECT_EQ(text.section("\r\n", 1, 1), "Ola\t\tOla Berg\t0");

    // The digest is kept as it is at the save after.
    UserList again;
    again.LoadUserList(false);
    ASSERT_TRUE(again.SaveUserList());
    // A value already in digest form is written back unchanged rather than hashed again, so the
    // same password is still accepted, case-sensitively.
    EXPECT_EQ(users()[0].password, saved[0].password);
    EXPECT_EQ(again.CheckUser("eva", "secret"), LoginAccepted);
    EXPECT_EQ(again.CheckUser("eva", "Secret"), LoginWrongPassword);
}

TEST_F(UserListTest, SavingNoUsersWritesSystemUserMode)
{
    writeUserText("Eva\tpw\t\t0\r\n");
    UserList list;
    list.LoadUserList(false);
    // Emptying the records and saving writes only the WinUser line, which switches the program to
    // Windows login mode.
    list.records().clear();
    ASSERT_TRUE(list.SaveUserList());
    EXPECT_EQ(userText(), "WinUser\r\n");
    EXPECT_TRUE(WindowsLoginMode());
}

TEST_F(UserListTest, AFieldCannotSpillIntoTheNextOne)
{
    UserList list;
    // The full name holds a tab that would start a new field; the save writes it as a space, so
    // the type still reads back as 2.
    list.records().push_back({"Eva", "", "Eva\t0", 2});
    ASSERT_TRUE(list.SaveUserList());
    const UserRecords saved = users();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].fullName, "Eva 0");
    EXPECT_EQ(saved[0].type, 2);
}

TEST_F(UserListTest, ASaveThatFailsIsReported)
{
    // A folder in the file's place cannot be written, whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir("User.enc"));
    UserList list;
    list.records().push_back({"Eva", "", "Eva Ek", 0});
    // The save reports failure, keeps the in-memory records as typed and leaves the folder in
    // place.
    EXPECT_FALSE(list.SaveUserList());
    EXPECT_EQ(list.records()[0].fullName, "Eva Ek"); // nothing typed is lost
    EXPECT_TRUE(QFileInfo(UserFilePath()).isDir());
}

TEST_F(UserListTest, LoginAsTakesOnlyUsersWithoutPasswordUnlessTrusted)
{
    // Eva has no password and Ola has one. LoginAs lets a user with a password in only when its
    // second argument is true, and an unknown or empty name fails either way.
    writeUserText("Eva\t\tEva Ek\t1\r\nOla\tpw\t\t2\r\n");
    EXPECT_TRUE(LoginAs("eva", false));
    EXPECT_EQ(LoggedInUser(), "eva");
    EXPECT_EQ(LoggedInUserName(), "Eva Ek");
    EXPECT_EQ(LoggedInUserType(), 1);
    EXPECT_FALSE(LoginAs("Ola", false));
    EXPECT_TRUE(LoginAs("Ola", true));
    EXPECT_EQ(LoggedInUserType(), 2);
    EXPECT_EQ(LoggedInUserName(), "Ola"); // no full name: the login name
    EXPECT_FALSE(LoginAs("Nobody", true));
    EXPECT_FALSE(LoginAs("", true));
}

TEST_F(UserListTest, FullNamesAndPasswordChanges)
{
    writeUserText("Eva\told\tEva Ek\t1\r\nOla\t\t\t2\r\n");
    UserList list;
    list.LoadUserList(false);
    // GetUserFullName matches names case-insensitively and falls back to the login name when the
    // full-name field is empty; called with no argument it names the logged-in user.
    EXPECT_EQ(GetUserFullName("EVA"), "Eva Ek");
    EXPECT_EQ(GetUserFullName("Ola"), "Ola");
    ASSERT_TRUE(LoginAs("Ola", false));
    EXPECT_EQ(GetUserFullName(), "Ola");

    // The new password reaches the file at once: a UserList loaded afterwards accepts the new one
    // and refuses the old.
    ASSERT_TRUE(SetUserPassword("eva", "new"));
    EXPECT_EQ(LoggedInPassword(), "new");
    UserList after;
    after.LoadUserList(false);
    EXPECT_EQ(after.CheckUser("Eva", "new"), LoginAccepted);
    EXPECT_EQ(after.CheckUser("Eva", "old"), LoginWrongPassword);
    // An empty new password leaves an empty field.
    ASSERT_TRUE(SetUserPassword("", ""));
    EXPECT_EQ(users()[1].password, "");
}

TEST_F(UserListTest, SetUserPasswordForAnUnknownNameLeavesTheFile)
{
    writeUserText("Eva\told\tEva Ek\t1\r\n");
    const QByteArray before = userFileBytes();
    // An unknown name leaves the file byte for byte as it was and shows exactly one message.
    EXPECT_FALSE(SetUserPassword("Per", "x"));
    EXPECT_EQ(userFileBytes(), before);
    // Deleted by another copy meanwhile: said, once.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "Användaren Per finns inte längre. Lösenordet har inte ändrats.");
    // A system account's password is the system's.
    writeUserText(QString("Eva\t") + kSystemAccountMarker + "\t\t1\r\n");
    const QByteArray system = userFileBytes();
    EXPECT_FALSE(SetUserPassword("Eva", "x"));
    EXPECT_EQ(userFileBytes(), system);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// A user file that holds no user list (emptied, written unenciphered,
// overwritten) is told as unreadable when a password is changed, not as
// the user deleted meanwhile, and is left as it is.
TEST_F(UserListTest, SetUserPasswordTellsAnUnreadableUserFileAsSuch)
{
    QByteArray overwritten;
    // Ninety-six bytes from a fixed formula, the same on every run, give the overwritten case
    // content that holds no user list.
    for (int i = 0; i < 96; ++i)
        overwritten.append(char((i * 37 + 11) % 256));
    const struct
    {
        const char *why;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"not enciphered", "admin\tpw\tAdministrat\xc3\xb6r\t0\r\nEva\t\tEva Ek\t1\r\n"},
        {"overwritten", overwritten},
    };
    const QString told = QStringLiteral("Filen %1 kunde inte läsas. Lösenordet har inte ändrats.")
                             .arg(QDir::toNativeSeparators(UserFilePath()));
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        reset();
        // The bytes go straight into the file, bypassing writeUserText, so each case's content
        // reaches it exactly as listed.
        QFile file(UserFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(k.bytes), k.bytes.size());
        file.close();
        const std::size_t before = messages.shown().size();
        EXPECT_FALSE(SetUserPassword("admin", "x"));
        // Whichever of the three contents the file held, it stays unchanged and exactly one
        // message naming its native path is added.
        EXPECT_EQ(userFileBytes(), k.bytes);
        ASSERT_EQ(messages.shown().size(), before + 1);
        EXPECT_EQ(messages.lastText(), told);
    }
}

TEST_F(UserListTest, TheFirstStartUserGoesOnceAnotherAdministratorIsSaved)
{
    // The first-start SYS line is read as a record: after saving with Eva, of type 1, the file
    // holds two users.
    writeUserText("SYS\t807395\r\n");
    UserList list;
    list.LoadUserList(false);
    list.records().push_back({"Eva", HashPassword("pw", 1000), "", 1});
    ASSERT_TRUE(list.SaveUserList());
    EXPECT_EQ(users().size(), 2u) << "a user who is no administrator does not replace it";
    // Adding Ola, of type 0, and saving again drops the SYS record, leaving Eva and Ola in the
    // order they were added.
    list.records().push_back({"Ola", "", "", 0});
    ASSERT_TRUE(list.SaveUserList());
    const UserRecords saved = users();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "Eva");
    EXPECT_EQ(saved[1].name, "Ola");
}

} // namespace
