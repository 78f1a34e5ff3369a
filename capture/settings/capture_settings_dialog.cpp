/*
 * Edits the capture settings in a dialog with a photo tab, a signature tab and a split tab. Each
 * kind tab is a KindPage holding a method combo, a read-only proportion text with an editor
 * button, a rotation combo and stacked option pages chosen by method. The constructor fills these
 * widgets from CurrentCaptureSettings. methodChanged switches the option page and shows or hides
 * the split tab. store writes everything back, but only after EditImportImageSettings sees the
 * dialog accepted. SplitMiniature draws a square, 100 pixels on a side, on which the split line is
 * dragged.
 */
#include "capture/settings/capture_settings_dialog.h"

#include "capture/devices/capture_backends.h"
#include "capture/settings/capture_settings.h"
#include "capture/settings/method_entries.h"
#include "capture/settings/proportion_dialog.h"
#include "capture/settings/proportion_units.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::capture {
namespace {

// The option pages of a kind.
enum OptionPage { PageNone, PageScanner, PagePlugin, PageCamera, PagePad };

// The miniature's side equals 100 percent, so a split position in percent is used directly as a
// pixel coordinate.
constexpr int kMiniatureSide = 100;
constexpr int kHandleSize = 8;

// Entry 0 always gets the cancel icon, whatever its method. Other entries get an icon by method
// code, with the file icon as the fallback for the file method and any other code.
QIcon EntryIcon(const QStyle *style, int index, int method)
{
    if (index == 0)
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    switch (method) {
    case MethodCamera: return style->standardIcon(QStyle::SP_DesktopIcon);
    case MethodScanner: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case MethodCanonCd:
    case MethodCanonPr:
    case MethodCanonEos: return style->standardIcon(QStyle::SP_ComputerIcon);
    case MethodSignaturePad: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

QString ComboEntry(const QComboBox *combo)
{
    return combo->currentText();
}

} // namespace

SplitMiniature::SplitMiniature(bool vertical, QWidget *parent)
    : QWidget(parent)
    , m_vertical(vertical)
{
    // One pixel larger than the side, so the frame drawn from 0 to 100 inclusive fits inside the
    // widget.
    setFixedSize(kMiniatureSide + 1, kMiniatureSide + 1);
}

// Turns the handle coordinate into a line position with SplitLineFromHandle, repaints, and emits
// moved so that the dialog updates its label.
void SplitMiniature::dragHandleTo(int handle)
{
    m_position = SplitLineFromHandle(handle);
    update();
    emit moved();
}

// Measures the point along the direction in which the line moves: x for a vertical line, y for a
// horizontal one.
int SplitMiniature::along(const QPoint &point) const
{
    return m_vertical ? point.x() : point.y();
}

void SplitMiniature::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(0, 0, kMiniatureSide, kMiniatureSide);
    p.setPen(QPen(Qt::red, 2));
    // The handle sits 6 pixels before the line and is centred across the square. The press handler
    // uses the same offset, and SplitLineFromHandle is expected to undo it.
    const int handle = m_position - 6;
    if (m_vertical) {
        p.drawLine(m_position, 1, m_position, kMiniatureSide - 1);
        p.fillRect(handle - kHandleSize / 2, kMiniatureSide / 2 - kHandleSize / 2, kHandleSize, kHandleSize, Qt::darkGray);
    } else {
        p.drawLine(1, m_position, kMiniatureSide - 1, m_position);
        p.fillRect(kMiniatureSide / 2 - kHandleSize / 2, handle - kHandleSize / 2, kHandleSize, kHandleSize, Qt::darkGray);
    }
}

void SplitMiniature::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    // Keeps the offset between the press point and the handle, so the handle does not jump under
    // the cursor. For example, with the line at 75 the handle is at 69; a press at 72 gives a grab
    // of 3, and a move to 80 calls dragHandleTo(77).
    m_grab = along(event->position().toPoint()) - (m_position - 6);
}

void SplitMiniature::mouseMoveEvent(QMouseEvent *event)
{
    // Moves are ignored unless a press started a drag.
    if (m_dragging)
        dragHandleTo(along(event->position().toPoint()) - m_grab);
}

void SplitMiniature::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

