/*
 * Runs the capture dialog. It gets a picture from a file, a scanner, a still backend, a signature
 * pad or live video, lets the user zoom, cut, rotate and adjust it in the view over m_pictures,
 * and hands back the cropped result. There are two entry points, CaptureImage and AdjustImage.
 * Each resets with startCall, sets the method and frame, obtains the picture, runs prepareMethod
 * and then exec. OK goes through takeResult into whichever target pointer that entry point set.
 * For video, the capture button switches between the live preview and freeze, which copies the
 * last frame in as the picture.
 */
#include "capture/capture_dialog/capture_dialog.h"

#include "capture/adjust/adjust_controls.h"
#include "capture/devices/capture_backends.h"
#include "capture/settings/capture_settings.h"
#include "capture/capture_dialog/capture_texts.h"
#include "capture/capture_dialog/capture_view.h"
#include "capture/image_files/image_file_folder.h"
#include "capture/image_files/image_file_picker.h"
#include "capture/capture_dialog/live_preview.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/graphics/scale_to_fit.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/language/translate_form.h"
#include "layout/images/image_fit.h"
#include "layout/images/image_holder.h"
#include "layout/images/image_load.h"
#include "layout/images/image_rotate.h"
#include "resources/icons/program_icons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::capture {
namespace {

// The live picture fits this box when the window opens.
constexpr QSize kLiveBox(704, 528);
// Space kept on each side of the frame: a 360 x 480 frame asks for a view of at least 400 x 520.
constexpr int kViewMargin = 20;

// One semicolon-separated list of object names, handed to TranslateForm in the constructor.
const char kUntranslated[] =
    "laStat0;laStat1;laStat2;laStat3;laStat4;laLM;laDL;laSat;laAng;laCR;laMG;laYB;MAngle;MCon;MBri;MBriR;MBriG;MBriB";

// Falls back to a cross cursor when the icon can't be found. Otherwise a 24 x 24 pixmap is used
// with the default hotspot at its centre.
QCursor ZoomCursor()
{
    const QIcon icon = ProgramIcon(QStringLiteral("editor/zoom"));
    if (icon.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(icon.pixmap(24, 24));
}

} // namespace

TdlgCapture::TdlgCapture(QWidget *parent)
    : QDialog(parent)
    , m_paletteScreen(layout::GetScreenColourCount() == 256)
{
    setObjectName(QStringLiteral("dlgCapture"));
    setWindowTitle(QStringLiteral("Hämta bild"));
    // The order matters: buildMenus attaches menus to spAdjust and spTwain, which buildWindow
    // creates through buildButtonPanel.
    buildWindow();
    buildMenus();
    connectTools();
    TranslateForm(this, QString::fromLatin1(kUntranslated), false);
    m_view->setZoomCursor(ZoomCursor());
    m_panels->setStyle(CurrentCaptureSettings().CaptureAdjustControls);
    setAngleText(QStringLiteral("0"));
    // A starting frame, used until sizeFrame sets one from the kind and method.
    m_pictures.setFrame({360, 480});
}

TdlgCapture::~TdlgCapture()
{
    if (m_frameSource)
        m_frameSource->stop();
}

void TdlgCapture::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_view = new CaptureView(m_pictures, this);
    m_view->setObjectName(QStringLiteral("pMain"));
    // The preview is a child of the view, so it floats over the picture and sizeFrame can centre
    // it there.
    m_live = new LivePreviewWidget(m_view);
    m_live->setObjectName(QStringLiteral("pbDS"));
    m_live->hide();
    top->addWidget(m_view, 1);
    top->addWidget(buildButtonPanel());
    layout->addLayout(top, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("Panel4"));
    // A width of 0 hides panels 0 and 2. updateStatus still fills them, and statusText can read
    // them back.
    const int widths[5] = {0, 190, 0, 150, 50};
    for (int i = 0; i < 5; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("laStat%1").arg(i));
        m_status[i]->setFixedWidth(widths[i]);
        m_status[i]->setVisible(widths[i] > 0);
        bottom->addWidget(m_status[i]);
    }
    bottom->addStretch();
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    layout->addLayout(bottom);
    // OK goes through takeResult rather than accept, so a disabled button or an empty result keeps
    // the dialog open.
    connect(btOk, &QPushButton::clicked, this, &TdlgCapture::takeResult);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TdlgCapture::buildButtonPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pButtons"));
    panel->setFixedWidth(250);
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    spCap = new QPushButton(panel);
    spCap->setObjectName(QStringLiteral("spCap"));
    spCap->setFixedSize(77, 40);
    spCap->setAutoDefault(false);
    layout->addWidget(spCap);

    pToolButtons = new QWidget(panel);
    pToolButtons->setObjectName(QStringLiteral("pToolButtons"));
    auto *tools = new QVBoxLayout(pToolButtons);
    tools->setContentsMargins(0, 0, 0, 0);
    const auto button = [](QWidget *parent, const char *name, const QString &text, const char *hint) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };

    auto *tools1 = new QWidget(pToolButtons);
    tools1->setObjectName(QStringLiteral("paTools1"));
    auto *row1 = new QHBoxLayout(tools1);
    row1->setContentsMargins(0, 0, 0, 0);
    btZoomMode = button(tools1, "btZoomMode", QStringLiteral("Zoom"),
                        "Zoom - vänster knapp för in, höger för ut, håll ner vänster och dra för att flytta");
    btZoomMode->setIcon(ProgramIcon(QStringLiteral("editor/zoom")));
    btZoomMode->setCheckable(true);
    btZoomMode->setChecked(true);
    btCutMode = button(tools1, "btCutMode", QStringLiteral("Markera"), "Markera område för att ta bort");
    btCutMode->setCheckable(true);
    spZoomIn = button(tools1, "spZoomIn", QStringLiteral("+"), "");
    spZoomIn->setProperty("tag", 1);
    spZoomOut = button(tools1, "spZoomOut", QStringLiteral("-"), "");
    spZoomOut->setProperty("tag", 2);
    btZoomUndo = button(tools1, "btZoomUndo", QStringLiteral("1:1"), "Återställ zoom");
    btZoomUndo->setEnabled(false);
    for (QToolButton *b : {btZoomMode, btCutMode, spZoomIn, spZoomOut, btZoomUndo})
        row1->addWidget(b);
    row1->addStretch();
    tools->addWidget(tools1);

    paCut = new QWidget(pToolButtons);
    paCut->setObjectName(QStringLiteral("paCut"));
    auto *cutRow = new QHBoxLayout(paCut);
    cutRow->setContentsMargins(0, 0, 0, 0);
    spMarkCut = button(paCut, "spMarkCut", QStringLiteral("Ta bort"), "Ta bort markerat");
    spMarkCutNot = button(paCut, "spMarkCutNot", QStringLiteral("Behåll"), "Ta bort omarkerat");
    spMarkUndo = button(paCut, "spMarkUndo", QStringLiteral("Ångra"), "Ångra ta bort");
    for (QToolButton *b : {spMarkCut, spMarkCutNot, spMarkUndo}) {
        b->setEnabled(false);
        cutRow->addWidget(b);
    }
    cutRow->addStretch();
    paCut->hide();
    tools->addWidget(paCut);

    auto *rotation = new QHBoxLayout;
    const struct
    {
        const char *name;
        const char *text;
        const char *hint;
        int tag;
    } turns[] = {{"spRot90Left", "⟲", "Rotera 90 grader vänster", -90},
                 {"spRotLeft", "‹", "Rotera 1 grad vänster", -1},
                 {"spRotRight", "›", "Rotera 1 grad höger", 1},
                 {"spRot90Right", "⟳", "Rotera 90 grader höger", 90},
                 {"SpeedButton8", "0", "Nollställ rotering", 0}};
    MAngle = new QLineEdit(pToolButtons);
    MAngle->setObjectName(QStringLiteral("MAngle"));
    MAngle->setMaximumWidth(44);
    for (const auto &t : turns) {
        QToolButton *b = button(pToolButtons, t.name, QString::fromUtf8(t.text), t.hint);
        b->setProperty("tag", t.tag);
        rotation->addWidget(b);
        const int tag = t.tag;
        // Tag 0 only resets the angle text; the other tags turn by their degrees.
        connect(b, &QToolButton::clicked, this, [this, tag] {
            if (tag == 0)
                MAngle->setText(QStringLiteral("0"));
            else
                turnBy(tag);
        });
        // The angle field sits right after the one-degree-left button, between the two one-degree
        // buttons.
        if (t.tag == -1)
            rotation->addWidget(MAngle);
    }
    rotation->addStretch();
    tools->addLayout(rotation);

    auto *devices = new QHBoxLayout;
    spTwain = button(pToolButtons, "spTwain", QStringLiteral("Twain"), "");
    spVideo = button(pToolButtons, "spVideo", QStringLiteral("Video"), "");
    spVideo->hide(); // the video-driver menu has no counterpart here
    spAdjust = button(pToolButtons, "spAdjust", QStringLiteral("Justera"), "");
    devices->addWidget(spTwain);
    devices->addWidget(spVideo);
    devices->addWidget(spAdjust);
    devices->addStretch();
    tools->addLayout(devices);

    m_panels = new AdjustPanels(pToolButtons);
    m_panels->setObjectName(QStringLiteral("paAdjust"));
    tools->addWidget(m_panels);
    layout->addWidget(pToolButtons, 1);
    // pmButtons is created later, in buildMenus; the lambda reads it only when the menu is
    // requested, after construction.
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint &at) { pmButtons->popup(panel->mapToGlobal(at)); });
    return panel;
}

