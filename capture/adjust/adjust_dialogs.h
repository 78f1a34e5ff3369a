#pragma once

#include "capture/adjust/adjust_session.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The two "Justera" dialogs: the large one with nine ready-made variants
// and a colour count (photos), the small one (signatures). Both show the
// corrected region with a movable 100 x 100 inset, five typed values with a
// thumb each, gray, stretch and back to the original.
namespace vantix::capture {

// A vertical track whose 12-pixel thumb has its top at 0..100 (the value
// being 50 - top). A press above the thumb steps +10, below -10.
class ThumbTrack : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbTrack(QWidget *parent = nullptr);
    void setValue(int value);
    int thumbTop() const { return m_top; }

signals:
    void dragged(int value);
    void released(int value);
    void stepped(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_top = 50;
    bool m_dragging = false;
    int m_grab = 0;
};

class AdjustDialogBase : public QDialog
{
    Q_OBJECT
public:
    // Hands over the rectangle of picture to correct.
    void setSource(const QImage &picture, const QRect &region);
    // On OK: the chosen correction in place on a whole picture.
    void applyTo(QImage &picture) const { m_session.applyTo(picture); }

    const AdjustSession &session() const { return m_session; }
    QLineEdit *field(AdjustField f) const { return m_fields[f]; }
    ThumbTrack *track(AdjustField f) const { return m_tracks[f]; }
    QLabel *view() const { return ImAdj; }
    QLabel *inset() const { return ImBriCon; }
    QFrame *insetFrame() const { return shAdjShape; }
    // Moves the inset frame (view pixels) as a drag would.
    void moveInsetFrame(QPoint topLeft);

    QPushButton *btGray = nullptr;
    QPushButton *btStretch = nullptr;
    QPushButton *btOriginal = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    AdjustDialogBase(QSize viewArea, bool small, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Rebuilds the working picture and everything shown from it.
    virtual void rebuild();
    // The view and the inset (and, in the large dialog, the colour count).
    virtual void recompute();
    void recomputeInset();
    void setFieldQuietly(AdjustField f, int value);
    QWidget *valuesPanel() const { return m_valuesPanel; }
    QWidget *viewPanel() const { return m_viewPanel; }
    QImage m_working; // ImOrg

    AdjustSession m_session;

private:
    void fieldEdited(AdjustField f, const QString &text);
    void placeView();
    void cutInsetSource();
    QRect frameInWorking() const;

    QSize m_viewArea;
    bool m_small;
    QWidget *m_viewPanel = nullptr;
    QWidget *m_valuesPanel = nullptr;
    QLabel *ImAdj = nullptr;
    QFrame *shAdjShape = nullptr;
    QLabel *ImBriCon = nullptr;
    QImage m_insetSource; // ImOrgBriCon
    std::array<QLineEdit *, kAdjustFieldCount> m_fields{};
    std::array<ThumbTrack *, kAdjustFieldCount> m_tracks{};
    bool m_quiet = false;
    bool m_draggingFrame = false;
    QPoint m_grab;
};

// TdlgAdjust: with the nine variants and the colour count.
class TdlgAdjust : public AdjustDialogBase
{
    Q_OBJECT
public:
    explicit TdlgAdjust(QWidget *parent = nullptr);
    QToolButton *tile(int tag) const { return m_tiles[tag - 1]; }
    QLabel *colourCount() const { return lColCount; }
    QWidget *signPanel() const { return m_signPanel; }
    QString signs() const;
    // A tile chosen by click or keypad key.
    void chooseTile(int tag);

protected:
    void rebuild() override;
    void recompute() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QToolButton *, 9> m_tiles{};
    QLabel *lColCount = nullptr;
    QWidget *m_signPanel = nullptr;
    QLabel *m_signContrast = nullptr;
    QLabel *m_signBrightness = nullptr;
};

// TdlgSmallAdjust: the compact one, its view fitted to the region.
class TdlgSmallAdjust : public AdjustDialogBase
{
    Q_OBJECT
public:
    explicit TdlgSmallAdjust(QWidget *parent = nullptr);
};

// Shows the large dialog (kind 1) or the small one (kind 2) on the frame's
// rectangle of picture; on OK the correction to apply to a whole picture,
// an empty function on Cancel.
std::function<void(QImage &)> RunAdjustDialogFor(int kind, const QImage &picture, const QRect &frame);

} // namespace vantix::capture