// The order matters. Tabs are built first, then translated, then the combos are filled, then the
// settings are loaded, and only then are the method signals connected.
TdlgImportImageSettings::TdlgImportImageSettings(bool allowSplit, QWidget *parent)
    : QDialog(parent)
    , m_allowSplit(allowSplit)
{
    setObjectName(QStringLiteral("dlgImportImageSettings"));
    setWindowTitle(QStringLiteral("Importera bild"));
    auto *layout = new QVBoxLayout(this);
    pcTabs = new QTabWidget(this);
    pcTabs->setObjectName(QStringLiteral("pcTabs"));
    pcTabs->addTab(buildKindPage(photo, false, "Foto"), QStringLiteral("Foto"));
    pcTabs->addTab(buildKindPage(signature, true, "Sign"), QStringLiteral("Signatur"));
    tsSplit = buildSplitPage();
    pcTabs->addTab(tsSplit, QStringLiteral("Dela"));
    layout->addWidget(pcTabs);
    layout->addWidget(OkCancelButtons(this));

    // The method and rotation lists are built here, after translating.
    TranslateForm(this, QStringLiteral("cbFotoMetod;cbSignMetod;cbFotoRot;cbSignRot"), false);
    // The signature checkbox takes the photo checkbox's text after translation, so both read
    // alike.
    signature.hideUI->setText(photo.hideUI->text());

    // Paints the three tab pages with the palette's light colour once the highlight flag is set.
    if (CurrentCaptureSettings().ImageSettingsHighlight)
        for (QWidget *page : {photo.page, signature.page, tsSplit}) {
            page->setAutoFillBackground(true);
            QPalette palette = page->palette();
            palette.setColor(QPalette::Window, palette.color(QPalette::Light));
            page->setPalette(palette);
        }

    const MethodSources sources = CurrentMethodSources();
    const QStringList photoEntries = PhotoMethodEntries(sources);
    const QStringList signatureEntries = SignatureMethodEntries(sources);
    for (int i = 0; i < photoEntries.size(); ++i)
        photo.method->addItem(EntryIcon(style(), i, MethodOfEntry(i, photoEntries[i])), photoEntries[i]);
    for (int i = 0; i < signatureEntries.size(); ++i)
        signature.method->addItem(EntryIcon(style(), i, MethodOfEntry(i, signatureEntries[i])), signatureEntries[i]);
    // Must run after the combos are filled, because fillKind selects an entry by its index.
    fillKind(photo, false);
    fillKind(signature, true);

    const CaptureSettings &s = CurrentCaptureSettings();
    m_vertical = s.SplitVertical;
    (m_vertical ? sbSplitV : sbSplitH)->setChecked(true);
    (m_vertical ? miniV : miniH)->setPosition(s.SplitPosition);
    (m_vertical ? miniH : miniV)->setPosition(100 - s.SplitPosition);
    // In the exclusive group this unchecks the direction button, but m_vertical keeps the stored
    // direction for when a split is chosen again.
    if (!s.SplitEnabled)
        sbNoSplit->setChecked(true);
    splitDirectionChanged();

    // Connected only after fillKind, so loading does not trigger handlers. The two explicit calls
    // then bring the option pages and split tab in line.
    connect(photo.method, &QComboBox::currentIndexChanged, this, [this] { methodChanged(photo, false); });
    connect(signature.method, &QComboBox::currentIndexChanged, this, [this] { methodChanged(signature, true); });
    methodChanged(photo, false);
    methodChanged(signature, true);
}

