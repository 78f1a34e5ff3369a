#pragma once

#include "app/card_list/auto_search.h"
#include "app/commands/command_rights.h"
#include "app/commands/window_context.h"
#include "app/settings/main_settings.h"
#include "app/main_window/main_window_ui.h"
#include "app/start/program_start.h"
#include "database/card_database.h"
#include "database/main_window_services.h"

#include <QList>
#include <QMainWindow>
#include <QSqlRecord>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QIcon;
class QMenu;
class QToolButton;

namespace vantix::database {
struct ConversionReport;
}
namespace vantix::layout {
class Graphic;
}

// The program's one main window (Form1): it starts the program (project
// choice, login, the project's database, its settings), holds the card
// lists and the card view, and saves its settings when it closes.
//
// The class is split by concern:
//   main_window.cpp           life: start-up sequence, translation, close
//   main_window_layout.cpp    the frame: panels, lists, card view (main_window_ui.h)
//   main_window_menus.cpp     main menu, tool bar and drop-down menus
//   main_window_project.cpp   project choice, database, opening and switching
//   main_window_settings.cpp  settings between the window and the stores
//   main_window_view.cpp      grid colours, list widths, connecting the parts
//   main_window_seams.cpp     the rights-based commands and the user restriction
//   main_window_events.cpp    record events, the selected record, the export button
//   main_window_card_panel.cpp the card information panel's list positions
//   main_window_card_list.cpp the search panel, filters, groups, the card list
//   main_window_card_commands.cpp new, edit, copy, delete, status, group, notes
//   main_window_data_fields.cpp the client and permit field setup
//   main_window_printing.cpp  print buttons and their menus
//   main_window_chip.cpp      chip units, print-button chip commands, card reader
//   main_window_options.cpp   settings, users, rights, password, help, log-out
//   main_window_connection.cpp the database connection change
//   main_window_maintenance.cpp maintenance, delivery, invoicing, application import
//   main_window_tools.cpp     layouts, replace, reports
//   main_window_import.cpp    the data import
//   main_window_devices.cpp   reader and encoder setup, stripe commands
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

    // -- What the card database calls (main_window_view.cpp).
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

    // -- The information lists and the grids' focus (main_window_view.cpp).
    void layoutListResized();
    void personGridFocusChanged(bool focused);

    // -- Steps several commands share: the search, filter and group panels
    // (main_window_card_list.cpp), print buttons and reader (main_window_printing.cpp,
    // main_window_chip.cpp), the report menu (main_window_tools.cpp), rights and the
    // user restriction (main_window_seams.cpp).
    void btGetClick() override;
    void UpdateGroupPanel();
    void BuildFilterMenu();
    void RebuildPrintButtons();
    void BuildReportMenu();
    void OpenReader();
    // The user type's restriction and layout filter (user_db_rules.h); with
    // refresh the list is searched again when the restriction changed.
    void ApplyUserDbRules(bool refresh = false);
    void BuildRightsCatalogue();
    void ApplyUserRights();
    // The card information panel (main_window_card_panel.cpp): the card
    // view shows the person's-cards row, then the list positions and the
    // layout line follow.
    void ShowCardInfo();
    int personCardRow() const override;
    // Registers a command created after the window was built (by its object
    // name, or under the rule named ruleName: print buttons pass "btPrint");
    // it takes its enabled state at once after the first login.
    bool RegisterCommandItem(QObject *item, const QString &ruleName = {}) override;
    void UpdateNewButtonDefault();
    void UpdateExportButton();
    // The column a filter field searches ("" all fields, a column, or
    // "Period:" and a column).
    void SetFilterColumn(int filter, const QString &column);
    QString FilterColumn(int filter) const;
    // The connection chooser: true with answer (connection TAB user TAB
    // password TAB flag) when one was chosen.
    bool SelectDatabaseConnection(const QString &connection, const QString &user, const QString &password,
                                  QString &answer);

    // -- Record events and the export button (main_window_events.cpp).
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
    // The main list's current row; empty when the list has none.
    QSqlRecord mainListRecord() override;
    // The record the card, print and chip commands act on: the main list's
    // current row, or the person's-cards row when that grid has the focus
    // and shows another card. Empty when there is none.
    QSqlRecord GetSelectedCardDataSet() override;
    void pmExPopup();
    void miExEditClick(QAction *item);
    void btExClick();
    void miTidyUpArchiveClick();
    void miEventExportSettingsClick();

    // -- Settings, users, help and log-out commands (main_window_options.cpp).
    void connectOptionCommands();
    void miCommonSettingsClick();
    void miUsersClick();
    void miRightsClick();
    void miChangePasswordClick();
    void miAboutClick();
    void miOnlineUpdateClick();
    void miManualClick();
    void miLogoutClick();
    // Opening "&Data": packing is offered for a database that can be packed.
    void miDataClick();

    // -- The database connection (main_window_connection.cpp).
    void miDataBaseClick();

    // -- Maintenance, delivery, invoicing and application import (main_window_maintenance.cpp).
    void connectMaintenanceCommands();
    void miExportDBClick();
    void miDeleteCardDoublesClick();
    void miSynchronizePersonsClick();
    void miViewLogClick();
    void miPackDBClick();
    void btDeliveryClick();
    void miDeliveredNowClick();
    void btInvoiceClick();
    void miImportApplicationsClick();
    void btImportClick();

    // -- Layouts, replace and reports (main_window_tools.cpp).
    void connectToolCommands();
    void miLayoutEditorClick();
    void miEditLayoutClick();
    void pmLayoutPopup();
    void miReplaceClick();
    void miReportsClick();
    void runReportItem(QAction *item);

    // -- The data import (main_window_import.cpp).
    void miImportDataClick();

    // -- Card reader, stripe encoder and the edit menu (main_window_devices.cpp).
    void connectDeviceCommands();
    void miReaderClick();
    void miCoderClick();
    void miMagEncodeClick();
    void miMagReadClick();
    void miMagResetClick();
    void miEditClick();
    // Opens the encoder unless it is open; false, told, when the port fails.
    bool openMagEncoder();

    // -- Printing from the window (main_window_printing.cpp).
    // Prints (2) or previews (1, 11 the back) the selected record; true
    // when the card was printed or previewed. Nothing while a print runs.
    bool PrintCurrentCard(int printMode, int buttonIndex, int copyMode);
    // The pressed print button's drop-down (PrintButtonUnderMouse first).
    void pmPrintCopyPopup();
    void setPrintButtonUnderMouse(int button) { m_printButtonUnderMouse = button; }
    int printButtonForMenu() const { return m_printButtonForMenu; }
    void miPrintAllClick();
    void miPrintAllReadyForPrintClick();
    // The button editor for one print button; rebuilds and saves on a change.
    void editPrintButton(int index);
    void miPrinterSettingsClick();
    // The print tool buttons after btPrint, in button order.
    QList<QToolButton *> printToolButtons() const;
    QMenu *printButtonsMenu() const { return m_pmPrintButtons; }
    QMenu *printButtonsPreviewMenu() const { return m_pmPrintButtonsPreview; }

    // -- Chip, reader and device commands (main_window_chip.cpp).
    void miMifareExternalClick();
    // The chip settings dialog for one print button (the button editor's callback).
    bool EditButtonChipSettings(QString &settings);
    void btMifareClick();
    void pmMifareExternalPopup();
    void miMifareExternalReadChipClick();
    void miMifareExternalClearChipClick();
    void miMifareExternalShowChiplayoutClick();
    void miPrintMifareClick();
    // tag 0 read the id and encode, 1 read the id, 2 encode.
    void miPrintMifareReadIDEncodeClick(int tag);
    void miPrintMifareReadChipClick();
    void miPrintMifareClearChipClick();
    void miPrintMifareShowChipLayoutClick();
    // One reading of the card reader.
    void ReaderDataReceived(const QString &reading);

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
    const ProgramIniSettings &programIni() const { return m_ini; }
    const QString &currentProject() const { return m_currentProject; }
    const QString &projectPath() const override { return m_projectPath; }
    const QString &loginLine() const { return m_loginLine; }
    const QString &customerLine() const { return m_customerLine; }
    const QString &aboutWeb() const { return m_aboutWeb; }
    const QString &aboutMail() const { return m_aboutMail; }
    const QString &aboutSupport() const { return m_aboutSupport; }
    const QString &mifareExternalTypes() const { return m_mifareExternalTypes; }
    const QString &mifarePrinters() const { return m_mifarePrinters; }
    const QString &manualFile() const { return m_manualFile; }
    const StartArguments &startArguments() const { return m_args; }
    // The start ended and the window may show (set by start()).
    bool started() const { return m_started; }

