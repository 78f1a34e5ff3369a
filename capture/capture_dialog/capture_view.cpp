/*
 * Paints the picture area of the capture dialog and turns mouse input into edits of it. The crop
 * frame is centred in the widget, and the shared CapturePictures supplies both the shown image and
 * the CropView that places it. Every mouse point is first converted to frame coordinates. A press
 * chooses one action: dragging the review box, removing the mark, drawing a new mark, or panning
 * the picture. Moves then update that action, and the release reports the result through signals.
 * The view holds a reference to the pictures, so those must outlive it.
 */
#include "capture/capture_dialog/capture_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vantix::capture {
namespace {

// Side in pixels of the square handle in the review box's bottom-right corner; it is also the
// smallest width and height a resize leaves the box.
constexpr int kViewHandleSize = 8;

} // namespace

CaptureView::CaptureView(CapturePictures &pictures, QWidget *parent)
    : QWidget(parent)
    , m_pictures(pictures)
    , m_zoomCursor(Qt::CrossCursor)
{
    // Without tracking, move events arrive only while a button is held, which is what the drag
    // logic expects.
    setMouseTracking(false);
    setCursor(m_zoomCursor);
}

void CaptureView::setMode(Mode mode)
{
    m_mode = mode;
    // Cut mode always uses a cross; the stored zoom cursor is shown only in zoom mode.
    setCursor(mode == Mode::Zoom ? m_zoomCursor : QCursor(Qt::CrossCursor));
}

void CaptureView::setZoomCursor(const QCursor &cursor)
{
    m_zoomCursor = cursor;
    // Outside zoom mode the cursor is only stored; setMode(Zoom) or the end of a zoom drag puts it
    // on screen.
    if (m_mode == Mode::Zoom)
        setCursor(cursor);
}

QRect CaptureView::frameRect() const
{
    const QSize frame = m_pictures.view.frame;
    // The frame is centred in the widget: a 400 x 300 view with a 200 x 100 frame gives (100, 50,
    // 200, 100). The offsets go negative when the frame is larger than the widget.
    return {(width() - frame.width()) / 2, (height() - frame.height()) / 2, frame.width(), frame.height()};
}

void CaptureView::setFrameShown(bool shown)
{
    m_frameShown = shown;
    update();
}

void CaptureView::hideMark()
{
    m_markShown = false;
    update();
}

void CaptureView::setReviewBox(const QRect &box)
{
    m_reviewBox = box;
    update();
}

void CaptureView::setReviewShown(bool shown)
{
    m_reviewShown = shown;
    update();
}

void CaptureView::setReviewPreview(const QImage &preview)
{
    m_reviewPreview = preview;
    update();
}

QPoint CaptureView::toFrame(const QPoint &viewPoint) const
{
    return viewPoint - frameRect().topLeft();
}

QRect CaptureView::cornerHandle() const
{
    // An 8 x 8 square inside the box at its bottom-right. For the box (0, 0, 100, 50), whose right
    // edge is 99 and bottom edge is 49, the handle is (91, 41, 8, 8).
    return {m_reviewBox.right() - kViewHandleSize, m_reviewBox.bottom() - kViewHandleSize, kViewHandleSize, kViewHandleSize};
}

void CaptureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_frameShown)
        return;
    const QRect frame = frameRect();
    p.setPen(Qt::black);
    // Growing the rectangle by one pixel up and left puts the 1-pixel border just outside the
    // frame on every side. The white fill drawn next covers only the inside.
    p.drawRect(frame.adjusted(-1, -1, 0, 0));
    p.fillRect(frame, Qt::white);
    const CropView &view = m_pictures.view;
    // The display rectangle is kept in frame coordinates, so it is shifted by the frame's position
    // before drawing.
    const QRect display = view.display.translated(frame.topLeft());
    if (m_pictures.hasPicture()) {
        p.save();
        // The clip hides the parts of the picture outside the frame. restore() lifts the clip so
        // the dotted outline of the picture's full extent can show beyond the frame.
        p.setClipRect(frame);
        p.drawImage(display, m_pictures.shown);
        if (!m_reviewPreview.isNull())
            p.drawImage(m_reviewBox.topLeft() + frame.topLeft(), m_reviewPreview);
        p.restore();
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(display.adjusted(0, 0, -1, -1));
    }
    // From here on the mark and the review box are drawn clipped to the frame.
    p.setClipRect(frame);
    if (m_markShown) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(mark().translated(frame.topLeft()));
    }
    if (m_reviewShown) {
        p.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
        p.drawRect(m_reviewBox.translated(frame.topLeft()).adjusted(0, 0, -1, -1));
        p.fillRect(cornerHandle().translated(frame.topLeft()), Qt::yellow);
    }
}

