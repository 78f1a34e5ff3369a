/*
 * Drives the login through RunLogin against user files the fixture writes, then checks who is
 * logged in, with which type, full name and password, and which messages were shown. Most tests
 * answer the login dialog through OnNextModal, registered before RunLogin opens it, and TypeLogin
 * wraps the common answer. A user record is a tab-separated line of name, password field, full
 * name and type: type 0 is the administrator, and a failed login reads back type -1. The PAM test
 * reruns itself in a child process under pam_wrapper, so a system account's password is checked
 * against a test password.
 */
#include "app/users/login.h"
#include "app/users/login_dialog.h"
#include "app/users/password_hash.h"
#include "app/users/user_edit_dialog.h"
#include "foundation/system/system_account.h"
#include "tests/app/app_fixture.h"
#include "tests/common/pam_harness.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>

using namespace vantix;
using namespace vantix::app;

namespace {

// Adds nothing to AppTest; it only names the suite for TEST_F.
class LoginTest : public test::AppTest
{};

// Types a name and password into the login dialog and presses OK, as
// often as asked.
void TypeLogin(const QString &name, const QString &password, int times = 1)
{
    // Captures by value because the handler runs later, when RunLogin opens the dialog, after this
    // function has returned.
    test::OnNextModal([=](QDialog *d) {
        auto *login = static_cast<LoginDialog *>(d);
        // Stops as soon as a try closes the dialog, so asking for 5 tries against a dialog that
        // ends after the third wrong password makes just 3.
        for (int i = 0; i < times && login->isVisible(); ++i) {
            login->userEdit()->setText(name);
            login->passwordEdit()->setText(password);
            login->tryLogin();
        }
        // A dialog still open after the last try is rejected, so RunLogin returns instead of the
        // modal loop waiting.
        if (login->isVisible())
            login->reject();
    });
}

TEST_F(LoginTest, AMissingUserFileStopsTheLogin)
{
    // No user file was written, so the login fails at once with a single error message naming the
    // file.
    EXPECT_FALSE(RunLogin({}, true, {}));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "Userfile \"User.enc\" missing.");
    EXPECT_EQ(messages.shown()[0].icon(), MbIconError);
}

