#include "app/users/password_dialog.h"

#include "foundation/controls/form_controls.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

QWidget *PasswordRow(const char *labelName, const QString &caption, const char *editName, QLineEdit *&edit,
                     QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, row);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setMinimumWidth(150);
    edit = new QLineEdit(row);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    return row;
}

} // namespace

PasswordDialog::PasswordDialog(bool withOldPassword, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgChangePassword"));
    setWindowTitle(QStringLiteral("Byt lösenord"));
    auto *layout = new QVBoxLayout(this);
    m_oldRow = PasswordRow("laOldPassword", QStringLiteral("Gamalt lösenord:"), "edOldPassword", m_old, this);
    layout->addWidget(m_oldRow);
    layout->addWidget(PasswordRow("laNewPassword", QStringLiteral("Nytt lösenord:"), "edNewPassword", m_new, this));
    layout->addWidget(
        PasswordRow("laNewPassword2", QStringLiteral("Bekräfta nytt lösenord:"), "edNewPassword2", m_confirm, this));
    layout->addWidget(OkCancelButtons(this, [this] { return confirm(); }));
    TranslateForm(this, {}, true);
    if (!withOldPassword) {
        setWindowTitle(QStringLiteral("Nytt lösenord"));
        m_oldRow->hide();
    }
    adjustSize();
}

// Showing a dialog hands its focus field a tab focus, which selects the
// field's text: a character the user typed to open the dialog would then be
// replaced by the next key. The caret stands after it instead.
void PasswordDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (!visible)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget())) {
        edit->deselect();
        edit->end(false);
    }
}

bool PasswordDialog::confirm()
{
    if (m_new->text() == m_confirm->text())
        return true;
    ShowInfo(QStringLiteral("\"Nytt lösenord\" och \"Bekräfta nytt lösenord\" är olika."));
    return false;
}

bool AskNewPassword(QString &password, bool plainWithCreate, const QString &typed)
{
    // Callers either keep the text (a chip layout's digest) or store it
    // hashed themselves (the user editor); no caller defines another use of
    // plainWithCreate, so both values behave alike.
    Q_UNUSED(plainWithCreate);
    PasswordDialog dialog(false);
    dialog.newPasswordEdit()->setText(typed);
    dialog.newPasswordEdit()->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = dialog.newPasswordEdit()->text();
    return true;
}

QString ChangeOwnPassword(const QString &currentPassword)
{
    PasswordDialog dialog(true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (dialog.oldPasswordEdit()->text() != currentPassword) {
        ShowInfo(QStringLiteral("Det gamla lösenordet som du angav var inte korrekt"));
        return {};
    }
    return dialog.newPasswordEdit()->text();
}

} // namespace vantix::app