void CaptureView::mousePressEvent(QMouseEvent *event)
{
    if (!m_frameShown)
        return;
    const QPoint at = toFrame(event->position().toPoint());
    // The review box has first claim on a left press. A press on the corner handle resizes the
    // box; anywhere else in the box moves it. m_boxGrab keeps the offset from the corner being
    // dragged, so the box does not jump to the cursor.
    if (m_reviewShown && event->button() == Qt::LeftButton && m_reviewBox.contains(at)) {
        m_boxDrag = cornerHandle().contains(at) ? BoxDrag::Resize : BoxDrag::Move;
        m_boxGrab = at - (m_boxDrag == BoxDrag::Move ? m_reviewBox.topLeft() : m_reviewBox.bottomRight());
        return;
    }
    // A click on a non-empty mark removes it without starting a drag.
    if (m_markShown && mark().contains(at) && !mark().isEmpty()) {
        hideMark(); // a click on the mark takes it away
        return;
    }
    m_dragging = true;
    m_button = event->button();
    m_press = at;
    // The grab point is kept relative to the picture's top-left, so panning keeps the same picture
    // point under the cursor.
    m_pressInPicture = at - m_pictures.view.display.topLeft();
    m_handCursor = false;
    // A mark is drawn by the right button in zoom mode or by any button in cut mode; any other
    // press pans the picture.
    m_markShown = (m_mode == Mode::Zoom && m_button == Qt::RightButton) || m_mode == Mode::Cut;
    m_mark = QRect(at, QSize(0, 0));
    emit pressed();
    update();
}

void CaptureView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = toFrame(event->position().toPoint());
    // Box drags do not depend on m_dragging; they last until the release.
    if (m_boxDrag == BoxDrag::Move) {
        m_reviewBox.moveTopLeft(at - m_boxGrab);
        update();
        return;
    }
    if (m_boxDrag == BoxDrag::Resize) {
        const QPoint corner = at - m_boxGrab;
        // The handle never goes further up or left than its own size.
        m_reviewBox.setRight(std::max(corner.x(), m_reviewBox.left() + kViewHandleSize));
        m_reviewBox.setBottom(std::max(corner.y(), m_reviewBox.top() + kViewHandleSize));
        update();
        return;
    }
    if (!m_dragging)
        return;
    // The first move in zoom mode switches to the hand cursor. m_handCursor then stops the release
    // from counting as a zoom click. With Shift held the flag stays false, so the release still
    // zooms.
    if (m_mode == Mode::Zoom && !(event->modifiers() & Qt::ShiftModifier) && !m_handCursor) {
        m_handCursor = true;
        setCursor(Qt::PointingHandCursor);
    }
    if (m_markShown) {
        // m_mark may be stored inverted; mark() normalizes it, so dragging up or left also works.
        m_mark = QRect(m_press, at);
    } else {
        // Passes view.move the cursor less the grab offset. A picture grabbed at (30, 20) with the
        // cursor at (130, 70) gives (100, 50).
        m_pictures.view.move(at.x() - m_pressInPicture.x(), at.y() - m_pressInPicture.y());
        emit moved();
    }
    update();
}

void CaptureView::resizeEvent(QResizeEvent *)
{
    // Each direct child is centred in the same way frameRect() centres the frame.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->move((width() - child->width()) / 2, (height() - child->height()) / 2);
}

void CaptureView::mouseReleaseEvent(QMouseEvent *)
{
    // Ending a box drag emits the final box once and skips the click and mark handling below.
    if (m_boxDrag != BoxDrag::None) {
        m_boxDrag = BoxDrag::None;
        emit reviewBoxPlaced(m_reviewBox);
        return;
    }
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_mode == Mode::Zoom) {
        // A release that did not pan zooms in for any button but the right one, which zooms out. A
        // right-button press in zoom mode also drew a mark, so markDrawn follows as well.
        if (!m_handCursor)
            emit zoomClick(m_button != Qt::RightButton);
        setCursor(m_zoomCursor);
    }
    if (m_markShown)
        emit markDrawn(mark());
    update();
}

} // namespace vantix::capture
