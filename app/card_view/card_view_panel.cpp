/*
 * Builds the card view half of the main window and fills it from a card showing. The constructor
 * creates the photo, layout and notes tabs and keeps each named widget in m_ui, where the layout
 * view and the window's commands find them. ShowCardInfo takes a ShownCardReads::Showing and
 * places the photo and signature in the image controls, the layout and record in the layout view
 * reached through layoutViewHost, and the notes in the read-only memos. When there is no card to
 * show, showNoCard empties all of them. m_picturesPerson names the person whose stored pictures
 * are on show, and m_arrangePending merges bursts of resizes into one layout arrangement.
 */
#include "app/card_view/card_view_panel.h"

#include "app/card_view_widgets.h"
#include "app/commands/command_gate.h"
#include "app/frame_widgets.h"
#include "app/image_lists.h"
#include "database/card_database.h"
#include "database/cards/notes.h"
#include "database/cards/record_operations.h"
#include "database/fields/card_fields.h"
#include "database/images/person_images.h"
#include "database/sql/query_runner.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_record_source.h"
#include "printing/card_view/layout_controls.h"
#include "printing/card_view/layout_view.h"
#include "printing/engine/print_engine.h"
#include "printing/layouts/layout_queries.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSqlRecord>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

// Indexes into ImageList::Info for the notes tab icon: 2 when either note has text, 3 when both
// are empty. The notes tab is created with 3, so it starts as "no notes".
constexpr int kViewNotesWrittenImage = 2;
constexpr int kViewNoNotesImage = 3;

// A picture box of the photo tab: a caption above the picture control,
// with the fitted drawing of the picture laid over the control.
QWidget *PicturePanel(QWidget *parent, const char *name, const char *imageName, const QString &caption,
                      layout::ImageControl *&image, FittedPictureBox *&box, const char *boxName)
{
    // The caption's height is the larger of 22 pixels and the font height plus 4, so a large font
    // still fits.
    QWidget *panel = LayoutPanel(parent, name);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 0, 4, 4);
    column->setSpacing(0);
    auto *label = new QLabel(caption, panel);
    label->setFixedHeight(qMax(22, label->fontMetrics().height() + 4));
    column->addWidget(label);
    auto *holder = new QWidget(panel);
    auto *stack = new QStackedLayout(holder);
    // StackAll keeps both the image control and the fitted box visible at once. raise() puts the
    // box on top, so its fitted drawing is what shows. image and box are written through the
    // reference arguments before the panel is returned.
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
    // The scroll area does not resize its inner widget, so the card panel keeps the size the
    // layout view gives it and scrolls when zoomed past the view. The overlay is created after the
    // background, which stacks it above the background among the panel's children.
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

