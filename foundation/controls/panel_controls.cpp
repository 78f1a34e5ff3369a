/*
 * Frame-based panel and plain label that each emit a signal carrying themselves when the mouse
 * enters or leaves. The panel fills itself with its window colour, draws a raised one-pixel bevel
 * and a centred caption, and draws none of these while transparent. Its setters store the value
 * and repaint.
 */
#include "foundation/controls/panel_controls.h"

#include <QEnterEvent>
#include <QPainter>

namespace vantix {

TuvPanel::TuvPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The panel paints its own background, so that a transparent one can
    // leave the parent's painting visible.
    setAutoFillBackground(false);
}

void TuvPanel::setTransparent(bool transparent)
{
    // An unchanged value causes no repaint.
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    update();
}

void TuvPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

QColor TuvPanel::color() const
{
    // The colour is the palette's Window role, so setColor works through the palette.
    return palette().color(QPalette::Window);
}

void TuvPanel::setColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    update();
}

void TuvPanel::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    emit mouseEnter(this);
}

void TuvPanel::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit mouseLeave(this);
}

void TuvPanel::paintEvent(QPaintEvent *event)
{
    if (m_transparent)
        return;
    {
        // Scoped so this painter ends before the frame's own paintEvent opens one, since a widget
        // can have only one active painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), color());
    }
    QFrame::paintEvent(event); // the bevel
    if (!m_caption.isEmpty()) {
        // Drawn after the bevel so it lies on top, centred inside the frame's border.
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignCenter, m_caption);
    }
}

TuvLabel::TuvLabel(QWidget *parent)
    : QLabel(parent)
{}

TuvLabel::TuvLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{}

void TuvLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEnter(this);
}

void TuvLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeave(this);
}

} // namespace vantix
