#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QMenu;

namespace vantix::layout {
class Graphic;
class ImageControl;
} // namespace vantix::layout

// Pieces of the card and picture views that the main window and the card
// editor share: the rounded card corners laid over a card side, the photo
// and signature drawn to fit their box, the zoom choices and the widths of
// the small information lists.
namespace vantix::app {

// The corner radius of a card box: its width / 18, halves to even.
int CardCornerRadius(int boxWidth);

// Lies over a card side: a black rounded outline over the whole box, its
// inside left transparent and the four corners outside it painted in the
// highlight colour, so the card shows rounded corners. It also takes the
// clicks on the card side.
class CardCornersOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit CardCornersOverlay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Where a picture lands in a box: as wide as the box and centred
// vertically when it is relatively wider than the box, else as high as the
// box and centred horizontally. Empty when either is smaller than 1 pixel.
QRect FitPictureRect(const QSize &picture, const QSize &box);
// Fills the box with the background, then stretches the picture into its
// fitted rectangle.
void PaintPictureFitted(QPainter &painter, const QRect &box, const layout::Graphic &picture,
                        const QBrush &background);

// Lies over a picture control and draws that control's picture fitted
// (the photo and signature of the photo tab).
class FittedPictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit FittedPictureBox(layout::ImageControl *source, QWidget *parent = nullptr);
    layout::ImageControl *source() const { return m_source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    layout::ImageControl *m_source;
};

// The zoom menu's choices in percent, 0 fitting the card into the view.
inline constexpr std::array<int, 10> kLayoutZoomSteps{0, 25, 50, 75, 100, 125, 150, 200, 300, 400};
// "Auto" for 0, else the number followed by " %".
QString LayoutZoomCaption(int percent);
// The zoom menu (pmLaySize): one item per step, the step in its data.
QMenu *BuildLayoutZoomMenu(QWidget *parent);

// The last column takes what the others leave of the view, when they
// leave something; the widths come back unchanged otherwise.
QList<int> FillLastColumn(QList<int> widths, int viewWidth);
// The hint of the stripe button: "Spår n: " and the text of each track
// that has one, one line each.
QString MagTrackHint(const QStringList &tracks);
// The six columns of the person's-cards line: columns are dropped (width
// 0) as the view narrows, column 4 first.
std::array<int, 6> PersonCardsColumnWidths(int viewWidth);

} // namespace vantix::app
