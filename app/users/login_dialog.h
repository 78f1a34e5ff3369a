#pragma once

#include "app/users/user_list.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// The login dialog, which on its second page is the user list editor.
namespace vantix::app {

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    enum Page { LoginPage = 0, UserListPage = 1 };

    LoginDialog(Page page, UserList &list, QWidget *parent = nullptr);

    void setLogo(const QImage &logo);
    // "Behörighet" and its separator.
    void showRightsButton(bool visible, bool enabled);
    // The login page's OK.
    void tryLogin();

    // The user list page.
    void fillUserList();
    void selectUser(const QString &name);
    void updateUserButtons();
    void newUser();
    void editUser();
    void deleteUser();
    void editRights();
    // The list page's OK: at least one administrator while users remain,
    // then the list is saved (a failure is reported and the dialog stays).
    bool saveList();
    // The login name of the selected row; "" without one.
    QString selectedUser() const;

    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QTreeWidget *userView() const { return m_users; }
    QToolButton *newButton() const { return m_new; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *rightsButton() const { return m_rights; }

private:
    QWidget *buildLoginPage();
    QWidget *buildUserListPage();

    UserList &m_list;
    QStackedWidget *m_pages;
    QLabel *m_logo;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QTreeWidget *m_users;
    QToolButton *m_new;
    QToolButton *m_edit;
    QToolButton *m_delete;
    QWidget *m_rightsSeparator = nullptr;
    QToolButton *m_rights;
};

} // namespace vantix::app
