/*
 * Edits one print button in a modal dialog with two tabs, the button's own print target and an
 * optional copy target, each built from the same set of widgets. Globals such as
 * PrinterEditCaption, PrinterEditLayoutType and the allow flags are copied into a
 * PrintButtonEditContext when a dialog is opened, so they must be set before EditPrinterButton is
 * called. EditPrinterButton reads a PrintButtonForm from PrintButtonLists at an index, and the
 * dialog shows it through setForm and hands it back from form(). WritePrintButtonForm stores it
 * only when the user accepts and confirm finds no bad offset. EditPrinterButtonText reuses this
 * path for one button packed in a string, swapping the lists, layout folder, caption and layout
 * type for the call and restoring them on every way out.
 */
#include "printing/print_buttons/print_button_editor.h"

#include "foundation/system/client_info.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/controls/radio_group.h"
#include "foundation/language/translate_form.h"
#include "printing/card_printing/card_offsets.h"
#include "printing/layouts/layout_queries.h"
#include "printing/layouts/open_layout_dialog.h"
#include "printing/printers/printer_selection.h"
#include "printing/stripe_settings/stripe_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vantix::printing {

// When non-empty, replaces the dialog's title; AddPrinterButton sets it for one call and clears it
// again.
QString PrinterEditCaption;
int PrinterEditLayoutType = 0;
bool PrinterEditAllowNone = false;
bool PrinterEditAllowFile = false;
bool PrinterEditHighlight = false;
// When empty, setForm disables the chip panels' edit buttons and editChip does nothing.
std::function<bool(QString &settings)> EditMifareSettingsCallback;

namespace {

// Set by EditPrinterButtonText for one call: only the copy's fixed layout can be chosen.
bool g_ownLayoutLocked = false;

// Pages of each target's stacked widget. buildTarget adds them in this order, so each value is
// that page's index.
enum TargetPage { PrintPage = 0, SendPage = 1, EmptyPage = 2 };

template <typename T> T *Named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

// Maps each special printer kind to a standard icon or print button image 4. Any other printer
// gets image 3 when IsNetworkPrinter holds for its value, and image 0 otherwise.
QIcon PrinterChoiceIcon(const PrinterChoice &choice)
{
    switch (choice.kind) {
    case PrinterChoiceKind::NotUsed:
        return StandardIcon(QStyle::SP_DialogCancelButton);
    case PrinterChoiceKind::PrintFile:
        return StandardIcon(QStyle::SP_FileIcon);
    case PrinterChoiceKind::Http:
        return PrintButtonImage(4);
    case PrinterChoiceKind::Missing:
        return StandardIcon(QStyle::SP_MessageBoxWarning);
    default:
        return PrintButtonImage(IsNetworkPrinter(choice.value) ? 3 : 0);
    }
}

// Gives a read-only edit the button face colour as its background, so it stands apart from
// editable fields.
void SetFaceColour(QWidget *edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
}

// The name the chooser shows selected for a list value: the file name where
// the mask names one extension, with the customer prefix of client layouts.
QString ChooserCurrentName(const QString &value, const QString &mask, const PrintButtonEditContext &context,
                           bool mould)
{
    // An empty value selects nothing. For example, mould value "Big" with mask "*.kvm" gives
    // "Big.kvm". A mask containing ';' or more than one '*' adds no extension, and moulds never
    // get the client prefix.
    if (value.isEmpty())
        return {};
    QString name = value;
    if (!mould && context.flags.clientLayoutsOnly)
        name = context.clientNumber + '-' + name;
    if (mask.startsWith(QLatin1String("*.")) && !mask.contains(';') && mask.count('*') == 1)
        name += mask.mid(1);
    return name;
}

// Called both from the check box's toggled signal and from setTarget, because setChecked emits
// toggled only when the state actually changes.
void EnableProxyFields(PrintTargetWidgets &w, bool on)
{
    w.proxyAddress->setEnabled(on);
    w.proxyPort->setEnabled(on);
    for (QWidget *label : w.proxyLabels)
        label->setEnabled(on);
}

} // namespace

