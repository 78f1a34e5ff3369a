#pragma once

#include "app/users/user_file.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The dialog that edits one user: login name (new users only), password
// (set through the new-password dialog or taken from the system account),
// full name and user type.
namespace vantix::app {

class UserEditDialog : public QDialog
{
    Q_OBJECT
public:
    // users: the open list (names a new user must not repeat; renumbered
    // when the rights dialog opened from here deletes a type).
    UserEditDialog(bool newUser, bool firstUser, UserRecords *users, QWidget *parent = nullptr);

    // The users the open list's file held when it was read, renumbered
    // with the list when the rights dialog opened from here deletes a type.
    void setUsersAsRead(UserRecords *usersAsRead) { m_usersAsRead = usersAsRead; }
    void fill(const UserRecord &record);
    UserRecord record() const;
    // The new password as typed; "" when none was set.
    const QString &newPassword() const { return m_newPassword; }
    // OK checks: a new user needs a name not yet in the list.
    bool confirm();

    // The new-password dialog, started with what was typed into the password
    // field; its digest replaces the password.
    void changePassword(const QString &typed = {});
    void setNewPassword(const QString &password);
    void editRights();

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QToolButton *passwordButton() const { return m_passwordButton; }
    QLineEdit *fullNameEdit() const { return m_fullName; }
    QComboBox *typeCombo() const { return m_type; }
    QToolButton *rightsButton() const { return m_rightsButton; }
    QCheckBox *systemAccountBox() const { return m_systemAccount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTypes(int type);
    void systemAccountToggled(bool on);

    bool m_newUser;
    UserRecords *m_users;
    UserRecords *m_usersAsRead = nullptr;
    UserRecord m_record;
    QString m_newPassword;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QToolButton *m_passwordButton;
    QCheckBox *m_systemAccount;
    QLineEdit *m_fullName;
    QComboBox *m_type;
    QToolButton *m_rightsButton;
};

// A new user; firstUser (an empty list) makes it an administrator. The
// typed password (plain) goes to *password when given. usersAsRead: see
// UserEditDialog::setUsersAsRead.
bool NewUserRecord(bool firstUser, UserRecords &users, UserRecord &record, QString *password = nullptr,
                   UserRecords *usersAsRead = nullptr);
// Edits the user; a user edited without a new password keeps its password.
bool EditUserRecord(UserRecord &record, UserRecords &users, UserRecords *usersAsRead = nullptr);

} // namespace vantix::app