// Tab order is Bild, Layout, Anteckningar. nbLayout must hold the front at index 0 and the back at
// index 1, because showCardSide selects pages by those indexes. The widget names passed to
// LayoutNamed and LayoutPanel are the keys the rest of the window uses to look these widgets up.
CardViewPanel::CardViewPanel(database::CardDatabase &cards, QWidget *parent)
    : QWidget(parent)
    , m_cards(cards)
{
    setObjectName(QStringLiteral("paRight"));
    auto *right = new QVBoxLayout(this);
    right->setContentsMargins(2, 4, 4, 4);
    m_ui.pcInfo = LayoutNamed(new QTabWidget(this), "pcInfo");
    right->addWidget(m_ui.pcInfo);

    m_ui.tsPhoto = LayoutPanel(m_ui.pcInfo, "tsPhoto");
    auto *photo = new QVBoxLayout(m_ui.tsPhoto);
    auto *photoTools = new QHBoxLayout;
    m_ui.btAdjustImage =
        LayoutToolButton(m_ui.tsPhoto, "btAdjustImage", QStringLiteral("Justera"), ImageAdjustImage);
    m_ui.btSaveImage =
        LayoutToolButton(m_ui.tsPhoto, "btSaveImage", QStringLiteral("Exportera"), ImageSaveImage);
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
    m_ui.paFoto = PicturePanel(m_ui.pFotoSign, "paFoto", "imFoto", QStringLiteral("Foto"), m_ui.imFoto,
                               m_ui.pbFoto, "pbFoto");
    m_ui.paSign = PicturePanel(m_ui.pFotoSign, "paSign", "imSign", QStringLiteral("Signatur"), m_ui.imSign,
                               m_ui.pbSign, "pbSign");
    m_ui.pcInfo->addTab(m_ui.tsPhoto, ListImage(ImageList::Info, 0), QStringLiteral("Bild"));

    m_ui.tsLayout = LayoutPanel(m_ui.pcInfo, "tsLayout");
    auto *layoutPage = new QVBoxLayout(m_ui.tsLayout);
    auto *layoutTools = new QHBoxLayout;
    m_ui.btFront = LayoutToolButton(m_ui.tsLayout, "btFront", QStringLiteral("Framsida"), ImageFront);
    m_ui.btBack = LayoutToolButton(m_ui.tsLayout, "btBack", QStringLiteral("Baksida"), ImageBack);
    m_ui.btEditLayout =
        LayoutToolButton(m_ui.tsLayout, "btEditLayout", QStringLiteral("Ändra"), ImageEditLayout);
    // The zoom button starts at 100 percent; its tag is set to the same 100 further down, and
    // setLayoutZoom keeps the caption and tag in step later.
    m_ui.btLaySize = LayoutToolButton(m_ui.tsLayout, "btLaySize", LayoutZoomCaption(100), ImageZoom);
    m_ui.btLayoutHasMag = LayoutToolButton(m_ui.tsLayout, "btLayoutHasMag", QString(), ImageStripe);
    m_ui.btLayoutHasChip = LayoutToolButton(m_ui.tsLayout, "btLayoutHasChip", QString(), ImageChip);
    // Both layout markers start hidden; ShowCardInfo shows the stripe marker only when the shown
    // layout defines a track.
    m_ui.btLayoutHasMag->hide();
    m_ui.btLayoutHasChip->hide();
    for (QToolButton *b : {m_ui.btFront, m_ui.btBack, m_ui.btEditLayout, m_ui.btLaySize, m_ui.btLayoutHasMag,
                           m_ui.btLayoutHasChip})
        layoutTools->addWidget(b);
    layoutTools->addStretch(1);
    layoutPage->addLayout(layoutTools);
    m_ui.lvRight = InfoList(m_ui.tsLayout, "lvRight", 1);
    layoutPage->addWidget(m_ui.lvRight);
    m_ui.laLayoutNotShown = LayoutNamed(new QLabel(m_ui.tsLayout), "laLayoutNotShown");
    m_ui.laLayoutNotShown->setWordWrap(true);
    m_ui.laLayoutNotShown->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_ui.laLayoutNotShown->hide();
    layoutPage->addWidget(m_ui.laLayoutNotShown);
    m_ui.nbLayout = LayoutNamed(new QStackedWidget(m_ui.tsLayout), "nbLayout");
    layoutPage->addWidget(m_ui.nbLayout, 1);
    m_ui.scFram = CardSide(m_ui.nbLayout, "scFram", "pFram", "imBgFram", "ImClickFront", m_ui.pFram,
                           m_ui.imBgFram, m_ui.ImClickFront);
    m_ui.scBak = CardSide(m_ui.nbLayout, "scBak", "pBak", "imBgBak", "ImClickBack", m_ui.pBak, m_ui.imBgBak,
                          m_ui.ImClickBack);
    m_ui.nbLayout->addWidget(m_ui.scFram);
    m_ui.nbLayout->addWidget(m_ui.scBak);
    m_ui.pcInfo->addTab(m_ui.tsLayout, ListImage(ImageList::Info, 1), QStringLiteral("Layout"));
    printing::SetControlTag(m_ui.btLaySize, 100);

    m_ui.tsAnt = LayoutPanel(m_ui.pcInfo, "tsAnt");
    auto *notes = new QVBoxLayout(m_ui.tsAnt);
    // The lambda captures by reference, which is fine because it is only called within the
    // constructor, while notes and m_ui are alive. It appends a header row (icon button plus
    // label) and then a memo that takes the spare height.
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
        // The memos are never typed into; their text is set from code.
        memo->setReadOnly(true);
        notes->addWidget(memo, 1);
    };
    noteBlock("btNotePerson", "laAntPers", "mAntPers", QStringLiteral("Kund"), ImageNotePerson,
              m_ui.btNotePerson, m_ui.laAntPers, m_ui.mAntPers);
    noteBlock("btNoteCard", "laAntKort", "mAntKort", QStringLiteral("Tillstånd"), ImageNoteCard,
              m_ui.btNoteCard, m_ui.laAntKort, m_ui.mAntKort);
    m_ui.pcInfo->addTab(m_ui.tsAnt, ListImage(ImageList::Info, 3), QStringLiteral("Anteckningar"));

    // Front and back act as a checkable pair. Front starts checked to match nbLayout's first page.
    for (QToolButton *side : {m_ui.btFront, m_ui.btBack}) {
        side->setCheckable(true);
        side->setAutoExclusive(true);
    }
    m_ui.btFront->setChecked(true);
    connect(m_ui.btFront, &QToolButton::clicked, this, [this] { showCardSide(false); });
    connect(m_ui.btBack, &QToolButton::clicked, this, [this] { showCardSide(true); });
    // Both filters are needed so that eventFilter sees the list's and the tab widget's resizes.
    m_ui.lvRight->installEventFilter(this);
    m_ui.pcInfo->installEventFilter(this);
}

