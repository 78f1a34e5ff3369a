/*
 * Builds the card editor's widget tree: a splitter with the fixed inputs, the address groups, the
 * client panel and the permit scroll box on the left, and tabs for photo and signature, the layout
 * preview and notes on the right. Widgets get object names so that later code can reach them
 * through findChild, and the member pointers set here are what the other editor files work on. The
 * capture, adjust, zoom and side buttons call TdlgEditCard methods or re-arrange the layout
 * preview through host(). Four function-local flags hold results that outlast a single dialog.
 */
#include "app/card_editor/card_editor_dialog.h"

#include "app/card_editor/card_editor_rights.h"
#include "app/card_view_widgets.h"
#include "app/rights/rights.h"
#include "app/card_editor/input_grid.h"
#include "app/card_list/drop_down_combo.h"
#include "capture/settings/capture_settings_dialog.h"
#include "foundation/language/language.h"
#include "database/cards/record_operations.h"
#include "foundation/language/translate_form.h"
#include "layout/elements/element_controls.h"
#include "printing/card_view/layout_controls.h"
#include "printing/card_view/layout_view.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The editor's frame: where every component sits. Loading, the inputs and
// the save are in the files beside this one.
namespace vantix::app {

namespace {

// Sets the Qt object name and returns the widget, so that creating and naming fit in one
// expression; findChild lookups such as those in FindFieldLabel and placePictures search by these
// names.
template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A named QWidget with no layout; callers add one where they need it.
QWidget *Panel(QWidget *parent, const char *name)
{
    return Named(new QWidget(parent), name);
}

QToolButton *Tool(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setText(caption);
    button->setAutoRaise(true);
    return button;
}

// Date inputs are capped at 110 pixels, and the trailing stretch of their row takes the remaining
// width.
QLineEdit *DateEdit(QWidget *parent, const char *name)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaximumWidth(110);
    return edit;
}

// A card side in its scroll area, with the background and the corner overlay.
QScrollArea *CardSide(QWidget *parent, const char *area, const char *panel, const char *background,
                      const char *click)
{
    // The scroll area owns its inner widget, and with widgetResizable false that widget keeps the
    // size set on it instead of following the viewport. The side panel, its background panel and
    // the CardCornersOverlay are plain named children with no layout.
    auto *scroll = Named(new QScrollArea(parent), area);
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new QWidget);
    QWidget *side = Panel(scroll->widget(), panel);
    Panel(side, background);
    Named(new CardCornersOverlay(side), click);
    return scroll;
}

// Writes the new ImageControl into image through the reference, which is how buildRight fills
// imFoto and imSign.
QWidget *PicturePanel(QWidget *parent, const char *name, const char *imageName, const char *boxName,
                      const QString &caption, layout::ImageControl *&image)
{
    QWidget *panel = Panel(parent, name);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 0, 4, 4);
    column->addWidget(new QLabel(caption, panel));
    auto *holder = new QWidget(panel);
    auto *stack = new QStackedLayout(holder);
    // StackAll keeps every widget in the stack visible, so the FittedPictureBox lies over the
    // image control rather than replacing it, and raise() puts it on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    image = Named(new layout::ImageControl(holder), imageName);
    auto *box = Named(new FittedPictureBox(image, holder), boxName);
    stack->addWidget(image);
    stack->addWidget(box);
    box->raise();
    column->addWidget(holder, 1);
    return panel;
}

} // namespace

// These four are function-local statics: each is created on its first call and shared by every
// TdlgEditCard, so a value carries from one editor run to the next until something sets it again.
// CardToSelect starts at -1.
bool &EditorReloadedList()
{
    static bool reloaded = false;
    return reloaded;
}

qint64 &CardToSelect()
{
    static qint64 card = -1;
    return card;
}

bool &PhotoChanged()
{
    static bool changed = false;
    return changed;
}

bool &SignatureChanged()
{
    static bool changed = false;
    return changed;
}

TdlgEditCard::~TdlgEditCard() = default;