void TdlgCapture::buildMenus()
{
    pmAdjust = new QMenu(this);
    pmAdjust->setObjectName(QStringLiteral("pmAdjust"));
    const std::vector<QuickStep> &steps = QuickSteps();
    for (int i = 0; i < int(steps.size()); ++i) {
        QAction *item = pmAdjust->addAction(QString::fromUtf8(steps[i].caption));
        item->setObjectName(QString::fromLatin1(steps[i].name));
        // Each action carries its index, so runQuickStep relies on the order of QuickSteps.
        connect(item, &QAction::triggered, this, [this, i] { runQuickStep(i); });
    }
    // With the default popup mode, a click runs the dialog, while the menu opens on holding the
    // button or on its arrow.
    spAdjust->setMenu(pmAdjust);
    connect(spAdjust, &QToolButton::clicked, this, &TdlgCapture::runAdjustDialog);

    pmButtons = new QMenu(this);
    pmButtons->setObjectName(QStringLiteral("pmButtons"));
    QMenu *styles = pmButtons->addMenu(QStringLiteral("Kontroller för justering"));
    styles->setObjectName(QStringLiteral("miAdjControls"));
    const char *styleNames[3][2] = {{"miAdjStandard", "Standard"}, {"miAdjSimple", "Justera enkel"},
                                    {"miAdjClassic", "Klassisk"}};
    for (int i = 0; i < 3; ++i) {
        QAction *item = styles->addAction(QString::fromUtf8(styleNames[i][1]));
        item->setObjectName(QString::fromLatin1(styleNames[i][0]));
        item->setCheckable(true);
        // The tag equals the index, which is compared with CaptureAdjustControls when the menu
        // opens. The hidden item 1 can therefore still be checked.
        item->setProperty("tag", i);
        item->setVisible(i != 1);
        connect(item, &QAction::triggered, this, [this, i] { chooseAdjustStyle(i); });
        adjustStyleItems[i] = item;
    }
    miAdjHedenhos = pmButtons->addAction(QStringLiteral("Justera som Hedenhös"));
    miAdjHedenhos->setObjectName(QStringLiteral("miAdjHedenhos"));
    connect(miAdjHedenhos, &QAction::triggered, this, &TdlgCapture::runAdjustDialog);
    QMenu *review = pmButtons->addMenu(QStringLiteral("Granskaruta"));
    review->setObjectName(QStringLiteral("miAdjShape"));
    const char *presets[6][3] = {{"miAdjShapeAll", "Hela bilden", ""},
                                 {"miAdjShapeLeft", "Halva bilden vänsterkant", "Left"},
                                 {"miAdjShapeRight", "Halva bilden högerkant", "Right"},
                                 {"miAdjShapeTop", "Halva bilden överkant", "Top"},
                                 {"miAdjShapeBottom", "Halva bilden nederkant", "Bottom"},
                                 {"miAdjShapeCenter", "Halva bilden centrerad", "Center"}};
    for (const auto &preset : presets) {
        QAction *item = review->addAction(QString::fromUtf8(preset[1]));
        item->setObjectName(QString::fromLatin1(preset[0]));
        const QString half = QString::fromLatin1(preset[2]);
        // The whole-picture preset passes an empty half.
        connect(item, &QAction::triggered, this, [this, half] { choosePreviewPreset(half); });
    }
    miShowAdjShape = review->addAction(QStringLiteral("Visa granskaruta"));
    miShowAdjShape->setObjectName(QStringLiteral("miShowAdjShape"));
    miShowAdjShape->setCheckable(true);
    connect(miShowAdjShape, &QAction::toggled, this, [this](bool on) { m_view->setReviewShown(on); });
    // The scanner menu: its check mark is what the next scan's own dialog follows.
    pmTwain = new QMenu(this);
    pmTwain->setObjectName(QStringLiteral("PopupMenu2"));
    miShowUI = pmTwain->addAction(QStringLiteral("Visa Scannerinterface"));
    miShowUI->setObjectName(QStringLiteral("miShowUI"));
    miShowUI->setCheckable(true);
    miShowUI->setVisible(false); // scanners have no window of their own here
    connect(miShowUI, &QAction::triggered, this, [this] { m_scannerUI = miShowUI->isChecked(); });
    QAction *driver = pmTwain->addAction(QStringLiteral("Driver..."));
    driver->setObjectName(QStringLiteral("Driver2"));
    spTwain->setMenu(pmTwain);
    // With InstantPopup, a click opens only the menu.
    spTwain->setPopupMode(QToolButton::InstantPopup);

    connect(pmButtons, &QMenu::aboutToShow, this, [this] {
        const int style = CurrentCaptureSettings().CaptureAdjustControls;
        for (int i = 0; i < 3; ++i)
            adjustStyleItems[i]->setChecked(i == style);
        // Shown only when Shift alone is held as the menu opens.
        miAdjHedenhos->setVisible(QApplication::keyboardModifiers() == Qt::ShiftModifier);
    });
}

