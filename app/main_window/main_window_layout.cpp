/*
 * Builds the main window's frame in a fixed order. The tool bar panel sits on top, and below it a
 * horizontal splitter holds the card list and card view panels. Next come a hidden status bar, a
 * hidden panel with the project combo box, and two timers; the menus and the connections are made
 * last. listUi and viewUi reach into the panels made here, so they are valid only after buildFrame
 * has run.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/frame_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

// The window's frame: where every component sits. The contents come from
// the other parts of the window.
namespace vantix::app {

void MainWindow::buildFrame()
{
    setObjectName(QStringLiteral("Form1"));
    resize(1024, 576);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ui.Panel4 = LayoutPanel(central, "Panel4");
    outer->addWidget(ui.Panel4);
    // The tool bar is laid out inside Panel4, so Panel4 must exist first.
    buildToolBar();

    ui.Splitter1 = LayoutNamed(new QSplitter(Qt::Horizontal, central), "Splitter1");
    // Stretch 1 gives the splitter all the height left below the tool bar panel.
    outer->addWidget(ui.Splitter1, 1);

    m_cardList = new CardListPanel(m_cards, m_settings, ui.Splitter1);
    m_cardView = new CardViewPanel(m_cards, ui.Splitter1);

    // The list takes any extra width and the view keeps its own. At the starting width of 1024,
    // the view gets 424 pixels and the list 600.
    ui.Splitter1->setStretchFactor(0, 1);
    ui.Splitter1->setStretchFactor(1, 0);
    ui.Splitter1->setSizes({1024 - 424, 424});

    ui.StatusBar1 = LayoutNamed(new QStatusBar(this), "StatusBar1");
    for (auto &panel : ui.statusPanels) {
        panel = new QLabel(ui.StatusBar1);
        ui.StatusBar1->addWidget(panel, 1);
    }
    // The status bar is installed with one stretching label for each entry of statusPanels, and
    // then hidden.
    setStatusBar(ui.StatusBar1);
    ui.StatusBar1->hide();
    ui.Panel6 = LayoutPanel(central, "Panel6");
    ui.cbProject = LayoutNamed(new QComboBox(ui.Panel6), "cbProject");
    ui.Panel6->hide();

    ui.timStart = LayoutNamed(new QTimer(this), "timStart");
    ui.timStart->setInterval(200);
    ui.timStart->setSingleShot(true);
    ui.timDoLayoutsLay = LayoutNamed(new QTimer(this), "timDoLayoutsLay");
    ui.timDoLayoutsLay->setInterval(300);

    // Menus come after the panels because buildMenus attaches drop-downs to buttons of the card
    // view.
    buildMenus();
    connectFrame();
}

const CardListUi &MainWindow::listUi() const
{
    return m_cardList->ui();
}

const CardViewUi &MainWindow::viewUi() const
{
    return m_cardView->ui();
}

} // namespace vantix::app