void TdlgEditCard::buildFrame()
{
    setObjectName(QStringLiteral("dlgEditCard"));
    auto *outer = new QVBoxLayout(this);
    auto *splitter = Named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    splitter->addWidget(buildLeft());
    splitter->addWidget(buildRight());
    // Stretch 0 on the left and 1 on the right sends any width gained by resizing to the tabs.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    outer->addWidget(splitter, 1);

    auto *buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QDialogButtonBox::Ok);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // OK is not tied to accept(): it runs btOKClick, which decides whether the dialog closes.
    // Cancel rejects directly.
    connect(btOK, &QPushButton::clicked, this, &TdlgEditCard::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
}

QWidget *TdlgEditCard::buildLeft()
{
    paLeft = Panel(this, "paLeft");
    auto *column = new QVBoxLayout(paLeft);
    column->setContentsMargins(4, 4, 4, 4);

    auto *fixed = new QFormLayout;
    // Each label gets its field as buddy, so the label's mnemonic moves the focus to the field.
    auto addRow = [&](const char *labelName, const QString &caption, QWidget *field) {
        auto *label = Named(new QLabel(caption, paLeft), labelName);
        label->setBuddy(field);
        fixed->addRow(label, field);
        return label;
    };
    cbLayout = Named(new QComboBox(paLeft), "cbLayout");
    addRow("laLayout", QStringLiteral("Layout"), cbLayout);
    cbStatus = Named(new QComboBox(paLeft), "cbStatus");
    cbStatus->addItems(StatusCaptions());
    addRow("laStatus", QStringLiteral("Status"), cbStatus);
    // The group is carried along but not offered for editing.
    cbGroup = Named<QComboBox>(new DropDownCombo(paLeft), "cbGroup");
    cbGroup->setEditable(true);
    cbGroup->hide();

    // dateRow writes the new line edit into the member passed by reference; its "..." button is
    // returned but not kept.
    auto dateRow = [&](const char *labelName, const char *editName, const char *buttonName, const QString &caption,
                       QLineEdit *&edit) {
        auto *row = new QWidget(paLeft);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        edit = DateEdit(row, editName);
        auto *button = Tool(row, buttonName, QStringLiteral("..."));
        line->addWidget(edit);
        line->addWidget(button);
        line->addStretch(1);
        addRow(labelName, caption, row);
        return button;
    };
    dateRow("laValidFrom", "edValidFrom", "btValidFrom", QStringLiteral("Giltig från"), edValidFrom);
    dateRow("laValidTo", "edValidTo", "btValidTo", QStringLiteral("Giltig till"), edValidTo);
    auto *numberPanel = Panel(paLeft, "paCardNumber");
    auto *numberLine = new QHBoxLayout(numberPanel);
    numberLine->setContentsMargins(0, 0, 0, 0);
    edCardNumber = Named(new QLineEdit(numberPanel), "edCardNumber");
    numberLine->addWidget(edCardNumber);
    addRow("laCardNumber", QStringLiteral("Kortnummer"), numberPanel);

    // Value labels are created empty to show read-only record data.
    auto valueLabel = [&](const char *labelName, const char *valueName, const QString &caption) {
        auto *value = Named(new QLabel(paLeft), valueName);
        addRow(labelName, caption, value);
        return value;
    };
    laCreatedValue = valueLabel("laCreated", "laCreatedValue", QStringLiteral("Skapad"));
    laChangedValue = valueLabel("laChanged", "laChangedValue", QStringLiteral("Ändrad"));
    laPrintedValue = valueLabel("laPrinted", "laPrintedValue", QStringLiteral("Utskriven"));
    laDeliveredVal = valueLabel("laDelivered", "laDeliveredVal", QStringLiteral("Levererad"));
    laInvoicedVal = valueLabel("laInvoiced", "laInvoicedVal", QStringLiteral("Fakturerad"));
    laUserValue = valueLabel("laUser", "laUserValue", QStringLiteral("Användare"));
    laPersonIDValue = valueLabel("laPersonID", "laPersonIDValue", QStringLiteral("PersonID"));
    laCardIDValue = valueLabel("laCardID", "laCardIDValue", QStringLiteral("CardID"));
    column->addLayout(fixed);

    // The address block keeps its own width, and paClientExtra takes the rest of the row (stretch
    // 1); ArrangeClientInputs sizes the client grid from that panel's width and height.
    auto *top = Panel(paLeft, "paTopOuter");
    auto *topLine = new QHBoxLayout(top);
    topLine->setContentsMargins(0, 0, 0, 0);
    buildAddressBlock(top);
    topLine->addWidget(paAddressOuter);
    paClientExtra = Panel(top, "paClientExtra");
    topLine->addWidget(paClientExtra, 1);
    column->addWidget(top);

    // With widgetResizable false and no horizontal scrolling, m_permitContent keeps the size
    // placeInputs gives it (the viewport's width and the height of the grid), so only vertical
    // scrolling appears.
    ScrollBox1 = Named(new QScrollArea(paLeft), "ScrollBox1");
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setWidgetResizable(false);
    m_permitContent = new QWidget;
    ScrollBox1->setWidget(m_permitContent);
    column->addWidget(ScrollBox1, 1);
    // The two actions share a caption but edit different lists: miFieldLayout the permit fields,
    // miClientFieldLayout the client fields.
    miFieldLayout = Named(new QAction(QStringLiteral("Fältlayout..."), this), "miFieldLayout");
    miClientFieldLayout = Named(new QAction(QStringLiteral("Fältlayout..."), this), "miClientFieldLayout");
    connect(miFieldLayout, &QAction::triggered, this, &TdlgEditCard::miFieldLayoutClick);
    connect(miClientFieldLayout, &QAction::triggered, this, &TdlgEditCard::miClientFieldLayoutClick);
    // ActionsContextMenu makes a right click show the widget's own actions: the permit viewport
    // offers the permit layout, while the client panel and the address block both offer the client
    // layout.
    ScrollBox1->viewport()->setContextMenuPolicy(Qt::ActionsContextMenu);
    ScrollBox1->viewport()->addAction(miFieldLayout);
    for (QWidget *area : {paClientExtra, paAddressOuter}) {
        area->setContextMenuPolicy(Qt::ActionsContextMenu);
        area->addAction(miClientFieldLayout);
    }
    // The dialog's eventFilter sees the events of the viewport and of the client panel before they
    // do.
    ScrollBox1->viewport()->installEventFilter(this);
    paClientExtra->installEventFilter(this);
    return paLeft;
}