// Fills the installed and network printers, then copies the editor globals into the context. An
// open dialog works from this copy, so later changes to the globals do not reach it.
PrintButtonEditContext CurrentPrintButtonEditContext(const PrintButtonEditFlags &flags)
{
    PrintButtonEditContext context;
    context.flags = flags;
    FillPrinterNames(context.installedPrinters);
    ListNetworkPrinters();
    context.layoutFolder = LayoutDirectory();
    context.clientNumber = ClientInfo.Number;
    context.layoutType = PrinterEditLayoutType;
    context.allowNone = PrinterEditAllowNone;
    context.allowFile = PrinterEditAllowFile;
    context.ownLayoutLocked = g_ownLayoutLocked;
    return context;
}

// Builds both tabs before any data arrives, so setForm must be called before exec. OK accepts only
// when confirm passes, which keeps the dialog open on a bad offset.
TdlgEditPrinterButton::TdlgEditPrinterButton(const PrintButtonEditContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("dlgEditPrinterButton"));
    setWindowTitle(QStringLiteral("Ändra Skrivarknapp"));
    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    m_nameLabel = Named(new QLabel(QStringLiteral("Benämning"), this), QStringLiteral("laName"));
    m_name = Named(new QLineEdit(this), QStringLiteral("edName"));
    m_nameLabel->setBuddy(m_name);
    nameRow->addWidget(m_nameLabel);
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow);

    m_tabs = Named(new QTabWidget(this), QStringLiteral("pcPrinter"));
    auto *ownTab = Named(new QWidget(m_tabs), QStringLiteral("tsPrinter"));
    auto *copyTab = Named(new QWidget(m_tabs), QStringLiteral("tsCopy"));
    buildTarget(m_own, ownTab, false);
    buildTarget(m_copy, copyTab, true);
    m_tabs->addTab(ownTab, QStringLiteral("Skrivare"));
    m_tabs->addTab(copyTab, QStringLiteral("Kopia"));
    layout->addWidget(m_tabs, 1);

    m_status = Named(new QCheckBox(QStringLiteral("Ändra status vid utskrift"), this), QStringLiteral("ckStatus"));
    layout->addWidget(m_status);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (confirm())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TdlgEditPrinterButton::tabChanged);
    // The printer combos decide which page each tab shows. setTarget blocks these signals while
    // filling, and setForm calls the handlers itself afterwards.
    connect(m_own.printer, &QComboBox::currentIndexChanged, this, &TdlgEditPrinterButton::printerChanged);
    connect(m_copy.printer, &QComboBox::currentIndexChanged, this, &TdlgEditPrinterButton::copyPrinterChanged);

    TranslateForm(this, {}, true);
    // The caption is applied after TranslateForm, so it is shown exactly as set.
    if (!PrinterEditCaption.isEmpty())
        setWindowTitle(PrinterEditCaption);
    // The light colour is painted only because autoFillBackground is switched on for the page.
    if (PrinterEditHighlight) {
        QPalette palette = m_own.printPage->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Light));
        m_own.printPage->setPalette(palette);
        m_own.printPage->setAutoFillBackground(true);
    }
}

