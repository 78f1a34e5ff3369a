/*
 * Exercises the user list editor: LoginDialog on its user list page over a UserList,
 * UserEditDialog for one record, and the password dialogs, called directly and through
 * EditUserList, AskNewPassword and ChangeOwnPassword. The fixture logs Ola in as administrator and
 * loads the list, so each test starts from two users. A save checks the file as it is at the OK: a
 * file changed or unreadable since the dialog opened is not written over, and the dialog stays
 * open with the stored list. Modal dialogs are answered through OnNextModal, registered before the
 * click that opens them.
 */
#include "app/users/login.h"
#include "app/users/login_dialog.h"
#include "app/users/password_dialog.h"
#include "app/users/password_hash.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "app/users/user_edit_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/app/reject_on_leave.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::app;

namespace {

class UserListEditorTest : public test::AppTest
{
protected:
    void SetUp() override
    {
        // Ola has a hashed password and type 0, Eva the plain password evas and type 1.
        writeUserText("Ola\t" + HashPassword("ola", 1000) + "\tOla Berg\t0\r\nEva\tevas\tEva Ek\t1\r\n");
        ASSERT_TRUE(LoginAs("Ola", true));
        list.LoadUserList(false);
    }

    // Reads column 0 in shown order, so the checks see the sorting.
    QStringList shownNames(const LoginDialog &dialog) const
    {
        QStringList names;
        for (int i = 0; i < dialog.userView()->topLevelItemCount(); ++i)
            names << dialog.userView()->topLevelItem(i)->text(0);
        return names;
    }