void TdlgEditCard::buildAddressBlock(QWidget *parent)
{
    paAddressOuter = Panel(parent, "paAddressOuter");
    auto *column = new QVBoxLayout(paAddressOuter);
    column->setContentsMargins(0, 0, 0, 0);
    gbAddress = Named(new QGroupBox(QStringLiteral("Adress"), paAddressOuter), "gbAddress");
    gbDelAddress = Named(new QGroupBox(QStringLiteral("Leveransadress"), paAddressOuter), "gbDelAddress");
    const QStringList columns = AddressColumns();
    // Address columns are split by position: the first five go to gbAddress and the rest to
    // gbDelAddress, so with eight columns indices 0 to 4 land in the address group and 5 to 7 in
    // the delivery group.
    for (int i = 0; i < columns.size(); ++i) {
        QGroupBox *group = i < 5 ? gbAddress : gbDelAddress;
        // A group's layout is made when it gets its first row; constructing it with the group as
        // parent installs it there.
        if (!group->layout())
            new QVBoxLayout(group);
        const QString name = columns[i];
        auto *row = new QWidget(group);
        // Names follow the column: a column City yields the panel paCity, the label laCity and the
        // edit edCity.
        row->setObjectName(QStringLiteral("pa") + name);
        row->setFixedHeight(kAddressRowHeight);
        auto *label = new QLabel(name, row);
        label->setObjectName(QStringLiteral("la") + name);
        auto *edit = new QLineEdit(row);
        edit->setObjectName(QStringLiteral("ed") + name);
        label->setBuddy(edit);
        group->layout()->addWidget(row);
        // Keys are lowercased so that FindFieldInput and PushFixedValuesToPreview find a row
        // whatever case the column is asked in.
        m_addressEdits.insert(name.toLower(), edit);
        m_addressRows.insert(name.toLower(), row);
        // Typing in an address goes through InputChanged, like the generated inputs.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { InputChanged(edit); });
        edit->installEventFilter(this);
    }
    column->addWidget(gbAddress);
    column->addWidget(gbDelAddress);
    column->addStretch(1);
}