// Builds one tab's widgets into w, suffixing most object names with C on the copy tab so the two
// tabs' widgets stay distinct. The stacked pages are added in TargetPage order: print settings,
// send to the service, then an empty page.
void TdlgEditPrinterButton::buildTarget(PrintTargetWidgets &w, QWidget *tab, bool copy)
{
    const QString s = copy ? QStringLiteral("C") : QString();
    auto *layout = new QVBoxLayout(tab);
    w.printer = Named(new QComboBox(tab), QStringLiteral("cbSkrivare") + s);
    layout->addWidget(w.printer);
    w.pages = Named(new QStackedWidget(tab), QStringLiteral("nbPrinerSend") + s);
    layout->addWidget(w.pages, 1);

    // The page of the settings below.
    w.printPage = Named(new QWidget(w.pages), copy ? QStringLiteral("Print") : QStringLiteral("Printer"));
    auto *print = new QVBoxLayout(w.printPage);
    auto *layoutRow = new QHBoxLayout;
    w.layoutLabel = Named(new QLabel(QStringLiteral("Fast layout"), w.printPage), QStringLiteral("laFixedLayout") + s);
    w.layout = Named(new QComboBox(w.printPage), QStringLiteral("cbFixedLayout") + s);
    w.layoutLabel->setBuddy(w.layout);
    w.layoutChooser = Named(new QPushButton(QStringLiteral("..."), w.printPage), QStringLiteral("btFixedLayout") + s);
    layoutRow->addWidget(w.layoutLabel);
    layoutRow->addWidget(w.layout, 1);
    layoutRow->addWidget(w.layoutChooser);
    print->addLayout(layoutRow);

    auto *adjustRow = new QHBoxLayout;
    w.offsets = Named(new QGroupBox(QStringLiteral("Korrigering (millimeter)"), w.printPage), QStringLiteral("gbOffsets") + s);
    auto *offsets = new QFormLayout(w.offsets);
    w.left = Named(new QLineEdit(w.offsets), QStringLiteral("eLeft") + s);
    w.top = Named(new QLineEdit(w.offsets), QStringLiteral("eTop") + s);
    offsets->addRow(Named(new QLabel(QStringLiteral("Vänsterkant"), w.offsets), QStringLiteral("laLeft") + s), w.left);
    offsets->addRow(Named(new QLabel(QStringLiteral("Överkant"), w.offsets), QStringLiteral("laTop") + s), w.top);
    w.orientation = Named(new RadioGroup(w.printPage), QStringLiteral("rgOrient") + s);
    w.orientation->setTitle(QStringLiteral("Orientering"));
    w.orientation->setItems({QStringLiteral("Skrivare"), QStringLiteral("Stående"), QStringLiteral("Liggande")});
    const QStyle::StandardPixmap orientationPictures[] = {QStyle::SP_ComputerIcon, QStyle::SP_ArrowUp,
                                                          QStyle::SP_ArrowRight};
    // Icons go to the radio buttons in the order findChildren returns them, and the loop stops at
    // whichever list is shorter.
    const QList<QRadioButton *> orientations = w.orientation->findChildren<QRadioButton *>();
    for (int i = 0; i < orientations.size() && i < int(std::size(orientationPictures)); ++i)
        orientations[i]->setIcon(StandardIcon(orientationPictures[i]));
    adjustRow->addWidget(w.offsets, 1);
    adjustRow->addWidget(w.orientation, 1);
    print->addLayout(adjustRow);

    w.mouldPanel = Named(new QWidget(w.printPage), QStringLiteral("paMulti") + s);
    auto *mouldRow = new QHBoxLayout(w.mouldPanel);
    mouldRow->setContentsMargins(0, 0, 0, 0);
    auto *mouldLabel = Named(new QLabel(QStringLiteral("Skriv ut flera kort på samma blankett"), w.mouldPanel),
                             QStringLiteral("laMould") + s);
    w.mould = Named(new QComboBox(w.mouldPanel), QStringLiteral("cbMould") + s);
    mouldLabel->setBuddy(w.mould);
    w.mouldChooser = Named(new QPushButton(QStringLiteral("..."), w.mouldPanel), QStringLiteral("btMould") + s);
    mouldRow->addWidget(mouldLabel);
    mouldRow->addWidget(w.mould, 1);
    mouldRow->addWidget(w.mouldChooser);
    print->addWidget(w.mouldPanel);

    // Each panel is a read-only summary made of a type field, a state picture and an edit button;
    // showSettings later fills the first two from the panel's text.
    auto settingsPanel = [&](PrintTargetWidgets::SettingsPanel &panel, const QString &title, const QString &name) {
        panel.box = Named(new QGroupBox(title, w.printPage), QStringLiteral("pa") + name + s);
        auto *row = new QHBoxLayout(panel.box);
        panel.type = Named(new QLineEdit(panel.box), QStringLiteral("ed") + name + s);
        panel.type->setReadOnly(true);
        panel.picture = Named(new QLabel(panel.box), QStringLiteral("im") + name + s);
        panel.picture->setProperty(kTranslateAsProperty, QStringLiteral("image"));
        panel.edit = Named(new QPushButton(QStringLiteral("Ändra..."), panel.box), QStringLiteral("bt") + name + s);
        row->addWidget(panel.type, 1);
        row->addWidget(panel.picture);
        row->addWidget(panel.edit);
        print->addWidget(panel.box);
    };
    settingsPanel(w.stripe, QStringLiteral("Magnetkodning"), QStringLiteral("MagEncode"));
    settingsPanel(w.chip, QStringLiteral("Mifare"), QStringLiteral("Mifare"));
    print->addStretch();

    // The page of the send to the service.
    auto *send = Named(new QWidget(w.pages), copy ? QStringLiteral("Http") : QStringLiteral("Send"));
    auto *sendLayout = new QGridLayout(send);
    sendLayout->addWidget(Named(new QLabel(QStringLiteral("Korten kommer att skickas till Morvane via HTTP."), send),
                                QStringLiteral("laSend") + s),
                          0, 0, 1, 2);
    w.useProxy = Named(new QCheckBox(QStringLiteral("Använd proxyserver"), send), QStringLiteral("ckUseProxy") + s);
    sendLayout->addWidget(w.useProxy, 1, 0, 1, 2);
    w.proxyAddress = Named(new QLineEdit(send), QStringLiteral("edProxyAdr") + s);
    w.proxyPort = Named(new QLineEdit(send), QStringLiteral("edProxyPort") + s);
    auto *addressLabel = Named(new QLabel(QStringLiteral("Adress"), send), QStringLiteral("laProxyAdr") + s);
    auto *portLabel = Named(new QLabel(QStringLiteral("Port"), send), QStringLiteral("laProxyPort") + s);
    w.proxyLabels = {addressLabel, portLabel};
    sendLayout->addWidget(addressLabel, 2, 0);
    sendLayout->addWidget(w.proxyAddress, 2, 1);
    sendLayout->addWidget(portLabel, 3, 0);
    sendLayout->addWidget(w.proxyPort, 3, 1);
    sendLayout->setRowStretch(4, 1);
    auto *empty = Named(new QWidget(w.pages), QStringLiteral("PrintFile"));
    w.pages->addWidget(w.printPage);
    w.pages->addWidget(send);
    w.pages->addWidget(empty);

    // The lambda holds w by reference; w is m_own or m_copy, both members of this dialog.
    connect(w.useProxy, &QCheckBox::toggled, this, [&w](bool on) { EnableProxyFields(w, on); });
    connect(w.layoutChooser, &QPushButton::clicked, this, [this, copy] { chooseLayout(copy, false); });
    connect(w.mouldChooser, &QPushButton::clicked, this, [this, copy] { chooseLayout(copy, true); });
    connect(w.stripe.edit, &QPushButton::clicked, this, [this, copy] { editStripe(copy); });
    connect(w.chip.edit, &QPushButton::clicked, this, [this, copy] { editChip(copy); });
}