TEST_F(LoginTest, SystemUserModeLogsTheSystemUserInAsAdministrator)
{
    // A file whose only line is WinUser is system user mode: the preset name Eva is passed over,
    // and the system account's name logs in as type 0 with every right and no message.
    writeUserText("WinUser\r\n");
    ASSERT_TRUE(RunLogin({}, true, "Eva"));
    EXPECT_EQ(LoggedInUser(), GetUserNameText());
    EXPECT_EQ(LoggedInUserName(), GetUserNameText());
    EXPECT_EQ(LoggedInUserType(), 0);
    EXPECT_TRUE(HasRight("Anything"));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(LoginTest, APresetUserWithoutPasswordNeedsNoDialog)
{
    // Eva has an empty password field and Ola the password pw; the preset lowercase eva still
    // finds Eva's record, while LoggedInUser keeps the name as given.
    writeUserText("Eva\t\tEva Ek\t1\r\nOla\tpw\t\t2\r\n");
    ASSERT_TRUE(RunLogin({}, true, "eva"));
    EXPECT_EQ(LoggedInUser(), "eva");
    EXPECT_EQ(LoggedInUserName(), "Eva Ek");
    EXPECT_EQ(LoggedInPassword(), "");

    // With a stored password the dialog opens, empty.
    reset();
    // Starts as a text the field never holds, so an empty result proves the handler ran and the
    // name field was empty.
    QString shownName = "not shown";
    test::OnNextModal([&shownName](QDialog *d) {
        shownName = static_cast<LoginDialog *>(d)->userEdit()->text();
        d->reject();
    });
    EXPECT_FALSE(RunLogin({}, true, "Ola"));
    EXPECT_EQ(shownName, "");
}

TEST_F(LoginTest, TheSystemUserLogsInWhenItsRecordIsMarkedAsItsAccount)
{
    const QString me = GetUserNameText();
    // The second record carries the system account's own name with the marker as its password
    // field, so with the automatic login on it logs in without a dialog.
    writeUserText("Eva\tpw\t\t1\r\n" + me + "\t" + kSystemAccountMarker + "\tSystem User\t2\r\n");
    ASSERT_TRUE(RunLogin({}, true, {}));
    EXPECT_EQ(LoggedInUser(), me);
    EXPECT_EQ(LoggedInUserName(), "System User");
    EXPECT_EQ(LoggedInUserType(), 2);

    // Without the automatic login the dialog asks.
    reset();
    test::OnNextModal([](QDialog *d) { d->reject(); });
    EXPECT_FALSE(RunLogin({}, false, {}));
    // The marker is no password, and a preset name is no system account.
    reset();
    writeUserText("Eva\t" + QString(kSystemAccountMarker) + "\t\t1\r\n");
    test::OnNextModal([](QDialog *d) { d->reject(); });
    EXPECT_FALSE(RunLogin({}, true, "Eva"));
}

TEST_F(LoginTest, TheDialogChecksNameAndPassword)
{
    // Hashed at 1000 rounds to keep the test fast; the empty name below is refused with a message.
    writeUserText("Eva\t" + HashPassword("pw", 1000) + "\t\t1\r\n");
    TypeLogin("", "pw");
    EXPECT_FALSE(RunLogin({}, true, {}));
    EXPECT_EQ(messages.lastText(), "Du måste ange en användare.");

    // EVA finds the record Eva regardless of case.
    TypeLogin("EVA", "pw");
    ASSERT_TRUE(RunLogin({}, true, {}));
    EXPECT_EQ(LoggedInUser(), "EVA"); // as typed
    EXPECT_EQ(LoggedInUserName(), ""); // the record's full name, even empty
    EXPECT_EQ(LoggedInPassword(), "pw");
    EXPECT_EQ(LoggedInUserType(), 1);
}

TEST_F(LoginTest, TheThirdWrongPasswordEndsTheDialog)
{
    writeUserText("Eva\tpw\t\t1\r\n");
    // Five tries are asked for, but the dialog ends after the third wrong password, hence exactly
    // three messages.
    TypeLogin("Eva", "wrong", 5);
    EXPECT_FALSE(RunLogin({}, true, {}));
    ASSERT_EQ(messages.shown().size(), 3u);
    for (const MessageRequest &m : messages.shown())
        EXPECT_EQ(m.text, "Fel användare eller lösenord.");
    EXPECT_EQ(LoggedInUserType(), -1);
}

TEST_F(LoginTest, ADamagedStoredPasswordIsReportedAtOnceAndNeverLogsIn)
{
    // A crafted count of 100,000,000 took 75 s per check before.
    const QString crafted = HashPassword("pw", 1000).replace("$1000$", "$100000000$");
    // Only Eva's count is replaced, so her field is damaged while Ola's stays a good digest,
    // showing one bad record spoils no other.
    writeUserText("Eva\t" + crafted + "\t\t1\r\nOla\t" + HashPassword("ola", 1000) + "\t\t2\r\n");
    QElapsedTimer clock;
    clock.start();
    TypeLogin("Eva", "pw");
    EXPECT_FALSE(RunLogin({}, true, {}));
    // The 5 s bound holds only if the damaged count is refused without working through its rounds.
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().front().text, "Användarens sparade lösenord är skadat. En administratör måste ange ett nytt.");
    EXPECT_EQ(LoggedInUserType(), -1);

    // The other users of the file still log in.
    const std::size_t shown = messages.shown().size();
    TypeLogin("Ola", "ola");
    ASSERT_TRUE(RunLogin({}, true, {}));
    EXPECT_EQ(LoggedInUserType(), 2);
    // Ola's login adds no message, so the damage warning is not told again for other users.
    EXPECT_EQ(messages.shown().size(), shown);
}

