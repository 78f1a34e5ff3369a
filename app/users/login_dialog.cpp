/*
 * Runs the login and the user list editor as one dialog whose stacked pages share a UserList held
 * by reference. The login page checks a typed name and password against that list. The list page
 * edits its records in memory and writes them back only through saveList. LogIn loads the list,
 * then takes system-user mode, an automatic login or the dialog, and on a first start makes a new
 * administrator replace "SYS"; RunLogin then reads the stored rights again. Wrong tries are
 * counted on the UserList rather than on the dialog.
 */
#include "app/users/login_dialog.h"

#include "app/users/login.h"
#include "app/users/password_hash.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "app/users/user_edit_dialog.h"
#include "app/users/user_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/system/system_account.h"
#include "foundation/text/text_case.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vantix::app {

namespace {

// tryLogin rejects the dialog once the list's failedTries, raised on each refused try, reaches
// this number.
constexpr int kMaxFailedTries = 3;

QToolButton *ToolButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The sort is stable, so names that collate equal keep their order; fillUserList adds rows in this
// record order, which lets a record's index also serve as its row index.
void SortByName(UserRecords &records)
{
    std::stable_sort(records.begin(), records.end(), [](const UserRecord &a, const UserRecord &b) {
        return CompareTextCollated(a.name, b.name) < 0;
    });
}

} // namespace

