#pragma once

#include "app/commands/command_rights.h"
#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/settings/main_settings.h"
#include "app/start/program_start.h"
#include "database/card_database.h"
#include "database/main_window_services.h"

#include <QMainWindow>
#include <QSqlRecord>
#include <QString>

#include <functional>

namespace vantix::database {
struct ConversionReport;
}
namespace vantix::layout {
class Graphic;
}

// The program's one main window (Form1): it starts the program (project
// choice, login, the project's database, its settings), builds the frame
// (tool bar, menus, status bar), creates its parts and wires them together,
// and saves its settings when it closes.
//
// The parts own their widgets and their state:
//   CardListPanel (app/card_list/)   search panel, filters, views, groups, both grids
//   CardViewPanel (app/card_view/)   photo and signature, the card's sides, notes
//   command groups (app/commands/*_command_group.*): card, print, chip, device,
//     picture, tool, export, import, maintenance and option commands.
// The groups see the window only as a WindowContext (app/commands/window_context.h).
//
// The window's own files:
//   main_window.cpp            life: start-up sequence, translation, close
//   main_window_layout.cpp     the frame and where the two halves sit
//   main_window_menus.cpp      main menu, tool bar and drop-down menus
//   main_window_parts.cpp      creating the parts and wiring them together
//   main_window_project.cpp    project choice, database, opening and switching
//   main_window_settings.cpp   settings between the window and the stores
//   main_window_seams.cpp      the rights-based commands and the user restriction
//   main_window_events.cpp     record events, the selected record
//   main_window_card_panel.cpp the current card shown in both halves
//   main_window_connection.cpp the database connection change
namespace vantix::app {

class CardCommandGroup;
class CardListPanel;
class CardViewPanel;
class ChipCommandGroup;
class DeviceCommandGroup;
class ExportCommandGroup;
class ImportCommandGroup;
class MaintenanceCommandGroup;
class OptionCommandGroup;
class PictureCommandGroup;
class PrintCommandGroup;
class ToolCommandGroup;
struct CardListUi;
struct CardViewUi;
class MainWindowKeys;

// Converts an Access card database into a new database file: (Access
// file, new file) -> the report. The program uses the mdbtools converter.
using AccessDatabaseConverter = std::function<database::ConversionReport(const QString &, const QString &)>;
AccessDatabaseConverter &AccessConversion();

class MainWindow : public QMainWindow, public database::MainWindowServices, public WindowContext
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // -- Life (main_window.cpp).
    // The start-up sequence on the program's command line (a TAB list of
    // its arguments); false when the program is to end without showing the
    // window (nothing has been saved then).
    bool start();
    bool start(const QString &commandLineList);
    void TranslateMainWindow();
    // The caption from the project, the customer and the login line.
    void UpdateCaption();

    // -- What the card database calls (main_window_parts.cpp).
    void ShowCurrentCard() override;
    void ShowCurrentClient() override;
    bool ChooseFieldLayout(int &layoutMode, QString &fieldOrder) override;

    // -- Projects (main_window_project.cpp).
    bool OpenProjectDatabase();
    void OpenProject(const QString &name);
    // False when the new project could not be opened (the program then ends).
    bool SwitchProject(const QString &name);
    // "Arbeta med...".
    void miSelectProjectClick();
    // Group 1 writes the project's settings.ini first; false (reported)
    // when it could not be written.
    bool SaveSettingsGroup(int group) override;
    // The project's settings.ini from the connection values; false, with
    // the user told, when it could not be written.
    bool writeDatabaseSettings();

    // -- Settings between the window and MainSettings (main_window_settings.cpp).
    void applyWindowSettings();
    // The saved splitter sizes, applied once the window is laid out.
    void applySplitterSizes();
    void collectWindowSettings();
    void applyProjectSwitches();

    // -- Steps several commands share: rights and the user restriction
    // (main_window_seams.cpp).
    void btGetClick() override;
    // The user type's restriction and layout filter (user_db_rules.h); with
    // refresh the list is searched again when the restriction changed.
    void ApplyUserDbRules(bool refresh = false);
    void BuildRightsCatalogue();
    void ApplyUserRights();
    // The card information panel (main_window_card_panel.cpp): the card
    // view shows the person's-cards row, then the list positions and the
    // layout line follow.
    void ShowCardInfo();
    // The same for a card read already (with the rights that follow it):
    // the panels only show it.
    void ShowShownCard(const database::ShownCardReads::Showing &showing);
    // Empties the list, the person's cards, the card panel, the positions
    // and the groups without a read (another user's rules made them).
    void LetGoOfShownCards() override;
    // The card list's person's-cards row.
    int personCardRow() const override;
    // Registers a command created after the window was built (by its object
    // name, or under the rule named ruleName: print buttons pass "btPrint");
    // it takes its enabled state at once after the first login.
    bool RegisterCommandItem(QObject *item, const QString &ruleName = {}) override;
    // The connection chooser: true with answer (connection TAB user TAB
    // password TAB flag) when one was chosen.
    bool SelectDatabaseConnection(const QString &connection, const QString &user, const QString &password,
                                  QString &answer);

