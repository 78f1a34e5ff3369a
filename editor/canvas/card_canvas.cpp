/*
 * Draws the selection layer and builds the card host: a white card panel placed kMargin in from
 * the host's corner, with a mouse-transparent overlay kept exactly over it. Callers hand the
 * overlay a whole OverlayPicture through setPicture; paintEvent then draws its ghost outlines
 * first, the markers over them and the rubber band last. CardCanvas watches the card's own resize
 * and move events, so each change to the card moves the overlay with it and resizes the host to
 * the card plus its margins.
 */
#include "editor/canvas/card_canvas.h"

#include <QEvent>
#include <QPainter>

namespace vantix::editor {

namespace {

// Side of each square handle in pixels; the edge-middle ones start 2 pixels before the midpoint,
// so the 5-pixel square is centred on it.
constexpr int kHandle = 5;

} // namespace

void PaintSelectionMarker(QPainter &painter, const MarkerPaint &marker)
{
    const QRect &r = marker.bounds;
    const int w = r.width(), h = r.height();
    painter.save();
    // From here on the frame, handles and number are drawn in marker-local coordinates from 0 to w
    // and h; save and restore undo the translation, pens, brush and font.
    painter.translate(r.topLeft());
    // A dotted frame seen on light and dark objects alike.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    // Drawing to w - 1 and h - 1 with a 1-pixel pen keeps the outline inside the bounds; the black
    // dots drawn next over white give the dotted frame.
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(0, 0, w - 1, h - 1);

    // The primary marker's handles are black; every other selected object's are grey, and the
    // number box takes the same colour.
    const QColor handle = marker.primary ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    const QRect corners[] = {{0, 0, kHandle, kHandle},
                             {w - kHandle, 0, kHandle, kHandle},
                             {0, h - kHandle, kHandle, kHandle},
                             {w - kHandle, h - kHandle, kHandle, kHandle}};
    for (const QRect &c : corners)
        painter.drawRect(c);
    if (marker.primary) {
        // For w = 40, c = 20, so the top and bottom middle handles cover x 18 to 22.
        const int c = w / 2, m = h / 2;
        const QRect middles[] = {{c - 2, 0, kHandle, kHandle},
                                 {c - 2, h - kHandle, kHandle, kHandle},
                                 {0, m - 2, kHandle, kHandle},
                                 {w - kHandle, m - 2, kHandle, kHandle}};
        for (const QRect &c2 : middles)
            painter.drawRect(c2);
    }
    if (marker.number >= 0) {
        QFont font = painter.font();
        font.setPixelSize(8);
        painter.setFont(font);
        // A space on each side pads the filled box around the digits.
        const QString text = ' ' + QString::number(marker.number) + ' ';
        const QRect textRect = painter.fontMetrics().boundingRect(text).translated(0, 0);
        // The box takes its width from the padded text and its height from the font's line height,
        // and sits at the marker's top-left corner, over the corner handle.
        const QRect box(0, 0, textRect.width(), painter.fontMetrics().height());
        painter.fillRect(box, handle);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.restore();
}

SelectionOverlay::SelectionOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ShHook"));
    // Every press passes through to the card panel below, which decides whether a marker was hit.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SelectionOverlay::setPicture(OverlayPicture picture)
{
    // The whole picture is replaced at once; update only schedules a repaint.
    m_picture = std::move(picture);
    update();
}

void SelectionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPen grey(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(grey);
    for (const QRect &g : m_picture.ghosts)
        painter.drawRect(g.adjusted(0, 0, -1, -1));
    for (const MarkerPaint &m : m_picture.markers)
        PaintSelectionMarker(painter, m);
    if (m_picture.band) {
        painter.setPen(grey);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_picture.band->adjusted(0, 0, -1, -1));
    }
}

CardCanvas::CardCanvas(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paCardHost"));
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("pCard"));
    m_card->setAutoFillBackground(true);
    // Its own role: it would take the dark one of the area around it, and
    // the card would show no edge.
    m_card->setBackgroundRole(QPalette::Window);
    QPalette palette = m_card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_card->setPalette(palette);
    // Tracking lets moves without a button reach the card, so hover cursors and the ruler mouse
    // markers can follow the pointer.
    m_card->setMouseTracking(true);
    m_card->move(kMargin, kMargin);
    m_overlay = new SelectionOverlay(this);
    // Created after the card and raised, so it draws above the card and its controls.
    m_overlay->raise();
    m_card->installEventFilter(this);
    followCard();
}

bool CardCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // Only the card's resizes and moves are acted on; the base class result is returned, so the
    // event still goes on to the card.
    if (watched == m_card && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        followCard();
    return QWidget::eventFilter(watched, event);
}

void CardCanvas::followCard()
{
    // The overlay has the card's geometry, so a rectangle in card coordinates paints at the same
    // place on the overlay.
    m_overlay->setGeometry(m_card->geometry());
    m_overlay->raise();
    // A 400 x 250 card gives a 432 x 282 host: kMargin of room on every side for presses beside
    // the card.
    resize(m_card->width() + 2 * kMargin, m_card->height() + 2 * kMargin);
}

} // namespace vantix::editor
