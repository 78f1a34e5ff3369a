#pragma once

#include <array>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;

// The components of the main window's frame: the tool bar, the menus, the
// status bar and the splitter between the card list and the card view,
// named as the window's commands and its language file know them (each
// widget's objectName is its name here). The two halves hold their own
// (CardListUi, CardViewUi).
namespace vantix::app {

struct MainWindowUi
{
    // Tool bar (Panel4, ToolBar1): the command buttons and their separators.
    QWidget *Panel4 = nullptr;
    QWidget *ToolBar1 = nullptr;
    QToolButton *btImport = nullptr;
    QFrame *btImportSep = nullptr;
    QToolButton *btNew = nullptr;
    QToolButton *btEdit = nullptr;
    QToolButton *btCopy = nullptr;
    QToolButton *btDelete = nullptr;
    QFrame *btPrintSep = nullptr;
    QToolButton *btPrint = nullptr; // the print buttons follow it
    QToolButton *btPreview = nullptr;
    QFrame *btMagSep = nullptr;
    QToolButton *btMag = nullptr;
    QToolButton *btMifare = nullptr;
    QFrame *btReportSep = nullptr;
    QToolButton *btReport = nullptr;
    QFrame *sepEx = nullptr;
    QToolButton *btEx = nullptr;
    QFrame *btDeliverySep = nullptr;
    QToolButton *btDelivery = nullptr;
    QToolButton *btInvoice = nullptr;

    // Main menu.
    QMenu *miFile = nullptr; // "&Arkiv"
    QAction *miNewSelectedMain = nullptr;
    QAction *miNewNewMain = nullptr;
    QAction *miEditCard = nullptr;
    QAction *miCopyCard = nullptr;
    QAction *miDeleteCard = nullptr;
    QAction *miSelectProject = nullptr;
    QAction *miLogout = nullptr;
    QAction *miClose = nullptr;
    QMenu *miEdit = nullptr; // "&Redigera", hidden
    QAction *miUndo = nullptr;
    QAction *miCut = nullptr;
    QAction *miCopy = nullptr;
    QAction *miPaste = nullptr;
    QAction *miDelete = nullptr;
    QMenu *miOptions = nullptr; // "Al&ternativ"
    QAction *miCommonSettings = nullptr;
    QAction *miPrinterSettings = nullptr;
    QAction *miImageSettings = nullptr;
    QAction *miUsers = nullptr;
    QAction *miRights = nullptr;
    QAction *miChangePassword = nullptr;
    QAction *miReader = nullptr;
    QAction *miCoder = nullptr;
    QAction *miMifareExternal = nullptr;
    QMenu *miExtras = nullptr; // "Tillval"
    QAction *miImportApplications = nullptr;
    QAction *miEventExportSettings = nullptr;
    QMenu *miData = nullptr; // "&Data"
    QAction *miDataFieldsClient = nullptr; // "Kunduppgifter..."
    QAction *miDataFieldsPermit = nullptr; // "Tillståndsuppgifter..."
    QAction *miDataBase = nullptr;
    QMenu *miTools = nullptr; // "&Verktyg"
    QAction *miLayoutEditor = nullptr;
    QAction *miReports = nullptr;
    QAction *miImportData = nullptr;
    QAction *miReplace = nullptr;
    QMenu *miExportImages = nullptr;
    QMenu *miMaintenance = nullptr; // "Systemunderhåll"
    QAction *miViewLogSep = nullptr;
    QAction *miViewLog = nullptr;
    QAction *miExportDB = nullptr;
    QAction *miTidyUpArchive = nullptr;
    QAction *miSynchronizePersons = nullptr;
    QAction *miDeleteCardDoubles = nullptr;
    QAction *miPackDB = nullptr;
    QMenu *miHelp = nullptr; // "Hjälp"
    QAction *miHelpIndex = nullptr;
    QAction *miManual = nullptr;
    QAction *miOnlineUpdate = nullptr;
    QAction *miAbout = nullptr;

    // Drop-down and popup menus.
    QMenu *pmNew = nullptr;
    QAction *miNewSelected = nullptr;
    QAction *miNewNew = nullptr;
    QAction *miNewDefaultLast = nullptr;
    QAction *miNewDefaultSelected = nullptr;
    QAction *miNewDefaultNew = nullptr;
    QMenu *pmList = nullptr;
    QMenu *pmFilter = nullptr;
    QMenu *pmLayout = nullptr;
    QMenu *pmLaySize = nullptr;
    QMenu *pmAdjustImage = nullptr;
    QMenu *pmSaveImage = nullptr;
    QMenu *pmPrintCopy = nullptr;
    QMenu *pmMag = nullptr;
    QMenu *pmMifareExternal = nullptr;
    QMenu *pmReport = nullptr;
    QMenu *pmEx = nullptr;
    QMenu *pmDeliver = nullptr;

    // Between the card list (left) and the card view (right).
    QSplitter *Splitter1 = nullptr;

    // Hidden parts kept for their roles: the status bar (its second panel
    // holds the current card's layout name) and the project selector.
    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, 2> statusPanels{};
    QWidget *Panel6 = nullptr;
    QComboBox *cbProject = nullptr;

    QTimer *timStart = nullptr;        // 200 ms after showing: the card view's pictures
    QTimer *timDoLayoutsLay = nullptr; // 300 ms, without a handler
};

} // namespace vantix::app