    UserList list;
};

TEST_F(UserListEditorTest, RowsAreSortedAndDeleteSparesTheLoggedInUser)
{
    LoginDialog dialog(LoginDialog::UserListPage, list);
    dialog.fillUserList();
    EXPECT_EQ(shownNames(dialog), QStringList({"Eva", "Ola"}));
    // No type names are loaded, so Eva's type 1 shows as Normal and Ola's type 0 as
    // Systemansvarig.
    EXPECT_EQ(dialog.userView()->topLevelItem(0)->text(2), "Normal");
    EXPECT_EQ(dialog.userView()->topLevelItem(1)->text(2), "Systemansvarig");
    // Editing needs a selected row.
    EXPECT_FALSE(dialog.editButton()->isEnabled());
    // The lowercase name still selects Ola, whose delete stays disabled because Ola is logged in.
    dialog.selectUser("ola");
    EXPECT_TRUE(dialog.editButton()->isEnabled());
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    dialog.selectUser("Eva");
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    // Answers the delete confirmation with Yes.
    messages.answer(IdYes);
    dialog.deleteUser();
    EXPECT_EQ(shownNames(dialog), QStringList({"Ola"}));
    EXPECT_EQ(messages.lastText(), "Är du säker på att du vill ta bort denna användare?");
    // The only user may go.
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
}

TEST_F(UserListEditorTest, DeletingTheLastUserWarnsAndWritesSystemUserMode)
{
    list.records().pop_back();
    LoginDialog dialog(LoginDialog::UserListPage, list);
    dialog.fillUserList();
    dialog.selectUser("Ola");
    // With Eva dropped Ola is alone; the first delete is answered No after a warning about the
    // administrator and keeps the row.
    messages.answer(IdNo);
    dialog.deleteUser();
    EXPECT_EQ(shownNames(dialog).size(), 1);
    EXPECT_TRUE(messages.lastText().contains("systemansvarig"));
    messages.answer(IdYes);
    dialog.deleteUser();
    EXPECT_TRUE(shownNames(dialog).isEmpty());
    ASSERT_TRUE(dialog.saveList());
    // With no users left the save writes the system user mode line instead of an empty list.
    EXPECT_EQ(userText(), "WinUser\r\n");
}

TEST_F(UserListEditorTest, UsersWithoutAnAdministratorAreNotSaved)
{
    const QByteArray before = userFileBytes();
    // Ola made type 2 leaves no type 0 user, so the save is refused and the file keeps its bytes.
    list.records()[0].type = 2;
    LoginDialog dialog(LoginDialog::UserListPage, list);
    dialog.fillUserList();
    EXPECT_FALSE(dialog.saveList());
    EXPECT_EQ(messages.lastText(), "Minst en användare måste vara systemansvarig.");
    EXPECT_EQ(userFileBytes(), before);
}

TEST_F(UserListEditorTest, ASaveThatFailsIsReportedAndTheDialogStays)
{
    ASSERT_TRUE(QFile::remove(UserFilePath()));
    // A folder in place of User.enc makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("User.enc"));
    LoginDialog dialog(LoginDialog::UserListPage, list);
    dialog.fillUserList();
    EXPECT_FALSE(dialog.saveList());
    EXPECT_TRUE(messages.lastText().contains("User.enc"));
    EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
    // A failed save leaves both rows shown.
    EXPECT_EQ(shownNames(dialog).size(), 2);
}

TEST_F(UserListEditorTest, NewUsersNeedANameNotYetInTheList)
{
    UserEditDialog dialog(true, false, &list.records());
    EXPECT_EQ(dialog.windowTitle(), "Ny användare");
    EXPECT_EQ(dialog.typeCombo()->currentIndex(), 0); // no user types: only the administrator
    // A name of spaces only is refused.
    dialog.nameEdit()->setText("  ");
    EXPECT_FALSE(dialog.confirm());
    // EVA clashes with Eva regardless of case and is refused with a message.
    dialog.nameEdit()->setText("EVA");
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(messages.lastText(), "Det finns redan en användare med det namnet.");
    dialog.nameEdit()->setText("Per");
    EXPECT_TRUE(dialog.confirm());

    // With two type names the combo holds the administrator and both types, and a new user starts
    // at index 1, the first named type.
    UserTypeNames() = "Kassa\tLager";
    UserEditDialog typed(true, false, &list.records());
    EXPECT_EQ(typed.typeCombo()->count(), 3);
    EXPECT_EQ(typed.typeCombo()->currentIndex(), 1);
    // The second constructor argument true fixes the combo at the administrator and disables it,
    // as for the first-start administrator.
    UserEditDialog first(true, true, &list.records());
    EXPECT_EQ(first.typeCombo()->currentIndex(), 0);
    EXPECT_FALSE(first.typeCombo()->isEnabled());
}

// The password cannot be typed into its field; what is typed after a click
// on it starts the password dialog and never lands in the name above.
TEST_F(UserListEditorTest, TypingAtThePasswordFieldGoesToThePasswordDialog)
{
    UserEditDialog dialog(true, false, &list.records());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.nameEdit()->setFocus();
    QTest::keyClicks(dialog.nameEdit(), "Per");
    // The click gives the password field focus, though it takes no text.
    QTest::mouseClick(dialog.passwordEdit(), Qt::LeftButton);
    EXPECT_EQ(dialog.focusWidget(), dialog.passwordEdit());
    QString started;
    // Registered before the key press, since the h opens the password dialog modally with the
    // typed letter already in it.
    test::OnNextModal([&started](QDialog *d) {
        auto *password = static_cast<PasswordDialog *>(d);
        started = password->newPasswordEdit()->text();
        password->newPasswordEdit()->setText("hemligt");
        password->confirmEdit()->setText("hemligt");
        password->accept();
    });
    QTest::keyClicks(dialog.focusWidget(), "h");
    EXPECT_EQ(started, "h");
    EXPECT_EQ(dialog.nameEdit()->text(), "Per");
    EXPECT_TRUE(PasswordMatches(dialog.record().password, "hemligt"));
}

TEST_F(UserListEditorTest, AnEditedUserKeepsItsPasswordUnlessANewOneIsSet)
{
    const UserRecord ola = list.records()[0];
    UserEditDialog dialog(false, false, &list.records());
    dialog.fill(ola);
    EXPECT_TRUE(dialog.nameEdit()->isReadOnly());
    // The field does not show the stored digest.
    EXPECT_FALSE(dialog.passwordEdit()->text().contains("pbkdf2"));
    dialog.fullNameEdit()->setText("Ola B");
    UserRecord edited = dialog.record();
    // An unchanged password is returned exactly as stored.
    EXPECT_EQ(edited.password, ola.password);
    EXPECT_EQ(edited.fullName, "Ola B");

    dialog.setNewPassword("nytt");
    edited = dialog.record();
    EXPECT_TRUE(PasswordMatches(edited.password, "nytt"));
    dialog.setNewPassword("");
    EXPECT_EQ(dialog.record().password, "");

    // Ticking the system account box disables the password button and stores the marker; unticking
    // it leaves an empty field.
    dialog.systemAccountBox()->setChecked(true);
    EXPECT_FALSE(dialog.passwordButton()->isEnabled());
    EXPECT_EQ(dialog.record().password, kSystemAccountMarker);
    dialog.systemAccountBox()->setChecked(false);
    EXPECT_EQ(dialog.record().password, "");
}

TEST_F(UserListEditorTest, ATypeTheListDoesNotOfferIsKept)
{
    UserTypeNames() = "Kassa";
    UserEditDialog dialog(false, false, &list.records());
    // Type 4 has no entry in a combo of the administrator and Kassa, so nothing is selected and
    // the record keeps 4 until another index is chosen.
    dialog.fill({"Kim", "", "", 4});
    EXPECT_EQ(dialog.typeCombo()->currentIndex(), -1);
    EXPECT_EQ(dialog.record().type, 4);
    dialog.typeCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.record().type, 1);
}