    // -- Record events (main_window_events.cpp).
    // Logs the event and hands the record to the event export; a failed
    // export is shown. None for the dataset is the main list's current row,
    // none for an image the window's signature and photo.
    // True when the event was logged and exported without error.
    bool RaiseCardEvent(int code, const QSqlRecord *dataset = nullptr, bool manual = false,
                        const layout::Graphic *signature = nullptr,
                        const layout::Graphic *photo = nullptr) override;
    void LogCardEvent(int code, const QSqlRecord *dataset = nullptr);
    QString FieldValuesText(const QSqlRecord *dataset = nullptr);
    // The batch dialogs and the application import get the open project.
    void handProjectToBatchWork();
    // The card list's current row and selected record.
    QSqlRecord mainListRecord() override;
    QSqlRecord GetSelectedCardDataSet() override;

    // -- The database connection (main_window_connection.cpp).
    void miDataBaseClick();

    // -- State other parts read.
    MainWindowUi ui;
    // The parts the window is made of: its two halves and its command groups.
    CardListPanel &cardList() { return *m_cardList; }
    CardViewPanel &cardView() { return *m_cardView; }
    CardCommandGroup &cardCommands() { return *m_cardCommands; }
    PrintCommandGroup &printCommands() { return *m_printCommands; }
    ChipCommandGroup &chipCommands() { return *m_chipCommands; }
    DeviceCommandGroup &deviceCommands() { return *m_deviceCommands; }
    PictureCommandGroup &pictureCommands() { return *m_pictureCommands; }
    ToolCommandGroup &toolCommands() { return *m_toolCommands; }
    ExportCommandGroup &exportCommands() { return *m_exportCommands; }
    ImportCommandGroup &importCommands() { return *m_importCommands; }
    MaintenanceCommandGroup &maintenanceCommands() { return *m_maintenanceCommands; }
    OptionCommandGroup &optionCommands() { return *m_optionCommands; }
    QWidget *dialogParent() override { return this; }
    database::CardDatabase &cards() override { return m_cards; }
    MainSettings &settings() override { return m_settings; }
    const QString &currentProject() const { return m_currentProject; }
    const QString &projectPath() const override { return m_projectPath; }
    const QString &loginLine() const { return m_loginLine; }
    // The start ended and the window may show (set by start()).
    bool started() const { return m_started; }

public slots:
    // Another start of the program asked for this window.
    void bringToFront();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The card panel, the positions and the layout line from a showing read.
    void showCardRead(const database::ShownCardReads::Showing &showing);
    // main_window.cpp
    void setDisplayOptions();
    bool chooseProject();
    bool login();
    void readCustomerDetails();
    void loadProjectLanguage();
    void FormClose();
    // Ends the program at once, saving nothing.
    void quitWithoutSaving();

    // main_window_project.cpp
    bool offerAccessConversion(const QString &accessFile);

    // main_window_layout.cpp / main_window_menus.cpp
    void buildFrame();
    const CardListUi &listUi() const;
    const CardViewUi &viewUi() const;
    void buildMenus();
    void buildToolBar();
    void connectFrame();

    // main_window_settings.cpp: the saved splitter sizes wait for the window's first showing.
    bool m_splitterSizesPending = false;

    database::CardDatabase m_cards;
    MainSettings m_settings;
    ProgramIniSettings m_ini;
    StartArguments m_args;
    QString m_currentProject;
    QString m_projectPath;
    QString m_loginLine;
    QString m_customerLine;
    QString m_aboutWeb;
    QString m_aboutMail;
    QString m_aboutSupport;
    QString m_manualFile;
    bool m_formTranslated = false;
    bool m_started = false;
    bool m_closed = false;
    bool m_pluginsSearched = false;
    MainWindowKeys *m_keys = nullptr;
    // The parts, children of the window.
    CardListPanel *m_cardList = nullptr;
    CardViewPanel *m_cardView = nullptr;
    CardCommandGroup *m_cardCommands = nullptr;
    PrintCommandGroup *m_printCommands = nullptr;
    ChipCommandGroup *m_chipCommands = nullptr;
    DeviceCommandGroup *m_deviceCommands = nullptr;
    PictureCommandGroup *m_pictureCommands = nullptr;
    ToolCommandGroup *m_toolCommands = nullptr;
    ExportCommandGroup *m_exportCommands = nullptr;
    ImportCommandGroup *m_importCommands = nullptr;
    MaintenanceCommandGroup *m_maintenanceCommands = nullptr;
    OptionCommandGroup *m_optionCommands = nullptr;
    CommandRightsTable m_commandRights;
};

} // namespace vantix::app