// Refills with signals blocked so no index-changed handler runs; an index of -1 leaves nothing
// selected.
void TdlgEditPrinterButton::fillLayouts(QComboBox *combo, const QList<LayoutChoice> &choices, int index)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const LayoutChoice &choice : choices)
        combo->addItem(choice.text);
    combo->setCurrentIndex(index);
}

// The Type property goes into the read-only field, which is enabled only when Active is exactly
// "1". The picture shows an apply or a no icon, sized to the field's preferred height.
void TdlgEditPrinterButton::showSettings(PrintTargetWidgets::SettingsPanel &panel)
{
    const bool active = GetPropValue(QStringLiteral("Active"), panel.text) == QLatin1String("1");
    panel.type->setText(GetPropValue(QStringLiteral("Type"), panel.text));
    panel.type->setEnabled(active);
    const int size = panel.type->sizeHint().height();
    panel.picture->setPixmap(StandardIcon(active ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogNoButton)
                                 .pixmap(size, size));
}

// The choice lists are kept in w beside the combos because the combos hold only texts, while
// readTarget and the change handlers need each choice's kind and value. The printer combo is
// filled with signals blocked, so printerChanged cannot run against a half-filled list.
void TdlgEditPrinterButton::setTarget(PrintTargetWidgets &w, const PrintTarget &target)
{
    w.printerChoices = target.printers;
    w.layoutChoices = target.layouts;
    w.mouldChoices = target.moulds;
    {
        const QSignalBlocker block(w.printer);
        w.printer->clear();
        for (const PrinterChoice &choice : target.printers)
            w.printer->addItem(PrinterChoiceIcon(choice), choice.text);
        w.printer->setCurrentIndex(target.printer);
    }
    w.useProxy->setChecked(target.proxy.use);
    EnableProxyFields(w, target.proxy.use);
    w.proxyAddress->setText(target.proxy.address);
    w.proxyPort->setText(target.proxy.port);
    fillLayouts(w.layout, target.layouts, target.layout);
    fillLayouts(w.mould, target.moulds, target.mould);
    w.left->setText(target.left);
    w.top->setText(target.top);
    w.orientation->setItemIndex(target.orientation);
    w.stripe.text = target.magEncode;
    w.chip.text = target.mifare;
    showSettings(w.stripe);
    showSettings(w.chip);
}

