#pragma once

#include <array>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace vantix {
class TuvLabel;
}
namespace vantix::layout {
class ImageControl;
}

// The components of the main window, named as the window's commands and
// its language file know them (each widget's objectName is its name here).
namespace vantix::app {

class CardCornersOverlay;
class FittedPictureBox;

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

    // Left half: search panel, view tabs, the card list and the person's cards.
    QWidget *Panel1 = nullptr;
    QWidget *paSearchRam = nullptr;
    QWidget *paSearch = nullptr;
    QWidget *paFilter = nullptr;
    std::array<TuvLabel *, 3> plFilter{};
    std::array<QComboBox *, 3> cbFilter{};
    QWidget *paSearchButtons = nullptr;
    QToolButton *btGet = nullptr;
    QToolButton *btClear = nullptr;
    QWidget *paStatus = nullptr;
    QLabel *laShow = nullptr;
    QComboBox *cbShow = nullptr;
    QWidget *paGroup = nullptr;
    QLabel *laGroup = nullptr;
    QComboBox *cbGroup = nullptr;
    QLabel *imProgLogo = nullptr;
    QTabBar *TabControl1 = nullptr;
    QSplitter *listSplitter = nullptr;
    QTableView *DBGrid1 = nullptr;
    QWidget *paPersonCardList = nullptr;
    QTableView *DBGrid2 = nullptr;
    QTreeWidget *lvDS1 = nullptr;
    QTreeWidget *lvDS2 = nullptr;

    // Right half: the card information.
    QSplitter *Splitter1 = nullptr;
    QWidget *paRight = nullptr;
    QTabWidget *pcInfo = nullptr;
    QWidget *tsPhoto = nullptr;
    QScrollArea *scIm = nullptr;
    QWidget *pFotoSign = nullptr;
    QWidget *paFoto = nullptr;
    layout::ImageControl *imFoto = nullptr;
    FittedPictureBox *pbFoto = nullptr;
    QWidget *paSign = nullptr;
    layout::ImageControl *imSign = nullptr;
    FittedPictureBox *pbSign = nullptr;
    QToolButton *btAdjustImage = nullptr;
    QToolButton *btSaveImage = nullptr;
    QWidget *tsLayout = nullptr;
    QToolButton *btFront = nullptr;
    QToolButton *btBack = nullptr;
    QToolButton *btEditLayout = nullptr;
    QToolButton *btLaySize = nullptr;
    QTreeWidget *lvRight = nullptr;
    QToolButton *btLayoutHasMag = nullptr;
    QToolButton *btLayoutHasChip = nullptr;
    QStackedWidget *nbLayout = nullptr;
    QScrollArea *scFram = nullptr;
    QScrollArea *scBak = nullptr;
    QWidget *pFram = nullptr;
    QWidget *pBak = nullptr;
    QWidget *imBgFram = nullptr;
    QWidget *imBgBak = nullptr;
    CardCornersOverlay *ImClickFront = nullptr;
    CardCornersOverlay *ImClickBack = nullptr;
    QWidget *tsAnt = nullptr;
    QToolButton *btNotePerson = nullptr;
    QLabel *laAntPers = nullptr;
    QPlainTextEdit *mAntPers = nullptr;
    QToolButton *btNoteCard = nullptr;
    QLabel *laAntKort = nullptr;
    QPlainTextEdit *mAntKort = nullptr;

    // Hidden parts kept for their roles: the status bar (its second panel
    // holds the current card's layout name) and the project selector.
    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, 2> statusPanels{};
    QWidget *Panel6 = nullptr;
    QComboBox *cbProject = nullptr;

    QTimer *tiWaitFilter = nullptr;    // 400 ms: the automatic search
    QTimer *timStart = nullptr;        // 200 ms after showing: the card view's pictures
    QTimer *timDoLayoutsLay = nullptr; // 300 ms, without a handler
};

} // namespace vantix::app