void TdlgCapture::readProportion(const QString &proportion)
{
    m_proportion = ReadCaptureProportion(proportion);
}

void TdlgCapture::sizeFrame(int kind)
{
    // A negative kind reuses the kind of the current call.
    if (kind < 0)
        kind = m_kind;
    const QSize frame = CaptureFrameSize(kind, m_method, m_proportion.ratio, m_live->height());
    m_pictures.setFrame(frame);
    QSize room = frame + QSize(2 * kViewMargin, 2 * kViewMargin);
    // A camera also needs room for the live preview. A 360 x 480 frame with a 704 x 528 preview
    // asks for 744 x 568.
    if (m_method == MethodCamera)
        room = room.expandedTo(m_live->size() + QSize(2 * kViewMargin, 2 * kViewMargin));
    m_view->setMinimumSize(room);
    m_live->move((m_view->width() - m_live->width()) / 2, (m_view->height() - m_live->height()) / 2);
    m_view->update();
}

bool TdlgCapture::CaptureImage(int method, int kind, int splitPosition, const QString &caption, bool splitVertical,
                               bool, bool scannerUI, QImage &target, const QString &sourceName, int fileMethod,
                               const QString &proportion, int angle, const QString &dsFormat, const QString &fileName)
{
    startCall();
    m_method = EffectiveCaptureMethod(method);
    m_kind = kind;
    m_pictures.splitPosition = splitPosition;
    m_pictures.splitVertical = splitVertical;
    m_scannerUI = scannerUI;
    m_sourceName = sourceName;
    m_fileMethod = fileMethod;
    m_dsFormat = dsFormat;
    m_angle = angle;
    m_target = &target;
    // Clearing the adjust target keeps a stale one from catching this call's result.
    m_adjustTarget = nullptr;
    readProportion(proportion);
    sizeFrame(kind);
    // A split position of 100 skips obtaining a picture.
    if (splitPosition == 100) {
        // The signature step re-edits the scan kept by the photo step.
        m_pictures.useKeptScan();
        pictureChanged();
    } else {
        // When no picture is obtained, the call returns false without ever showing the window.
        if (!obtainPicture(fileName))
            return false;
        if (!prepareMethod())
            return false;
        // Sized again because prepareMethod may have resized the live preview, and the frame
        // depends on its height.
        sizeFrame(-1);
    }
    QSize videoSize;
    if (m_method == MethodCamera && m_frameSource)
        videoSize = m_frameSource->videoSize();
    const QString source = CaptureSourceText(m_method, m_sourceName, m_dsFormat, videoSize);
    if (!caption.isEmpty())
        setWindowTitle(CaptureWindowCaption(caption, source));
    updateButtons();
    const bool accepted = exec() == QDialog::Accepted;
    if (m_frameSource) {
        m_frameSource->stop();
        // The preview is detached before the source is destroyed, so it never refers to a freed
        // source.
        m_live->setSource(nullptr);
        m_frameSource.reset();
        QCoreApplication::processEvents();
    }
    return accepted;
}