// The layout line fills its list's width. A resized information panel fits
// the card again, once its pages have their new sizes.
bool CardViewPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the single layout line as wide as the list's visible area, e.g. a 300 pixel viewport
    // gives column 0 a width of 300.
    if (watched == m_ui.lvRight && event->type() == QEvent::Resize)
        m_ui.lvRight->setColumnWidth(0, m_ui.lvRight->viewport()->width());
    // A zero-delay single shot runs after the pending resizes have been handled, so the pages
    // already have their new sizes. The flag drops further resizes until it runs, giving one
    // arrangement per burst. It is cleared before arranging, so a resize caused by the arrangement
    // can schedule the next one.
    if (watched == m_ui.pcInfo && event->type() == QEvent::Resize && !m_arrangePending) {
        m_arrangePending = true;
        QTimer::singleShot(0, this, [this] {
            m_arrangePending = false;
            if (const auto host = layoutViewHost())
                printing::ArrangeLayoutView(*host);
        });
    }
    // The event is never consumed; the watched widget still gets its resize.
    return QWidget::eventFilter(watched, event);
}

bool CardViewPanel::ShowCardInfo(const database::ShownCardReads::Showing &showing)
{
    // With the database closed, only the picture owner is reset; the widgets keep what they show
    // and nothing is read.
    if (!m_cards.isOpen()) {
        m_picturesPerson = -1;
        return false;
    }
    const QString &gone = showing.goneNotice;
    // The stripe texts are cleared up front, so a showing that stops early leaves no stale hint;
    // UpdateMagTrackInfo refills them only after a layout is shown.
    ClearMagTrackInfo();
    // A read refusal takes precedence over the notice of a vanished card. With both empty,
    // showNoCard hides the layout-page label.
    if (!showing.chosen || !showing.card.read()) {
        // The first of its reads refused ends the showing, said once on the
        // layout page; a card gone says the notice of the card shown before.
        showNoCard(!showing.unreadReason.isEmpty() ? CardNotReadText(showing.unreadReason) : gone);
        return false;
    }
    const database::ShownCardReads::Card &card = showing.card;
    const database::RowBuffer &buffer = card.row;
    const QImage &photo = card.photo;
    const QImage &signature = card.signature;
    const qint64 personId = buffer.value(QStringLiteral("PersonID")).toLongLong();
    // A null image becomes an empty Graphic, so an absent photo or signature clears the control
    // instead of leaving the previous person's picture.
    m_ui.imFoto->setPicture(photo.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(photo));
    m_ui.imSign->setPicture(signature.isNull() ? layout::Graphic() : layout::Graphic::FromJpeg(signature));
    m_picturesPerson = personId;
    // The fitted boxes paint from their controls' pictures and do not notice a new picture by
    // themselves, so they are asked to repaint.
    m_ui.pbFoto->update();
    m_ui.pbSign->update();

    const QString layoutName = buffer.value(QStringLiteral("Layout")).toString();
    // Without a layout view host, the whole layout part is skipped, while pictures and notes are
    // still shown.
    if (const auto host = layoutViewHost()) {
        printing::ShowLayoutOnForm(layoutName, *host, false);
        // This runs after ShowLayoutOnForm because it reads DisplayedLayoutState, which describes
        // the layout just put on the form.
        showLayoutNotShown(gone);
        emit layoutShown(layoutName);
        const QString header = printing::GetLayoutHeaderLine(QString());
        bool hasStripe = false;
        // The stripe marker shows when any of mt1, mt2 or mt3 has a value in the layout's header
        // line. Once one is found, || skips the rest.
        for (const char *track : {"mt1", "mt2", "mt3"})
            hasStripe = hasStripe || !layout::GetLayoutValue(QLatin1String(track), header).isEmpty();
        m_ui.btLayoutHasMag->setVisible(hasStripe);
        const printing::CardRecordSource source(buffer);
        // The notes the showing read, not read again for the layout.
        printing::ShowRecordInLayoutView(source, printing::LayoutViewNotes{card.cardNote, card.personNote}, *host);
        // Stripe texts are read only after the record fills the layout, and arranging comes last
        // so it sizes the finished card.
        UpdateMagTrackInfo();
        printing::ArrangeLayoutView(*host);
    }

    const QString &personNote = card.personNote;
    const QString &cardNote = card.cardNote;
    m_ui.mAntPers->setPlainText(personNote);
    m_ui.mAntKort->setPlainText(cardNote);
    // A note counts as written as soon as either memo has text.
    m_ui.pcInfo->setTabIcon(m_ui.pcInfo->indexOf(m_ui.tsAnt),
                            ListImage(ImageList::Info, personNote.isEmpty() && cardNote.isEmpty()
                                                           ? kViewNoNotesImage
                                                           : kViewNotesWrittenImage));
    return true;
}

