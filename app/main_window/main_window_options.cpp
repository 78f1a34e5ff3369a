/*
 * Connects and runs the commands that change the program as a whole: common settings, users,
 * rights, the own password, about, online update, the manual and logging out. It also sets whether
 * the packing item can be seen. Common settings are edited on a copy, which is applied to the
 * project, the card database and the tool bar only after the dialog returns true. The user and
 * rights dialogs need AdvancedDefaults filled from the Data table's columns before they open.
 * After a change, the rights catalogue is rebuilt.
 */
#include "app/main_window/main_window.h"

#include "app/commands/tool_command_group.h"
#include "app/start/about_dialog.h"
#include "app/settings/common_settings_dialog.h"
#include "app/services/exchange_services.h"
#include "app/image_lists.h"
#include "app/users/login.h"
#include "app/users/login_state.h"
#include "app/users/password_dialog.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "database/fields/card_fields.h"
#include "database/connection/db_connection.h"
#include "database/projects/settings_store.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/client_info.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "printing/layouts/layout_queries.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

// The commands that change how the whole program works: common settings,
// users and rights, the own password, about, online update, the manual and
// logging out.
namespace vantix::app {

void MainWindow::connectOptionCommands()
{
    connect(ui.miCommonSettings, &QAction::triggered, this, &MainWindow::miCommonSettingsClick);
    connect(ui.miUsers, &QAction::triggered, this, &MainWindow::miUsersClick);
    connect(ui.miRights, &QAction::triggered, this, &MainWindow::miRightsClick);
    connect(ui.miChangePassword, &QAction::triggered, this, &MainWindow::miChangePasswordClick);
    connect(ui.miAbout, &QAction::triggered, this, &MainWindow::miAboutClick);
    connect(ui.miOnlineUpdate, &QAction::triggered, this, &MainWindow::miOnlineUpdateClick);
    connect(ui.miManual, &QAction::triggered, this, &MainWindow::miManualClick);
    connect(ui.miLogout, &QAction::triggered, this, &MainWindow::miLogoutClick);
    // miDataClick runs each time the Data menu is about to open, so the packing item follows the
    // current connection and the user's right.
    connect(ui.miData, &QMenu::aboutToShow, this, &MainWindow::miDataClick);
    // Packing sits under "Systemunderhåll" here; it is offered the same way.
    connect(ui.miMaintenance, &QMenu::aboutToShow, this, &MainWindow::miDataClick);
    connect(ui.miDataBase, &QAction::triggered, this, &MainWindow::miDataBaseClick);
}

void MainWindow::miCommonSettingsClick()
{
    if (!m_cards.isOpen())
        return;
    // edited is a copy, so a cancelled dialog leaves the project settings untouched.
    CommonSettings edited = m_settings.project.common;
    if (!EditCommonSettings(edited, m_cards))
        return;
    database::SettingsStore store(*m_cards.connection());
    WriteCommonSettings(store, m_projectPath, edited);
    // The archive group is written from the project's current value, not from edited.
    store.SetSystemValue(QStringLiteral("Archive group"), m_settings.project.archiveGroup);
    m_settings.project.common = edited;
    printing::LayoutDirectory() = edited.LayoutDirectory;
    m_cards.showAllRecords = edited.ShowAllRecords;
    m_autoSearch->enabled = edited.AutomaticSearch;

    ui.miViewLog->setVisible(edited.LogEventsEnabled);
    ui.miViewLogSep->setVisible(edited.LogEventsEnabled);
    // A button's hidden state equal to its enabled flag means the state must change. For example,
    // a hidden delivery button with DeliveryEnabled true gives true == true. Only then are the
    // buttons updated and the search run again.
    const bool searchAgain = ui.btDelivery->isHidden() == edited.DeliveryEnabled ||
                             ui.btInvoice->isHidden() == edited.InvoiceEnabled;
    if (searchAgain) {
        ui.btDelivery->setVisible(edited.DeliveryEnabled);
        ui.btInvoice->setVisible(edited.InvoiceEnabled);
        ui.btDeliverySep->setVisible(edited.DeliveryEnabled || edited.InvoiceEnabled);
    }
    database::CardFields &fields = m_cards.fields();
    // With delivery off, !DeliveryEnabled is true and Delivered is passed to SetItemIncluded as
    // included in systemHiddenFields. With delivery on, it is passed as not included. Invoiced
    // follows the same rule.
    fields.systemHiddenFields =
        SetItemIncluded(QStringLiteral("Delivered"), fields.systemHiddenFields, !edited.DeliveryEnabled);
    fields.systemHiddenFields =
        SetItemIncluded(QStringLiteral("Invoiced"), fields.systemHiddenFields, !edited.InvoiceEnabled);
    handProjectToBatchWork();
    m_toolCommands->BuildReportMenu();
    // The archive group may have changed.
    invalidateGroupList();
    if (searchAgain)
        btGetClick();
}

// The user and rights dialogs read the columns and status names from AdvancedDefaults.
namespace {

void PrepareAdvancedDefaults(database::CardDatabase &cards)
{
    // With no open database, AdvancedDefaults keeps whatever it held before.
    if (!cards.isOpen())
        return;
    database::DbConnection &connection = *cards.connection();
    AdvancedDefaults() = MakeAdvancedDefaults(cards.fields().ListCardFields(
        database::CardColumnsOf(connection.database().record(QStringLiteral("Data")), connection.catalogue()),
        true, 0));
}

} // namespace

void MainWindow::miUsersClick()
{
    PrepareAdvancedDefaults(m_cards);
    if (!EditUserList())
        return;
    // A change to the users rebuilds the rights catalogue and applies the database rules again,
    // with true.
    BuildRightsCatalogue();
    ApplyUserDbRules(true);
}

void MainWindow::miRightsClick()
{
    PrepareAdvancedDefaults(m_cards);
    if (!EditRights(1))
        return;
    BuildRightsCatalogue();
    ApplyUserDbRules(true);
}

void MainWindow::miChangePasswordClick()
{
    const QString password = ChangeOwnPassword(LoggedInPassword());
    // An empty result from the dialog, or a failed store of the new password, ends the command
    // without a confirmation.
    if (password.isEmpty() || !SetUserPassword(LoggedInUser(), password))
        return;
    ShowInfo(TranslateText(QStringLiteral("Password has been changed."),
                           QStringLiteral("Nytt lösenord har registrerats")));
}

void MainWindow::miAboutClick()
{
    const QString customer = QStringLiteral("%1 - %2").arg(ClientInfo.Number, ClientInfo.Company);
    // The support line stays empty when no support text is set.
    const QString info = m_aboutSupport.isEmpty() ? QString() : QStringLiteral("Support: ") + m_aboutSupport;
    ShowAbout(m_aboutWeb, m_aboutMail, QLatin1String(kProgramVersion), info, ProgramLogo(), customer);
}

void MainWindow::miOnlineUpdateClick()
{
    QString error;
    const bool restart = Exchange().OnlineUpdate(error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    // An update that needs a restart closes the window and skips the manual check.
    if (restart) {
        close();
        return;
    }
    // A manual item that is already visible is left alone. Otherwise the program folder is
    // searched again, and the item is shown only if a manual file is found.
    if (ui.miManual->isVisible())
        return;
    m_manualFile = FindManualFile(GetAppFolder());
    if (!m_manualFile.isEmpty()) {
        ui.miManual->setToolTip(m_manualFile);
        ui.miManual->setVisible(true);
        ui.miManual->setEnabled(true);
    }
}

// The manual is the one found in the program folder at start, not a file
// of whatever folder the program happened to be started from.
void MainWindow::miManualClick()
{
    // A path whose file no longer exists opens nothing.
    if (m_manualFile.isEmpty() || !QFileInfo(m_manualFile).isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_manualFile));
}

void MainWindow::miLogoutClick()
{
    // The window stays hidden while the login dialog runs.
    hide();
    if (!RunLogin(ProgramLogo(), false, QString())) {
        // Nobody logged in: the program ends as when the window is closed.
        FormClose();
        close();
        // quit is queued so that it runs once the event loop resumes, after close has returned.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    // After a new login, the caption, the database rules, the rights and the search all follow the
    // new user. The rules are applied before the window is shown again.
    m_loginLine = MakeLoginLine(LoggedInUser(), LoginTimeText());
    UpdateCaption();
    ApplyUserDbRules();
    show();
    BuildRightsCatalogue();
    btGetClick();
}

void MainWindow::miDataClick()
{
    const bool packable =
        m_cards.isOpen() && m_cards.connection()->dialect().kind() == database::DialectKind::Sqlite;
    ui.miPackDB->setVisible(packable);
    // The item is visible for every SQLite connection but enabled only with the "Packa & reparera"
    // right.
    ui.miPackDB->setEnabled(packable && HasRight(QStringLiteral("Packa & reparera")));
}

} // namespace vantix::app
