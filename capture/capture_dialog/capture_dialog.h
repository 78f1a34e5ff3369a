#pragma once

#include "capture/crop/capture_pictures.h"
#include "capture/adjust/image_tools.h"
#include "capture/settings/proportion.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

// "Hämta bild": the one window in which a photo or signature is obtained
// (CaptureImage) or a stored one re-edited (AdjustImage). The picture lies
// under a crop frame of the kind's proportion; the user moves, zooms, turns,
// blanks and colours it; OK cuts out what the frame shows, shrinks it to the
// target size and hands it over.
namespace vantix::capture {

class AdjustPanels;
class CaptureView;
class FrameSource;
class LivePreviewWidget;

class TdlgCapture : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgCapture(QWidget *parent = nullptr);
    ~TdlgCapture() override;
    // The clock the colour count is timed by: a count that takes longer than
    // its limit switches counting off (tests hold the clock still).
    void setColourCountClock(std::function<qint64()> clock) { m_counter = ColourCounter(std::move(clock)); }

    // Obtains a new picture by the method and lets the user frame it; true
    // when OK put the result into target. False, without showing the window,
    // when no picture could be obtained; target is then unchanged.
    // splitPosition: 0 no split, 1..99 the photo step of a split scan, 100
    // the signature step (the scan kept by the photo step of this object).
    bool CaptureImage(int method, int kind, int splitPosition, const QString &caption, bool splitVertical,
                      bool captureBoth, bool scannerUI, QImage &target, const QString &sourceName, int fileMethod,
                      const QString &proportion, int angle, const QString &dsFormat, const QString &fileName);
    // Re-edits a stored picture; settings is a property string whose
    // Contrast, Brightness, Red, Green and Blue preset the classic values
    // and whose Proportion is the kind's proportion.
    bool AdjustImage(int kind, QImage &image, double printWidthMm, const QString &caption, const QString &settings);

    // The OK button's work: the result into the target, then close with OK.
    void takeResult();
    // The capture button: another picture, or live and frozen in turn.
    void captureClicked();

    CapturePictures &pictures() { return m_pictures; }
    CaptureView *view() const { return m_view; }
    AdjustPanels *panels() const { return m_panels; }
    LivePreviewWidget *livePreview() const { return m_live; }
    bool live() const { return m_liveShown; }
    QString statusText(int panel) const;
    int colourCount() const { return m_colourCount; }
    // The values the picture shows: the Standard and the classic values together.
    AdjustValues currentValues() const;

    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *spCap = nullptr;
    QWidget *pToolButtons = nullptr;
    QToolButton *btZoomMode = nullptr;
    QToolButton *btCutMode = nullptr;
    QToolButton *btZoomUndo = nullptr;
    QToolButton *spZoomIn = nullptr;
    QToolButton *spZoomOut = nullptr;
    QWidget *paCut = nullptr;
    QToolButton *spMarkCut = nullptr;
    QToolButton *spMarkCutNot = nullptr;
    QToolButton *spMarkUndo = nullptr;
    QLineEdit *MAngle = nullptr;
    QToolButton *spTwain = nullptr;
    QToolButton *spVideo = nullptr;
    QToolButton *spAdjust = nullptr;
    QMenu *pmAdjust = nullptr;
    QMenu *pmButtons = nullptr;
    QMenu *pmTwain = nullptr;
    QAction *miShowUI = nullptr;
    QAction *miShowAdjShape = nullptr;
    QAction *miAdjHedenhos = nullptr;
    std::array<QAction *, 3> adjustStyleItems{};

    // Tool actions, as the buttons and the picture area call them.
    void zoomButton(bool in, bool fine);
    void zoomReset();
    void setCutMode(bool cut);
    void cutMarked(bool outside);
    void undoCut();
    void turnBy(int delta);
    void chooseAdjustStyle(int style);
    void choosePreviewPreset(const QString &half);
    void runQuickStep(int index);
    void runAdjustDialog();

protected:
    void showEvent(QShowEvent *event) override;
    // The window sees the modifier keys before its controls do.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    QWidget *buildButtonPanel();
    void buildMenus();
    void connectTools();

    void startCall();
    void readProportion(const QString &proportion);
    void sizeFrame(int kind);
    bool obtainPicture(const QString &fileName);
    bool prepareMethod();
    bool openImageFile();
    void loadImageFileRotated(const QString &fileName, int angle);
    bool acquireStill();
    void setPicture(const QImage &picture, bool fit, const QSize &displaySize = {});
    void setLive(bool live);
    void freeze();

    void pictureChanged();
    void applyValues();
    void previewValues(const AdjustValues &values);
    void endPreview();
    void refreshReviewSource();
    void layoutReviewBox();
    void reviewBoxPlaced(const QRect &box);
    void countColours();
    void updateStatus();
    void clearStatus();
    void updateButtons();
    void angleTextChanged(const QString &text);
    void setAngleText(const QString &text);
    void afterMark(const QRect &mark);
    void zoomClick(bool in);

    CapturePictures m_pictures;
    CaptureView *m_view = nullptr;
    AdjustPanels *m_panels = nullptr;
    LivePreviewWidget *m_live = nullptr;
    std::array<QLabel *, 5> m_status{};

    int m_method = 0;
    int m_kind = kPhotoKind;
    bool m_scannerUI = false;
    QString m_sourceName;
    int m_fileMethod = 1;
    QString m_dsFormat;
    int m_angle = 0;
    QImage *m_target = nullptr;
    QImage *m_adjustTarget = nullptr;
    QImage m_callerPicture; // AdjustImage: the picture as the caller gave it
    double m_printWidthMm = 30.0;
    QString m_preselectedFile;
    CaptureProportion m_proportion;

    std::unique_ptr<FrameSource> m_frameSource;
    bool m_deferredOpening = false;
    bool m_liveShown = false;
    QImage m_reviewSource; // the part of base under the review box
    bool m_reviewStale = true;
    bool m_settingAngle = false;
    bool m_ctrlReview = false;
    void modifiersChanged(Qt::KeyboardModifiers held);
    bool m_paletteScreen = false;
    ColourCounter m_counter;
    int m_colourCount = 0;
};

} // namespace vantix::capture
