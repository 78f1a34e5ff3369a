#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>

// The live camera picture of the capture dialog: each frame scaled to the
// width of the picture box, dimmed except for the crop frame in its middle,
// with an optional countdown number inside the frame.
namespace vantix::capture {

class FrameSource;

struct LivePicture
{
    QImage picture; // the paint box's width, the frame's proportions
    int top = 0;    // its offset from the top of the paint box
};

// One frame for a paint box; crop 0 x 0 draws no crop frame (nothing
// dimmed); a countdown below 0 draws no number.
LivePicture ComposeLivePicture(const QImage &frame, const QSize &paintBox, const QSize &crop, int countdown);

// The paint box that shows a frame source's pictures.
class LivePreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LivePreviewWidget(QWidget *parent = nullptr);

    void setSource(FrameSource *source);
    void setCrop(const QSize &crop) { m_crop = crop; }
    void setCountdown(int countdown) { m_countdown = countdown; }
    // The last composed picture, as drawn.
    const LivePicture &current() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void frameArrived();

    QPointer<FrameSource> m_source;
    QSize m_crop;
    int m_countdown = -1;
    LivePicture m_current;
};

} // namespace vantix::capture