// Nothing of the card shown before stays on show as if it were the current
// one: no pictures, no card, no notes; the layout page says why when a card
// could not be read.
void CardViewPanel::showNoCard(const QString &why)
{
    m_ui.imFoto->setPicture(layout::Graphic());
    m_ui.imSign->setPicture(layout::Graphic());
    m_picturesPerson = -1;
    m_ui.pbFoto->update();
    m_ui.pbSign->update();
    // The view keeps what it shows while a print job holds the engine.
    if (const auto host = layoutViewHost(); host && !printing::Engine().busy) {
        printing::ShowLayoutOnForm(QString(), *host, false);
        m_ui.btLayoutHasMag->setVisible(false);
        emit layoutShown(QString());
    }
    m_ui.mAntPers->clear();
    m_ui.mAntKort->clear();
    m_ui.pcInfo->setTabIcon(m_ui.pcInfo->indexOf(m_ui.tsAnt), ListImage(ImageList::Info, kViewNoNotesImage));
    m_ui.laLayoutNotShown->setText(why);
    // An empty reason hides the label instead of leaving a blank line on the layout page.
    m_ui.laLayoutNotShown->setVisible(!why.isEmpty());
}

void CardViewPanel::LetGoOfShownCard()
{
    ClearMagTrackInfo();
    showNoCard(QString());
    // Unlike a refused showing, letting go also clears the layout line, since no row is shown any
    // more.
    m_ui.lvRight->clear();
}