TEST_F(LoginTest, TheFirstStartUserMustCreateAnAdministratorWhoReplacesIt)
{
    // A record of SYS with a plain password field is the first-start user; the dialog opens with
    // both fields already filled.
    writeUserText("SYS\t807395\r\n");
    test::OnNextModal([](QDialog *d) {
        auto *login = static_cast<LoginDialog *>(d);
        EXPECT_EQ(login->userEdit()->text(), "SYS");
        EXPECT_EQ(login->passwordEdit()->text(), "807395");
        // The administrator's dialog comes next.
        test::OnNextModal([](QDialog *next) {
            auto *edit = static_cast<UserEditDialog *>(next);
            // The type is locked at index 0, so the replacing user can only be an administrator.
            EXPECT_FALSE(edit->typeCombo()->isEnabled());
            EXPECT_EQ(edit->typeCombo()->currentIndex(), 0);
            edit->nameEdit()->setText("Admin");
            edit->fullNameEdit()->setText("Anna Admin");
            edit->setNewPassword("s3cret");
            edit->accept();
        });
        login->tryLogin();
    });
    ASSERT_TRUE(RunLogin({}, true, {}));
    EXPECT_EQ(LoggedInUser(), "Admin");
    EXPECT_EQ(LoggedInUserName(), "Anna Admin");
    EXPECT_EQ(LoggedInUserType(), 0);
    EXPECT_EQ(LoggedInPassword(), "s3cret");
    // The file now holds only Admin, with a digest of the new password, and the first-start
    // password is gone from it.
    const UserRecords saved = users();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Admin");
    EXPECT_TRUE(PasswordMatches(saved[0].password, "s3cret"));
    EXPECT_FALSE(userText().contains("807395"));
    ASSERT_GE(messages.shown().size(), 2u);
    // The first message names the first-start user in quotes.
    EXPECT_TRUE(messages.shown()[0].text.contains("\"SYS\""));
}

TEST_F(LoginTest, CancellingTheAdministratorKeepsTheFirstStartAndLogsNobodyIn)
{
    writeUserText("SYS\t807395\r\n");
    test::OnNextModal([](QDialog *d) {
        test::OnNextModal([](QDialog *next) { next->reject(); });
        static_cast<LoginDialog *>(d)->tryLogin();
    });
    EXPECT_FALSE(RunLogin({}, true, {}));
    EXPECT_EQ(LoggedInUser(), "");
    EXPECT_EQ(LoggedInUserType(), -1);
    // The file keeps the first-start line byte for byte.
    EXPECT_EQ(userText(), "SYS\t807395\r\n");
}

// Decrypts the user file with its key and IV and searches the plain text, so a password stored in
// the clear would be found.
bool userTextContains(const QString &text)
{
    return DecryptFileToText(CipherKeys().UserFileKey, CipherKeys().UserFileIV, UserFilePath()).contains(text);
}

// A login after a log-out takes the rights as stored now, as it takes its
// type's rules: another workstation stored them after the program read
// them at its start.
TEST_F(LoginTest, ALoginTakesTheRightsAndRulesStoredNow)
{
    writeUserText("Eva\t\tEva Ek\t1\r\nOla\t\t\t0\r\n");
    writeRightsText("Kassa\t\r\nTa bort kort\t1\r\nVisa logg\t0\r\nAdvRight_Kassa=DbRules=Group:=:A\r\n");
    ASSERT_TRUE(RunLogin({}, true, "Ola"));
    ASSERT_TRUE(LoadRightsWithDefaults({}));
    // The new first line lists Lager then Kassa, so Kassa becomes type 2; its columns give Ta bort
    // kort 0 and Visa logg 1, which the checks below expect for Eva, now of type 2.
    writeRightsText("Lager\tKassa\t\r\nTa bort kort\t1\t0\r\nVisa logg\t0\t1\r\n"
                    "AdvRight_Kassa=DbRules=Group:=:B\r\n");
    writeUserText("Eva\t\tEva Ek\t2\r\nOla\t\t\t0\r\n");
    // Ends the first login so RunLogin may run again, this time without the automatic login and
    // through the dialog.
    ResetLoginState();
    TypeLogin("Eva", "");
    ASSERT_TRUE(RunLogin({}, false, {}));
    EXPECT_EQ(LoggedInUserType(), 2);
    EXPECT_EQ(LoggedInUserTypeSettings(), "DbRules=Group:=:B");
    EXPECT_FALSE(HasRight("Ta bort kort"));
    EXPECT_TRUE(HasRight("Visa logg"));
    EXPECT_EQ(UserTypeName(2), "Kassa");
}