TEST_F(UserListEditorTest, EditUserListSavesOnOkOnly)
{
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<LoginDialog *>(d);
        EXPECT_EQ(dialog->selectedUser(), "Ola");
        EXPECT_EQ(dialog->windowTitle(), "Användare");
        // The dialog opens on the logged-in user, with the rights button hidden.
        EXPECT_TRUE(dialog->rightsButton()->isHidden());
        d->reject();
    });
    const QByteArray before = userFileBytes();
    EXPECT_FALSE(EditUserList());
    EXPECT_EQ(userFileBytes(), before);

    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<LoginDialog *>(d);
        // Saves before accepting, as the OK does, so a failed save would keep the dialog open.
        if (dialog->saveList())
            dialog->accept();
    });
    EXPECT_TRUE(EditUserList());
    // The save hashed Eva's plain evas; users()[0] is Eva because the stored list is in name
    // order.
    EXPECT_FALSE(userText().contains("evas")); // the old plain password is now a digest
    EXPECT_TRUE(PasswordMatches(users()[0].password, "evas"));
}

TEST_F(UserListEditorTest, PasswordDialogs)
{
    test::OnNextModal([this](QDialog *d) {
        auto *dialog = static_cast<PasswordDialog *>(d);
        EXPECT_EQ(dialog->windowTitle(), "Nytt lösenord");
        // The old password row is hidden when no old password is asked for.
        EXPECT_TRUE(dialog->oldPasswordEdit()->parentWidget()->isHidden());
        dialog->newPasswordEdit()->setText("a");
        dialog->confirmEdit()->setText("b");
        EXPECT_FALSE(dialog->confirm());
        EXPECT_EQ(messages.lastText(), "\"Nytt lösenord\" och \"Bekräfta nytt lösenord\" är olika.");
        dialog->confirmEdit()->setText("a");
        if (dialog->confirm())
            dialog->accept();
    });
    QString password = "old";
    // On accept the new password replaces the one passed in.
    ASSERT_TRUE(AskNewPassword(password));
    EXPECT_EQ(password, "a");

    // Fills all three fields and accepts directly, leaving the old password check to
    // ChangeOwnPassword.
    const auto change = [](const QString &old, const QString &fresh) {
        test::OnNextModal([=](QDialog *d) {
            auto *dialog = static_cast<PasswordDialog *>(d);
            dialog->oldPasswordEdit()->setText(old);
            dialog->newPasswordEdit()->setText(fresh);
            dialog->confirmEdit()->setText(fresh);
            dialog->accept();
        });
    };
    change("wrong", "x");
    // A wrong old password gives an empty result and a message.
    EXPECT_EQ(ChangeOwnPassword("right"), "");
    EXPECT_EQ(messages.lastText(), "Det gamla lösenordet som du angav var inte korrekt");
    change("right", "x");
    EXPECT_EQ(ChangeOwnPassword("right"), "x");
}