// The click handlers capture kind by reference. This holds only because photo and signature are
// members that live as long as the dialog. Object names come from the prefix, for example
// "cbFotoMetod", which matches the names passed to TranslateForm.
QWidget *TdlgImportImageSettings::buildKindPage(KindPage &kind, bool sig, const char *prefix)
{
    const QString p = QString::fromLatin1(prefix);
    auto *page = new QWidget(this);
    page->setObjectName(sig ? QStringLiteral("tsSignature") : QStringLiteral("tsPhoto"));
    kind.page = page;
    auto *grid = new QGridLayout(page);
    const auto label = [page](const QString &name, const QString &text) {
        auto *l = new QLabel(text, page);
        l->setObjectName(name);
        return l;
    };
    kind.method = new QComboBox(page);
    kind.method->setObjectName(QStringLiteral("cb%1Metod").arg(p));
    kind.method->setIconSize(QSize(16, 16));
    grid->addWidget(label(QStringLiteral("la%1Metod").arg(p), QStringLiteral("Metod")), 0, 0);
    grid->addWidget(kind.method, 0, 1, 1, 2);

    kind.proportion = new QLineEdit(page);
    kind.proportion->setObjectName(QStringLiteral("ed%1Prop").arg(p));
    kind.proportion->setReadOnly(true);
    kind.proportionButton = new QToolButton(page);
    kind.proportionButton->setObjectName(QStringLiteral("bt%1Prop").arg(p));
    kind.proportionButton->setText(QStringLiteral("..."));
    // Edits this kind's stored proportion text, not the text shown in the field.
    connect(kind.proportionButton, &QToolButton::clicked, this, [this, &kind, sig] { editProportion(kind, sig); });
    grid->addWidget(label(QStringLiteral("la%1Prop").arg(p), QStringLiteral("Storlek")), 1, 0);
    grid->addWidget(kind.proportion, 1, 1);
    grid->addWidget(kind.proportionButton, 1, 2);

    kind.rotationLabel = label(QStringLiteral("la%1Rot").arg(p), QStringLiteral("Rotera"));
    kind.rotation = new QComboBox(page);
    kind.rotation->setObjectName(QStringLiteral("cb%1Rot").arg(p));
    // The entries are added in steps of 90 degrees, so index × 90 is the angle. fillKind and store
    // both rely on this.
    for (const int angle : {0, 90, 180, 270})
        kind.rotation->addItem(style()->standardIcon(angle == 0 ? QStyle::SP_ArrowUp
                                                     : angle == 90 ? QStyle::SP_ArrowRight
                                                     : angle == 180 ? QStyle::SP_ArrowDown
                                                                    : QStyle::SP_ArrowLeft),
                               QStringLiteral("%1°").arg(angle));
    grid->addWidget(kind.rotationLabel, 2, 0);
    grid->addWidget(kind.rotation, 2, 1, 1, 2);

    kind.options = new QStackedWidget(page);
    kind.options->setObjectName(QStringLiteral("nb%1").arg(p));
    // The stacked pages are added in OptionPage order, because methodChanged sets the current
    // index from that enum.
    kind.options->addWidget(new QWidget(kind.options)); // PageNone

    auto *scannerPage = new QWidget(kind.options);
    auto *scannerLayout = new QVBoxLayout(scannerPage);
    kind.hideUI = new QCheckBox(QStringLiteral("Dölj scannerinterface"), scannerPage);
    kind.hideUI->setObjectName(QStringLiteral("ck%1HideUI").arg(p));
    // Scanners have no window of their own to show or hide here; the
    // stored choice is kept as it is.
    kind.hideUI->setVisible(false);
    scannerLayout->addWidget(kind.hideUI);
    scannerLayout->addStretch();
    kind.options->addWidget(scannerPage);

    auto *pluginPage = new QWidget(kind.options);
    auto *pluginLayout = new QVBoxLayout(pluginPage);
    kind.pluginSettings = new QPushButton(QStringLiteral("Inställn."), pluginPage);
    kind.pluginSettings->setObjectName(QStringLiteral("bt%1PluginSettings").arg(p));
    // Asks the backends for the settings of whichever plug-in method the current entry names;
    // nothing happens without backends.
    connect(kind.pluginSettings, &QPushButton::clicked, this, [&kind] {
        if (CaptureBackends *backends = GetCaptureBackends())
            backends->ShowPluginSettings(MethodOfEntry(kind.method->currentIndex(), ComboEntry(kind.method)));
    });
    pluginLayout->addWidget(kind.pluginSettings);
    pluginLayout->addStretch();
    kind.options->addWidget(pluginPage);

    auto *cameraPage = new QWidget(kind.options);
    auto *cameraLayout = new QGridLayout(cameraPage);
    kind.format = new QComboBox(cameraPage);
    kind.format->setObjectName(QStringLiteral("cb%1Format").arg(p));
    kind.deviceSettings = new QPushButton(QStringLiteral("Inställn."), cameraPage);
    kind.deviceSettings->setObjectName(QStringLiteral("bt%1DsSettings").arg(p));
    // The camera settings button is enabled only on the photo tab.
    kind.deviceSettings->setEnabled(!sig);
    connect(kind.deviceSettings, &QPushButton::clicked, this, [&kind] {
        if (CaptureBackends *backends = GetCaptureBackends())
            backends->ShowCameraSettings(EntryDeviceName(ComboEntry(kind.method)));
    });
    auto *formatLabel = new QLabel(QStringLiteral("Upplösning"), cameraPage);
    formatLabel->setObjectName(QStringLiteral("la%1Format").arg(p));
    cameraLayout->addWidget(formatLabel, 0, 0);
    cameraLayout->addWidget(kind.format, 0, 1);
    cameraLayout->addWidget(kind.deviceSettings, 1, 1);
    kind.options->addWidget(cameraPage);

    auto *padPage = new QWidget(kind.options);
    auto *padLayout = new QVBoxLayout(padPage);
    kind.padSettings = new QPushButton(QStringLiteral("Inställn."), padPage);
    kind.padSettings->setObjectName(QStringLiteral("bt%1PadSettings").arg(p));
    kind.padInformation = new QPushButton(QStringLiteral("Information"), padPage);
    kind.padInformation->setObjectName(QStringLiteral("bt%1PadInfo").arg(p));
    // The pad buttons always address the signature pad, whatever the entry.
    connect(kind.padSettings, &QPushButton::clicked, this, [] {
        if (CaptureBackends *backends = GetCaptureBackends())
            backends->ShowPluginSettings(MethodSignaturePad);
    });
    connect(kind.padInformation, &QPushButton::clicked, this, [] {
        if (CaptureBackends *backends = GetCaptureBackends())
            backends->ShowPadInformation();
    });
    padLayout->addWidget(kind.padSettings);
    padLayout->addWidget(kind.padInformation);
    padLayout->addStretch();
    kind.options->addWidget(padPage);

    // The options span all three columns, and the stretch on row 4 keeps the rows packed at the
    // top.
    grid->addWidget(kind.options, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    return page;
}

// The three buttons share an exclusive group. Both miniatures are built, but splitDirectionChanged
// shows at most one of them.
QWidget *TdlgImportImageSettings::buildSplitPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSplit"));
    auto *layout = new QVBoxLayout(page);
    auto *buttons = new QHBoxLayout;
    auto *group = new QButtonGroup(page);
    const auto button = [&](const char *name, const char *text) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setCheckable(true);
        group->addButton(b);
        buttons->addWidget(b);
        return b;
    };
    sbSplitH = button("sbSplitH", "Dela upp bilden horisontellt");
    sbSplitV = button("sbSplitV", "Dela upp bilden vertikalt");
    sbNoSplit = button("sbNoSplit", "Dela inte upp bilden");
    layout->addLayout(buttons);
    miniH = new SplitMiniature(false, page);
    miniV = new SplitMiniature(true, page);
    auto *minis = new QHBoxLayout;
    minis->addWidget(miniH);
    minis->addWidget(miniV);
    minis->addStretch();
    layout->addLayout(minis);
    laSplit = new QLabel(page);
    laSplit->setObjectName(QStringLiteral("laSplit"));
    layout->addWidget(laSplit);
    laNoSplit = new QLabel(QStringLiteral("Foto och signatur hämtas var för sig.\n"
                                          "Välj en delning när ett och samma ark\n"
                                          "skannas med både foto och signatur,\n"
                                          "och dra den röda linjen till rätt plats."),
                           page);
    laNoSplit->setObjectName(QStringLiteral("laNoSplit"));
    layout->addWidget(laNoSplit);
    layout->addStretch();
    connect(group, &QButtonGroup::buttonClicked, this, [this] { splitDirectionChanged(); });
    connect(miniH, &SplitMiniature::moved, this, &TdlgImportImageSettings::showSplitLabel);
    connect(miniV, &SplitMiniature::moved, this, &TdlgImportImageSettings::showSplitLabel);
    return page;
}