// Both pages are always built; the Page value serves as the stack index because the login page is
// added first (0) and the list page second (1).
LoginDialog::LoginDialog(Page page, UserList &list, QWidget *parent)
    : QDialog(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("dlgLogIn"));
    setWindowTitle(QStringLiteral("Login"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcLogin"));
    m_pages->addWidget(buildLoginPage());
    m_pages->addWidget(buildUserListPage());
    m_pages->setCurrentIndex(page);
    layout->addWidget(m_pages);

    TranslateForm(this, QStringLiteral("btOK2;btCancel2"), true);
    // The list page's buttons read as the login page's.
    findChild<QPushButton *>(QStringLiteral("btOK2"))->setText(findChild<QPushButton *>(QStringLiteral("btOK"))->text());
    findChild<QPushButton *>(QStringLiteral("btCancel2"))
        ->setText(findChild<QPushButton *>(QStringLiteral("btCancel"))->text());
    // The list page opens at a fixed size for its table; the login page shrinks to fit its fields
    // and puts the caret in the user name.
    if (page == UserListPage) {
        resize(360, 360);
    } else {
        adjustSize();
        m_user->setFocus();
    }
}

QWidget *LoginDialog::buildLoginPage()
{
    auto *pageWidget = new QWidget(m_pages);
    pageWidget->setObjectName(QStringLiteral("tsLogin"));
    auto *grid = new QGridLayout(pageWidget);
    m_logo = new QLabel(pageWidget);
    m_logo->setObjectName(QStringLiteral("imLogo"));
    m_logo->setProperty(kTranslateAsProperty, QStringLiteral("image"));
    m_logo->setFixedSize(96, 96);
    m_logo->setScaledContents(true);
    grid->addWidget(m_logo, 0, 0, 4, 1);
    auto *userLabel = new QLabel(QStringLiteral("Användarnamn:"), pageWidget);
    userLabel->setObjectName(QStringLiteral("laUser"));
    m_user = new QLineEdit(pageWidget);
    m_user->setObjectName(QStringLiteral("eUser"));
    auto *passwordLabel = new QLabel(QStringLiteral("Lösenord:"), pageWidget);
    passwordLabel->setObjectName(QStringLiteral("laPassword"));
    m_password = new QLineEdit(pageWidget);
    m_password->setObjectName(QStringLiteral("ePassword"));
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(userLabel, 0, 1);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(passwordLabel, 2, 1);
    grid->addWidget(m_password, 3, 1);
    auto *buttons = new QDialogButtonBox(pageWidget);
    // OK has the action role, not the accept role, so pressing it does not close the dialog by
    // itself; tryLogin decides whether to accept.
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("Avsluta"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btCancel"));
    grid->addWidget(buttons, 4, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { tryLogin(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return pageWidget;
}

QWidget *LoginDialog::buildUserListPage()
{
    auto *pageWidget = new QWidget(m_pages);
    pageWidget->setObjectName(QStringLiteral("tsChange"));
    auto *layout = new QVBoxLayout(pageWidget);
    auto *toolbar = new QHBoxLayout;
    m_new = ToolButton("btNew", QStringLiteral("   Ny   "), pageWidget);
    m_edit = ToolButton("btEdit", QStringLiteral("Ändra"), pageWidget);
    m_delete = ToolButton("btDelete", QStringLiteral("Ta bort"), pageWidget);
    auto *separator = new QFrame(pageWidget);
    separator->setFrameShape(QFrame::VLine);
    // Kept so that showRightsButton can hide the separator together with the rights button.
    m_rightsSeparator = separator;
    m_rights = ToolButton("btBehor", QStringLiteral("Behörighet"), pageWidget);
    for (QWidget *w : {static_cast<QWidget *>(m_new), static_cast<QWidget *>(m_edit),
                       static_cast<QWidget *>(m_delete), m_rightsSeparator, static_cast<QWidget *>(m_rights)})
        toolbar->addWidget(w);
    toolbar->addStretch();
    layout->addLayout(toolbar);
    m_users = new QTreeWidget(pageWidget);
    m_users->setObjectName(QStringLiteral("lvUserList"));
    m_users->setRootIsDecorated(false);
    m_users->setSelectionMode(QAbstractItemView::SingleSelection);
    m_users->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_users->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_users->setHeaderLabels({QStringLiteral("Signatur"), QStringLiteral("Namn"), QStringLiteral("Behörighet")});
    m_users->setColumnWidth(0, 60);
    m_users->setColumnWidth(1, 146);
    m_users->setColumnWidth(2, 80);
    layout->addWidget(m_users, 1);
    auto *buttons = new QDialogButtonBox(pageWidget);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("btOK2"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel2"));
    layout->addWidget(buttons);
    // The dialog closes only when saveList succeeds; on failure it stays open with the edits still
    // in m_list.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (saveList())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_new, &QToolButton::clicked, this, [this] { newUser(); });
    connect(m_edit, &QToolButton::clicked, this, [this] { editUser(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { deleteUser(); });
    connect(m_rights, &QToolButton::clicked, this, [this] { editRights(); });
    // A double click edits only while Edit is enabled, which updateUserButtons ties to a selected
    // row.
    connect(m_users, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_edit->isEnabled())
            editUser();
    });
    connect(m_users, &QTreeWidget::itemSelectionChanged, this, [this] { updateUserButtons(); });
    return pageWidget;
}

// Visibility and enablement are set separately, so the button can show but stay greyed, as
// EditUserList does for a user without the administrator right.
void LoginDialog::showRightsButton(bool visible, bool enabled)
{
    m_rights->setVisible(visible);
    m_rightsSeparator->setVisible(visible);
    m_rights->setEnabled(enabled);
}

void LoginDialog::setLogo(const QImage &logo)
{
    if (!logo.isNull())
        m_logo->setPixmap(QPixmap::fromImage(logo));
}

void LoginDialog::tryLogin()
{
    const QString name = m_user->text();
    // An empty name is refused before CheckUser is called and does not count as a failed try.
    if (name.isEmpty()) {
        ShowInfo(TranslateText(QStringLiteral("You have to enter a username."),
                               QStringLiteral("Du måste ange en användare.")));
        m_user->setFocus();
        return;
    }
    const int checked = m_list.CheckUser(name, m_password->text());
    if (checked != LoginAccepted) {
        // A damaged stored password gets its own message but counts as a failed try, just like a
        // wrong password.
        if (checked == LoginDamagedEntry)
            ShowInfo(TranslateText(
                QStringLiteral("The stored password of this user is damaged. An administrator must set a new one."),
                QStringLiteral("Användarens sparade lösenord är skadat. En administratör måste ange ett nytt.")));
        else
            ShowInfo(TranslateText(QStringLiteral("Wrong user or password."),
                                   QStringLiteral("Fel användare eller lösenord.")));
        // The count is raised before the comparison: starting from 0, the third refused try gives
        // 3 >= 3 and rejects, so LogIn returns false.
        if (++m_list.failedTries >= kMaxFailedTries) {
            reject();
            return;
        }
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    // The name is stored as typed, and the typed password is kept for later use through
    // LoggedInPassword.
    CurrentLogin().user = name;
    CurrentLogin().password = m_password->text();
    accept();
}

void LoginDialog::fillUserList()
{
    // Sorting first makes row i show record i, which selectUser and the index-based edits rely on.
    SortByName(m_list.records());
    // Read before clear(), which drops the selection, so the same user is selected again after the
    // rebuild.
    const QString selected = selectedUser();
    m_users->clear();
    for (const UserRecord &record : m_list.records())
        new QTreeWidgetItem(m_users, {record.name, record.fullName, UserTypeName(record.type)});
    selectUser(selected);
    updateUserButtons();
}

void LoginDialog::selectUser(const QString &name)
{
    // Uses the record index as the row index, which holds because fillUserList adds rows in record
    // order; an unknown name leaves the selection as it was.
    const int index = FindUser(m_list.records(), name);
    if (QTreeWidgetItem *item = index >= 0 ? m_users->topLevelItem(index) : nullptr) {
        m_users->setCurrentItem(item);
        m_users->scrollToItem(item);
    }
}

QString LoginDialog::selectedUser() const
{
    const QList<QTreeWidgetItem *> items = m_users->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text(0);
}

void LoginDialog::updateUserButtons()
{
    const QString selected = selectedUser();
    // Delete otherwise needs a selected user other than the logged-in one, compared
    // case-insensitively; with exactly one record it is enabled even without a selection, and
    // deleteUser still requires a found row.
    m_edit->setEnabled(!selected.isEmpty());
    // The only user may go: the list then becomes system-user mode.
    m_delete->setEnabled((!selected.isEmpty() && !SameTextCI(selected, LoggedInUser())) ||
                         m_list.records().size() == 1);
}

void LoginDialog::newUser()
{
    UserRecord record;
    // Nothing is added when NewUserRecord returns false; its first argument tells it whether the
    // list is still empty.
    if (!NewUserRecord(m_list.records().empty(), m_list.records(), record, nullptr, m_list.asRead()))
        return;
    m_list.records().push_back(record);
    fillUserList();
    selectUser(record.name);
}

void LoginDialog::editUser()
{
    const int index = FindUser(m_list.records(), selectedUser());
    if (index < 0)
        return;
    // Works on a copy, so a cancelled edit leaves the record in the list unchanged.
    UserRecord record = m_list.records()[std::size_t(index)];
    if (!EditUserRecord(record, m_list.records(), m_list.asRead()))
        return;
    m_list.records()[std::size_t(FindUser(m_list.records(), record.name))] = record;
    fillUserList();
}

void LoginDialog::deleteUser()
{
    const int index = FindUser(m_list.records(), selectedUser());
    // Delete can be enabled with no row selected when one record remains, so a missing row is
    // checked here too, along with Delete's enabled rule.
    if (index < 0 || !m_delete->isEnabled())
        return;
    // The last record gets a question that warns what an empty list means.
    const QString question =
        m_list.records().size() == 1
            ? TranslateText(QStringLiteral("This is the last user. Without users every system user who starts the "
                                           "program logs in as administrator. Delete the user anyway?"),
                            QStringLiteral("Detta är den sista användaren. Utan användare loggas alla som startar "
                                           "programmet in som systemansvarig. Vill du ändå ta bort användaren?"))
            : TranslateText(QStringLiteral("Are you sure you want to delete this user?"),
                            QStringLiteral("Är du säker på att du vill ta bort denna användare?"));
    if (ShowMessageBox(question, MbIconQuestion, MbYesNo) != IdYes)
        return;
    m_list.records().erase(m_list.records().begin() + index);
    fillUserList();
    // Selects the row that took the deleted one's place, or the new last row: with three users and
    // index 2 deleted, min(2, 1) selects index 1.
    if (!m_list.records().empty())
        selectUser(m_list.records()[std::size_t(std::min<int>(index, int(m_list.records().size()) - 1))].name);
    updateUserButtons();
}

void LoginDialog::editRights()
{
    const int index = FindUser(m_list.records(), selectedUser());
    // Without a selection, the rights dialog opens on type 1.
    const int type = index >= 0 ? m_list.records()[std::size_t(index)].type : 1;
    // Rows are rebuilt only when EditRights returns true, so the type column is redrawn from
    // UserTypeName.
    if (EditRights(type, &m_list.records(), m_list.asRead()))
        fillUserList();
}

bool LoginDialog::saveList()
{
    // A file that cannot be read now may hold another workstation's users:
    // nothing is written over it.
    const std::optional<UserRecords> stored = ReadUserFile(m_list.path());
    // A missing file passes this check; only a file that exists yet cannot be read stops the save.
    if (!stored && QFileInfo::exists(m_list.path())) {
        ShowMessageBox(TranslateFmt(QStringLiteral("The file %s could not be read. Nothing was saved."),
                                    QStringLiteral("Filen %s kunde inte läsas. Inget sparades."),
                                    {QDir::toNativeSeparators(m_list.path())}),
                       MbIconWarning, MbOk);
        return false;
    }
    // A list another workstation stored after this one was read is not
    // written over: it is shown, and the change made again on it.
    if (m_list.storedSinceRead(stored)) {
        ShowMessageBox(TranslateText(QStringLiteral("Another workstation stored a change of the user list after "
                                                    "this window opened. Nothing was saved: the stored list is "
                                                    "shown now, so make your change again."),
                                     QStringLiteral("En annan arbetsstation har sparat en ändring av "
                                                    "användarlistan sedan fönstret öppnades. Inget sparades: den "
                                                    "sparade listan visas nu, så gör din ändring igen.")),
                       MbIconWarning, MbOk);
        // Reloading discards this window's edits and redraws the table from the stored list;
        // returning false keeps the dialog open.
        m_list.LoadUserList(false);
        fillUserList();
        return false;
    }
    // An empty list needs no administrator, since deleting the last user is allowed; a list that
    // still has users needs at least one.
    if (!m_list.records().empty() && !HasAdministrator(m_list.records())) {
        ShowMessageBox(TranslateText(QStringLiteral("At least one user must be an administrator."),
                                     QStringLiteral("Minst en användare måste vara systemansvarig.")),
                       MbIconInformation, MbOk);
        return false;
    }
    // Because the checks run in this order, nothing is written unless the file was readable,
    // unchanged since it was read, and the list is valid.
    if (QString problem; !m_list.SaveUserList(&problem)) {
        ReportFileNotSaved(m_list.path(), problem);
        return false;
    }
    return true;
}

namespace {

// In system-user mode, the system user's name serves as both login and full name, with no
// password, no type settings and type 0, the administrator type.
void LoginWindowsUser()
{
    LoginState &login = CurrentLogin();
    login.user = GetUserNameText();
    login.userName = login.user;
    login.password.clear();
    login.userTypeSettings.clear();
    login.userType = 0;
}

// After a login as the first-start user: an administrator is created and
// takes its place. False when that is cancelled or cannot be saved.
bool ReplaceFirstStartUser(UserList &list)
{
    // Reached only after a login as "SYS" on a first start; the file is written only once the new
    // record is complete.
    ShowInfo(TranslateText(QStringLiteral("Now add an administrator. The user \"SYS\" is then removed."),
                           QStringLiteral("Lägg nu in en systemansvarig användare. Användaren \"SYS\" tas sedan bort.")));
    UserRecord administrator;
    QString password;
    // The typed password comes back separately so it can be kept in the login state after the
    // login.
    if (!NewUserRecord(true, list.records(), administrator, &password))
        return false;
    list.records().push_back(administrator);
    if (QString problem; !list.SaveUserList(&problem)) {
        ReportFileNotSaved(list.path(), problem);
        return false;
    }
    // The new administrator is logged in as trusted, without a password check.
    if (!list.LoginAs(administrator.name, true))
        return false;
    // Set after LoginAs so that the login state holds the administrator's typed password.
    CurrentLogin().password = password;
    return true;
}

bool LogIn(const QImage &logo, bool allowAuto, const QString &presetUser)
{
    UserList list;
    // Cleared before loading, so a mode left over from an earlier login does not carry into the
    // check below.
    CurrentLogin().windowsLoginMode = false;
    if (list.LoadUserList(true) == LoginNoUserFile) {
        ShowMessageBoxFlags(QStringLiteral("Userfile \"User.enc\" missing."), MbIconError);
        return false;
    }
    if (WindowsLoginMode()) {
        LoginWindowsUser();
        return true;
    }
    // Short-circuit order: the preset user is tried first, and only when one is given, then the
    // system user running the program; either returning false falls through to the dialog.
    if (allowAuto && ((!presetUser.isEmpty() && list.LoginAs(presetUser, false)) || list.LoginAsWindowsUser()))
        return true;

    LoginDialog dialog(LoginDialog::LoginPage, list);
    dialog.setLogo(logo);
    // On a first start the fields are filled with the first-start credentials, so pressing OK
    // alone logs in as "SYS".
    if (list.firstStart()) {
        dialog.userEdit()->setText(QLatin1String(kFirstStartUser));
        dialog.passwordEdit()->setText(QLatin1String(kFirstStartPassword));
        ShowInfo(TranslateText(
            QStringLiteral("You have no registred user yet, so use username \"SYS\" and password \"807395\" to log in."),
            QStringLiteral("Du har inte lagt in någon användare ännu och kan därför logga in med som användare \"SYS\" "
                           "med lösenord \"807395\". När du lagt in en systemansvarig användare kan du ta bort "
                           "användaren \"SYS\" för att vara säker på att ingen obehörig kan starta programmet.")));
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A first-start login as "SYS" (in any case) must end with an administrator; if that is
    // cancelled or fails, the login state is wiped and the login fails.
    if (list.firstStart() && SameTextCI(LoggedInUser(), QLatin1String(kFirstStartUser)) &&
        !ReplaceFirstStartUser(list)) {
        ResetLoginState();
        return false;
    }
    return true;
}

} // namespace

bool RunLogin(const QImage &logo, bool allowAuto, const QString &presetUser)
{
    if (!LogIn(logo, allowAuto, presetUser))
        return false;
    // The type's settings came from the stored rights; its rights do too
    // (after a log-out the table read at the start may be outdated). Before
    // the start reads the table there is none to replace.
    if (!RightsTableLoaded())
        return true;
    // A rights file that cannot be read leaves the table held until now in force.
    if (const std::optional<StoredRights> stored = ReadStoredRights())
        HoldStoredRights(*stored);
    return true;
}

bool EditUserList()
{
    UserList list;
    // The dialog keeps a reference to list, so loading the list after construction is enough, as
    // long as it happens before fillUserList.
    LoginDialog dialog(LoginDialog::UserListPage, list);
    // The rights button shows only once the rights table has been read, and works only for a user
    // with the administrator right.
    dialog.showRightsButton(RightsTableLoaded(), HasRight(QLatin1String(kAdministratorRight)));
    dialog.setWindowTitle(TranslateText(QStringLiteral("Users"), QStringLiteral("Användare")));
    list.LoadUserList(false);
    dialog.fillUserList();
    dialog.selectUser(LoggedInUser());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vantix::app