QWidget *TdlgEditCard::buildRight()
{
    auto *right = Panel(this, "paRight");
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(2, 4, 4, 4);
    pcInfo = Named(new QTabWidget(right), "pcInfo");
    column->addWidget(pcInfo);

    QWidget *photoPage = Panel(pcInfo, "tsPhoto");
    auto *photo = new QVBoxLayout(photoPage);
    auto *tools = new QHBoxLayout;
    btCapture = Tool(photoPage, "btCapture", QStringLiteral("Fotografera"));
    pmCapture = Named(new QMenu(btCapture), "pmCapture");
    pmCapture->addAction(QStringLiteral("Foto och signatur"), this, [this] { CaptureImages(1); });
    pmCapture->addAction(QStringLiteral("Foto"), this, [this] { CaptureImages(2); });
    pmCapture->addAction(QStringLiteral("Signatur"), this, [this] { CaptureImages(3); });
    // The import entries reuse the photo and signature numbers with fromFile set to true.
    pmCapture->addAction(QStringLiteral("Foto (importera från fil)"), this, [this] { CaptureImages(2, true); });
    pmCapture->addAction(QStringLiteral("Signatur (importera från fil)"), this, [this] { CaptureImages(3, true); });
    pmCapture->addSeparator();
    miCaptureSettings = pmCapture->addAction(QStringLiteral("Inställningar..."), this, [this] {
        // The capture settings are written only when EditImportImageSettings returns true and the
        // context supplies saveCaptureSettings.
        if (capture::EditImportImageSettings(true) && m_context.saveCaptureSettings)
            m_context.saveCaptureSettings();
    });
    miCaptureSettings->setObjectName(QStringLiteral("miCaptureSettings"));
    btCapture->setMenu(pmCapture);
    // MenuButtonPopup splits the button: its main part captures photo and signature, and its arrow
    // opens the menu.
    btCapture->setPopupMode(QToolButton::MenuButtonPopup);
    connect(btCapture, &QToolButton::clicked, this, [this] { CaptureImages(1); });
    btAdjustImage = Tool(photoPage, "btAdjustImage", QStringLiteral("Justera"));
    pmAdjustImage = Named(new QMenu(btAdjustImage), "pmAdjustImage");
    pmAdjustImage->addAction(QStringLiteral("Justera &foto..."), this, &TdlgEditCard::miAdjustPhotoClick);
    pmAdjustImage->addAction(QStringLiteral("Justera &signatur..."), this, &TdlgEditCard::miAdjustSignatureClick);
    btAdjustImage->setMenu(pmAdjustImage);
    btAdjustImage->setPopupMode(QToolButton::MenuButtonPopup);
    // Likewise a click on the adjust button's main part adjusts the photo.
    connect(btAdjustImage, &QToolButton::clicked, this, &TdlgEditCard::miAdjustPhotoClick);
    tools->addWidget(btCapture);
    tools->addWidget(btAdjustImage);
    tools->addStretch(1);
    photo->addLayout(tools);
    auto *scIm = Named(new QScrollArea(photoPage), "scIm");
    scIm->setWidgetResizable(false);
    scIm->setFrameShape(QFrame::NoFrame);
    scIm->setWidget(new QWidget);
    photo->addWidget(scIm, 1);
    QWidget *both = Panel(scIm->widget(), "pFotoSign");
    PicturePanel(both, "paFoto", "imFoto", "pbFoto", QStringLiteral("Foto"), imFoto);
    PicturePanel(both, "paSign", "imSign", "pbSign", QStringLiteral("Signatur"), imSign);
    pcInfo->addTab(photoPage, QStringLiteral("Foto"));

    QWidget *layoutPage = Panel(pcInfo, "tsLayout");
    auto *page = new QVBoxLayout(layoutPage);
    auto *layoutTools = new QHBoxLayout;
    btFront = Tool(layoutPage, "btFront", QStringLiteral("Framsida"));
    btBack = Tool(layoutPage, "btBack", QStringLiteral("Baksida"));
    btLaySize = Tool(layoutPage, "btLaySize", QString());
    btLaySize->setMenu(BuildLayoutZoomMenu(btLaySize));
    // InstantPopup opens the zoom menu on any click. The button has no caption until a zoom is
    // chosen.
    btLaySize->setPopupMode(QToolButton::InstantPopup);
    // Checkable and auto-exclusive under one parent, the side buttons form a pair in which
    // checking one unchecks the other. The front starts checked.
    for (QToolButton *b : {btFront, btBack}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
    }
    btFront->setChecked(true);
    for (QToolButton *b : {btFront, btBack, btLaySize})
        layoutTools->addWidget(b);
    layoutTools->addStretch(1);
    page->addLayout(layoutTools);
    auto *book = Named(new QStackedWidget(layoutPage), "nbLayout");
    QScrollArea *front = CardSide(book, "scFram", "pFram", "imBgFram", "ImClickFront");
    QScrollArea *back = CardSide(book, "scBak", "pBak", "imBgBak", "ImClickBack");
    book->addWidget(front);
    book->addWidget(back);
    page->addWidget(book, 1);
    pcInfo->addTab(layoutPage, QStringLiteral("Layout"));
    // After choosing the side, the lambda re-arranges the preview; with no layout view host
    // nothing is arranged.
    auto showSide = [this, book, front, back] {
        // A layout without a back side disables btBack: the front shows.
        book->setCurrentWidget(btBack->isChecked() && btBack->isEnabled() ? back : front);
        if (const auto h = host())
            printing::ArrangeLayoutView(*h);
    };
    connect(btFront, &QToolButton::clicked, this, showSide);
    connect(btBack, &QToolButton::clicked, this, showSide);
    // Each zoom action carries its percentage in data(). That number becomes the button's control
    // tag (the same tag CardEditorContextOf reads from the main view's btLaySize), and the caption
    // becomes the translated word for size followed by LayoutZoomCaption of that number.
    connect(btLaySize->menu(), &QMenu::triggered, this, [this](QAction *action) {
        const int percent = action->data().toInt();
        printing::SetControlTag(btLaySize, percent);
        btLaySize->setText(TranslateText(QStringLiteral("Size"), QStringLiteral("Storlek")) + QStringLiteral(": ") +
                           LayoutZoomCaption(percent));
        if (const auto h = host())
            printing::ArrangeLayoutView(*h);
    });
    // Any switch of tab re-arranges the preview.
    connect(pcInfo, &QTabWidget::currentChanged, this, [this] {
        if (const auto h = host())
            printing::ArrangeLayoutView(*h);
    });

    QWidget *notesPage = Panel(pcInfo, "tsAnt");
    auto *notes = new QVBoxLayout(notesPage);
    notes->addWidget(Named(new QLabel(QStringLiteral("Person"), notesPage), "laAntPers"));
    mAntPers = Named(new QPlainTextEdit(notesPage), "mAntPers");
    notes->addWidget(mAntPers, 1);
    notes->addWidget(Named(new QLabel(QStringLiteral("Kort"), notesPage), "laAntKort"));
    mAntKort = Named(new QPlainTextEdit(notesPage), "mAntKort");
    notes->addWidget(mAntKort, 1);
    pcInfo->addTab(notesPage, QStringLiteral("Anteckningar"));
    return right;
}

// An empty picture is 0 wide, so this is false until an image is loaded, captured or imported.
bool TdlgEditCard::hasPhoto() const
{
    return imFoto->picture().width() > 0;
}

// A hasRight from the context takes precedence. CardEditorContextOf never sets one, so editors
// opened through it use the global HasRight.
void TdlgEditCard::applyRights()
{
    ApplyCardEditorRights(*this, m_context.hasRight ? m_context.hasRight
                                                    : [](const QString &right) { return HasRight(right); });
}

// Empty when no layout view host is found for this dialog, and every caller then skips its preview
// work.
std::optional<printing::LayoutViewHost> TdlgEditCard::host()
{
    return printing::FindLayoutViewHost(this, nullptr);
}

} // namespace vantix::app