void CardViewPanel::showLayoutNotShown(const QString &before)
{
    const QString &layout = printing::DisplayedLayoutState().LayoutNotShownText;
    // The blank line is inserted only when both parts have text. For example, "A" and "B" give
    // "A\r\n\r\nB", while "A" and "" give "A". Both empty hides the label.
    const QString why = before.isEmpty() || layout.isEmpty() ? before + layout
                                                             : before + QStringLiteral("\r\n\r\n") + layout;
    m_ui.laLayoutNotShown->setText(why);
    m_ui.laLayoutNotShown->setVisible(!why.isEmpty());
}

void CardViewPanel::ShowLayoutLine(int personCardRow)
{
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow;
    // An out-of-range row, such as -1 for no selection, still produces a line, with the field
    // label followed by an empty name.
    const QString layoutName = row >= 0 && row < cards.rowCount()
                                   ? cards.record(row).value(QStringLiteral("Layout")).toString()
                                   : QString();
    m_ui.lvRight->clear();
    auto *line = new QTreeWidgetItem(m_ui.lvRight);
    const QString label = m_cards.fields().GetFieldLabel(QStringLiteral("Layout"));
    line->setText(0, QStringLiteral("%1: %2").arg(label, layoutName));
    // The width is set here as well because filling the list triggers no resize event.
    m_ui.lvRight->setColumnWidth(0, m_ui.lvRight->viewport()->width());
}

// The stripe texts of the layout just shown become the hint of btMag.
void CardViewPanel::UpdateMagTrackInfo()
{
    // The tracks come tab-separated. Missing parts become empty through value(), so "A\tB" stores
    // "A", "B" and "".
    const QStringList tracks = printing::GetLayoutMagTracks().split(QLatin1Char('\t'));
    for (int n = 0; n < 3; ++n)
        m_magTrackTexts[std::size_t(n)] = tracks.value(n);
    emit magTrackHintChanged(MagTrackHint(tracks));
}

void CardViewPanel::ClearMagTrackInfo()
{
    m_magTrackTexts = {};
    emit magTrackHintChanged(QString());
}

void CardViewPanel::setLayoutZoom(int percent)
{
    // The percentage is kept both as the button's tag and as its caption; 0 shows "Auto" and fits
    // the card to the view.
    printing::SetControlTag(m_ui.btLaySize, percent);
    m_ui.btLaySize->setText(LayoutZoomCaption(percent));
    if (const auto host = layoutViewHost())
        printing::ArrangeLayoutView(*host);
}

void CardViewPanel::showSignaturePanel(bool shown)
{
    m_ui.paSign->setVisible(shown);
    m_ui.imSign->setVisible(shown);
    // The photo panels are resized after the visibility change so the remaining panel can take the
    // space.
    if (const auto host = layoutViewHost())
        printing::SizePhotoPanels(*host);
}

void CardViewPanel::showCardSide(bool back)
{
    // Both buttons are set explicitly because this method is also called from code, not only by
    // clicks.
    m_ui.btFront->setChecked(!back);
    m_ui.btBack->setChecked(back);
    // A disabled back button keeps the front page, e.g. showCardSide(true) with btBack disabled
    // shows page 0 while btBack stays checked.
    m_ui.nbLayout->setCurrentIndex(back && m_ui.btBack->isEnabled() ? 1 : 0);
    if (const auto host = layoutViewHost())
        printing::ArrangeLayoutView(*host);
}

std::optional<printing::LayoutViewHost> CardViewPanel::layoutViewHost()
{
    // Every caller skips its layout work when this returns no host.
    return printing::FindLayoutViewHost(this, nullptr);
}

} // namespace vantix::app
