// The tool handlers of the capture dialog: zoom, cut, rotation, the colour
// tools, the review box and the keys.
#include "capture/adjust/adjust_controls.h"
#include "capture/devices/capture_backends.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "capture/settings/capture_settings.h"
#include "capture/capture_dialog/capture_view.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace vantix::capture {
namespace {

// The hourglass for the span of one operation.
class BusyCursor
{
public:
    // The override cursor is a stack, so pairing set and restore in constructor and destructor
    // keeps it balanced on any exit from the guarded scope. Copying is deleted so no cursor is
    // restored twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Reads the modifiers at the moment a zoom button goes down, so holding Shift asks for the fine
// step.
bool ToolShiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

} // namespace

// Connects the tool buttons, the picture area and the adjust panels. The widget pointers are used
// as they stand, so this has to run after the window is built.
void TdlgCapture::connectTools()
{
    connect(spCap, &QPushButton::clicked, this, &TdlgCapture::captureClicked);
    connect(btZoomMode, &QToolButton::clicked, this, [this] { setCutMode(false); });
    connect(btCutMode, &QToolButton::clicked, this, [this] { setCutMode(true); });
    // The zoom buttons react to pressed rather than clicked, so the zoom happens on mouse-down.
    connect(spZoomIn, &QToolButton::pressed, this, [this] { zoomButton(true, ToolShiftHeld()); });
    connect(spZoomOut, &QToolButton::pressed, this, [this] { zoomButton(false, ToolShiftHeld()); });
    connect(btZoomUndo, &QToolButton::clicked, this, &TdlgCapture::zoomReset);
    connect(spMarkCut, &QToolButton::clicked, this, [this] { cutMarked(false); });
    connect(spMarkCutNot, &QToolButton::clicked, this, [this] { cutMarked(true); });
    connect(spMarkUndo, &QToolButton::clicked, this, &TdlgCapture::undoCut);
    connect(MAngle, &QLineEdit::textChanged, this, &TdlgCapture::angleTextChanged);

    // A new press may start a new mark, so the cut buttons stay off until afterMark sees what was
    // drawn.
    connect(m_view, &CaptureView::pressed, this, [this] {
        spMarkCut->setEnabled(false);
        spMarkCutNot->setEnabled(false);
    });
    // Moving the picture changes what lies under the review box. The cached review source is only
    // flagged stale here and is rebuilt when a preview next needs it.
    connect(m_view, &CaptureView::moved, this, [this] {
        m_reviewStale = true;
        updateStatus();
    });
    connect(m_view, &CaptureView::zoomClick, this, &TdlgCapture::zoomClick);
    connect(m_view, &CaptureView::markDrawn, this, &TdlgCapture::afterMark);
    connect(m_view, &CaptureView::reviewBoxPlaced, this, &TdlgCapture::reviewBoxPlaced);

    connect(m_panels, &AdjustPanels::standardPreview, this, [this] { previewValues(currentValues()); });
    // The preview is cleared first so the review box shows the applied result rather than the
    // preview image.
    connect(m_panels, &AdjustPanels::standardApply, this, [this] {
        endPreview();
        applyValues();
        countColours();
    });
    connect(m_panels, &AdjustPanels::standardTurn, this, &TdlgCapture::turnBy);
    connect(m_panels, &AdjustPanels::standardTurnReset, this, [this] { MAngle->setText(QStringLiteral("0")); });
    // The busy cursor covers only the grayscale or stretch step. The values are then re-applied
    // and the colours recounted, and a standard-panel call also enables its restore button.
    const auto oneOff = [this](bool gray, bool standard) {
        {
            BusyCursor busy;
            if (gray)
                m_pictures.grayscale();
            else
                m_pictures.stretch();
        }
        m_reviewStale = true;
        applyValues();
        countColours();
        if (standard)
            m_panels->btToolOrg->setEnabled(true);
    };
    connect(m_panels, &AdjustPanels::standardGray, this, [oneOff] { oneOff(true, true); });
    connect(m_panels, &AdjustPanels::standardStretch, this, [oneOff] { oneOff(false, true); });
    connect(m_panels, &AdjustPanels::classicGray, this, [oneOff] { oneOff(true, false); });
    connect(m_panels, &AdjustPanels::classicStretch, this, [oneOff] { oneOff(false, false); });
    // Does nothing when restoreColours returns false. For the standard panel it also unchecks the
    // gray and contrast toggles and disables restore.
    const auto restore = [this](bool standard) {
        if (!m_pictures.restoreColours())
            return;
        m_reviewStale = true;
        applyValues();
        countColours();
        if (standard) {
            m_panels->btToolGrayscale->setChecked(false);
            m_panels->btTollHistoContrast->setChecked(false);
            m_panels->btToolOrg->setEnabled(false);
        }
    };
    connect(m_panels, &AdjustPanels::standardRestore, this, [restore] { restore(true); });
    connect(m_panels, &AdjustPanels::classicRestore, this, [restore] { restore(false); });
    // The classic preview is combined with the standard panel's current values, so it matches what
    // applying would produce.
    connect(m_panels, &AdjustPanels::classicPreview, this, [this](const ClassicValues &values) {
        previewValues(CombinedValues(m_panels->standard(), values));
    });
    connect(m_panels, &AdjustPanels::classicPreviewEnd, this, &TdlgCapture::endPreview);
    connect(m_panels, &AdjustPanels::classicApply, this, [this] {
        applyValues();
        countColours();
    });
}

AdjustValues TdlgCapture::currentValues() const
{
    return CombinedValues(m_panels->standard(), m_panels->classic());
}

void TdlgCapture::applyValues()
{
    if (!m_pictures.hasPicture())
        return;
    m_pictures.applyValues(currentValues());
    m_view->update();
}

// The review source is rebuilt lazily, only when it is stale. If the cached source is a null
// image, no preview is shown.
void TdlgCapture::previewValues(const AdjustValues &values)
{
    if (m_reviewStale)
        refreshReviewSource();
    if (m_reviewSource.isNull())
        return;
    QImage preview;
    AdjustColours(m_reviewSource, preview, values);
    m_view->setReviewPreview(preview);
}

void TdlgCapture::endPreview()
{
    m_view->setReviewPreview(QImage());
}

// Caches the part of the picture that lies under the review box and clears the stale flag.
void TdlgCapture::refreshReviewSource()
{
    m_reviewSource = m_pictures.reviewSource(m_view->reviewBox());
    m_reviewStale = false;
}

// Places the box from the saved area text relative to the crop frame. The source is refreshed at
// once instead of being flagged stale.
void TdlgCapture::layoutReviewBox()
{
    m_view->setReviewBox(ReviewBoxRect(CurrentCaptureSettings().CapturePreviewArea, m_pictures.view.frame));
    refreshReviewSource();
}

// A box the user placed is saved as text relative to the crop frame, and the settings are marked
// changed.
void TdlgCapture::reviewBoxPlaced(const QRect &box)
{
    CaptureSettings &s = CurrentCaptureSettings();
    s.CapturePreviewChanged = true;
    s.CapturePreviewArea = ReviewAreaText(box, m_pictures.view.frame);
    refreshReviewSource();
}

void TdlgCapture::choosePreviewPreset(const QString &half)
{
    CaptureSettings &s = CurrentCaptureSettings();
    s.CapturePreviewArea = ReviewPresetText(half);
    s.CapturePreviewChanged = true;
    layoutReviewBox();
}

// Choosing the current style returns early, so the panels are not rebuilt.
void TdlgCapture::chooseAdjustStyle(int style)
{
    CaptureSettings &s = CurrentCaptureSettings();
    if (style == s.CaptureAdjustControls)
        return;
    s.CaptureAdjustControls = style;
    m_panels->setStyle(style);
}

// The fine step comes from the view's flag, which modifiersChanged sets while Shift alone is held.
void TdlgCapture::zoomClick(bool in)
{
    m_pictures.zoomClick(in, m_view->fineZoom());
    btZoomUndo->setEnabled(true);
    m_reviewStale = true;
    updateStatus();
    m_view->update();
}

void TdlgCapture::zoomButton(bool in, bool fine)
{
    m_pictures.zoomButton(in, fine);
    btZoomUndo->setEnabled(true);
    m_reviewStale = true;
    updateButtons();
    updateStatus();
    m_view->update();
}

// In cut mode the mark waits for the cut buttons. In zoom mode it is a zoom rectangle: it is
// hidden and zoomed to, or, if it is too small, the picture steps out once.
void TdlgCapture::afterMark(const QRect &mark)
{
    if (m_view->mode() == CaptureView::Mode::Cut) {
        spMarkCut->setEnabled(true);
        spMarkCutNot->setEnabled(true);
    } else {
        m_view->hideMark();
        if (!m_pictures.zoomToMark(mark))
            m_pictures.zoomClick(false, m_view->fineZoom()); // too small to zoom to: one step out
        btZoomUndo->setEnabled(true);
        updateStatus();
    }
    m_reviewStale = true;
    m_view->update();
}

void TdlgCapture::zoomReset()
{
    // When re-editing a stored picture (m_adjustTarget is set), the caller's original is passed
    // along to reset to. The values are then re-applied because the base may have been replaced.
    const bool replaced = m_pictures.resetZoom(m_adjustTarget ? &m_callerPicture : nullptr);
    if (replaced)
        m_reviewStale = true;
    applyValues();
    btZoomUndo->setEnabled(false);
    m_reviewStale = true;
    updateStatus();
    m_view->update();
}

void TdlgCapture::setCutMode(bool cut)
{
    btZoomMode->setChecked(!cut);
    btCutMode->setChecked(cut);
    m_view->setMode(cut ? CaptureView::Mode::Cut : CaptureView::Mode::Zoom);
    paCut->setVisible(cut);
}

// Nothing happens without a visible mark. outside is true for the "cut not" button, and the undo
// button follows canUndoCut.
void TdlgCapture::cutMarked(bool outside)
{
    if (!m_view->markShown())
        return;
    m_pictures.cut(m_view->mark(), outside);
    m_view->hideMark();
    spMarkCut->setEnabled(false);
    spMarkCutNot->setEnabled(false);
    spMarkUndo->setEnabled(m_pictures.canUndoCut());
    m_reviewStale = true;
    countColours();
    m_view->update();
}

void TdlgCapture::undoCut()
{
    if (!m_pictures.undoCut())
        return;
    spMarkUndo->setEnabled(false);
    endPreview();
    applyValues();
    m_reviewStale = true;
    countColours();
}

// Text that is not a number counts as 0: "abc" with delta 90 becomes "90", and "10" with delta -1
// becomes "9". Setting the text fires angleTextChanged, which does the rotation.
void TdlgCapture::turnBy(int delta)
{
    bool ok = false;
    const int current = MAngle->text().toInt(&ok);
    MAngle->setText(QString::number((ok ? current : 0) + delta));
}

// While the flag is set, angleTextChanged ignores the change, so both fields show the text without
// rotating the picture.
void TdlgCapture::setAngleText(const QString &text)
{
    m_settingAngle = true;
    MAngle->setText(text);
    m_panels->setAngleText(text);
    m_settingAngle = false;
}

void TdlgCapture::angleTextChanged(const QString &text)
{
    if (m_settingAngle)
        return;
    int value = 0;
    bool rewrite = false;
    // Text that ReadRotationValue rejects leaves the picture as it is. A value it rewrites is put
    // back as plain digits, and that change re-enters here and does the rotation.
    if (!ReadRotationValue(text, value, rewrite))
        return;
    if (rewrite) {
        MAngle->setText(QString::number(value)); // starts the change again
        return;
    }
    m_panels->setAngleText(text);
    {
        BusyCursor busy;
        m_pictures.rotate(value);
    }
    m_reviewStale = true;
    applyValues();
    updateStatus();
}

void TdlgCapture::runQuickStep(int index)
{
    const std::vector<QuickStep> &steps = QuickSteps();
    // An index outside the list of quick steps is ignored.
    if (index < 0 || index >= int(steps.size()))
        return;
    {
        BusyCursor busy;
        m_pictures.quickAdjust(steps[index].values, steps[index].gray, steps[index].stretch);
    }
    m_reviewStale = true;
    countColours();
    m_view->update();
}

void TdlgCapture::runAdjustDialog()
{
    CaptureBackends *backends = GetCaptureBackends();
    // Without a backend adjust dialog, the button opens the adjust menu just below itself instead.
    if (!backends || !backends->HasAdjustDialog()) {
        pmAdjust->popup(spAdjust->mapToGlobal(QPoint(0, spAdjust->height())));
        return;
    }
    if (!m_pictures.hasPicture())
        return;
    const std::function<void(QImage &)> adjust =
        backends->RunAdjustDialog(m_kind, m_pictures.shown, m_pictures.view.resultSource());
    if (!adjust)
        return;
    // The returned adjustment is applied to both the shown and base pictures, and unrotated then
    // takes base's adjusted pixels.
    adjust(m_pictures.shown);
    adjust(m_pictures.base);
    m_pictures.unrotated = m_pictures.base;
    m_reviewStale = true;
    countColours();
    m_view->update();
}

bool TdlgCapture::eventFilter(QObject *watched, QEvent *event)
{
    // Only key events for widgets in this window, while it is visible, are looked at. Every event
    // still passes on to QDialog.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isVisible()) {
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == this) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A modifier key's own event may not count it yet (or still).
            Qt::KeyboardModifiers held = key->modifiers();
            // For example, pressing Shift may report no Shift yet, so it is set; releasing Shift
            // may still report it, so it is cleared.
            const Qt::KeyboardModifier own = key->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                             : key->key() == Qt::Key_Control ? Qt::ControlModifier
                                             : key->key() == Qt::Key_Alt     ? Qt::AltModifier
                                                                             : Qt::NoModifier;
            if (own != Qt::NoModifier)
                held.setFlag(own, event->type() == QEvent::KeyPress);
            modifiersChanged(held);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgCapture::modifiersChanged(Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Alt and Ctrl are considered, and fine zoom needs Shift alone: Shift+Ctrl is not
    // fine.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    m_view->setFineZoom(held == Qt::ShiftModifier);
    // Ctrl alone shows the review box while it is held.
    if (held == Qt::ControlModifier && !m_ctrlReview) {
        m_ctrlReview = true;
        m_view->setReviewShown(true);
    } else if (m_ctrlReview && held != Qt::ControlModifier) {
        m_ctrlReview = false;
        m_view->setReviewShown(miShowAdjShape->isChecked());
    }
}

} // namespace vantix::capture
