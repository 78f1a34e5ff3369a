#include "app/card_list/card_list_panel.h"

#include "app/card_list/drop_down_combo.h"
#include "app/frame_widgets.h"
#include "app/image_lists.h"
#include "foundation/controls/panel_controls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::app {

CardListPanel::CardListPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    auto *left = new QVBoxLayout(this);
    left->setContentsMargins(4, 4, 2, 4);
    left->setSpacing(4);
    m_ui.paSearchRam = LayoutPanel(this, "paSearchRam");
    left->addWidget(m_ui.paSearchRam);
    auto *searchRow = new QHBoxLayout(m_ui.paSearchRam);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_ui.paSearch = LayoutPanel(m_ui.paSearchRam, "paSearch");
    searchRow->addWidget(m_ui.paSearch, 1);
    auto *search = new QVBoxLayout(m_ui.paSearch);
    search->setContentsMargins(0, 0, 0, 0);
    m_ui.paFilter = LayoutPanel(m_ui.paSearch, "paFilter");
    search->addWidget(m_ui.paFilter);
    auto *filters = new QGridLayout(m_ui.paFilter);
    filters->setContentsMargins(0, 0, 0, 0);
    const char *labelNames[] = {"plFilter1", "plFilter2", "plFilter3"};
    const char *comboNames[] = {"cbFilter1", "cbFilter2", "cbFilter3"};
    const QString labelCaptions[] = {QStringLiteral("Efternamn"), QStringLiteral("Förnamn"),
                                     QStringLiteral("Anställningsnr")};
    for (int i = 0; i < 3; ++i) {
        m_ui.plFilter[i] = LayoutNamed(new TuvLabel(labelCaptions[i], m_ui.paFilter), labelNames[i]);
        m_ui.cbFilter[i] = LayoutNamed(new DropDownCombo(m_ui.paFilter), comboNames[i]);
        m_ui.cbFilter[i]->setEditable(true);
        m_ui.cbFilter[i]->setInsertPolicy(QComboBox::NoInsert);
        m_ui.cbFilter[i]->setCompleter(nullptr);
        m_ui.plFilter[i]->setBuddy(m_ui.cbFilter[i]);
        filters->addWidget(m_ui.plFilter[i], 0, i);
        filters->addWidget(m_ui.cbFilter[i], 1, i);
    }
    auto *controls = new QHBoxLayout;
    search->addLayout(controls);
    m_ui.paSearchButtons = LayoutPanel(m_ui.paSearch, "paSearchButtons");
    auto *buttons = new QHBoxLayout(m_ui.paSearchButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_ui.btGet = LayoutToolButton(m_ui.paSearchButtons, "btGet", QStringLiteral("&Hämta"), ImageSearch);
    m_ui.btClear = LayoutToolButton(m_ui.paSearchButtons, "btClear", QStringLiteral("&Rensa"), ImageClear);
    buttons->addWidget(m_ui.btGet);
    buttons->addWidget(m_ui.btClear);
    controls->addWidget(m_ui.paSearchButtons);
    m_ui.paStatus = LayoutPanel(m_ui.paSearch, "paStatus");
    auto *status = new QHBoxLayout(m_ui.paStatus);
    status->setContentsMargins(0, 0, 0, 0);
    m_ui.laShow = LayoutNamed(new QLabel(QStringLiteral("Visa"), m_ui.paStatus), "laShow");
    m_ui.cbShow = LayoutNamed(new QComboBox(m_ui.paStatus), "cbShow");
    const QString views[] = {QStringLiteral("Allt"),
                             QStringLiteral("Kunder"),
                             QStringLiteral("Ansökningar"),
                             QStringLiteral("Ej klara för tillv."),
                             QStringLiteral("Klara för tillv."),
                             QStringLiteral("Tillverkade"),
                             QStringLiteral("Avslag"),
                             QStringLiteral("Spärrade"),
                             QStringLiteral("Makulerade")};
    const int viewImages[] = {0, 0, 5, 2, 2, 1, 6, 3, 4};
    for (int i = 0; i < 9; ++i)
        m_ui.cbShow->addItem(ListImage(ImageList::Status, viewImages[i]), views[i]);
    status->addWidget(m_ui.laShow);
    status->addWidget(m_ui.cbShow);
    controls->addWidget(m_ui.paStatus);
    m_ui.paGroup = LayoutPanel(m_ui.paSearch, "paGroup");
    auto *group = new QHBoxLayout(m_ui.paGroup);
    group->setContentsMargins(0, 0, 0, 0);
    m_ui.laGroup = LayoutNamed(new QLabel(QStringLiteral("Grupp"), m_ui.paGroup), "laGroup");
    m_ui.cbGroup = LayoutNamed(new DropDownCombo(m_ui.paGroup), "cbGroup");
    m_ui.cbGroup->addItem(QStringLiteral("(Alla grupper)"));
    group->addWidget(m_ui.laGroup);
    group->addWidget(m_ui.cbGroup);
    m_ui.paGroup->hide();
    controls->addWidget(m_ui.paGroup);
    controls->addStretch(1);
    m_ui.imProgLogo = LayoutNamed(new QLabel(m_ui.paSearchRam), "imProgLogo");
    m_ui.imProgLogo->setPixmap(QPixmap::fromImage(ProgramLogo(48)));
    searchRow->addWidget(m_ui.imProgLogo, 0, Qt::AlignTop);


    m_ui.TabControl1 = LayoutNamed(new QTabBar(this), "TabControl1");
    for (const char *tab : {"Allt", "Kunder", "Ansökan", "Ej klara", "Klara för tillv.", "Giltiga", "Avslag",
                            "Spärrade", "Makulerade"})
        m_ui.TabControl1->addTab(QString::fromUtf8(tab));
    m_ui.TabControl1->setExpanding(false);
    left->addWidget(m_ui.TabControl1);

    m_ui.listSplitter = LayoutNamed(new QSplitter(Qt::Vertical, this), "listSplitter");
    left->addWidget(m_ui.listSplitter, 1);
    auto *cardList = new QWidget(m_ui.listSplitter);
    auto *cardColumn = new QVBoxLayout(cardList);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    m_ui.DBGrid1 = Grid(cardList, "DBGrid1");
    m_ui.lvDS1 = InfoList(cardList, "lvDS1", 1);
    cardColumn->addWidget(m_ui.DBGrid1, 1);
    cardColumn->addWidget(m_ui.lvDS1);
    m_ui.paPersonCardList = LayoutPanel(m_ui.listSplitter, "paPersonCardList");
    auto *personColumn = new QVBoxLayout(m_ui.paPersonCardList);
    personColumn->setContentsMargins(0, 0, 0, 0);
    personColumn->setSpacing(0);
    m_ui.DBGrid2 = Grid(m_ui.paPersonCardList, "DBGrid2");
    m_ui.lvDS2 = InfoList(m_ui.paPersonCardList, "lvDS2", 6);
    personColumn->addWidget(m_ui.lvDS2);
    personColumn->addWidget(m_ui.DBGrid2, 1);
    m_ui.listSplitter->setStretchFactor(0, 1);
    m_ui.listSplitter->setStretchFactor(1, 0);


    m_ui.tiWaitFilter = LayoutNamed(new QTimer(this), "tiWaitFilter");
    m_ui.tiWaitFilter->setInterval(400);
}

} // namespace vantix::app
