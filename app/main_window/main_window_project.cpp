/*
 * Opens a project's card database and then rebuilds the window for that project. Before opening it
 * offers to convert an Access file, and if the open fails it asks for another connection. Next it
 * reads the project and workstation settings and rebuilds the menus, lists and layout view.
 * SwitchProject saves the old project's window-and-list settings, points the window at the new
 * folder and opens it. miSelectProjectClick closes the database while the project chooser runs,
 * then reopens the same project or switches, and ends the program when neither works.
 * SaveSettingsGroup writes connection settings to the project's settings file and the other groups
 * to the database. handProjectToBatchWork gives the batch and permit-import contexts the cards,
 * settings and lambdas that capture this window.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/commands/export_command_group.h"
#include "app/commands/tool_command_group.h"
#include "app/commands/print_command_group.h"
#include "app/services/exchange_services.h"
#include "capture/image_files/image_file_folder.h"
#include "exchange/batch/card_batch.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "database/tables/access_conversion.h"
#include "database/connection/data_source.h"
#include "database/projects/project_settings.h"
#include "foundation/system/ini_file.h"
#include "database/cards/record_operations.h"
#include "database/projects/select_project_dialog.h"
#include "database/projects/settings_store.h"
#include "database/windows/status_window.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/operation_guard.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"
#include "printing/printers/printer_selection.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTableView>
#include <QToolButton>

// The project: choosing it, its database connection, building the window
// for it and switching to another one.
namespace vantix::app {

// A function-local static, built on the first call and returned by reference, so every caller uses
// the same converter object. By default it calls ConvertAccessDatabase.
AccessDatabaseConverter &AccessConversion()
{
    static AccessDatabaseConverter convert = [](const QString &accessFile, const QString &target) {
        return database::ConvertAccessDatabase(accessFile, target);
    };
    return convert;
}

namespace {

// Only file databases count, with extension mdb or accdb compared in lower case: "Cards.MDB"
// counts, a server connection never does.
bool IsAccessFile(const QString &path)
{
    const QString ext = database::DatabaseFileExtension(path).toLower();
    return database::GetDatabaseKind(path) == database::KindFile &&
           (ext == QLatin1String("mdb") || ext == QLatin1String("accdb"));
}

} // namespace

// The target is the project folder joined with the first default database file name. If the
// settings write fails, false is returned with databaseName still holding the target.
bool MainWindow::offerAccessConversion(const QString &accessFile)
{
    const QString target =
        QDir(m_projectPath).filePath(database::DefaultDatabaseFileNames(m_currentProject).first());
    const QString question =
        TranslateFmt(QStringLiteral("The database %s is an Access database and must be converted before it can be "
                                    "used. Convert it now into %s?"),
                     QStringLiteral("Databasen %s är en Access-databas och måste konverteras innan den kan "
                                    "användas. Konvertera den nu till %s?"),
                     {QDir::toNativeSeparators(accessFile), QDir::toNativeSeparators(target)});
    if (ShowMessageBox(question, MbIconQuestion, MbYesNo) != IdYes)
        return false;
    database::SetStatusText(TranslateText(QStringLiteral("Converting"), QStringLiteral("Konverterar")) +
                            QStringLiteral("..."));
    // Going through AccessConversion() means a converter assigned there is the one used.
    const database::ConversionReport report = AccessConversion()(accessFile, target);
    if (!report.ok) {
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The database could not be converted."),
                                          QStringLiteral("Databasen kunde inte konverteras.")) +
                                QStringLiteral("\r\n\r\n") + report.error,
                            MbIconError);
        return false;
    }
    // The new file is the project's default database: settings.ini names none.
    m_cards.databaseName = target;
    if (!writeDatabaseSettings())
        return false;
    m_cards.databaseName.clear();
    return true;
}

// Returns false without opening when an Access file is found and its conversion is declined or
// fails. It also returns false when both the first open and the user's chosen connection fail. The
// field settings are loaded last, from the open connection.
bool MainWindow::OpenProjectDatabase()
{
    m_cards.setProject(m_projectPath, m_currentProject, GetAppFolder());
    const database::ProjectDatabase location =
        database::LocateProjectDatabase(m_projectPath, m_currentProject, m_cards.databaseName, GetAppFolder());
    if (IsAccessFile(location.setting) && !offerAccessConversion(location.setting))
        return false;
    if (!m_cards.OpenCardDatabase(false)) {
        QString answer;
        if (!SelectDatabaseConnection(m_cards.databaseName, m_cards.databaseUserId, m_cards.databasePassword,
                                      answer))
            return false;
        // The answer holds name, user id and password as items 0, 1 and 2. The old connection is
        // closed before the second open.
        m_cards.databaseName = GetItem(0, answer);
        m_cards.databaseUserId = GetItem(1, answer);
        m_cards.databasePassword = GetItem(2, answer);
        m_cards.CloseCardDatabase();
        if (!m_cards.OpenCardDatabase(false))
            return false;
        // Saved only after the chosen connection opened, so a failing choice is never written.
        SaveSettingsGroup(DatabaseConnectionGroup);
    }
    m_cards.fields().LoadFieldSettings(*m_cards.connection());
    return true;
}

// Returns true when the connection was written. Otherwise it warns once and returns false. The
// warning blames the password when there is one that EncodeSettingsPassword rejects, and otherwise
// gives the INI write problem or a generic text.
bool MainWindow::writeDatabaseSettings()
{
    if (database::WriteProjectDatabaseSettings(m_projectPath, m_currentProject, GetAppFolder(),
                                               m_cards.databaseName, m_cards.databaseUserId,
                                               m_cards.databasePassword))
        return true;
    const QString file =
        QDir::toNativeSeparators(QDir(m_projectPath).filePath(QLatin1String(database::kProjectSettingsFile)));
    // The password is never stored in clear: one the cipher cannot take is
    // the reason; otherwise the file itself could not be written.
    if (!m_cards.databasePassword.isEmpty() && !database::EncodeSettingsPassword(m_cards.databasePassword))
        ShowMessageBoxFlags(TranslateFmt(QStringLiteral("The database connection could not be saved in %s. "
                                                        "The password holds characters that cannot be stored."),
                                         QStringLiteral("Databasanslutningen kunde inte sparas i %s. Lösenordet "
                                                        "innehåller tecken som inte går att spara."),
                                         {file}),
                            MbIconWarning);
    else
        ShowMessageBoxFlags(TranslateFmt(QStringLiteral("The database connection could not be saved in %s."),
                                         QStringLiteral("Databasanslutningen kunde inte sparas i %s."), {file}) +
                                QLatin1Char(' ') +
                                (LastIniWriteProblem().isEmpty()
                                     ? TranslateText(QStringLiteral("The file cannot be written."),
                                                     QStringLiteral("Filen går inte att skriva."))
                                     : LastIniWriteProblem()),
                            MbIconWarning);
    return false;
}

bool MainWindow::SaveSettingsGroup(int group)
{
    // The connection group is written to the settings file first, and a failure there stops before
    // the database is touched.
    if (group == DatabaseConnectionGroup && !writeDatabaseSettings())
        return false;
    // Every group returns false while the database is closed, even the connection group after its
    // file write succeeded.
    if (!m_cards.isOpen())
        return false;
    if (group == WindowAndListGroup)
        collectWindowSettings();
    database::SettingsStore store(*m_cards.connection());
    database::CardFields &fields = m_cards.fields();
    QString failure;
    // The lambda saves the grid column widths and field settings through the open connection, and
    // SaveProjectSettings decides when to run it.
    if (SaveProjectSettings(
            store, group, m_settings, GetAppFolder(), ProgramSettingsTargets(fields),
            [&] {
                fields.SaveGridColumnWidths(listUi().DBGrid1);
                fields.SaveFieldSettings(*m_cards.connection());
            },
            &failure))
        return true;
    // Told here, once, for every caller: the dialog that changed the
    // values has closed, and they stay in memory as the text says.
    ShowMessageBoxFlags(SettingsNotSavedText(group, failure), MbIconWarning);
    return false;
}

// The order matters to what each step reads. The capture folder and status text are set first. The
// project settings are read before the report menu and export button are rebuilt. Workstation
// reads are batched between Begin and End, and the status window closes only after the first card
// is shown.
void MainWindow::OpenProject(const QString &name)
{
    m_currentProject = name;
    capture::SetCaptureProjectFolder(m_projectPath);
    database::SetStatusText(TranslateText(QStringLiteral("Opening"), QStringLiteral("Öppnar")) +
                            QStringLiteral("..."));
    database::SettingsStore store(*m_cards.connection());
    const SettingsTargets targets = ProgramSettingsTargets(m_cards.fields());
    m_settings.project = ReadProjectSystemSettings(store, m_projectPath, m_cards.logTableExists(), targets);
    m_toolCommands->BuildReportMenu();
    m_exportCommands->UpdateExportButton();

    store.BeginSettingsBatch();
    // An empty QSize is passed when the window has no screen.
    m_settings.workstation = ReadWorkstationSettings(store, screen() ? screen()->geometry().size() : QSize(),
                                                     GetAppFolder(), ui.btPrint->text(),
                                                     printing::GetCurrentPrinterName(), targets);
    store.EndSettingsBatch();
    applyWindowSettings();
    ReadCaptureSystemValues(store, targets.capture);
    applyProjectSwitches();

    database::CollectLayoutNames(printing::LayoutDirectory());
    m_cardList->UpdateGroupPanel();
    btGetClick();
    m_printCommands->RebuildPrintButtons();
    m_cardList->BuildFilterMenu();
    if (const auto host = m_cardView->layoutViewHost())
        printing::ArrangeLayoutView(*host);
    ShowCurrentCard();
    database::CloseStatusWindow();
    BuildRightsCatalogue();
    handProjectToBatchWork();
    // Event-export layouts are loaded only once, so later projects reuse them. The export button
    // is updated again after that.
    if (!Exchange().EventExportLayoutsLoaded())
        Exchange().LoadEventExportLayouts();
    m_exportCommands->UpdateExportButton();
}

// A name equal to the current one ignoring case returns true and does nothing. If the open fails,
// false is returned with the name and path already set to the new project, and the name is written
// only after the open succeeded.
bool MainWindow::SwitchProject(const QString &name)
{
    if (SameTextCI(name, m_currentProject))
        return true;
    // The old settings are saved only when the old project folder still exists.
    if (!m_projectPath.isEmpty() && QFileInfo(m_projectPath).isDir())
        SaveSettingsGroup(WindowAndListGroup);
    m_currentProject = name;
    m_projectPath = ProjectFolderOf(m_ini.projectDirectory, name);
    printing::DisplayedLayoutState().DisplayedLayoutKey.clear();
    viewUi().pFram->hide();
    viewUi().pBak->hide();
    if (!OpenProjectDatabase())
        return false;
    WriteCurrentProject(name);
    OpenProject(name);
    return true;
}

void MainWindow::miSelectProjectClick()
{
    if (!CommandAllowed())
        return;
    QString name = m_currentProject;
    bool openLast = m_ini.openLastProject;
    // The original name and open-last flag decide at the end whether anything must be written.
    const QString remembered = m_currentProject;
    const bool rememberedOpenLast = openLast;
    const QString options = SetPropValue(QStringLiteral("OpenProject"), m_currentProject, QString());
    // The old project's window and list settings go into its database,
    // which is closed for the chooser.
    SaveSettingsGroup(WindowAndListGroup);
    m_cards.CloseCardDatabase();
    listUi().DBGrid1->hide();
    listUi().DBGrid2->hide();
    // A project that cannot be opened again ends the program, as a failed
    // switch does: the window has nothing left to work on.
    const auto reopen = [this] {
        if (!m_cards.OpenCardDatabase(false)) {
            m_cards.CloseCardDatabase();
            ShowMessageBoxFlags(TranslateText(QStringLiteral("The project's database could not be opened again. "
                                                             "The program ends."),
                                              QStringLiteral("Projektets databas kunde inte öppnas igen. "
                                                             "Programmet avslutas.")),
                                MbIconError);
            quitWithoutSaving();
            return false;
        }
        btGetClick();
        listUi().DBGrid1->show();
        listUi().DBGrid2->show();
        return true;
    };
    // When the chooser does not return true, the old project is reopened if its folder still
    // exists; otherwise the program ends.
    if (!database::SelectProject(m_ini.projectDirectory, GetAppFolder(), name, openLast, options)) {
        if (QFileInfo(m_projectPath).isDir())
            reopen();
        else
            quitWithoutSaving();
        return;
    }
    // Example: choosing "demo" while "Demo" is open is no switch, since the comparison ignores
    // case. But name != remembered is case-sensitive, so the new spelling is still written by
    // WriteProjectChoice.
    const bool switched = !SameTextCI(name, m_currentProject);
    if (!switched) {
        if (!reopen())
            return;
    } else if (!SwitchProject(name)) {
        quitWithoutSaving();
        return;
    }
    m_currentProject = name;
    UpdateCaption();
    listUi().DBGrid1->show();
    listUi().DBGrid2->show();
    // A switch wrote the name already; what is left is written here.
    const bool nameLeft = name != remembered && !switched;
    if (nameLeft || openLast != rememberedOpenLast)
        WriteProjectChoice(name, openLast);
    m_ini.currentProject = name;
    m_ini.openLastProject = openLast;
}

// Delivery, print-all, the archive statistics and the application import
// work on this project's cards with its settings.
void MainWindow::handProjectToBatchWork()
{
    // These contexts are shared objects read later by the batch and import code. Calling this
    // again after a project change or option change refreshes them.
    exchange::CardBatchContext &batch = exchange::CardBatch();
    batch.cards = &m_cards;
    batch.deliveryEnabled = m_settings.project.common.DeliveryEnabled;
    batch.invoiceEnabled = m_settings.project.common.InvoiceEnabled;
    // Reads DBGrid2's current row at call time and returns that row's CardID. It returns -1 when
    // there is no valid current index or the row is past rowCount.
    batch.currentPersonCard = [this]() -> qint64 {
        QSqlQueryModel &cards = m_cards.personCards();
        const QModelIndex current = listUi().DBGrid2->currentIndex();
        if (!current.isValid() || current.row() >= cards.rowCount())
            return -1;
        return cards.record(current.row()).value(QStringLiteral("CardID")).toLongLong();
    };
    exchange::PermitImportContext &import = exchange::PermitImport();
    import.cards = &m_cards;
    import.projectFolder = m_projectPath;
    import.projectName = m_currentProject;
    import.newCardRules = [this] {
        exchange::NewCardRules rules;
        rules.personCheck = {m_settings.project.common.PersonCheckFields, m_settings.project.common.PersonCheckType};
        rules.cardNumbers = m_settings.project.cardNumbers;
        rules.validity = m_settings.project.validity;
        return rules;
    };
    const PermitImportSettings &own = m_settings.project.permitImport;
    // Unlike the lambdas, the permit-import settings are copied now, so later changes reach the
    // import only through another call of this method.
    exchange::CurrentPermitImportSettings() =
        exchange::PermitImportSettings{own.enabled,        own.type,          own.directory,
                                       own.fileType,       own.fieldDelimiter, own.textDelimiter,
                                       own.fieldNamesIncluded, own.formatData};
}

} // namespace vantix::app
