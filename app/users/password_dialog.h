#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QWidget;

// The password dialogs: a new password with its confirmation, and the
// user's own password change (old, new, confirmation).
namespace vantix::app {

class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(bool withOldPassword, QWidget *parent = nullptr);

    // OK closes only when the new password equals its confirmation.
    bool confirm();

    QLineEdit *oldPasswordEdit() const { return m_old; }
    QLineEdit *newPasswordEdit() const { return m_new; }
    QLineEdit *confirmEdit() const { return m_confirm; }

    void setVisible(bool visible) override;

private:
    QWidget *m_oldRow;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
};

// The new password (which may be empty) in password; true on OK. The text
// comes back plain: the user editor stores its digest, a chip layout its
// own. plainWithCreate changes nothing (see the .cpp). typed starts the new
// password: what the user typed into a read-only password field.
bool AskNewPassword(QString &password, bool plainWithCreate = false, const QString &typed = {});
// The new password, or "" on Cancel or when the old password typed is not
// currentPassword.
QString ChangeOwnPassword(const QString &currentPassword);

} // namespace vantix::app
