/*
 * Builds the tool bar buttons and the menus of the main window, keeping each in the ui struct
 * under the object name its command uses. buildToolBar lays the buttons out in one row in a fixed
 * order and hides the optional ones. buildMenus then fills the menu bar, makes the drop-down menus
 * and attaches them to tool bar buttons and to buttons of the card view. So buildMenus must run
 * after both the tool bar and the card view panel exist. Nothing here connects a command: the
 * items only get their names, icons, check states and data.
 */
#include "app/main_window/main_window.h"

#include "app/card_view/card_view_ui.h"
#include "app/card_view_widgets.h"
#include "app/commands/card_events.h"
#include "app/image_lists.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

// The tool bar, the main menu and the drop-down menus. Each item is named
// as its command knows it; the commands are connected by the parts of the
// window that carry them out.
namespace vantix::app {

namespace {

// With the default negative image index the item gets no icon. Any other index takes its icon from
// the menu image list.
QAction *MenusItem(QMenu *menu, const char *name, const QString &caption, int image = -1)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (image >= 0)
        action->setIcon(ListImage(ImageList::Menu, image));
    return action;
}

// The menu is parented but not added anywhere; the caller places it on the bar, in another menu,
// or on a button.
QMenu *MenusSubMenu(QWidget *parent, const char *name, const QString &caption)
{
    auto *menu = new QMenu(caption, parent);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

// A sunken vertical line serves as a tool bar separator. As a widget, it can be hidden together
// with the buttons around it.
QFrame *Separator(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Every tool bar button shows its caption under a 24 by 24 icon from the menu image list and stays
// flat until the pointer is over it.
QToolButton *Command(QWidget *parent, const char *name, const QString &caption, int image)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(ListImage(ImageList::Menu, image));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    return button;
}

// With splitButton, a click on the button runs its own command and only the arrow part opens the
// menu. Without it, any click opens the menu at once.
void DropDown(QToolButton *button, QMenu *menu, bool splitButton)
{
    button->setMenu(menu);
    button->setPopupMode(splitButton ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
}

} // namespace

void MainWindow::buildToolBar()
{
    // ToolBar1 sits inside Panel4, whose layout gives it a 2-pixel margin on every side.
    ui.ToolBar1 = new QWidget(ui.Panel4);
    ui.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto *panel = new QHBoxLayout(ui.Panel4);
    panel->setContentsMargins(2, 2, 2, 2);
    panel->addWidget(ui.ToolBar1);
    auto *bar = new QHBoxLayout(ui.ToolBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(1);
    // The ampersands in captions mark Alt shortcut letters.
    QWidget *t = ui.ToolBar1;
    ui.btImport = Command(t, "btImport", QStringLiteral("Importera"), ImageImport);
    ui.btImportSep = Separator(t, "btImportSep");
    ui.btNew = Command(t, "btNew", QStringLiteral("&Nytt"), ImageNewCard);
    ui.btEdit = Command(t, "btEdit", QStringLiteral("&Ändra"), ImageEdit);
    ui.btCopy = Command(t, "btCopy", QStringLiteral("&Kopiera"), ImageCopy);
    ui.btDelete = Command(t, "btDelete", QStringLiteral("&Ta bort"), ImageDelete);
    ui.btPrintSep = Separator(t, "btPrintSep");
    ui.btPrint = Command(t, "btPrint", QStringLiteral("&Skriv ut"), ImagePrint);
    ui.btPreview = Command(t, "btPreview", QStringLiteral("Granska"), ImagePreview);
    ui.btMagSep = Separator(t, "btMagSep");
    ui.btMag = Command(t, "btMag", QStringLiteral("Magnet"), ImageMagnet);
    ui.btMifare = Command(t, "btMifare", QStringLiteral("Mifare"), ImageMifare);
    ui.btReportSep = Separator(t, "btReportSep");
    ui.btReport = Command(t, "btReport", QStringLiteral("Rapporter"), ImageReports);
    ui.sepEx = Separator(t, "sepEx");
    ui.btEx = Command(t, "btEx", QStringLiteral("Exportera"), ImageExport);
    ui.btDeliverySep = Separator(t, "btDeliverySep");
    ui.btDelivery = Command(t, "btDelivery", QStringLiteral("Leverans"), ImageDelivery);
    ui.btInvoice = Command(t, "btInvoice", QStringLiteral("Fakturera"), ImageInvoice);
    // The order of this list is the left-to-right order on the bar.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui.btImport, ui.btImportSep, ui.btNew, ui.btEdit, ui.btCopy, ui.btDelete, ui.btPrintSep, ui.btPrint,
             ui.btPreview, ui.btMagSep, ui.btMag, ui.btMifare, ui.btReportSep, ui.btReport, ui.sepEx, ui.btEx,
             ui.btDeliverySep, ui.btDelivery, ui.btInvoice})
        bar->addWidget(w);
    // The stretch keeps the buttons packed to the left when the window is wider than the bar.
    bar->addStretch(1);
    // Shown by the project's settings and the device setup.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.btImport, ui.btImportSep, ui.btMagSep, ui.btMag,
                                                       ui.btMifare, ui.sepEx, ui.btEx, ui.btDeliverySep,
                                                       ui.btDelivery, ui.btInvoice})
        w->hide();
}