void TdlgCapture::startCall()
{
    // A second call on the same window starts from the frozen state.
    m_deferredOpening = false;
    m_liveShown = false;
    m_live->hide();
    m_view->setFrameShown(true);
}

// Files and still devices deliver here. A file name given by the caller becomes the preselection
// for the chooser.
bool TdlgCapture::obtainPicture(const QString &fileName)
{
    switch (m_method) {
    case MethodFile:
        m_preselectedFile = fileName;
        return openImageFile();
    case MethodCanonCd:
    case MethodCanonPr:
    case MethodCanonEos:
    case MethodSignaturePad: return acquireStill();
    default: return true; // scanners and cameras deliver while preparing
    }
}

bool TdlgCapture::acquireStill()
{
    CaptureBackends *backends = GetCaptureBackends();
    // Fails without backends, on a backend failure and on a null picture; any other picture is
    // fitted to the frame.
    if (!backends)
        return false;
    QImage picture;
    StillRequest request;
    request.method = m_method;
    request.kind = m_kind;
    request.sourceName = m_sourceName;
    request.scannerUI = m_scannerUI;
    request.angle = m_angle;
    if (!backends->AcquireStill(request, picture) || picture.isNull())
        return false;
    setPicture(picture, true);
    return true;
}

bool TdlgCapture::prepareMethod()
{
    if (m_method == MethodCamera) {
        // The window grows to at least 800 x 600 for video.
        resize(qMax(width(), 800), qMax(height(), 600));
        // showEvent starts the live view 100 ms after the window appears, not here.
        m_deferredOpening = true;
        clearStatus();
        ShowStatus(TranslateFmt(QStringLiteral("Opening DS-source %s..."), QStringLiteral("Öppnar DS-källa %s..."),
                                {m_sourceName}));
        CaptureBackends *backends = GetCaptureBackends();
        m_frameSource = backends ? backends->OpenFrameSource(m_sourceName, m_dsFormat) : nullptr;
        CloseStatus();
        if (!m_frameSource)
            return false;
        int w = m_frameSource->videoSize().width();
        int h = m_frameSource->videoSize().height();
        // The video is scaled into 704 x 528. When ScaleToFit returns false, the box itself is
        // used.
        if (!ScaleToFit(w, h, kLiveBox.width(), kLiveBox.height())) {
            w = kLiveBox.width();
            h = kLiveBox.height();
        }
        m_live->resize(w, h);
        m_live->setSource(m_frameSource.get());
        sizeFrame(-1);
        // Set after sizeFrame so the crop follows the new frame.
        m_live->setCrop(m_pictures.view.frame);
        m_live->setCountdown(-1);
    } else {
        m_view->setFrameShown(true);
        // The scanner acquires here, because obtainPicture passed it by.
        if (m_method == MethodScanner && !acquireStill())
            return false;
        countColours();
        updateStatus();
    }
    updateButtons();
    return true;
}

