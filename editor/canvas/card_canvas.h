#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

// The editor's drawing surface: the white card panel that holds the layout's
// element controls, and above it a layer that draws the selection markers,
// the ghost outlines of a drag and the rubber band. The layer takes no mouse
// input: the card panel receives every press and the window decides whether
// it meant a marker, an object or the card.
namespace vantix::editor {

struct MarkerPaint
{
    QRect bounds;
    bool primary = false;
    int number = -1; // the object's place among the card's objects; -1: none shown
};

struct OverlayPicture
{
    QList<MarkerPaint> markers;
    QList<QRect> ghosts;
    std::optional<QRect> band;
};

// Paints one marker at its bounds: the dotted frame, the corner handles
// (the primary marker also the four edge-middle ones) and the number.
void PaintSelectionMarker(QPainter &painter, const MarkerPaint &marker);

class SelectionOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit SelectionOverlay(QWidget *parent = nullptr);
    void setPicture(OverlayPicture picture);
    const OverlayPicture &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OverlayPicture m_picture;
};

// The card panel ("pCard") and the overlay, in a host that leaves a margin
// around the card for presses beside it.
class CardCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    explicit CardCanvas(QWidget *parent = nullptr);
    QWidget *card() const { return m_card; }
    SelectionOverlay *overlay() const { return m_overlay; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followCard();

    QWidget *m_card = nullptr;
    SelectionOverlay *m_overlay = nullptr;
};

} // namespace vantix::editor
