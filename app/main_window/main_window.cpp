/*
 * Runs the main window's start-up and its close. The constructor only builds the frame. start()
 * then walks a fixed sequence: cipher keys, display options, program services and the card event
 * raiser, the program INI file and language, project choice and login, the status window and
 * project database, field defaults, user rules and translation, and finally opening the project
 * and finding plug-ins. It returns false when the program is to end without showing the window.
 * m_started marks a finished start; FormClose saves settings only after one, and only once,
 * guarded by m_closed. The destructor clears the process-wide hooks that start() installed.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/commands/card_events.h"
#include "app/commands/chip_command_group.h"
#include "app/commands/print_command_group.h"
#include "app/services/exchange_services.h"
#include "app/image_lists.h"
#include "app/users/login.h"
#include "app/card_list/period_dialog.h"
#include "app/start/plugin_discovery.h"
#include "app/services/program_services.h"
#include "app/rights/rights.h"
#include "app/start/start_trace.h"
#include "app/main_window/window_keys.h"
#include "database/fields/card_fields.h"
#include "database/projects/select_project_dialog.h"
#include "database/projects/settings_store.h"
#include "database/projects/settings_table_dialog.h"
#include "database/windows/status_window.h"
#include "devices/printer_chip/datacard_station.h"
#include "exchange/batch/card_batch.h"
#include "exchange/event_log/card_event_hook.h"
#include "exchange/reports/default_report_layout.h"
#include "exchange/permit_import/permit_import_run.h"
#include "foundation/system/app_folders.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/system/client_info.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"
#include "layout/images/graphic.h"
#include "layout/elements/opacity.h"
#include "printing/card_view/layout_view.h"
#include "printing/print_buttons/print_button_editor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// The window's life: the start-up sequence, its translation and its close.
namespace vantix::app {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // Only the frame is built here; everything that reads settings, the project or the database
    // waits for start().
    buildFrame();
}

MainWindow::~MainWindow()
{
    // The event raiser captures this window, so it is cleared before the window goes away; the
    // batch and permit import contexts are reset to their defaults.
    exchange::SetCardEventRaiser(nullptr);
    exchange::CardBatch() = exchange::CardBatchContext();
    exchange::PermitImport() = exchange::PermitImportContext();
    RemoveProgramServices();
    database::CloseStatusWindow();
    devices::UnbindIceApi();
}

void MainWindow::setDisplayOptions()
{
    SetSystemModalMessages(true);
    layout::SetOpacityEnabled(true);
    printing::PrinterEditHighlight = true;
    PeriodPickerLight() = true;
}

bool MainWindow::start()
{
    // GetCommandLineList(false) supplies the program's arguments as the TAB list that the other
    // overload parses.
    return start(GetCommandLineList(false));
}

bool MainWindow::start(const QString &commandLineList)
{
    TraceStartStep(QStringLiteral("window built"));
    // Key overrides first: everything enciphered is read with them.
    const QStringList refused = LoadCipherKeysFromProgramIni();
    // Only refused entries are reported, in one warning that lists them; the start goes on with
    // the keys that were accepted.
    if (!refused.isEmpty())
        ShowMessageBoxFlags(TranslateText(QStringLiteral("These key settings of the program's INI file were refused "
                                                         "(wrong length): %1"),
                                          QStringLiteral("Dessa nyckelinställningar i programmets INI-fil "
                                                         "användes inte (fel längd): %1"))
                                .arg(refused.join(QStringLiteral(", "))),
                            MbIconWarning);
    setDisplayOptions();
    new GridWheelSteps(listUi().DBGrid1);
    new GridWheelSteps(listUi().DBGrid2);
    InstallProgramServices(m_cards, *this);
    // Print-all raises its print events through the window.
    exchange::SetCardEventRaiser([this](int event, const database::RowBuffer &record, bool manual,
                                        const QImage *signature, const QImage *photo) {
        const QSqlRecord row = RecordOfBuffer(record);
        const layout::Graphic sign = signature ? layout::Graphic::FromBitmap(*signature) : layout::Graphic();
        const layout::Graphic foto = photo ? layout::Graphic::FromJpeg(*photo) : layout::Graphic();
        return RaiseCardEvent(event, &row, manual, signature ? &sign : nullptr, photo ? &foto : nullptr);
    });
    // The report engine offers the main list as a report's rows and hides
    // the editor's button option.
    Exchange().SetReportSwitches(true, true);
    // Two key actions: the first opens the manual only while its menu item is both visible and
    // enabled, and the second clicks the list's search button.
    m_keys = new MainWindowKeys(
        this,
        [this] {
            if (ui.miManual->isVisible() && ui.miManual->isEnabled())
                ui.miManual->trigger();
        },
        [this] { listUi().btGet->click(); });

    m_ini = ReadProgramIniSettings();
    // A language named in the program INI file is loaded only when its file exists. When the INI
    // file names none, loadProjectLanguage may take the project's language once the database is
    // open.
    if (!m_ini.language.isEmpty()) {
        const QString file = LanguageFilePathFor(GetAppFolder(), m_ini.language);
        if (QFileInfo(file).isFile())
            LoadLanguageFile(file);
    }
    // After the language: a locale of no language takes the interface's formats.
    SetCurrentFormat(FormatSettings::FromSystem());
    // A new installation gets the standard report layout; without it the
    // reports say "Layout saknas.".
    exchange::WriteDefaultReportLayout(GetAppFolder());
    if (const QString customer = FindCustomerFile(GetAppFolder()); !customer.isEmpty())
        LoadClientInfo(customer);
    m_args = ParseStartArguments(commandLineList);
    TraceStartStep(QStringLiteral("settings and language read"));
    // The short circuit means login runs only after a project was chosen; either one refused ends
    // the start before the database is opened.
    if (!chooseProject() || !login())
        return false;
    TraceStartStep(QStringLiteral("project chosen, user logged in"));

    m_customerLine = CustomerLine(ClientInfo.Company, ClientInfo.Number);
    m_loginLine = MakeLoginLine(LoggedInUser(), LoginTimeText());
    UpdateCaption();
    readCustomerDetails();
    m_manualFile = FindManualFile(GetAppFolder());
    ui.miManual->setVisible(!m_manualFile.isEmpty());
    ui.miManual->setEnabled(!m_manualFile.isEmpty());
    ui.miMifareExternal->setVisible(!m_chipCommands->mifareExternalTypes().isEmpty());
    ui.miHelpIndex->setVisible(false);
    viewUi().pcInfo->setCurrentWidget(viewUi().tsLayout);

    database::StatusVersionText = QLatin1String(kStatusVersionText);
    // From here, each early return closes the status window before leaving start().
    database::ShowStatusWindow(QLatin1String(kApplicationTitle), QStringLiteral("Opening..."), m_customerLine,
                               ProgramLogo());
    if (!OpenProjectDatabase()) {
        database::CloseStatusWindow();
        return false;
    }
    TraceStartStep(QStringLiteral("database open"));
    // With the settings argument, the program only shows the database settings dialog, passing
    // admin as 1 or 0 according to the user's administrator right. It then closes the database and
    // ends without showing the window.
    if (m_args.settings) {
        database::CloseStatusWindow();
        const bool admin = HasRight(QLatin1String(kAdministratorRight));
        database::ShowDbIniSettings(*m_cards.connection(),
                                    SetPropValue(QStringLiteral("admin"), admin ? QStringLiteral("1")
                                                                               : QStringLiteral("0"),
                                                 QString()));
        m_cards.CloseCardDatabase();
        return false;
    }
    database::CardFields &fields = m_cards.fields();
    AdvancedDefaults() = MakeAdvancedDefaults(fields.ListCardFields(
        database::CardColumnsOf(m_cards.connection()->database().record(QStringLiteral("Data")),
                                m_cards.connection()->catalogue()),
        true, 0));
    ApplyUserDbRules();
    // Tried before translating, so a language taken from the project applies to the first
    // translation of the window.
    loadProjectLanguage();
    // FormClose saves the language file when learn mode is on.
    if (m_args.languageExtract)
        LanguageLearnMode = true;
    TranslateMainWindow();
    TraceStartStep(QStringLiteral("window translated"));
    // The caption set earlier was made before the project's language and the translation, so the
    // login line and caption are made again.
    m_loginLine = MakeLoginLine(LoggedInUser(), LoginTimeText());
    UpdateCaption();

    listUi().cbShow->setCurrentIndex(0);
    m_settings.project.archiveGroup.clear();
    OpenProject(m_currentProject);
    TraceStartStep(QStringLiteral("project opened, list filled"));
    DiscoverPlugins(m_projectPath);
    // Bound for the program's run; without it the DataCard flows say why.
    devices::BindIceApi();
    TraceStartStep(QStringLiteral("plug-ins looked for"));
    // Set last, so FormClose saves nothing unless the whole sequence finished.
    m_started = true;
    return true;
}

bool MainWindow::chooseProject()
{
    // ChooseStartProject gets the INI settings, the project argument and a callback that shows the
    // project chooser under the caption "Arbeta med"; no chosen project ends the start.
    const auto chosen = ChooseStartProject(
        m_ini, m_args.project, [](const QString &folder, QString &project, bool &openLast) {
            return database::SelectProject(folder, GetAppFolder(), project, openLast,
                                           QStringLiteral("Caption=Arbeta med"));
        });
    if (!chosen)
        return false;
    m_currentProject = *chosen;
    m_projectPath = ProjectFolderOf(m_ini.projectDirectory, m_currentProject);
    return true;
}

bool MainWindow::login()
{
    return RunLogin(ProgramLogo(), true, m_args.user);
}

void MainWindow::readCustomerDetails()
{
    m_aboutWeb = AboutWebText(GetClientAboutText(QStringLiteral("AboutWeb")));
    m_aboutMail = AboutMailText(GetClientAboutText(QStringLiteral("AboutMail")));
    m_aboutSupport = GetClientAboutText(QStringLiteral("AboutSupport"));
    // The chip commands and the print button editors offer only the customer's chip kinds.
    const QString mifarePrinters = MifarePrintersOf(GetClientExtra(QStringLiteral("MifarePrinters")));
    m_chipCommands->setMifareChoices(MifareExternalTypesOf(GetClientExtra(QStringLiteral("MifareExternal"))),
                                     mifarePrinters);
    m_printCommands->setMifarePrinters(mifarePrinters);
}

// A project may name the language when the program INI file names none.
void MainWindow::loadProjectLanguage()
{
    // A language from the program INI file always wins, so the project's setting is read only when
    // the INI file names none. A language found this way is also written as the program's
    // language, and formats are read again as in start().
    if (!m_ini.language.isEmpty())
        return;
    const database::SettingsStore store(*m_cards.connection());
    const QString language = store.GetSystemValue(QStringLiteral("Language"));
    if (language.isEmpty())
        return;
    const QString file = LanguageFilePathFor(GetAppFolder(), language);
    if (!QFileInfo(file).isFile())
        return;
    LoadLanguageFile(file);
    SetCurrentFormat(FormatSettings::FromSystem());
    WriteProgramLanguage(language);
}

void MainWindow::UpdateCaption()
{
    setWindowTitle(MainWindowCaption(m_currentProject, m_customerLine, m_loginLine));
}

void MainWindow::TranslateMainWindow()
{
    // Before any language is loaded and before any earlier translation, the form keeps its
    // built-in texts. Once it has been translated, every later call translates it again.
    if (!LanguageLoaded && !m_formTranslated)
        return;
    TranslateForm(this, MainWindowTranslationExclusions(), true);
    m_formTranslated = true;
    database::CardFields &fields = m_cards.fields();
    fields.defaultFieldCaptions = TranslatedDefaultFieldCaptions();
    // Field settings are reloaded only with an open database, since they are read through its
    // connection.
    if (m_cards.isOpen())
        fields.LoadFieldSettings(*m_cards.connection());
}

void MainWindow::bringToFront()
{
    // A minimized window is restored first; raise and activateWindow alone would leave it
    // minimized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The saved splitter sizes wait for a showing, when the window has been laid out at its real
    // size.
    applySplitterSizes();
    if (const auto host = m_cardView->layoutViewHost())
        printing::ArrangeLayoutView(*host);
    ui.timStart->start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void MainWindow::FormClose()
{
    // Runs once, and only after a full start: a start that ended early, or a quitWithoutSaving,
    // leaves the settings unsaved.
    if (!m_started || m_closed)
        return;
    m_closed = true;
    if (LanguageLearnMode)
        SaveLanguageFile();
    UnloadDiscoveredPlugins();
    devices::UnbindIceApi();
    SaveSettingsGroup(WindowAndListGroup);
}

void MainWindow::quitWithoutSaving()
{
    // Setting m_closed makes any later FormClose do nothing. The quit is queued, so the current
    // event finishes before the event loop ends.
    m_closed = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

} // namespace vantix::app
