#include "app/main_window/main_window.h"

#include "app/card_view_widgets.h"
#include "app/card_list/drop_down_combo.h"
#include "app/image_lists.h"
#include "foundation/controls/panel_controls.h"
#include "layout/elements/element_controls.h"
#include "printing/card_view/layout_controls.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The window's frame: where every component sits. The contents come from
// the other parts of the window.
namespace vantix::app {

namespace {

template <class T> T *LayoutNamed(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QWidget *LayoutPanel(QWidget *parent, const char *name)
{
    return LayoutNamed(new QWidget(parent), name);
}

QToolButton *LayoutToolButton(QWidget *parent, const char *name, const QString &caption, int image = -1)
{
    auto *button = LayoutNamed(new QToolButton(parent), name);
    button->setText(caption);
    button->setAutoRaise(true);
    if (image >= 0) {
        button->setIcon(ListImage(ImageList::Menu, image));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

QTreeWidget *InfoList(QWidget *parent, const char *name, int columns)
{
    auto *list = LayoutNamed(new QTreeWidget(parent), name);
    list->setColumnCount(columns);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    // One line of text at full height, whatever the font: frame and item margins around it.
    list->setFixedHeight(qMax(22, list->fontMetrics().height() + 10));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QTableView *Grid(QWidget *parent, const char *name)
{
    auto *grid = LayoutNamed(new QTableView(parent), name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    grid->setAlternatingRowColors(false);
    return grid;
}

// A picture box of the photo tab: a caption above the picture control,
// with the fitted drawing of the picture laid over the control.
QWidget *PicturePanel(QWidget *parent, const char *name, const char *imageName, const QString &caption,
                      layout::ImageControl *&image, FittedPictureBox *&box, const char *boxName)
{
    QWidget *panel = LayoutPanel(parent, name);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 0, 4, 4);
    column->setSpacing(0);
    auto *label = new QLabel(caption, panel);
    label->setFixedHeight(qMax(22, label->fontMetrics().height() + 4));
    column->addWidget(label);
    auto *holder = new QWidget(panel);
    auto *stack = new QStackedLayout(holder);
    stack->setStackingMode(QStackedLayout::StackAll);
    image = LayoutNamed(new layout::ImageControl(holder), imageName);
    box = LayoutNamed(new FittedPictureBox(image, holder), boxName);
    stack->addWidget(image);
    stack->addWidget(box);
    box->raise();
    column->addWidget(holder, 1);
    return panel;
}

// A card side: its panel in a scroll area, with the background picture and
// the click surface that draws the rounded corners.
QScrollArea *CardSide(QWidget *parent, const char *area, const char *panel, const char *background,
                      const char *click, QWidget *&panelOut, QWidget *&backgroundOut,
                      CardCornersOverlay *&clickOut)
{
    auto *scroll = LayoutNamed(new QScrollArea(parent), area);
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new QWidget);
    panelOut = LayoutPanel(scroll->widget(), panel);
    backgroundOut = LayoutPanel(panelOut, background);
    clickOut = LayoutNamed(new CardCornersOverlay(panelOut), click);
    return scroll;
}

} // namespace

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
    buildToolBar();

    ui.Splitter1 = LayoutNamed(new QSplitter(Qt::Horizontal, central), "Splitter1");
    outer->addWidget(ui.Splitter1, 1);

    // Left half.
    ui.Panel1 = LayoutPanel(ui.Splitter1, "Panel1");
    auto *left = new QVBoxLayout(ui.Panel1);
    left->setContentsMargins(4, 4, 2, 4);
    left->setSpacing(4);
    ui.paSearchRam = LayoutPanel(ui.Panel1, "paSearchRam");
    left->addWidget(ui.paSearchRam);
    auto *searchRow = new QHBoxLayout(ui.paSearchRam);
    searchRow->setContentsMargins(0, 0, 0, 0);
    ui.paSearch = LayoutPanel(ui.paSearchRam, "paSearch");
    searchRow->addWidget(ui.paSearch, 1);
    auto *search = new QVBoxLayout(ui.paSearch);
    search->setContentsMargins(0, 0, 0, 0);
    ui.paFilter = LayoutPanel(ui.paSearch, "paFilter");
    search->addWidget(ui.paFilter);
    auto *filters = new QGridLayout(ui.paFilter);
    filters->setContentsMargins(0, 0, 0, 0);
    const char *labelNames[] = {"plFilter1", "plFilter2", "plFilter3"};
    const char *comboNames[] = {"cbFilter1", "cbFilter2", "cbFilter3"};
    const QString labelCaptions[] = {QStringLiteral("Efternamn"), QStringLiteral("Förnamn"),
                                     QStringLiteral("Anställningsnr")};
    for (int i = 0; i < 3; ++i) {
        ui.plFilter[i] = LayoutNamed(new TuvLabel(labelCaptions[i], ui.paFilter), labelNames[i]);
        ui.cbFilter[i] = LayoutNamed(new DropDownCombo(ui.paFilter), comboNames[i]);
        ui.cbFilter[i]->setEditable(true);
        ui.cbFilter[i]->setInsertPolicy(QComboBox::NoInsert);
        ui.cbFilter[i]->setCompleter(nullptr);
        ui.plFilter[i]->setBuddy(ui.cbFilter[i]);
        filters->addWidget(ui.plFilter[i], 0, i);
        filters->addWidget(ui.cbFilter[i], 1, i);
    }
    auto *controls = new QHBoxLayout;
    search->addLayout(controls);
    ui.paSearchButtons = LayoutPanel(ui.paSearch, "paSearchButtons");
    auto *buttons = new QHBoxLayout(ui.paSearchButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    ui.btGet = LayoutToolButton(ui.paSearchButtons, "btGet", QStringLiteral("&Hämta"), ImageSearch);
    ui.btClear = LayoutToolButton(ui.paSearchButtons, "btClear", QStringLiteral("&Rensa"), ImageClear);
    buttons->addWidget(ui.btGet);
    buttons->addWidget(ui.btClear);
    controls->addWidget(ui.paSearchButtons);
    ui.paStatus = LayoutPanel(ui.paSearch, "paStatus");
    auto *status = new QHBoxLayout(ui.paStatus);
    status->setContentsMargins(0, 0, 0, 0);
    ui.laShow = LayoutNamed(new QLabel(QStringLiteral("Visa"), ui.paStatus), "laShow");
    ui.cbShow = LayoutNamed(new QComboBox(ui.paStatus), "cbShow");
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
        ui.cbShow->addItem(ListImage(ImageList::Status, viewImages[i]), views[i]);
    status->addWidget(ui.laShow);
    status->addWidget(ui.cbShow);
    controls->addWidget(ui.paStatus);
    ui.paGroup = LayoutPanel(ui.paSearch, "paGroup");
    auto *group = new QHBoxLayout(ui.paGroup);
    group->setContentsMargins(0, 0, 0, 0);
    ui.laGroup = LayoutNamed(new QLabel(QStringLiteral("Grupp"), ui.paGroup), "laGroup");
    ui.cbGroup = LayoutNamed(new DropDownCombo(ui.paGroup), "cbGroup");
    ui.cbGroup->addItem(QStringLiteral("(Alla grupper)"));
    group->addWidget(ui.laGroup);
    group->addWidget(ui.cbGroup);
    ui.paGroup->hide();
    controls->addWidget(ui.paGroup);
    controls->addStretch(1);
    ui.imProgLogo = LayoutNamed(new QLabel(ui.paSearchRam), "imProgLogo");
    ui.imProgLogo->setPixmap(QPixmap::fromImage(ProgramLogo(48)));
    searchRow->addWidget(ui.imProgLogo, 0, Qt::AlignTop);

    ui.TabControl1 = LayoutNamed(new QTabBar(ui.Panel1), "TabControl1");
    for (const char *tab : {"Allt", "Kunder", "Ansökan", "Ej klara", "Klara för tillv.", "Giltiga", "Avslag",
                            "Spärrade", "Makulerade"})
        ui.TabControl1->addTab(QString::fromUtf8(tab));
    ui.TabControl1->setExpanding(false);
    left->addWidget(ui.TabControl1);

    ui.listSplitter = LayoutNamed(new QSplitter(Qt::Vertical, ui.Panel1), "listSplitter");
    left->addWidget(ui.listSplitter, 1);
    auto *cardList = new QWidget(ui.listSplitter);
    auto *cardColumn = new QVBoxLayout(cardList);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    ui.DBGrid1 = Grid(cardList, "DBGrid1");
    ui.lvDS1 = InfoList(cardList, "lvDS1", 1);
    cardColumn->addWidget(ui.DBGrid1, 1);
    cardColumn->addWidget(ui.lvDS1);
    ui.paPersonCardList = LayoutPanel(ui.listSplitter, "paPersonCardList");
    auto *personColumn = new QVBoxLayout(ui.paPersonCardList);
    personColumn->setContentsMargins(0, 0, 0, 0);
    personColumn->setSpacing(0);
    ui.DBGrid2 = Grid(ui.paPersonCardList, "DBGrid2");
    ui.lvDS2 = InfoList(ui.paPersonCardList, "lvDS2", 6);
    personColumn->addWidget(ui.lvDS2);
    personColumn->addWidget(ui.DBGrid2, 1);
    ui.listSplitter->setStretchFactor(0, 1);
    ui.listSplitter->setStretchFactor(1, 0);

    // Right half.
    ui.paRight = LayoutPanel(ui.Splitter1, "paRight");
    auto *right = new QVBoxLayout(ui.paRight);
    right->setContentsMargins(2, 4, 4, 4);
    ui.pcInfo = LayoutNamed(new QTabWidget(ui.paRight), "pcInfo");
    right->addWidget(ui.pcInfo);

    ui.tsPhoto = LayoutPanel(ui.pcInfo, "tsPhoto");
    auto *photo = new QVBoxLayout(ui.tsPhoto);
    auto *photoTools = new QHBoxLayout;
    ui.btAdjustImage = LayoutToolButton(ui.tsPhoto, "btAdjustImage", QStringLiteral("Justera"), ImageAdjustImage);
    ui.btSaveImage = LayoutToolButton(ui.tsPhoto, "btSaveImage", QStringLiteral("Exportera"), ImageSaveImage);
    photoTools->addWidget(ui.btAdjustImage);
    photoTools->addWidget(ui.btSaveImage);
    photoTools->addStretch(1);
    photo->addLayout(photoTools);
    ui.scIm = LayoutNamed(new QScrollArea(ui.tsPhoto), "scIm");
    ui.scIm->setWidgetResizable(false);
    ui.scIm->setFrameShape(QFrame::NoFrame);
    ui.scIm->setWidget(new QWidget);
    photo->addWidget(ui.scIm, 1);
    ui.pFotoSign = LayoutPanel(ui.scIm->widget(), "pFotoSign");
    ui.paFoto = PicturePanel(ui.pFotoSign, "paFoto", "imFoto", QStringLiteral("Foto"), ui.imFoto, ui.pbFoto, "pbFoto");
    ui.paSign = PicturePanel(ui.pFotoSign, "paSign", "imSign", QStringLiteral("Signatur"), ui.imSign, ui.pbSign,
                             "pbSign");
    ui.pcInfo->addTab(ui.tsPhoto, ListImage(ImageList::Info, 0), QStringLiteral("Bild"));

    ui.tsLayout = LayoutPanel(ui.pcInfo, "tsLayout");
    auto *layoutPage = new QVBoxLayout(ui.tsLayout);
    auto *layoutTools = new QHBoxLayout;
    ui.btFront = LayoutToolButton(ui.tsLayout, "btFront", QStringLiteral("Framsida"), ImageFront);
    ui.btBack = LayoutToolButton(ui.tsLayout, "btBack", QStringLiteral("Baksida"), ImageBack);
    ui.btEditLayout = LayoutToolButton(ui.tsLayout, "btEditLayout", QStringLiteral("Ändra"), ImageEditLayout);
    ui.btLaySize = LayoutToolButton(ui.tsLayout, "btLaySize", LayoutZoomCaption(100), ImageZoom);
    ui.btLayoutHasMag = LayoutToolButton(ui.tsLayout, "btLayoutHasMag", QString(), ImageStripe);
    ui.btLayoutHasChip = LayoutToolButton(ui.tsLayout, "btLayoutHasChip", QString(), ImageChip);
    ui.btLayoutHasMag->hide();
    ui.btLayoutHasChip->hide();
    for (QToolButton *b : {ui.btFront, ui.btBack, ui.btEditLayout, ui.btLaySize, ui.btLayoutHasMag,
                           ui.btLayoutHasChip})
        layoutTools->addWidget(b);
    layoutTools->addStretch(1);
    layoutPage->addLayout(layoutTools);
    ui.lvRight = InfoList(ui.tsLayout, "lvRight", 1);
    layoutPage->addWidget(ui.lvRight);
    ui.nbLayout = LayoutNamed(new QStackedWidget(ui.tsLayout), "nbLayout");
    layoutPage->addWidget(ui.nbLayout, 1);
    ui.scFram = CardSide(ui.nbLayout, "scFram", "pFram", "imBgFram", "ImClickFront", ui.pFram, ui.imBgFram,
                         ui.ImClickFront);
    ui.scBak = CardSide(ui.nbLayout, "scBak", "pBak", "imBgBak", "ImClickBack", ui.pBak, ui.imBgBak,
                        ui.ImClickBack);
    ui.nbLayout->addWidget(ui.scFram);
    ui.nbLayout->addWidget(ui.scBak);
    ui.pcInfo->addTab(ui.tsLayout, ListImage(ImageList::Info, 1), QStringLiteral("Layout"));
    printing::SetControlTag(ui.btLaySize, 100);

    ui.tsAnt = LayoutPanel(ui.pcInfo, "tsAnt");
    auto *notes = new QVBoxLayout(ui.tsAnt);
    auto noteBlock = [&](const char *buttonName, const char *labelName, const char *memoName,
                         const QString &header, int image, QToolButton *&button, QLabel *&label,
                         QPlainTextEdit *&memo) {
        auto *row = new QHBoxLayout;
        button = LayoutToolButton(ui.tsAnt, buttonName, QString(), image);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        label = LayoutNamed(new QLabel(header, ui.tsAnt), labelName);
        row->addWidget(button);
        row->addWidget(label, 1);
        notes->addLayout(row);
        memo = LayoutNamed(new QPlainTextEdit(ui.tsAnt), memoName);
        memo->setReadOnly(true);
        notes->addWidget(memo, 1);
    };
    noteBlock("btNotePerson", "laAntPers", "mAntPers", QStringLiteral("Kund"), ImageNotePerson, ui.btNotePerson,
              ui.laAntPers, ui.mAntPers);
    noteBlock("btNoteCard", "laAntKort", "mAntKort", QStringLiteral("Tillstånd"), ImageNoteCard, ui.btNoteCard,
              ui.laAntKort, ui.mAntKort);
    ui.pcInfo->addTab(ui.tsAnt, ListImage(ImageList::Info, 3), QStringLiteral("Anteckningar"));

    ui.Splitter1->setStretchFactor(0, 1);
    ui.Splitter1->setStretchFactor(1, 0);
    ui.Splitter1->setSizes({1024 - 424, 424});

    ui.StatusBar1 = LayoutNamed(new QStatusBar(this), "StatusBar1");
    for (auto &panel : ui.statusPanels) {
        panel = new QLabel(ui.StatusBar1);
        ui.StatusBar1->addWidget(panel, 1);
    }
    setStatusBar(ui.StatusBar1);
    ui.StatusBar1->hide();
    ui.Panel6 = LayoutPanel(central, "Panel6");
    ui.cbProject = LayoutNamed(new QComboBox(ui.Panel6), "cbProject");
    ui.Panel6->hide();

    ui.tiWaitFilter = LayoutNamed(new QTimer(this), "tiWaitFilter");
    ui.tiWaitFilter->setInterval(400);
    ui.timStart = LayoutNamed(new QTimer(this), "timStart");
    ui.timStart->setInterval(200);
    ui.timStart->setSingleShot(true);
    ui.timDoLayoutsLay = LayoutNamed(new QTimer(this), "timDoLayoutsLay");
    ui.timDoLayoutsLay->setInterval(300);

    buildMenus();
    connectFrame();
}

} // namespace vantix::app