// The device name is looked up by the effective method, so a stored video method uses the camera
// source. EntryOfMethod still receives the stored method code.
void TdlgImportImageSettings::fillKind(KindPage &kind, bool sig)
{
    const CaptureSettings &s = CurrentCaptureSettings();
    const int method = sig ? s.SignatureCaptureMethod : s.PhotoCaptureMethod;
    QString device;
    switch (EffectiveCaptureMethod(method)) {
    case MethodCamera: device = sig ? s.SignatureDsSource : s.PhotoDsSource; break;
    case MethodScanner: device = sig ? s.SignatureTwainSource : s.PhotoTwainSource; break;
    default: break;
    }
    QStringList entries;
    for (int i = 0; i < kind.method->count(); ++i)
        entries << kind.method->itemText(i);
    kind.method->setCurrentIndex(EntryOfMethod(entries, method, device, sig));
    // Inverted because the settings store whether the scanner UI is shown.
    kind.hideUI->setChecked(!(sig ? s.SignatureScannerUI : s.PhotoScannerUI));
    // The & 3 folds any angle into an index from 0 to 3. For example, 270 gives 3, 360 gives 4 & 3
    // = 0, and -90 gives -1 & 3 = 3.
    kind.rotation->setCurrentIndex(((sig ? s.SignatureAngle : s.PhotoAngle) / 90) & 3);
    kind.proportionValue = sig ? s.SignatureProportion : s.PhotoProportion;
    // The second argument is 1 for the signature and 0 for the photo, as in editProportion.
    kind.proportion->setText(ProportionDisplayText(kind.proportionValue, sig ? 1 : 0));
}