// Another workstation adds a user while the list is open here: the OK
// stores nothing over it, says so and shows the stored list; the user
// added here again is stored beside it.
TEST_F(UserListEditorTest, ASaveBesideAUserAddedElsewhereKeepsThatUser)
{
    // Registers the edit dialog's answer first, then clicks New, which opens it modally.
    const auto addPer = [](LoginDialog &dialog) {
        test::OnNextModal([](QDialog *d) {
            const test::RejectOnLeave leave{d};
            auto *edit = qobject_cast<UserEditDialog *>(d);
            ASSERT_TRUE(edit);
            QTest::keyClicks(edit->nameEdit(), "Per");
            QTest::mouseClick(edit->findChild<QPushButton *>("btOK"), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.newButton(), Qt::LeftButton);
    };
    // The current text plus Lisa, as another workstation would store it.
    const QString others = userText() + "Lisa\t\tLisa Lund\t1\r\n";
    int oks = 0;
    test::OnNextModal([&](QDialog *d) {
        const test::RejectOnLeave leave{d};
        auto *dialog = qobject_cast<LoginDialog *>(d);
        ASSERT_TRUE(dialog);
        addPer(*dialog);
        ASSERT_EQ(shownNames(*dialog), QStringList({"Eva", "Ola", "Per"}));
        // Written after the dialog opened, so the OK below finds the file changed.
        writeUserText(others); // another workstation's save
        const std::size_t told = messages.shown().size();
        QTest::mouseClick(dialog->findChild<QPushButton *>("btOK2"), Qt::LeftButton);
        ++oks;
        ASSERT_TRUE(dialog->isVisible()) << "the dialog stays for the change to be made again";
        ASSERT_EQ(messages.shown().size(), told + 1);
        EXPECT_EQ(messages.lastText(), "En annan arbetsstation har sparat en ändring av användarlistan sedan "
                                       "fönstret öppnades. Inget sparades: den sparade listan visas nu, så gör "
                                       "din ändring igen.");
        EXPECT_EQ(userText(), others);
        // The stored list replaces the shown one, so Per is gone and Lisa appears.
        EXPECT_EQ(shownNames(*dialog), QStringList({"Eva", "Lisa", "Ola"}));
        // Per added again; this OK finds the file as shown and closes the dialog.
        addPer(*dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btOK2"), Qt::LeftButton);
        ++oks;
    });
    EXPECT_TRUE(EditUserList());
    EXPECT_EQ(oks, 2);
    QStringList stored;
    for (const UserRecord &user : users())
        stored << user.name;
    EXPECT_EQ(stored, QStringList({"Eva", "Lisa", "Ola", "Per"}));
}

// A user file that cannot be read at the OK (a folder in its place) may
// hold another workstation's users: nothing is written over it.
TEST_F(UserListEditorTest, ASaveBesideAUserFileThatCannotBeReadWritesNothing)
{
    const QString stored = userText();
    int oks = 0;
    test::OnNextModal([&](QDialog *d) {
        const test::RejectOnLeave leave{d};
        auto *dialog = qobject_cast<LoginDialog *>(d);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QFile::remove(UserFilePath()));
        // A folder replaces the user file, so the OK cannot read it.
        ASSERT_TRUE(QDir().mkdir(UserFilePath()));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btOK2"), Qt::LeftButton);
        ++oks;
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(messages.lastText(),
                  "Filen " + QDir::toNativeSeparators(UserFilePath()) + " kunde inte läsas. Inget sparades.");
        EXPECT_TRUE(QFileInfo(UserFilePath()).isDir()) << "nothing written in its place";
        EXPECT_EQ(shownNames(*dialog), QStringList({"Eva", "Ola"})) << "the list as it was";
        ASSERT_TRUE(QDir().rmdir(UserFilePath()));
        // Restoring the text lets the second OK find the file as opened and save.
        writeUserText(stored);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btOK2"), Qt::LeftButton);
        ++oks;
    });
    EXPECT_TRUE(EditUserList());
    EXPECT_EQ(oks, 2);
    QStringList names;
    for (const UserRecord &user : users())
        names << user.name;
    EXPECT_EQ(names, QStringList({"Eva", "Ola"}));
}

// A type deleted in the rights dialog opened from the list renumbers the
// users in their file and in the list: that write is the list's own, and
// its OK saves.
TEST_F(UserListEditorTest, TypesDeletedFromTheListsRightsDialogAreNoChangeFromElsewhere)
{
    // Kassa is type 1 and Lager type 2; Eva, of type 2, becomes type 1 once Kassa is deleted.
    writeRightsText("Kassa\tLager\t\r\nTa bort kort\t0\t1\r\n");
    writeUserText("Ola\t\tOla Berg\t0\r\nEva\t\tEva Ek\t2\r\n");
    ASSERT_TRUE(LoadRightsWithDefaults({}));
    // Answers the type deletion's question with Yes.
    messages.answer(IdYes); // delete the type
    std::size_t told = 0;
    test::OnNextModal([&](QDialog *d) {
        const test::RejectOnLeave leave{d};
        auto *dialog = qobject_cast<LoginDialog *>(d);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->rightsButton()->isVisible());
        test::OnNextModal([](QDialog *r) {
            const test::RejectOnLeave leaveRights{r};
            auto *rights = qobject_cast<RightsDialog *>(r);
            ASSERT_TRUE(rights);
            // The rights dialog opens on type 1, and its delete leaves one type in the list.
            ASSERT_EQ(rights->shownType(), 1);
            QTest::mouseClick(rights->findChild<QToolButton *>("btDelete"), Qt::LeftButton);
            ASSERT_EQ(rights->typeList()->count(), 1);
            QTest::mouseClick(rights->findChild<QPushButton *>("btOK"), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->rightsButton(), Qt::LeftButton);
        ASSERT_EQ(users()[1].type, 1) << "Eva renumbered in her file";
        EXPECT_EQ(dialog->userView()->topLevelItem(0)->text(2), "Lager");
        // Counts the messages before the OK, so any message it adds shows below.
        told = messages.shown().size();
        QTest::mouseClick(dialog->findChild<QPushButton *>("btOK2"), Qt::LeftButton);
    });
    EXPECT_TRUE(EditUserList());
    // No message was added: the renumbering was the list's own write, not another workstation's
    // change.
    EXPECT_EQ(messages.shown().size(), told) << messages.lastText().toStdString();
    // The file is in name order, with Eva now of type 1.
    EXPECT_EQ(userText(), "Eva\t\tEva Ek\t1\r\nOla\t\tOla Berg\t0\r\n");
}

} // namespace