// Stores the form so that form() can return the fields no widget shows. Name editing, status, the
// copy tab and the mould, stripe and chip panels are shown or hidden from the context flags. The
// page-switching handlers are called at the end because setTarget blocked their signals.
void TdlgEditPrinterButton::setForm(const PrintButtonForm &form)
{
    const PrintButtonEditFlags &flags = m_context.flags;
    m_form = form;
    m_tabs->setCurrentIndex(0);
    m_name->setText(form.name);
    if (!flags.nameEditable) {
        m_name->setReadOnly(true);
        SetFaceColour(m_name);
    }
    m_nameLabel->setVisible(form.nameRowShown);
    m_name->setVisible(form.nameRowShown);
    m_status->setChecked(form.status);
    m_status->setVisible(flags.showStatus);
    m_status->setEnabled(flags.showStatus);

    setTarget(m_own, form.own);
    // The copy widgets are filled only when the copy tab is offered; the panel loop below still
    // sets visibility on both tabs.
    if (flags.showCopy)
        setTarget(m_copy, form.copy);
    // Tab 1 is the copy tab.
    m_tabs->setTabVisible(1, flags.showCopy);
    for (PrintTargetWidgets *w : {&m_own, &m_copy}) {
        w->mouldPanel->setVisible(flags.showMultiPage);
        w->mouldPanel->setEnabled(flags.showMultiPage);
        w->stripe.box->setVisible(flags.showMagEncode);
        w->chip.box->setVisible(flags.showMifare);
        w->chip.edit->setEnabled(bool(EditMifareSettingsCallback));
    }
    // Set from EditPrinterButtonText's LayoutCopyOnly option; the own tab's fixed layout then
    // cannot be changed.
    if (m_context.ownLayoutLocked)
        for (QWidget *widget : {static_cast<QWidget *>(m_own.layoutLabel), static_cast<QWidget *>(m_own.layout),
                                static_cast<QWidget *>(m_own.layoutChooser)})
            widget->setEnabled(false);
    printerChanged();
    if (flags.showCopy)
        copyPrinterChanged();
    adjustSize();
}