void TdlgImportImageSettings::methodChanged(KindPage &kind, bool sig)
{
    const int method = MethodOfEntry(kind.method->currentIndex(), ComboEntry(kind.method));
    OptionPage page = PageNone;
    switch (method) {
    case MethodScanner: page = PageScanner; break;
    case MethodCanonPr:
    case MethodCanonEos: page = PagePlugin; break;
    case MethodCamera: {
        page = PageCamera;
        const CaptureSettings &s = CurrentCaptureSettings();
        // The format list is refilled each time the camera method is chosen and preselects the
        // stored format.
        fillFormats(kind, sig ? s.SignatureDsFormat : s.PhotoDsFormat);
        break;
    }
    case MethodSignaturePad: {
        page = PagePad;
        CaptureBackends *backends = GetCaptureBackends();
        const QString version = backends ? backends->PadVersion() : QString();
        // The version is compared as text. "2.10" shows the information button, while "2.00" or an
        // empty version (no backends) hides it.
        kind.padInformation->setVisible(version > QLatin1String("2.00"));
        kind.padInformation->setToolTip(QStringLiteral("Ver. ") + version);
        break;
    }
    default: break;
    }
    kind.options->setCurrentIndex(page);
    // Camera and video pictures cannot be turned here, so their rotation controls are disabled.
    const bool turnable = method != MethodCamera && method != MethodVideo;
    kind.rotation->setEnabled(turnable);
    kind.rotationLabel->setEnabled(turnable);
    // Whether a split is offered depends on both methods, so every method change re-checks it.
    updateSplit();
}

void TdlgImportImageSettings::fillFormats(KindPage &kind, const QString &stored)
{
    kind.format->clear();
    // Entry 0 stands for the device's standard format, which store saves as an empty string.
    kind.format->addItem(QStringLiteral("(Standard)"));
    if (CaptureBackends *backends = GetCaptureBackends())
        kind.format->addItems(backends->CameraFormats(EntryDeviceName(ComboEntry(kind.method))));
    SelectComboText(kind.format, stored, 0);
}

void TdlgImportImageSettings::editProportion(KindPage &kind, bool sig)
{
    const QString result = EditImageProportion(kind.proportionValue, sig ? 1 : 0);
    // "-1" is the editor's cancel result, and it leaves the stored value and the shown text as
    // they were.
    if (result == QLatin1String("-1"))
        return;
    kind.proportionValue = result;
    kind.proportion->setText(ProportionDisplayText(result, sig ? 1 : 0));
}

