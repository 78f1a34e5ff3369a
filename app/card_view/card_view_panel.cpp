#include "app/card_view/card_view_panel.h"

#include "app/card_view_widgets.h"
#include "app/frame_widgets.h"
#include "app/image_lists.h"
#include "layout/elements/element_controls.h"
#include "printing/card_view/layout_controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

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

CardViewPanel::CardViewPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paRight"));
    auto *right = new QVBoxLayout(this);
    right->setContentsMargins(2, 4, 4, 4);
    m_ui.pcInfo = LayoutNamed(new QTabWidget(this), "pcInfo");
    right->addWidget(m_ui.pcInfo);

    m_ui.tsPhoto = LayoutPanel(m_ui.pcInfo, "tsPhoto");
    auto *photo = new QVBoxLayout(m_ui.tsPhoto);
    auto *photoTools = new QHBoxLayout;
    m_ui.btAdjustImage = LayoutToolButton(m_ui.tsPhoto, "btAdjustImage", QStringLiteral("Justera"), ImageAdjustImage);
    m_ui.btSaveImage = LayoutToolButton(m_ui.tsPhoto, "btSaveImage", QStringLiteral("Exportera"), ImageSaveImage);
    photoTools->addWidget(m_ui.btAdjustImage);
    photoTools->addWidget(m_ui.btSaveImage);
    photoTools->addStretch(1);
    photo->addLayout(photoTools);
    m_ui.scIm = LayoutNamed(new QScrollArea(m_ui.tsPhoto), "scIm");
    m_ui.scIm->setWidgetResizable(false);
    m_ui.scIm->setFrameShape(QFrame::NoFrame);
    m_ui.scIm->setWidget(new QWidget);
    photo->addWidget(m_ui.scIm, 1);
    m_ui.pFotoSign = LayoutPanel(m_ui.scIm->widget(), "pFotoSign");
    m_ui.paFoto = PicturePanel(m_ui.pFotoSign, "paFoto", "imFoto", QStringLiteral("Foto"), m_ui.imFoto, m_ui.pbFoto, "pbFoto");
    m_ui.paSign = PicturePanel(m_ui.pFotoSign, "paSign", "imSign", QStringLiteral("Signatur"), m_ui.imSign, m_ui.pbSign,
                             "pbSign");
    m_ui.pcInfo->addTab(m_ui.tsPhoto, ListImage(ImageList::Info, 0), QStringLiteral("Bild"));

    m_ui.tsLayout = LayoutPanel(m_ui.pcInfo, "tsLayout");
    auto *layoutPage = new QVBoxLayout(m_ui.tsLayout);
    auto *layoutTools = new QHBoxLayout;
    m_ui.btFront = LayoutToolButton(m_ui.tsLayout, "btFront", QStringLiteral("Framsida"), ImageFront);
    m_ui.btBack = LayoutToolButton(m_ui.tsLayout, "btBack", QStringLiteral("Baksida"), ImageBack);
    m_ui.btEditLayout = LayoutToolButton(m_ui.tsLayout, "btEditLayout", QStringLiteral("Ändra"), ImageEditLayout);
    m_ui.btLaySize = LayoutToolButton(m_ui.tsLayout, "btLaySize", LayoutZoomCaption(100), ImageZoom);
    m_ui.btLayoutHasMag = LayoutToolButton(m_ui.tsLayout, "btLayoutHasMag", QString(), ImageStripe);
    m_ui.btLayoutHasChip = LayoutToolButton(m_ui.tsLayout, "btLayoutHasChip", QString(), ImageChip);
    m_ui.btLayoutHasMag->hide();
    m_ui.btLayoutHasChip->hide();
    for (QToolButton *b : {m_ui.btFront, m_ui.btBack, m_ui.btEditLayout, m_ui.btLaySize, m_ui.btLayoutHasMag,
                           m_ui.btLayoutHasChip})
        layoutTools->addWidget(b);
    layoutTools->addStretch(1);
    layoutPage->addLayout(layoutTools);
    m_ui.lvRight = InfoList(m_ui.tsLayout, "lvRight", 1);
    layoutPage->addWidget(m_ui.lvRight);
    m_ui.nbLayout = LayoutNamed(new QStackedWidget(m_ui.tsLayout), "nbLayout");
    layoutPage->addWidget(m_ui.nbLayout, 1);
    m_ui.scFram = CardSide(m_ui.nbLayout, "scFram", "pFram", "imBgFram", "ImClickFront", m_ui.pFram, m_ui.imBgFram,
                         m_ui.ImClickFront);
    m_ui.scBak = CardSide(m_ui.nbLayout, "scBak", "pBak", "imBgBak", "ImClickBack", m_ui.pBak, m_ui.imBgBak,
                        m_ui.ImClickBack);
    m_ui.nbLayout->addWidget(m_ui.scFram);
    m_ui.nbLayout->addWidget(m_ui.scBak);
    m_ui.pcInfo->addTab(m_ui.tsLayout, ListImage(ImageList::Info, 1), QStringLiteral("Layout"));
    printing::SetControlTag(m_ui.btLaySize, 100);

    m_ui.tsAnt = LayoutPanel(m_ui.pcInfo, "tsAnt");
    auto *notes = new QVBoxLayout(m_ui.tsAnt);
    auto noteBlock = [&](const char *buttonName, const char *labelName, const char *memoName,
                         const QString &header, int image, QToolButton *&button, QLabel *&label,
                         QPlainTextEdit *&memo) {
        auto *row = new QHBoxLayout;
        button = LayoutToolButton(m_ui.tsAnt, buttonName, QString(), image);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        label = LayoutNamed(new QLabel(header, m_ui.tsAnt), labelName);
        row->addWidget(button);
        row->addWidget(label, 1);
        notes->addLayout(row);
        memo = LayoutNamed(new QPlainTextEdit(m_ui.tsAnt), memoName);
        memo->setReadOnly(true);
        notes->addWidget(memo, 1);
    };
    noteBlock("btNotePerson", "laAntPers", "mAntPers", QStringLiteral("Kund"), ImageNotePerson, m_ui.btNotePerson,
              m_ui.laAntPers, m_ui.mAntPers);
    noteBlock("btNoteCard", "laAntKort", "mAntKort", QStringLiteral("Tillstånd"), ImageNoteCard, m_ui.btNoteCard,
              m_ui.laAntKort, m_ui.mAntKort);
    m_ui.pcInfo->addTab(m_ui.tsAnt, ListImage(ImageList::Info, 3), QStringLiteral("Anteckningar"));

}

} // namespace vantix::app