// A combo or radio index of -1, meaning nothing selected, is stored as 0 for layout, mould and
// orientation. The printer index is kept as it is and can be -1.
void TdlgEditPrinterButton::readTarget(const PrintTargetWidgets &w, PrintTarget &target) const
{
    target.printers = w.printerChoices;
    target.printer = w.printer->currentIndex();
    target.proxy.use = w.useProxy->isChecked();
    target.proxy.address = w.proxyAddress->text();
    target.proxy.port = w.proxyPort->text();
    target.layouts = w.layoutChoices;
    target.layout = qMax(0, w.layout->currentIndex());
    target.moulds = w.mouldChoices;
    target.mould = qMax(0, w.mould->currentIndex());
    target.left = w.left->text();
    target.top = w.top->text();
    target.orientation = qMax(0, w.orientation->itemIndex());
    target.magEncode = w.stripe.text;
    target.mifare = w.chip.text;
}

// Starts from the form given to setForm, so fields without widgets survive. The copy target is
// read back only when the copy tab is offered and otherwise stays as given.
PrintButtonForm TdlgEditPrinterButton::form() const
{
    PrintButtonForm form = m_form;
    form.name = m_name->text();
    form.status = m_status->isChecked();
    readTarget(m_own, form.own);
    if (m_context.flags.showCopy)
        readTarget(m_copy, form.copy);
    return form;
}

// Checks the offsets in two passes, first each field's number format and then whether a value puts
// the fixed layout's card off its printer's page. The field found indexes the edits array: 0 own
// left, 1 own top, 2 copy left, 3 copy top. For example, bad 3 switches to tab 1 and selects the
// copy's top field; even indices are left edges and odd ones top edges.
bool TdlgEditPrinterButton::confirm()
{
    const PrintButtonForm shown = form();
    int bad = FindBadOffset(shown, m_context);
    QString text = TranslateText(QStringLiteral("An offset is a number of millimetres, such as 1.5 or -2"),
                                 QStringLiteral("Korrigeringen anges i millimeter som ett tal, till exempel 1,5 eller -2"));
    if (bad < 0) {
        // An offset that puts the fixed layout's card off its printer's page
        // would print blank cards.
        const OffsetOffPageFinding offPage = FindOffsetOffPage(shown, m_context);
        // The off-page message replaces the format message only when such a field is found.
        bad = offPage.field;
        if (bad >= 0)
            text = OffsetRangeText(bad % 2 == 0 ? OffsetEdge::Left : OffsetEdge::Top, offPage.placed,
                                   offPage.layout);
    }
    if (bad < 0)
        return true;
    QLineEdit *const edits[] = {m_own.left, m_own.top, m_copy.left, m_copy.top};
    m_tabs->setCurrentIndex(bad >= 2 ? 1 : 0);
    edits[bad]->setFocus();
    edits[bad]->selectAll();
    ShowMessageBox(text, MbIconWarning, MbOk);
    return false;
}

void TdlgEditPrinterButton::printerChanged()
{
    // QList::value gives a default choice for index -1, so its kind is used only together with
    // chosen. No choice, not used or a print file shows the empty page, HTTP shows the send page,
    // and any other kind shows the print settings.
    const PrinterChoice choice = m_own.printerChoices.value(m_own.printer->currentIndex());
    const bool chosen = m_own.printer->currentIndex() >= 0;
    int page = PrintPage;
    if (!chosen || choice.kind == PrinterChoiceKind::NotUsed || choice.kind == PrinterChoiceKind::PrintFile)
        page = EmptyPage;
    else if (choice.kind == PrinterChoiceKind::Http)
        page = SendPage;
    m_own.pages->setCurrentIndex(page);
    m_tabs->setTabIcon(0, chosen ? PrinterChoiceIcon(choice) : QIcon());
}