public slots:
    // Another start of the program asked for this window.
    void bringToFront();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // main_window.cpp
    void setDisplayOptions();
    bool chooseProject();
    bool login();
    void readCustomerDetails();
    void loadProjectLanguage();
    void FormClose();
    // Ends the program at once, saving nothing.
    void quitWithoutSaving();

    // main_window_card_panel.cpp
    void showListPositions();

    // main_window_project.cpp
    bool offerAccessConversion(const QString &accessFile);

    // main_window_layout.cpp / main_window_menus.cpp
    void buildFrame();
    const CardListUi &listUi() const;
    const CardViewUi &viewUi() const;
    void buildMenus();
    void buildToolBar();
    void connectFrame();

    // -- Printing from the window (main_window_printing.cpp).
    void connectPrintCommands();
    void setPrintButtonsEnabled(bool enabled);
    void requeryOtherList(bool fromPersonCards);
    void printFromTag(QAction *item, bool preview);
    QAction *addPrintItem(QMenu *menu, const QString &caption, const QIcon &image, int tag, bool preview);
    int previewMode() const;
    int m_printButtonUnderMouse = 0;
    int m_printButtonForMenu = -1;
    bool m_printing = false;
    bool m_splitterSizesPending = false;
    QMenu *m_pmPrintButtons = nullptr;
    QMenu *m_pmPrintButtonsPreview = nullptr;
    QAction *m_miPreview = nullptr;
    QAction *m_miPrint = nullptr;
    QAction *m_miPrintPreview = nullptr;

    // -- Chip, reader and device commands (main_window_chip.cpp).
    void connectChipCommands();
    QString cardColumnList();
    QString chipLayoutOfCurrentCard();
    bool fillFieldTableFromSelected();
    bool storeChipId(const QString &field, const QString &uid, bool logged);
    void printButtonChipStation(bool clear);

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
    QString m_mifareExternalTypes;
    QString m_mifarePrinters;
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

    // -- The card list: search panel, groups, grids (main_window_card_list.cpp).
