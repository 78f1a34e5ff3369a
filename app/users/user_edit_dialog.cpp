/*
 * Builds and runs the dialog that edits one user record. The dialog keeps a working copy in
 * m_record: fill loads it, and the password button or a key typed into the read-only password
 * field opens AskNewPassword. setNewPassword then puts the digest into m_record and keeps the
 * plain text for newPassword. record() merges the widgets back over m_record, turning the
 * system-account box into the marker field or clearing a stale marker. NewUserRecord and
 * EditUserRecord wrap construction, exec and readback; EditUserRecord calls fill before exec.
 */
#include "app/users/user_edit_dialog.h"

#include "app/users/password_dialog.h"
#include "app/users/password_hash.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vantix::app {

namespace {

// Shown for a stored password: the digest itself is nothing to show.
const QString kPasswordPlaceholder = QStringLiteral("********");

} // namespace

UserEditDialog::UserEditDialog(bool newUser, bool firstUser, UserRecords *users, QWidget *parent)
    : QDialog(parent)
    , m_newUser(newUser)
    , m_users(users)
{
    setObjectName(QStringLiteral("dlgLoginEdit"));
    setWindowTitle(QStringLiteral("Ändra användare"));
    auto *grid = new QGridLayout(this);
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("eSign"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("ePass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setReadOnly(true);
    // It takes focus, so that what is typed after a click on it goes to the
    // password dialog and not into the field that had focus before.
    m_password->installEventFilter(this);
    m_passwordButton = new QToolButton(this);
    m_passwordButton->setObjectName(QStringLiteral("btPassword"));
    m_passwordButton->setText(QStringLiteral("..."));
    m_systemAccount = new QCheckBox(QStringLiteral("Systemkonto"), this);
    m_systemAccount->setObjectName(QStringLiteral("ckSystemAccount"));
    m_fullName = new QLineEdit(this);
    m_fullName->setObjectName(QStringLiteral("eName"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbRights"));
    m_rightsButton = new QToolButton(this);
    m_rightsButton->setObjectName(QStringLiteral("btBehor"));
    m_rightsButton->setText(QStringLiteral("..."));

    grid->addWidget(label("laSign", QStringLiteral("Användare (signatur)")), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(label("laPass", QStringLiteral("Lösenord")), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(m_passwordButton, 1, 2);
    grid->addWidget(m_systemAccount, 2, 1);
    grid->addWidget(label("laName", QStringLiteral("Namn")), 3, 0);
    grid->addWidget(m_fullName, 3, 1);
    grid->addWidget(label("laRights", QStringLiteral("Behörighet")), 4, 0);
    grid->addWidget(m_type, 4, 1);
    grid->addWidget(m_rightsButton, 4, 2);
    // OK runs confirm, which checks only new users.
    grid->addWidget(OkCancelButtons(this, [this] { return confirm(); }), 5, 0, 1, 3);
    connect(m_passwordButton, &QToolButton::clicked, this, [this] { changePassword(); });
    connect(m_rightsButton, &QToolButton::clicked, this, [this] { editRights(); });
    connect(m_systemAccount, &QCheckBox::toggled, this, [this](bool on) { systemAccountToggled(on); });

    TranslateForm(this, {}, true);
    if (m_newUser)
        setWindowTitle(TranslateText(QStringLiteral("New user"), QStringLiteral("Ny användare")));
    // An existing user's name cannot be edited or focused, and record() then keeps the name from
    // m_record.
    m_name->setReadOnly(!m_newUser);
    m_name->setFocusPolicy(m_newUser ? Qt::StrongFocus : Qt::NoFocus);
    m_rightsButton->setVisible(RightsTableLoaded());
    fillTypes(0);
    // The first user, or a list offering only Administrator, gets type 0; otherwise the default is
    // 1, the first type after Administrator.
    m_record.type = firstUser || m_type->count() < 2 ? 0 : 1;
    m_type->setCurrentIndex(m_record.type);
    if (firstUser)
        m_type->setEnabled(false); // the first user of an empty list is an administrator
}

void UserEditDialog::fillTypes(int type)
{
    // Row 0 is always the administrator and the type names follow from row 1, so a stored type N
    // selects row N.
    m_type->clear();
    m_type->addItem(TranslateText(QStringLiteral("Administrator"), QStringLiteral("Systemansvarig")));
    if (RightsTableLoaded() || !UserTypeNames().isEmpty())
        m_type->addItems(SplitItems(UserTypeNames()));
    // A type the list does not offer stays as it is rather than becoming
    // the administrator type.
    m_type->setCurrentIndex(type >= 0 && type < m_type->count() ? type : -1);
}

void UserEditDialog::fill(const UserRecord &record)
{
    m_record = record;
    // A reused dialog reports no new password until one is set again.
    m_newPassword.clear();
    m_name->setText(record.name);
    m_fullName->setText(record.fullName);
    const bool systemAccount = IsSystemAccountField(record.password);
    // A stored password appears only as the placeholder; an empty field or a system account shows
    // nothing.
    m_password->setText(record.password.isEmpty() || systemAccount ? QString() : kPasswordPlaceholder);
    m_systemAccount->setChecked(systemAccount);
    // setChecked emits toggled only when the state changes, so this direct call makes the enabled
    // states match the record in every case.
    systemAccountToggled(systemAccount);
    fillTypes(record.type);
}

UserRecord UserEditDialog::record() const
{
    UserRecord result = m_record;
    if (m_newUser)
        result.name = m_name->text();
    result.fullName = m_fullName->text();
    // Index -1 (a type the list does not offer) keeps m_record.type.
    if (m_type->currentIndex() >= 0)
        result.type = m_type->currentIndex();
    if (m_systemAccount->isChecked())
        result.password = QLatin1String(kSystemAccountMarker);
    else if (IsSystemAccountField(result.password))
        result.password.clear();
    return result;
}

bool UserEditDialog::confirm()
{
    if (!m_newUser)
        return true;
    const QString name = m_name->text();
    QString problem;
    // Trimming makes a name of blanks count as empty, but an accepted name is stored untrimmed.
    if (name.trimmed().isEmpty())
        problem = TranslateText(QStringLiteral("You have to enter a username."),
                                QStringLiteral("Du måste ange en användare."));
    else if (m_users && FindUser(*m_users, name) >= 0)
        problem = TranslateText(QStringLiteral("There is already a user with that name."),
                                QStringLiteral("Det finns redan en användare med det namnet."));
    if (problem.isEmpty())
        return true;
    ShowMessageBox(problem, MbIconInformation, MbOk);
    m_name->setFocus();
    return false;
}

void UserEditDialog::changePassword(const QString &typed)
{
    QString password;
    if (AskNewPassword(password, false, typed))
        setNewPassword(password);
}

bool UserEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the password button is enabled, which it is not for a system account.
    if (watched == m_password && event->type() == QEvent::KeyPress && m_passwordButton->isEnabled()) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Tab, Enter and navigation keys carry empty or non-printable text and go on to the
        // default handling, so focus can still leave the field.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            changePassword(text);
            // Consuming the key keeps it out of the read-only field; it starts the new password
            // instead.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void UserEditDialog::setNewPassword(const QString &password)
{
    m_newPassword = password;
    // An empty new password hashes to "", which removes the password.
    m_record.password = HashPassword(password);
    // The masked field now shows as many characters as the new password rather than the
    // placeholder.
    m_password->setText(password);
}

void UserEditDialog::systemAccountToggled(bool on)
{
    m_password->setEnabled(!on);
    m_passwordButton->setEnabled(!on);
}

void UserEditDialog::editRights()
{
    UserRecords users = m_users ? *m_users : UserRecords();
    // The edited record is appended to a copy of the list, so EditRights renumbers it together
    // with the other users; it is read back from the end afterwards.
    users.push_back(record());
    const int type = m_type->currentIndex();
    // On Cancel neither the list nor the record changes.
    if (!EditRights(type, &users, m_usersAsRead))
        return;
    const UserRecord edited = users.back();
    users.pop_back();
    if (m_users)
        *m_users = users;
    // Only the type is taken back from the edited copy; the other fields stay as the widgets hold
    // them.
    m_record.type = edited.type;
    fillTypes(edited.type);
}

bool NewUserRecord(bool firstUser, UserRecords &users, UserRecord &record, QString *password,
                   UserRecords *usersAsRead)
{
    UserEditDialog dialog(true, firstUser, &users);
    dialog.setUsersAsRead(usersAsRead);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    record = dialog.record();
    if (password)
        *password = dialog.newPassword();
    return true;
}

bool EditUserRecord(UserRecord &record, UserRecords &users, UserRecords *usersAsRead)
{
    UserEditDialog dialog(false, false, &users);
    dialog.setUsersAsRead(usersAsRead);
    dialog.fill(record);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    record = dialog.record();
    return true;
}

} // namespace vantix::app