bool TdlgImportImageSettings::splitTabShown() const
{
    return pcTabs->isTabVisible(pcTabs->indexOf(tsSplit));
}

// When no split is offered, no-split is forced before the tab is hidden, so store writes
// SplitEnabled as false.
void TdlgImportImageSettings::updateSplit()
{
    const bool offered = SplitOffered(m_allowSplit, photo.method->currentIndex(), signature.method->currentIndex(),
                                      ComboEntry(photo.method));
    if (!offered) {
        sbNoSplit->setChecked(true);
        splitDirectionChanged();
    }
    pcTabs->setTabVisible(pcTabs->indexOf(tsSplit), offered);
}

void TdlgImportImageSettings::splitDirectionChanged()
{
    const bool vertical = sbSplitV->isChecked();
    const bool horizontal = sbSplitH->isChecked();
    // Switching direction gives the newly shown miniature the complement of the other one. For
    // example, miniH at 75 sets miniV to 25.
    if (vertical && !m_vertical)
        miniV->setPosition(100 - miniH->position());
    else if (horizontal && m_vertical)
        miniH->setPosition(100 - miniV->position());
    // With no-split checked, m_vertical keeps the last direction, so choosing a split again
    // restores that miniature.
    if (vertical || horizontal)
        m_vertical = vertical;
    miniH->setVisible(horizontal);
    miniV->setVisible(vertical);
    laNoSplit->setVisible(sbNoSplit->isChecked());
    laSplit->setVisible(!sbNoSplit->isChecked());
    showSplitLabel();
}

void TdlgImportImageSettings::showSplitLabel()
{
    // The label always follows the miniature of the current direction, even while it is hidden.
    laSplit->setText(SplitLabelText((m_vertical ? miniV : miniH)->position()));
}

void TdlgImportImageSettings::store() const
{
    CaptureSettings &s = CurrentCaptureSettings();
    // The device source is written only for the method that uses it, so sources for other methods
    // keep their stored values. The file method becomes 1 only when the choice reports a chosen
    // file.
    const auto storeKind = [](const KindPage &kind, bool sig, int &method, QString &dsSource, QString &dsFormat,
                              QString &scanner, int &fileMethod) {
        const MethodChoice choice = ChoiceOfEntry(kind.method->currentIndex(), ComboEntry(kind.method), sig);
        method = choice.method;
        if (choice.method == MethodCamera) {
            dsSource = choice.deviceName;
            // Index 0 is "(Standard)" and is stored as an empty format.
            dsFormat = kind.format->currentIndex() > 0 ? kind.format->currentText() : QString();
        } else if (choice.method == MethodScanner) {
            scanner = choice.deviceName;
        } else if (choice.fileChosen) {
            fileMethod = 1;
        }
    };
    storeKind(photo, false, s.PhotoCaptureMethod, s.PhotoDsSource, s.PhotoDsFormat, s.PhotoTwainSource,
              s.PhotoFileMethod);
    storeKind(signature, true, s.SignatureCaptureMethod, s.SignatureDsSource, s.SignatureDsFormat,
              s.SignatureTwainSource, s.SignatureFileMethod);
    s.SplitVertical = sbSplitV->isChecked();
    // Only the active miniature's position is saved; the other one's complement is rebuilt on the
    // next load.
    s.SplitPosition = s.SplitVertical ? miniV->position() : miniH->position();
    // A split is stored only when the caller allowed one, whatever the buttons show.
    s.SplitEnabled = m_allowSplit && !sbNoSplit->isChecked();
    s.PhotoScannerUI = !photo.hideUI->isChecked();
    s.SignatureScannerUI = !signature.hideUI->isChecked();
    // Relies on the 0/90/180/270 order of the rotation entries.
    s.PhotoAngle = photo.rotation->currentIndex() * 90;
    s.SignatureAngle = signature.rotation->currentIndex() * 90;
    s.PhotoProportion = photo.proportionValue;
    s.SignatureProportion = signature.proportionValue;
}

// Settings change only on acceptance; a cancelled dialog returns false and leaves them untouched.
bool EditImportImageSettings(bool allowSplit)
{
    TdlgImportImageSettings dialog(allowSplit);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store();
    return true;
}

} // namespace vantix::capture
