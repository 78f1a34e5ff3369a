/*
 * Turns camera frames into the live picture of the capture dialog. ComposeLivePicture scales one
 * frame to the paint box's width, keeping its proportions. When a crop size is given it dims
 * everything outside a centred crop rectangle and can write a countdown number inside it.
 * LivePreviewWidget composes a new picture from its source's last frame on every frameArrived
 * signal and paints it, vertically centred, on black. setCrop and setCountdown take effect only
 * when the next frame arrives.
 */
#include "capture/capture_dialog/live_preview.h"

#include "capture/devices/capture_backends.h"
#include "foundation/numbers/rounding.h"
#include "layout/images/graphic.h"

#include <QFont>
#include <QPaintEvent>
#include <QPainter>

namespace vantix::capture {
namespace {

constexpr int kDimAlpha = 63;       // the preview keeps about three quarters of its light
constexpr int kCountdownAlpha = 95;

} // namespace

LivePicture ComposeLivePicture(const QImage &frame, const QSize &paintBox, const QSize &crop, int countdown)
{
    LivePicture result;
    // A null frame or a box without width gives an empty result: a null picture with top 0.
    if (frame.isNull() || frame.height() == 0 || paintBox.width() <= 0)
        return result;
    const double aspect = double(frame.width()) / frame.height();
    const int w = paintBox.width();
    // The height follows the frame's proportions. A 640 x 480 frame in a box 400 wide gives 400 /
    // 1.333 = 300. In a box 360 high, top is then (360 - 300) / 2 = 30; top goes negative when the
    // picture is taller than the box.
    const int h = int(RoundHalfEven(w / aspect));
    if (h <= 0)
        return result;
    result.top = (paintBox.height() - h) / 2;
    QImage preview = layout::ToBitmap24(frame).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (crop.width() > 0 && crop.height() > 0) {
        // The crop rectangle is centred with half-even rounding: a 200-wide crop in a 400-wide
        // preview starts at x = 100.
        const QRect cropRect(int(RoundHalfEven((w - crop.width()) / 2.0)),
                             int(RoundHalfEven((h - crop.height()) / 2.0)), crop.width(), crop.height());
        // The crop area is copied out before the preview is dimmed, so it keeps its full
        // brightness when pasted back.
        QImage inside = layout::NewBitmap(crop.width(), crop.height());
        {
            QPainter p(&inside);
            p.drawImage(QPoint(0, 0), preview, cropRect);
            if (countdown >= 0) {
                QFont font(QStringLiteral("Arial"));
                // The number is half the preview's height, but at least 1 pixel.
                font.setPixelSize(qMax(1, h / 2));
                p.setFont(font);
                p.setOpacity(kCountdownAlpha / 255.0);
                p.setPen(QColor(128, 0, 0));
                p.drawText(inside.rect(), Qt::AlignCenter, QString::number(countdown));
            }
        }
        QPainter p(&preview);
        p.fillRect(preview.rect(), QColor(0, 0, 0, kDimAlpha));
        p.drawImage(cropRect.topLeft(), inside);
    }
    result.picture = preview;
    return result;
}

LivePreviewWidget::LivePreviewWidget(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills the whole widget with black, so Qt does not need to clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LivePreviewWidget::setSource(FrameSource *source)
{
    // Disconnecting the old source stops its frames from arriving here. The QPointer clears itself
    // if the source is destroyed.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &FrameSource::frameArrived, this, &LivePreviewWidget::frameArrived);
}

void LivePreviewWidget::frameArrived()
{
    if (!m_source)
        return;
    // Composes for the widget's current size, so a resize shows from the next frame on.
    m_current = ComposeLivePicture(m_source->lastFrame(), size(), m_crop, m_countdown);
    update();
}

void LivePreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_current.picture.isNull())
        p.drawImage(QPoint(0, m_current.top), m_current.picture);
}

} // namespace vantix::capture