bool TdlgCapture::openImageFile()
{
    QString file;
    // A nonzero file method uses Qt's own dialog; 0 uses ChooseImageFile, starting at the last
    // file or else the start folder.
    if (m_fileMethod != 0) {
        QFileDialog dialog(this, TranslateText(QStringLiteral("Open picture"), QStringLiteral("Öppna bild")),
                           ImageFileStartFolder());
        dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("All (*.jpg *.jpeg *.bmp)"), QStringLiteral("JPEG Image File (*.jpg)"),
                               QStringLiteral("JPEG Image File (*.jpeg)"), QStringLiteral("Bitmaps (*.bmp)")});
        if (!m_preselectedFile.isEmpty())
            dialog.selectFile(m_preselectedFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        file = dialog.selectedFiles().first();
    } else {
        const QString start = m_preselectedFile.isEmpty() ? ImageFileStartFolder() : m_preselectedFile;
        file = ChooseImageFile(start, QStringLiteral("*.jpg;*.jpeg;*.bmp"), true);
        if (file.isEmpty())
            return false;
    }
    NoteChosenImageFile(file);
    // The chosen file is preselected the next time the dialog opens a file.
    m_preselectedFile = file;
    loadImageFileRotated(file, m_angle);
    return true;
}

void TdlgCapture::loadImageFileRotated(const QString &fileName, int angle)
{
    QImage bitmap;
    // The second loader is tried only when the first fails.
    if (!layout::LoadPictureFileToBitmap(fileName, bitmap) && !layout::LoadImageFileWithGdiPlus(fileName, bitmap))
        return; // the previous picture stays
    // Rotating before setPicture lets the fit use the turned size.
    if (angle != 0)
        layout::RotateBitmap(angle, bitmap);
    setPicture(bitmap, true);
}