// A copy set to not used keeps the print page but disables its layout, offsets and orientation. A
// used copy shows the send page for HTTP and the empty page for a print file.
void TdlgEditPrinterButton::copyPrinterChanged()
{
    const int index = m_copy.printer->currentIndex();
    const PrinterChoice choice = m_copy.printerChoices.value(index);
    const bool used = index >= 0 && choice.kind != PrinterChoiceKind::NotUsed;
    for (QWidget *widget :
         {static_cast<QWidget *>(m_copy.layoutLabel), static_cast<QWidget *>(m_copy.layout),
          static_cast<QWidget *>(m_copy.layoutChooser), static_cast<QWidget *>(m_copy.offsets),
          static_cast<QWidget *>(m_copy.orientation)})
        widget->setEnabled(used);
    // With multi-page off, setForm has already disabled the panel, and touching it here would
    // enable it again.
    if (m_context.flags.showMultiPage)
        m_copy.mouldPanel->setEnabled(used);
    int page = PrintPage;
    if (used && choice.kind == PrinterChoiceKind::Http)
        page = SendPage;
    else if (used && choice.kind == PrinterChoiceKind::PrintFile)
        page = EmptyPage;
    m_copy.pages->setCurrentIndex(page);
}

// Runs only when the copy tab opens while its printer is set to not used. The copy's layouts,
// moulds, offsets and orientation are then refilled from the current form as FollowButtonIntoCopy
// prepares it, so the values follow the button's present settings.
void TdlgEditPrinterButton::tabChanged(int index)
{
    if (index != 1 || m_copy.printer->currentIndex() < 0 ||
        m_copy.printerChoices.value(m_copy.printer->currentIndex()).kind != PrinterChoiceKind::NotUsed)
        return;
    PrintButtonForm current = form();
    FollowButtonIntoCopy(current);
    const PrintTarget &copy = current.copy;
    m_copy.layoutChoices = copy.layouts;
    m_copy.mouldChoices = copy.moulds;
    fillLayouts(m_copy.layout, copy.layouts, copy.layout);
    fillLayouts(m_copy.mould, copy.moulds, copy.mould);
    m_copy.left->setText(copy.left);
    m_copy.top->setText(copy.top);
    m_copy.orientation->setItemIndex(copy.orientation);
    copyPrinterChanged();
}

// Opens the chooser with the current choice preselected, using a fixed mask and a larger preview
// for moulds. The picked path is reduced to a name by ExtractFileNameOnly and RemoveExtension. For
// client layouts, a leading prefix of the client number and '-' is dropped, for example "12-" with
// client number 12.
void TdlgEditPrinterButton::chooseLayout(bool copy, bool mould)
{
    PrintTargetWidgets &w = copy ? m_copy : m_own;
    QComboBox *combo = mould ? w.mould : w.layout;
    const QList<LayoutChoice> &choices = mould ? w.mouldChoices : w.layoutChoices;
    const QString mask = mould ? QStringLiteral("*.kvm") : LayoutTypeMask(m_context.layoutType);
    const QString current = ChooserCurrentName(choices.value(combo->currentIndex()).value, mask, m_context, mould);
    QString chosen;
    const bool ok = mould ? ShowLayoutChooser(m_context.layoutFolder, mask, current, chosen, 320, 240, true, false)
                          : ShowLayoutChooser(m_context.layoutFolder, mask, current, chosen, 128, 128, true, false);
    if (!ok)
        return;
    QString name = RemoveExtension(ExtractFileNameOnly(chosen, true));
    const QString prefix = m_context.clientNumber + '-';
    if (!mould && m_context.flags.clientLayoutsOnly && name.startsWith(prefix, Qt::CaseInsensitive))
        name = name.mid(prefix.size());
    // Matching ignores case and skips missing entries. No match leaves the combo as it was, and
    // with several matches the last one wins because the loop does not stop.
    for (int i = 0; i < choices.size(); ++i)
        if (!choices[i].missing && choices[i].value.compare(name, Qt::CaseInsensitive) == 0)
            combo->setCurrentIndex(i);
}

// The panel text is edited in place and redrawn only when the editor returns true.
void TdlgEditPrinterButton::editStripe(bool copy)
{
    PrintTargetWidgets::SettingsPanel &panel = copy ? m_copy.stripe : m_own.stripe;
    if (EditMagEncodeSettings(panel.text))
        showSettings(panel);
}

