/*
 * Sets up and drives the window's views. connectFrame binds the two grids to the card database's
 * models, installs the window as event filter on the person-card grid and the three information
 * lists, and then calls the command groups' connect functions. eventFilter sends focus changes of
 * the person-card grid to personGridFocusChanged, which swaps the two grids' colours, and resizes
 * of the lists to layoutListResized, which recomputes column widths. ShowCurrentCard and
 * ShowCurrentClient refresh the card display and the command rights, and ShowCurrentCard does
 * nothing while m_listReloading is set.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/card_view_widgets.h"
#include "app/card_editor/field_layout_dialog.h"
#include "app/commands/picture_command_group.h"
#include "layout/elements/element_controls.h"
#include "printing/card_view/layout_controls.h"
#include "printing/card_view/layout_view.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// The window's views: the two grids and their colours, the widths of the
// information lists, and the wiring of the window's parts.
namespace vantix::app {

void MainWindow::connectFrame()
{
    // The models are set before the list and command wiring that follows uses them.
    listUi().DBGrid1->setModel(&m_cards.cardList());
    listUi().DBGrid2->setModel(&m_cards.personCards());
    connectCardList();
    connectCardCommands();
    // The window filters these widgets itself; eventFilter below handles their focus and resize
    // events.
    listUi().DBGrid2->installEventFilter(this);
    for (QTreeWidget *list : {listUi().lvDS1, listUi().lvDS2, viewUi().lvRight})
        list->installEventFilter(this);
    // What the card view shows of a card on the frame.
    connect(m_cardView, &CardViewPanel::magTrackHintChanged, ui.btMag, &QToolButton::setToolTip);
    // The status bar's second panel shows the name of the layout the card view shows.
    connect(m_cardView, &CardViewPanel::layoutShown, ui.statusPanels[1], &QLabel::setText);

    connect(ui.miSelectProject, &QAction::triggered, this, &MainWindow::miSelectProjectClick);
    connect(ui.miClose, &QAction::triggered, this, &QWidget::close);
    connect(ui.pmLaySize, &QMenu::triggered, this,
            [this](QAction *item) { m_cardView->setLayoutZoom(item->data().toInt()); });
    connect(ui.pmEx, &QMenu::aboutToShow, this, &MainWindow::pmExPopup);
    connect(ui.pmEx, &QMenu::triggered, this, &MainWindow::miExEditClick);
    connect(ui.btEx, &QToolButton::clicked, this, &MainWindow::btExClick);
    connect(ui.miEventExportSettings, &QAction::triggered, this, &MainWindow::miEventExportSettingsClick);
    connect(ui.miTidyUpArchive, &QAction::triggered, this, &MainWindow::miTidyUpArchiveClick);
    connectPrintCommands();
    connectChipCommands();
    // The picture commands get their column list and main grid through callbacks, so each call
    // reads the current values. The group is parented to the window.
    m_pictureCommands = new PictureCommandGroup(
        *this, ui, *m_cardView,
        {.cardColumnList = [this] { return cardColumnList(); }, .mainGrid = [this] { return listUi().DBGrid1; }},
        this);
    // When timStart fires, the layout view's images are refreshed if a layout view host exists.
    connect(ui.timStart, &QTimer::timeout, this, [this] {
        if (const auto host = m_cardView->layoutViewHost())
            printing::RefreshLayoutViewImages(*host, true, true);
    });
    connectOptionCommands();
    connectMaintenanceCommands();
    connectToolCommands();
    connectDeviceCommands();
}

void MainWindow::ShowCurrentCard()
{
    // A reload ends with one explicit refresh.
    if (m_listReloading)
        return;
    // The card is shown before the rights are applied, because ApplyUserRights looks at whether
    // the person's cards list has a card.
    ShowCardInfo();
    ApplyUserRights();
}

// The client line shows nothing more than a cleared stripe hint.
void MainWindow::ShowCurrentClient()
{
    // The stripe hint is cleared only with an open database; the rights are applied in both cases.
    if (m_cards.isOpen())
        m_cardView->ClearMagTrackInfo();
    ApplyUserRights();
}

// The data-field dialog reaches the card editor's input-field layout chooser here.
bool MainWindow::ChooseFieldLayout(int &layoutMode, QString &fieldOrder)
{
    return app::ChooseFieldLayout(layoutMode, fieldOrder);
}

void MainWindow::layoutListResized()
{
    const int ds1 = listUi().lvDS1->viewport()->width();
    QList<int> widths;
    for (int c = 0; c < listUi().lvDS1->columnCount(); ++c)
        widths << listUi().lvDS1->columnWidth(c);
    // The first column of lvDS1 is fixed at 100, and FillLastColumn fits the rest to the viewport
    // width.
    if (!widths.isEmpty())
        widths.front() = 100;
    widths = FillLastColumn(widths, ds1);
    for (int c = 0; c < widths.size(); ++c)
        listUi().lvDS1->setColumnWidth(c, widths[c]);
    const std::array<int, 6> ds2 = PersonCardsColumnWidths(listUi().lvDS2->viewport()->width());
    // The loop stops at the shorter of the six widths and the list's columns. A width of 0 hides
    // its column.
    for (int c = 0; c < int(ds2.size()) && c < listUi().lvDS2->columnCount(); ++c) {
        listUi().lvDS2->setColumnWidth(c, ds2[std::size_t(c)]);
        listUi().lvDS2->setColumnHidden(c, ds2[std::size_t(c)] == 0);
    }
    // lvRight's single column spans the whole viewport.
    viewUi().lvRight->setColumnWidth(0, viewUi().lvRight->viewport()->width());
}

// While the person's cards have the focus they take the window colour and
// the card list the button face; leaving swaps back and reloads the
// person's cards.
void MainWindow::personGridFocusChanged(bool focused)
{
    QPalette person = listUi().DBGrid2->palette();
    QPalette cards = listUi().DBGrid1->palette();
    // Both colours come from the window's own palette, so the two grids swap between the same pair
    // of colours.
    const QColor window = palette().color(QPalette::Base);
    const QColor face = palette().color(QPalette::Button);
    person.setColor(QPalette::Base, focused ? window : face);
    cards.setColor(QPalette::Base, focused ? face : window);
    listUi().DBGrid2->setPalette(person);
    listUi().DBGrid1->setPalette(cards);
    // The person's cards are reloaded only on losing the focus and only with an open database.
    if (!focused && m_cards.isOpen())
        showCurrentListRow();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == listUi().DBGrid2 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        personGridFocusChanged(event->type() == QEvent::FocusIn);
    else if (event->type() == QEvent::Resize &&
             (watched == listUi().lvDS1 || watched == listUi().lvDS2 || watched == viewUi().lvRight))
        layoutListResized();
    // Every event is still passed on, so the grids and lists get their own focus and resize
    // handling.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vantix::app