void TdlgCapture::setPicture(const QImage &picture, bool fit, const QSize &displaySize)
{
    if (m_paletteScreen && !picture.isNull()) {
        // A 256-colour screen shows the picture through one optimised palette.
        layout::BasicImageHolder holder;
        holder.setPicture(layout::Graphic::FromBitmap(picture));
        layout::OptimizeImagePalette(holder);
        m_pictures.setPicture(holder.picture().toBitmap(), fit, displaySize);
    } else {
        m_pictures.setPicture(picture, fit, displaySize);
    }
    pictureChanged();
}

void TdlgCapture::pictureChanged()
{
    // Any cut undo belongs to the previous picture, so it is dropped and its button disabled.
    m_pictures.dropCutUndo();
    spMarkUndo->setEnabled(false);
    m_reviewStale = true;
    applyValues();
    m_view->update();
}

bool TdlgCapture::AdjustImage(int kind, QImage &image, double printWidthMm, const QString &caption,
                              const QString &settings)
{
    startCall();
    m_printWidthMm = printWidthMm;
    m_adjustTarget = &image;
    m_target = nullptr;
    // Keeps a copy of the caller's picture in m_callerPicture.
    m_callerPicture = image;
    m_method = MethodFile;
    m_kind = kind;
    m_pictures.splitPosition = 0;
    m_proportion = {};
    sizeFrame(kind);
    setPicture(image, true);
    // A null image ends the call with false before the window opens.
    if (!m_pictures.hasPicture())
        return false;
    if (!prepareMethod())
        return false;
    sizeFrame(kind);
    setWindowTitle(caption.isEmpty() ? TranslateText(QStringLiteral("Adjust image"), QStringLiteral("Justera bild"))
                                     : caption);
    const char *names[5] = {"Contrast", "Brightness", "Red", "Green", "Blue"};
    ClassicValues classic = m_panels->classic();
    bool preset = false;
    // Only the names present in settings replace a row; the other rows keep the panel's current
    // values.
    for (int row = 0; row < 5; ++row) {
        const QString name = QString::fromLatin1(names[row]);
        if (HasProp(name, settings)) {
            ClassicRowValue(classic, row) = GetPropInt(name, settings, 0);
            preset = true;
        }
    }
    if (preset) {
        m_panels->setClassic(classic);
        applyValues();
        countColours();
    }
    const QString proportion = GetPropValue(QStringLiteral("Proportion"), settings);
    // A stored proportion changes the frame, so the method is prepared again and the picture is
    // fitted anew.
    if (!proportion.isEmpty()) {
        readProportion(proportion);
        sizeFrame(kind);
        prepareMethod();
        setPicture(image, true);
    }
    updateButtons();
    return exec() == QDialog::Accepted;
}

