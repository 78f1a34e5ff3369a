#pragma once

#include "capture/crop/capture_pictures.h"

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QWidget>

// The picture area of the capture dialog: the crop frame in its middle,
// the picture under it (clipped by the frame, its full extent outlined),
// the mark rectangle of the zoom and cut tools and the review box.
namespace vantix::capture {

class CaptureView : public QWidget
{
    Q_OBJECT
public:
    CaptureView(CapturePictures &pictures, QWidget *parent = nullptr);

    enum class Mode { Zoom, Cut };
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setZoomCursor(const QCursor &cursor);
    void setFineZoom(bool fine) { m_fineZoom = fine; }
    bool fineZoom() const { return m_fineZoom; }

    // The crop frame (inside its 1-pixel border), centred in the view.
    QRect frameRect() const;
    void setFrameShown(bool shown);
    bool frameShown() const { return m_frameShown; }

    bool markShown() const { return m_markShown; }
    QRect mark() const { return m_mark.normalized(); }
    void hideMark();

    // The review box in frame coordinates.
    void setReviewBox(const QRect &box);
    QRect reviewBox() const { return m_reviewBox; }
    void setReviewShown(bool shown);
    bool reviewShown() const { return m_reviewShown; }
    // The preview drawn at the box's place (also while the box's outline is
    // hidden); a null image shows the picture there.
    void setReviewPreview(const QImage &preview);

signals:
    // A press on the picture: the cut buttons wait for the mark.
    void pressed();
    // The picture was dragged.
    void moved();
    // A click in zoom mode without moving: one zoom step.
    void zoomClick(bool in);
    // A mark was drawn (frame coordinates).
    void markDrawn(const QRect &mark);
    // The review box was moved or resized by the user.
    void reviewBoxPlaced(const QRect &box);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The live picture (a child) stays centred like the frame.
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint toFrame(const QPoint &viewPoint) const;
    QRect cornerHandle() const;

    CapturePictures &m_pictures;
    Mode m_mode = Mode::Zoom;
    QCursor m_zoomCursor;
    bool m_fineZoom = false;
    bool m_frameShown = true;

    bool m_dragging = false;
    Qt::MouseButton m_button = Qt::NoButton;
    QPoint m_press;          // frame coordinates
    QPoint m_pressInPicture; // the press point relative to the picture
    bool m_handCursor = false;

    bool m_markShown = false;
    QRect m_mark;

    QRect m_reviewBox;
    bool m_reviewShown = false;
    QImage m_reviewPreview;
    enum class BoxDrag { None, Move, Resize } m_boxDrag = BoxDrag::None;
    QPoint m_boxGrab;
};

} // namespace vantix::capture