void MainWindow::buildMenus()
{
    // menuBar creates the window's menu bar on its first call.
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    // Top menus are parented to the window itself and added to the bar in the order they are
    // built.
    ui.miFile = MenusSubMenu(this, "miFile", QStringLiteral("&Arkiv"));
    ui.miNewSelectedMain = MenusItem(ui.miFile, "miNewSelectedMain", QStringLiteral("Nytt tillstånd till markerad kund"),
                                ImageNewCard);
    ui.miNewNewMain = MenusItem(ui.miFile, "miNewNewMain", QStringLiteral("Nytt tillstånd till ny kund"), ImageNewPerson);
    ui.miEditCard = MenusItem(ui.miFile, "miEditCard", QStringLiteral("&Ändra"), ImageEdit);
    ui.miCopyCard = MenusItem(ui.miFile, "miCopyCard", QStringLiteral("&Kopiera"), ImageCopy);
    ui.miDeleteCard = MenusItem(ui.miFile, "miDeleteCard", QStringLiteral("&Ta bort"), ImageDelete);
    ui.miFile->addSeparator();
    ui.miSelectProject = MenusItem(ui.miFile, "miSelectProject", QStringLiteral("Arbeta med..."), ImageSelectProject);
    ui.miLogout = MenusItem(ui.miFile, "miLogout", QStringLiteral("Logga ut"));
    ui.miFile->addSeparator();
    ui.miClose = MenusItem(ui.miFile, "miClose", QStringLiteral("&Avsluta"));
    bar->addMenu(ui.miFile);

    ui.miEdit = MenusSubMenu(this, "miEdit", QStringLiteral("&Redigera"));
    ui.miUndo = MenusItem(ui.miEdit, "miUndo", QStringLiteral("Ångra"));
    ui.miCut = MenusItem(ui.miEdit, "miCut", QStringLiteral("Klipp ut"));
    ui.miCopy = MenusItem(ui.miEdit, "miCopy", QStringLiteral("Kopiera"));
    ui.miPaste = MenusItem(ui.miEdit, "miPaste", QStringLiteral("Klistra in"));
    ui.miDelete = MenusItem(ui.miEdit, "miDelete", QStringLiteral("Ta bort"));
    // The edit menu is built but its entry on the bar is hidden. addMenu returns the menu's
    // action, and that action is what gets hidden.
    bar->addMenu(ui.miEdit)->setVisible(false);

    // "&Verktyg" has Alt+V already.
    ui.miOptions = MenusSubMenu(this, "miOptions", QStringLiteral("Al&ternativ"));
    ui.miCommonSettings = MenusItem(ui.miOptions, "miCommonSettings", QStringLiteral("Inställningar..."));
    ui.miPrinterSettings = MenusItem(ui.miOptions, "miPrinterSettings", QStringLiteral("&Utskrift..."), ImagePrint);
    ui.miImageSettings = MenusItem(ui.miOptions, "miImageSettings", QStringLiteral("Bildimport..."));
    ui.miOptions->addSeparator();
    ui.miUsers = MenusItem(ui.miOptions, "miUsers", QStringLiteral("Användare"));
    ui.miRights = MenusItem(ui.miOptions, "miRights", QStringLiteral("Behörighet..."));
    ui.miChangePassword = MenusItem(ui.miOptions, "miChangePassword", QStringLiteral("Byt lösenord..."));
    ui.miOptions->addSeparator();
    ui.miReader = MenusItem(ui.miOptions, "miReader", QStringLiteral("Sök med läsare..."));
    ui.miCoder = MenusItem(ui.miOptions, "miCoder", QStringLiteral("Magnetkod..."), ImageMagnet);
    ui.miMifareExternal = MenusItem(ui.miOptions, "miMifareExternal", QStringLiteral("Mifare..."), ImageMifare);
    // Tillval is a submenu of Alternativ; its two items are added before it is attached.
    ui.miExtras = MenusSubMenu(ui.miOptions, "miExtras", QStringLiteral("Tillval"));
    ui.miImportApplications = MenusItem(ui.miExtras, "miImportApplications", QStringLiteral("Importera tillstånd..."));
    ui.miEventExportSettings =
        MenusItem(ui.miExtras, "miEventExportSettings", QStringLiteral("Exportfiler inställningar..."));
    ui.miOptions->addMenu(ui.miExtras);
    bar->addMenu(ui.miOptions);

    ui.miData = MenusSubMenu(this, "miData", QStringLiteral("&Data"));
    ui.miDataFieldsClient = MenusItem(ui.miData, "miDataFieldsClient", QStringLiteral("Kunduppgifter..."));
    ui.miDataFieldsPermit = MenusItem(ui.miData, "miDataFieldsPermit", QStringLiteral("Tillståndsuppgifter..."));
    ui.miData->addSeparator();
    ui.miDataBase = MenusItem(ui.miData, "miDataBase", QStringLiteral("Databasanslutning..."));
    bar->addMenu(ui.miData);

    ui.miTools = MenusSubMenu(this, "miTools", QStringLiteral("&Verktyg"));
    ui.miLayoutEditor = MenusItem(ui.miTools, "miLayoutEditor", QStringLiteral("&Layouteditor..."), ImageEditLayout);
    ui.miReports = MenusItem(ui.miTools, "miReports", QStringLiteral("Rapporter..."), ImageReports);
    ui.miImportData = MenusItem(ui.miTools, "miImportData", QStringLiteral("Importera data..."), ImageImport);
    ui.miReplace = MenusItem(ui.miTools, "miReplace", QStringLiteral("Ersätt..."));
    ui.miExportImages = MenusSubMenu(ui.miTools, "miExportImages", QStringLiteral("Exportera bilder"));
    ui.miTools->addMenu(ui.miExportImages);
    ui.miMaintenance = MenusSubMenu(ui.miTools, "miMaintenance", QStringLiteral("Systemunderhåll"));
    ui.miViewLog = MenusItem(ui.miMaintenance, "miViewLog", QStringLiteral("Visa logg"));
    // addSeparator returns a QAction. It is kept and named so miCommonSettingsClick can show or
    // hide it with the log item.
    ui.miViewLogSep = ui.miMaintenance->addSeparator();
    ui.miViewLogSep->setObjectName(QStringLiteral("miViewLogSep"));
    ui.miExportDB = MenusItem(ui.miMaintenance, "miExportDB", QStringLiteral("Exportera databas..."));
    ui.miSynchronizePersons = MenusItem(ui.miMaintenance, "miSynchronizePersons", QStringLiteral("Synkronisera kunder..."));
    ui.miDeleteCardDoubles =
        MenusItem(ui.miMaintenance, "miDeleteCardDoubles", QStringLiteral("Ta bort kortdubletter..."));
    // The doubled ampersand shows a literal & instead of marking a shortcut.
    ui.miPackDB = MenusItem(ui.miMaintenance, "miPackDB", QStringLiteral("Packa && reparera"));
    // Kept hidden: the archive statistics have no menu place of their own.
    ui.miTidyUpArchive = MenusItem(ui.miMaintenance, "miTidyUpArchive", QStringLiteral("Arkiv..."));
    // The item exists with its name but is never shown by this code.
    ui.miTidyUpArchive->setVisible(false);
    ui.miTools->addMenu(ui.miMaintenance);
    bar->addMenu(ui.miTools);

    ui.miHelp = MenusSubMenu(this, "miHelp", QStringLiteral("Hjälp"));
    ui.miHelpIndex = MenusItem(ui.miHelp, "miHelpIndex", QStringLiteral("Innehåll..."));
    ui.miManual = MenusItem(ui.miHelp, "miManual", QStringLiteral("Manual (pdf)"));
    ui.miOnlineUpdate = MenusItem(ui.miHelp, "miOnlineUpdate", QStringLiteral("Uppdatera online..."));
    ui.miAbout = MenusItem(ui.miHelp, "miAbout", QStringLiteral("Om"));
    bar->addMenu(ui.miHelp);

    // The "new" drop-down: which of its two items is the default, and the
    // "Standard" choices.
    ui.pmNew = MenusSubMenu(this, "pmNew", QString());
    // The same two "new" commands as in Arkiv, made again as separate actions for the drop-down.
    ui.miNewSelected =
        MenusItem(ui.pmNew, "miNewSelected", QStringLiteral("Nytt tillstånd till markerad kund"), ImageNewCard);
    ui.miNewSelected->setToolTip(QStringLiteral("Nytt tillstånd till markerad kund"));
    ui.miNewNew = MenusItem(ui.pmNew, "miNewNew", QStringLiteral("Nytt tillstånd till ny kund"), ImageNewPerson);
    ui.miNewNew->setToolTip(QStringLiteral("Nytt tillstånd"));
    QMenu *standard = MenusSubMenu(ui.pmNew, "Standard1", QStringLiteral("Standard"));
    ui.miNewDefaultLast = MenusItem(standard, "miNewDefaultLast", QStringLiteral("Senast använd"));
    ui.miNewDefaultSelected = MenusItem(standard, "miNewDefaultSelected", QStringLiteral("Nytt tillstånd till markerad kund"));
    ui.miNewDefaultNew = MenusItem(standard, "miNewDefaultNew", QStringLiteral("Nytt tillstånd"));
    // The action group makes the three default choices exclusive: checking one unchecks the
    // others. Senast använd is the one checked at start.
    auto *choices = new QActionGroup(standard);
    for (QAction *a : {ui.miNewDefaultLast, ui.miNewDefaultSelected, ui.miNewDefaultNew}) {
        a->setCheckable(true);
        choices->addAction(a);
    }
    ui.miNewDefaultLast->setChecked(true);
    ui.pmNew->addSeparator();
    ui.pmNew->addMenu(standard);
    // btNew is a split button: a click runs its own command, and the arrow opens pmNew.
    DropDown(ui.btNew, ui.pmNew, true);

    // pmList, pmFilter and pmPrintCopy are only created here and are attached to no button in this
    // code.
    ui.pmList = MenusSubMenu(this, "pmList", QString());
    ui.pmFilter = MenusSubMenu(this, "pmFilter", QString());
    ui.pmLayout = MenusSubMenu(this, "pmLayout", QString());
    // These drop-downs go on buttons of the card view, reached through viewUi, so the card view
    // panel must already exist.
    DropDown(viewUi().btEditLayout, ui.pmLayout, true);
    // The zoom menu comes ready-made from BuildLayoutZoomMenu. Its button opens it at once,
    // because that button has no command of its own.
    ui.pmLaySize = BuildLayoutZoomMenu(this);
    DropDown(viewUi().btLaySize, ui.pmLaySize, false);
    ui.pmAdjustImage = MenusSubMenu(this, "pmAdjustImage", QString());
    DropDown(viewUi().btAdjustImage, ui.pmAdjustImage, true);
    ui.pmSaveImage = MenusSubMenu(this, "pmSaveImage", QString());
    DropDown(viewUi().btSaveImage, ui.pmSaveImage, true);
    ui.pmPrintCopy = MenusSubMenu(this, "pmPrintCopy", QString());
    ui.pmMag = MenusSubMenu(this, "pmMag", QString());
    DropDown(ui.btMag, ui.pmMag, true);
    ui.pmMifareExternal = MenusSubMenu(this, "pmMifareExternal", QString());
    DropDown(ui.btMifare, ui.pmMifareExternal, true);
    ui.pmReport = MenusSubMenu(this, "pmReport", QString());
    DropDown(ui.btReport, ui.pmReport, true);
    ui.pmEx = MenusSubMenu(this, "pmEx", QString());
    // The export button's events; each item's data is its event code.
    const char *const exItems[] = {"miExNewPerson", "miExNewCard", "miExEdit",
                                   "miExDeleteCard", "miExDeletePerson", "miExPrint"};
    // Codes run from 1 to 6, and exItems[code - 1] pairs each code with its name. For example,
    // code 1 is miExNewPerson and code 6 is miExPrint. Adding an event means growing both the
    // array and the loop bound, or the index runs past the array.
    for (int code = 1; code <= 6; ++code) {
        QAction *item = MenusItem(ui.pmEx, exItems[code - 1], CardEventCaption(code));
        // Each item is checkable and carries its code as data, so a handler can read which events
        // are checked and what their codes are.
        item->setCheckable(true);
        item->setData(code);
    }
    DropDown(ui.btEx, ui.pmEx, true);
    // pmDeliver is left empty here; its two items are added by connectMaintenanceCommands.
    ui.pmDeliver = MenusSubMenu(this, "pmDeliver", QString());
    DropDown(ui.btDelivery, ui.pmDeliver, true);
}

} // namespace vantix::app