// A rights file that cannot be read now (a folder in its place) leaves the
// rights and rules in force as they were: a failed read is no empty file,
// which would free a restricted user of the type's rules.
TEST_F(LoginTest, RightsThatCannotBeReadAgainLeaveThoseInForce)
{
    writeUserText("Eva\t\tEva Ek\t1\r\nOla\t\t\t0\r\n");
    writeRightsText("Kassa\t\r\nVisa logg\t1\r\nAdvRight_Kassa=DbRules=Group:=:A\r\n");
    ASSERT_TRUE(RunLogin({}, true, "Eva"));
    ASSERT_TRUE(LoadRightsWithDefaults({}));
    ASSERT_EQ(LoggedInUserTypeSettings(), "DbRules=Group:=:A");
    // A folder put where the rights file was makes the next read fail.
    ASSERT_TRUE(QFile::remove(RightsFilePath()));
    ASSERT_TRUE(QDir().mkdir(RightsFilePath()));
    ReadLoggedInUserTypeAgain();
    EXPECT_EQ(LoggedInUserTypeSettings(), "DbRules=Group:=:A");
    EXPECT_TRUE(HasRight("Visa logg"));
    EXPECT_EQ(UserTypeName(1), "Kassa");
    ASSERT_TRUE(QDir().rmdir(RightsFilePath()));
}

// Runs under pam_wrapper: the system account's password is the system's.
void LogInSystemAccountsThroughPam()
{
    // Runs only in the pam_wrapper child, where eva's system password is s3cret and bob's is pw.
    UserList list;
    ASSERT_EQ(list.LoadUserList(true), LoginListLoaded);
    // An accepted check logs in with the record's type, 2 for eva.
    EXPECT_EQ(list.CheckUser("eva", "s3cret"), LoginAccepted);
    EXPECT_EQ(LoggedInUserType(), 2);
    EXPECT_EQ(list.CheckUser("eva", "wrong"), LoginWrongPassword);
    EXPECT_EQ(list.CheckUser("eva", ""), LoginWrongPassword);
    // The marker itself is no password.
    EXPECT_EQ(list.CheckUser("eva", kSystemAccountMarker), LoginWrongPassword);
    // Not a system account: its own password, not the system's.
    EXPECT_EQ(list.CheckUser("bob", "pw"), LoginWrongPassword);
    EXPECT_EQ(list.CheckUser("bob", "own"), LoginAccepted);

    // Through the dialog the typed Eva finds eva's record, and the system password accepted there
    // is never written into the user file.
    TypeLogin("Eva", "s3cret");
    ASSERT_TRUE(RunLogin({}, false, {}));
    EXPECT_EQ(LoggedInUser(), "Eva");
    EXPECT_EQ(LoggedInUserName(), "Eva Ek");
    EXPECT_FALSE(userTextContains("s3cret"));
}

TEST(LoginPam, ASystemAccountLogsInWithTheSystemPassword)
{
    // In the child process this same test runs the checks; the parent only prepares the files.
    if (test::InPamChild()) {
        LogInSystemAccountsThroughPam();
        return;
    }
    test::TempDir dir;
    // Points the program folder into the temporary folder, created next, so UserFilePath resolves
    // inside it.
    test::ProgramFolderGuard folder(dir.filePath("program"));
    QDir().mkpath(dir.filePath("program"));
    ASSERT_TRUE(WriteUserFile(UserFilePath(), {{"eva", kSystemAccountMarker, "Eva Ek", 2},
                                               {"bob", HashPassword("own", 1000), "", 1}}));
    // Reruns this test by its full name under pam_wrapper, each line giving a user, a system
    // password and a service.
    test::RunTestUnderPamWrapper(dir, "LoginPam.ASystemAccountLogsInWithTheSystemPassword",
                                 "eva:s3cret:vantix-test\nbob:pw:vantix-test\n");
}

} // namespace