void TdlgEditPrinterButton::editChip(bool copy)
{
    PrintTargetWidgets::SettingsPanel &panel = copy ? m_copy.chip : m_own.chip;
    // The callback is tested before the call; setForm also disables the button when no callback is
    // set.
    if (EditMifareSettingsCallback && EditMifareSettingsCallback(panel.text))
        showSettings(panel);
}

// Returns index when the dialog is accepted and -1 when it is cancelled, writing nothing in that
// case.
int EditPrinterButton(int index, const PrintButtonEditFlags &flags)
{
    const PrintButtonEditContext context = CurrentPrintButtonEditContext(flags);
    TdlgEditPrinterButton dialog(context);
    dialog.setForm(ReadPrintButtonForm(PrintButtonLists(), index, context));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    WritePrintButtonForm(dialog.form(), context, index, PrintButtonLists());
    return index;
}

int AddPrinterButton(const PrintButtonEditFlags &flags)
{
    PrinterEditCaption = TranslateText(QStringLiteral("New print button"), QStringLiteral("Ny Skrivarknapp"));
    // The current count is one past the last button, so an accepted form is written at a new
    // index.
    const int result = EditPrinterButton(CountPrintButtons(PrintButtonLists()), flags);
    // Cleared right after the call, because every later dialog's constructor reads this global.
    PrinterEditCaption.clear();
    return result;
}

namespace {

// What EditPrinterButtonText borrows for its call, given back on every way out.
class BorrowedEditorState
{
public:
    // Copies the lists, layout directory, caption and layout type on construction. The destructor
    // writes them back and clears g_ownLayoutLocked, restoring the globals whether
    // EditPrinterButtonText returns early or normally. Copying is deleted so that the restore
    // cannot run twice.
    BorrowedEditorState()
        : m_lists(PrintButtonLists())
        , m_layoutDirectory(LayoutDirectory())
        , m_caption(PrinterEditCaption)
        , m_layoutType(PrinterEditLayoutType)
    {}
    ~BorrowedEditorState()
    {
        PrintButtonLists() = m_lists;
        LayoutDirectory() = m_layoutDirectory;
        PrinterEditCaption = m_caption;
        PrinterEditLayoutType = m_layoutType;
        g_ownLayoutLocked = false;
    }
    BorrowedEditorState(const BorrowedEditorState &) = delete;
    BorrowedEditorState &operator=(const BorrowedEditorState &) = delete;

private:
    PrintButtonListSet m_lists;
    QString m_layoutDirectory;
    QString m_caption;
    int m_layoutType;
};

} // namespace

// Edits one button held as text. The lists are replaced with the single button parsed from the
// text, the dialog edits index 0, and on acceptance the text is rebuilt from the lists. An empty
// folder keeps the current layout directory, and an empty caption uses a translated default. On
// cancel it returns false and leaves button unchanged.
bool EditPrinterButtonText(QString &button, const QString &layoutFolder, const QString &caption,
                           const QString &options)
{
    const BorrowedEditorState borrowed;
    // Set only after borrowed exists, so the destructor clears it on every return.
    g_ownLayoutLocked = GetPropValue(QStringLiteral("LayoutCopyOnly"), options) == QLatin1String("1");
    if (HasProp(QStringLiteral("LayType"), options))
        PrinterEditLayoutType = GetPropInt(QStringLiteral("LayType"), options, 0);
    PrintButtonLists() = PrintButtonListsOf(button);
    if (!layoutFolder.isEmpty())
        LayoutDirectory() = layoutFolder;
    PrinterEditCaption =
        caption.isEmpty() ? TranslateText(QStringLiteral("Edit printer"), QStringLiteral("Ändra skrivare")) : caption;
    if (EditPrinterButton(0, PrintButtonFlagsOf(options)) < 0)
        return false;
    // The lists must be read here, before borrowed's destructor puts the original lists back.
    button = PrintButtonTextOf(PrintButtonLists(), 0);
    return true;
}

} // namespace vantix::printing
