#include "app/commands/option_command_group.h"

#include "app/commands/window_context.h"
#include "app/image_lists.h"
#include "app/main_window/main_window_ui.h"
#include "app/main_window/window_drawn_before_wait.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "app/services/exchange_services.h"
#include "app/settings/common_settings_dialog.h"
#include "app/settings/data_field_setup.h"
#include "app/settings/main_settings.h"
#include "app/start/about_dialog.h"
#include "app/start/program_start.h"
#include "app/users/login.h"
#include "app/users/login_state.h"
#include "app/users/password_dialog.h"
#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/fields/field_definitions_dialog.h"
#include "database/projects/settings_store.h"
#include "database/sql/column_catalogue.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/client_info.h"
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
#include <QWidget>

#include <utility>

// The commands that change how the whole program works: common settings,
// users and rights, the own password, about, online update, the manual and
// logging out; and "Kunduppgifter..." and "Tillståndsuppgifter...": the
// data-field dialog over the client or the permit columns of "Data", and
// what its answers change in the window's settings.
namespace vantix::app {

OptionCommandGroup::OptionCommandGroup(WindowContext &window, const MainWindowUi &ui, OptionWindowTexts texts,
                                       QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_texts(std::move(texts))
{
    connect(m_ui.miCommonSettings, &QAction::triggered, this, &OptionCommandGroup::miCommonSettingsClick);
    connect(m_ui.miUsers, &QAction::triggered, this, &OptionCommandGroup::miUsersClick);
    connect(m_ui.miRights, &QAction::triggered, this, &OptionCommandGroup::miRightsClick);
    connect(m_ui.miChangePassword, &QAction::triggered, this, &OptionCommandGroup::miChangePasswordClick);
    connect(m_ui.miAbout, &QAction::triggered, this, &OptionCommandGroup::miAboutClick);
    connect(m_ui.miOnlineUpdate, &QAction::triggered, this, &OptionCommandGroup::miOnlineUpdateClick);
    connect(m_ui.miManual, &QAction::triggered, this, &OptionCommandGroup::miManualClick);
    connect(m_ui.miLogout, &QAction::triggered, this, &OptionCommandGroup::miLogoutClick);
    connect(m_ui.miData, &QMenu::aboutToShow, this, &OptionCommandGroup::miDataClick);
    // Packing sits under "Systemunderhåll" here; it is offered the same way.
    connect(m_ui.miMaintenance, &QMenu::aboutToShow, this, &OptionCommandGroup::miDataClick);
    connect(m_ui.miDataFieldsClient, &QAction::triggered, this, &OptionCommandGroup::miDataFieldsClientClick);
    connect(m_ui.miDataFieldsPermit, &QAction::triggered, this, &OptionCommandGroup::miDataFieldsPermitClick);
}

void OptionCommandGroup::miCommonSettingsClick()
{
    if (!m_window.readyCards())
        return;
    CommonSettings edited = m_window.settings().project.common;
    if (!EditCommonSettings(edited, m_window.cards()))
        return;
    database::SettingsStore store(*m_window.cards().connection());
    WriteCommonSettings(store, m_window.projectPath(), edited);
    store.SetSystemValue(QStringLiteral("Archive group"), m_window.settings().project.archiveGroup);
    m_window.settings().project.common = edited;
    printing::LayoutDirectory() = edited.LayoutDirectory;
    m_window.cards().showAllRecords = edited.ShowAllRecords;
    emit automaticSearchChanged(edited.AutomaticSearch);

    m_ui.miViewLog->setVisible(edited.LogEventsEnabled);
    m_ui.miViewLogSep->setVisible(edited.LogEventsEnabled);
    const bool searchAgain = m_ui.btDelivery->isHidden() == edited.DeliveryEnabled ||
                             m_ui.btInvoice->isHidden() == edited.InvoiceEnabled;
    if (searchAgain) {
        m_ui.btDelivery->setVisible(edited.DeliveryEnabled);
        m_ui.btInvoice->setVisible(edited.InvoiceEnabled);
        m_ui.btDeliverySep->setVisible(edited.DeliveryEnabled || edited.InvoiceEnabled);
    }
    HideSwitchedOffColumns(m_window.cards().fields(), edited);
    emit batchWorkNeedsProject();
    emit reportMenuOutdated();
    // The archive group may have changed.
    emit groupListOutdated();
    if (searchAgain)
        m_window.btGetClick();
}

// The user and rights dialogs read the columns and status names from AdvancedDefaults.
namespace {

void PrepareAdvancedDefaults(database::CardDatabase &cards)
{
    if (!cards.isOpen())
        return;
    // The columns as the catalogue holds them: reading the table's record
    // beside another workstation's lock would wait a whole lock wait before
    // the dialog opens, and the search at its OK another.
    const database::TableInfo *data = cards.connection()->catalogue().table(QStringLiteral("Data"));
    if (!data)
        return;
    database::CardColumns columns;
    for (const database::ColumnInfo &info : data->columns)
        columns.push_back({info.name, info.fieldType, info.readOnly()});
    AdvancedDefaults() = MakeAdvancedDefaults(cards.fields().ListCardFields(columns, true, 0));
}

} // namespace

void OptionCommandGroup::miUsersClick()
{
    PrepareAdvancedDefaults(m_window.cards());
    if (!EditUserList())
        return;
    // Either dialog may have changed the logged-in user's type or its rules.
    ReadLoggedInUserTypeAgain();
    emit rightsCatalogueOutdated();
    emit userDbRulesOutdated(true);
}

void OptionCommandGroup::miRightsClick()
{
    PrepareAdvancedDefaults(m_window.cards());
    if (!EditRights(1))
        return;
    // Either dialog may have changed the logged-in user's type or its rules.
    ReadLoggedInUserTypeAgain();
    emit rightsCatalogueOutdated();
    emit userDbRulesOutdated(true);
}

void OptionCommandGroup::miChangePasswordClick()
{
    const QString password = ChangeOwnPassword(LoggedInPassword());
    if (password.isEmpty() || !SetUserPassword(LoggedInUser(), password))
        return;
    ShowInfo(TranslateText(QStringLiteral("Password has been changed."),
                           QStringLiteral("Nytt lösenord har registrerats")));
}

void OptionCommandGroup::miAboutClick()
{
    const QString customer = QStringLiteral("%1 - %2").arg(ClientInfo.Number, ClientInfo.Company);
    const QString support = m_texts.aboutSupport();
    const QString info = support.isEmpty() ? QString() : QStringLiteral("Support: ") + support;
    ShowAbout(m_texts.aboutWeb(), m_texts.aboutMail(), QLatin1String(kProgramVersion), info, ProgramLogo(),
              customer);
}

void OptionCommandGroup::miOnlineUpdateClick()
{
    QString error;
    const bool restart = Exchange().OnlineUpdate(error);
    if (!error.isEmpty())
        ShowMessageBoxFlags(error, MbIconError);
    if (restart) {
        m_window.dialogParent()->close();
        return;
    }
    if (m_ui.miManual->isVisible())
        return;
    const QString manual = FindManualFile(GetAppFolder());
    emit manualFileChanged(manual);
    if (!manual.isEmpty()) {
        m_ui.miManual->setToolTip(manual);
        m_ui.miManual->setVisible(true);
        m_ui.miManual->setEnabled(true);
    }
}

// The manual is the one found in the program folder at start, not a file
// of whatever folder the program happened to be started from.
void OptionCommandGroup::miManualClick()
{
    const QString manual = m_texts.manualFile();
    if (manual.isEmpty() || !QFileInfo(manual).isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

void OptionCommandGroup::miLogoutClick()
{
    QWidget *const window = m_window.dialogParent();
    window->hide();
    if (!RunLogin(ProgramLogo(), false, QString())) {
        // Nobody logged in: the program ends as when the window is closed.
        emit closingWithoutLogin();
        window->close();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    // The earlier user's cards are not shown to this one, also when the
    // search below is refused.
    m_window.LetGoOfShownCards();
    emit loginLineChanged(MakeLoginLine(LoggedInUser(), LoginTimeText()));
    emit userDbRulesOutdated(false);
    window->show();
    emit rightsCatalogueOutdated();
    // The search may wait for another workstation's lock: the window shows
    // meanwhile, drawn, not blank.
    DrawWindowBeforeWait(window);
    m_window.btGetClick();
}

void OptionCommandGroup::miDataClick()
{
    const bool packable = m_window.cards().isOpen() &&
                          m_window.cards().connection()->dialect().kind() == database::DialectKind::Sqlite;
    m_ui.miPackDB->setVisible(packable);
    m_ui.miPackDB->setEnabled(packable && HasRight(QStringLiteral("Packa & reparera")));
}

namespace {

database::CardColumns DataColumns(database::DbConnection &connection)
{
    database::CardColumns columns;
    if (const database::TableInfo *data = connection.catalogue().table(QStringLiteral("Data")))
        for (const database::ColumnInfo &c : data->columns)
            columns.push_back({c.name, c.fieldType, c.readOnly()});
    return columns;
}

// The dialog lists the columns with their labels, hidden ones unticked.
database::DataFieldSource SourceOf(const database::CardFields &fields, const QStringList &columns)
{
    database::DataFieldSource source;
    source.columns = columns;
    for (const QString &column : columns)
        source.labels = SetPropValue(column, fields.GetFieldLabel(column), source.labels);
    source.hiddenFields = fields.hiddenFields;
    return source;
}

void SetDialogOptions(const QString &prefix, const QString &settings, int layout, const QString &order,
                      const QString &offered)
{
    database::DataFieldDeleteAllowed = false;
    database::NewDataFieldPrefix = prefix;
    database::DataFieldSettings = settings;
    database::DataFieldRulesEnabled = true;
    database::DataFieldLayoutButton = true;
    database::DataFieldLayoutMode = layout;
    database::DataFieldOrder = order;
    database::DataFieldOfferedFields = offered;
}

// What the card-level setup reads before its dialog opens: the columns of
// "Data" (read again when none are held) and the number the next card
// would get. Beside another workstation's lock the first read that waits
// in vain ends it: false with what the user is told, after that one wait.
bool readPermitSetup(database::DbConnection &connection, QString &nextCardNumber, QString &failure)
{
    const auto notRead = [&failure](const QString &reason) {
        failure = TranslateText(QStringLiteral("The permit details could not be read."),
                                QStringLiteral("Tillståndsuppgifterna kunde inte läsas.")) +
                  QStringLiteral("\r\n\r\n") + reason;
        return false;
    };
    if (!connection.catalogueHeld()) {
        const database::LockWaitsMade before = connection.lockWaitsMade();
        QString why;
        if (!connection.readCatalogueAgain(&why)) {
            const database::LockWaitsMade after = connection.lockWaitsMade();
            const bool waited = after.whole + after.brief > before.whole + before.brief;
            return notRead(database::DbFailureReason(connection, waited, why));
        }
    }
    // The peek records a failed read and nothing else.
    database::ClearLastDbError();
    nextCardNumber = database::NextCardNumber(connection, false);
    if (!database::LastDbError().isEmpty())
        return notRead(database::LastDbErrorReason(connection));
    return true;
}

} // namespace

void OptionCommandGroup::takeDataFieldResults(int &inputLayout, QString &inputFieldOrder)
{
    database::CardFields &fields = m_window.cards().fields();
    fields.fieldCaptions = ApplyLabelChanges(fields.fieldCaptions, database::DataFieldLabelChanges);
    fields.hiddenFields = ApplyVisibilityChanges(fields.hiddenFields, database::DataFieldVisibilityChanges);
    inputLayout = database::DataFieldLayoutMode;
    inputFieldOrder = database::DataFieldOrder;
}

void OptionCommandGroup::miDataFieldsClientClick()
{
    if (!m_window.readyCards())
        return;
    database::DbConnection &connection = *m_window.cards().connection();
    database::CardFields &fields = m_window.cards().fields();
    const QStringList fixed = SplitItems(fields.ListClientAddressFields(DataColumns(connection), false));
    const QStringList extra = SplitItems(fields.ListClientExtraFields(connection, true, false));
    SetDialogOptions(QStringLiteral("Extra"), ClientDataFieldSettings(),
                     m_window.settings().project.clientInputLayout, fields.clientInputFieldOrder,
                     QStringLiteral("ClientName\tClientNumber\tRef\tContact\tEmail\tTelephone\tMobile"));
    if (!database::EditDataFields(connection, SourceOf(fields, fixed + extra), fixed.join(QLatin1Char('\t')),
                                  QString(), QStringLiteral("Data")))
        return;
    takeDataFieldResults(m_window.settings().project.clientInputLayout, fields.clientInputFieldOrder);
    fields.clientExtraFieldsCache.clear();
    connection.refreshCatalogue();
    emit groupPanelOutdated();
    m_window.btGetClick();
}

void OptionCommandGroup::miDataFieldsPermitClick()
{
    if (!m_window.readyCards())
        return;
    database::DbConnection &connection = *m_window.cards().connection();
    QString nextCardNumber;
    QString failure;
    if (!readPermitSetup(connection, nextCardNumber, failure)) {
        ShowMessageBoxFlags(failure, MbIconWarning);
        return;
    }
    database::CardFields &fields = m_window.cards().fields();
    // Delivered and Invoiced are set by their commands, never offered here.
    const QStringList clientColumns =
        SplitItems(fields.ListClientAddressFields(DataColumns(connection), true));
    QStringList fixed;
    for (const QString &column : SplitItems(fields.ListFixedFields(DataColumns(connection), false)))
        if (column.compare(QLatin1String("Delivered"), Qt::CaseInsensitive) != 0 &&
            column.compare(QLatin1String("Invoiced"), Qt::CaseInsensitive) != 0 &&
            !clientColumns.contains(column, Qt::CaseInsensitive))
            fixed << column;
    const QStringList permit = SplitItems(fields.ListPermitFields(connection, true, false));
    ProjectSettings &project = m_window.settings().project;
    SetDialogOptions(QStringLiteral("Field"),
                     PermitDataFieldSettings(project.cardNumbers, project.validity, nextCardNumber),
                     project.inputLayout, fields.inputFieldOrder, QString());
    if (!database::EditDataFields(connection, SourceOf(fields, fixed + permit), fixed.join(QLatin1Char('\t')),
                                  QString(), QStringLiteral("Data")))
        return;
    const PermitRulesChange change =
        ApplyPermitDataFieldSettings(database::DataFieldSettings, project.cardNumbers, project.validity);
    project.cardNumbers = change.numbers;
    project.validity = change.validity;
    if (!StorePermitRulesChange(connection, change))
        ShowMessageBoxFlags(database::LastDbErrorTold(connection), MbIconWarning);
    takeDataFieldResults(project.inputLayout, fields.inputFieldOrder);
    fields.permitFieldsCache.clear();
    connection.refreshCatalogue();
    emit groupPanelOutdated();
    m_window.btGetClick();
}

} // namespace vantix::app