public:
    // Reopens the list with the controls as last searched, staying on the
    // current card.
    void RequeryKeepingPosition();
    void btClearClick();
    void FillGroupList();
    bool groupListFilled() const { return m_groupListFilled; }
    void invalidateGroupList() { m_groupListFilled = false; }
    // The filter field's drop-down: its values, or the period dialog.
    bool cbFilterDropDown(int filter);
    void PickFilterPeriod(int filter);
    void plFilterClick(int filter);
    void HighlightSortColumn();
    void DBGrid1TitleClick(int logicalColumn);
    // The automatic search's delay (tests give their own clock).
    void setSearchDelay(std::unique_ptr<SearchDelay> delay);
    AutoSearch &autoSearch() { return *m_autoSearch; }

private:
    void connectCardList();
    // Reloads with nothing firing, the grids set up around it.
    void reloadCardList(const std::function<void()> &reload);
    // Shows the card list's current row in the grid, then its person's
    // cards and the card.
    void showCurrentListRow();
    void cbGroupDropDown();
    void DBGrid1ColumnMoved(int logical, int oldVisual, int newVisual);
    bool m_listReloading = false;
    bool m_groupListFilled = false;
    bool m_columnMoving = false;
    int m_filterMenuFilter = 0;
    std::unique_ptr<SearchDelay> m_searchDelay;
    std::unique_ptr<AutoSearch> m_autoSearch;

    // -- Card commands: new, edit, copy, delete, status, group, notes (main_window_card_commands.cpp).
public:
    // From the button (null) or one of the "new" menu items.
    void btNewClick(QAction *from = nullptr);
    void UpdateNewButtonDefault(QAction *chosen);
    void btEditClick();
    void btCopyClick();
    void btDeleteClick();
    void miStatusClick(QAction *item);
    void miProdStatusClick(QAction *item);
    void miMoveToGroupClick(QAction *item);
    void mAntPersDblClick();
    void mAntKortDblClick();
    void pmListPopup();

private:
    void connectCardCommands();
    void buildListMenu();
    // Sets one column of the main list's current card; true when it changed
    // and was stored.
    bool changeCurrentCard(const QString &column, const QVariant &value);
    // The card's record as the list shows it, else as stored.
    QSqlRecord cardRecord(qint64 cardId);
    void updateNotesTabImage();

    // -- Data-field setup of client and permit fields (main_window_data_fields.cpp).
public:
    void miDataFieldsClientClick();
    void miDataFieldsPermitClick();

private:
    // Labels, hidden columns and the editor's input order after OK.
    void takeDataFieldResults(int &inputLayout, QString &inputFieldOrder);
};

} // namespace vantix::app