void TdlgCapture::takeResult()
{
    // Returns without closing when OK is disabled or the result is null, leaving the dialog open.
    if (!btOk->isEnabled())
        return;
    const QImage result = m_pictures.takeResult(m_proportion.targetWidth, m_proportion.targetHeight);
    if (result.isNull())
        return;
    if (m_adjustTarget) {
        *m_adjustTarget = result;
        // Cleared so a later call can't write through a stale pointer.
        m_adjustTarget = nullptr;
    } else if (m_target) {
        *m_target = result;
    }
    accept();
}

void TdlgCapture::captureClicked()
{
    // A camera toggles between live and freeze, and the other methods acquire again. The signature
    // pad does nothing here.
    switch (m_method) {
    case MethodCamera:
        if (m_liveShown)
            freeze();
        else
            setLive(true);
        break;
    case MethodScanner:
        if (acquireStill())
            countColours();
        break;
    case MethodFile:
        if (openImageFile())
            countColours();
        break;
    case MethodCanonCd:
    case MethodCanonPr:
    case MethodCanonEos:
        if (acquireStill())
            countColours();
        break;
    default: break;
    }
    // Runs after every branch, even when acquiring failed.
    refreshReviewSource();
    updateStatus();
    updateButtons();
}

void TdlgCapture::setLive(bool live)
{
    m_liveShown = live;
    m_live->setVisible(live);
    // The frame is hidden while live; updateButtons then keeps OK disabled.
    m_view->setFrameShown(!live);
    if (live)
        clearStatus();
    updateButtons();
}

void TdlgCapture::freeze()
{
    if (!m_frameSource)
        return;
    const QImage frame = m_frameSource->lastFrame();
    // Without a frame, the live view stays on.
    if (frame.isNull())
        return;
    // The picture is not fitted; it is placed at the preview's size, where the video was shown.
    setPicture(frame, false, m_live->size());
    // The picture is set before live ends, so updateButtons finds it and enables OK.
    setLive(false);
    countColours();
    refreshReviewSource();
    updateStatus();
}

void TdlgCapture::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The application-wide filter exists only while the window is shown; done removes it.
    qApp->installEventFilter(this);
    setAngleText(QStringLiteral("0"));
    // The flag is cleared first, so live starts once per call.
    if (m_deferredOpening) {
        m_deferredOpening = false;
        QTimer::singleShot(100, this, [this] { setLive(true); });
    }
    sizeFrame(-1);
    layoutReviewBox();
    applyValues();
    updateStatus();
}

void TdlgCapture::done(int result)
{
    // Runs for accept and reject alike.
    qApp->removeEventFilter(this);
    m_pictures.dropCutUndo();
    QDialog::done(result);
}

QString TdlgCapture::statusText(int panel) const
{
    // Panels outside 0..4 give an empty text.
    return panel >= 0 && panel < 5 ? m_status[panel]->text() : QString();
}

void TdlgCapture::countColours()
{
    // Once one count has been too slow, this dialog's counter gives 0 from then on, and 0 colours
    // is shown.
    m_colourCount = m_pictures.hasPicture() ? m_counter.count(m_pictures.shown) : 0;
    m_status[3]->setText(StatusColoursText(m_colourCount));
}

void TdlgCapture::updateStatus()
{
    // Without a picture, the earlier texts stay.
    if (!m_pictures.hasPicture())
        return;
    const CropView &view = m_pictures.view;
    m_status[0]->setText(StatusSizeText(view.picture));
    m_status[1]->setText(StatusCutText(view.resultSize(), view.resultDpi(m_printWidthMm)));
    m_status[2]->setText(StatusZoomText(view.zoomPercent()));
    m_status[3]->setText(StatusColoursText(m_colourCount));
}

void TdlgCapture::clearStatus()
{
    for (QLabel *label : m_status)
        label->clear();
}

void TdlgCapture::updateButtons()
{
    // Never a result from a running video or from an empty frame.
    btOk->setEnabled(m_view->frameShown() && !m_liveShown && m_pictures.hasPicture());
    // The scanner button is shown only for scanners, and the tools only while no video is running.
    spTwain->setVisible(m_method == MethodScanner);
    pToolButtons->setVisible(!m_liveShown);
    spCap->setText(CaptureButtonCaption(m_method, m_liveShown));
}

} // namespace vantix::capture
