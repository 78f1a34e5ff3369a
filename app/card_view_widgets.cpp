/*
 * Paints the card corners and fitted pictures and works out the zoom captions and list column
 * widths shared by the card views. CardCornersOverlay and FittedPictureBox are overlay widgets
 * that paint on top of other controls. FittedPictureBox draws through PaintPictureFitted and
 * FitPictureRect, and the remaining functions are pure size and text calculations.
 */
#include "app/card_view_widgets.h"

#include "foundation/language/language.h"
#include "foundation/numbers/rounding.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/images/image_fit.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vantix::app {

int CardCornerRadius(int boxWidth)
{
    // For example, width 180 gives 10, and width 189 gives 10.5, which rounds to the even 10.
    return int(RoundHalfEven(boxWidth / 18.0));
}

CardCornersOverlay::CardCornersOverlay(QWidget *parent)
    : QWidget(parent)
{
    // With a translucent background, the card side shows through everywhere the overlay does not
    // paint.
    setAttribute(Qt::WA_TranslucentBackground);
}

void CardCornersOverlay::paintEvent(QPaintEvent *)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    // Insetting by half a pixel puts the 1-pixel outline on pixel centres inside the widget.
    // Subtracting the rounded card from the full rectangle leaves exactly the four corner pieces
    // to fill.
    const double radius = CardCornerRadius(width());
    QPainterPath card;
    card.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QPainterPath outside;
    outside.addRect(box);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outside.subtracted(card), palette().color(QPalette::Highlight));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPath(card);
}

QRect FitPictureRect(const QSize &picture, const QSize &box)
{
    // Any side below 1 pixel gives an empty rectangle, so callers draw nothing rather than pass a
    // degenerate size on.
    if (picture.width() < 1 || picture.height() < 1 || box.width() < 1 || box.height() < 1)
        return {};
    return layout::FitGraphicRect(picture, box, true);
}

void PaintPictureFitted(QPainter &painter, const QRect &box, const layout::Graphic &picture,
                        const QBrush &background)
{
    // The background is filled first, so the margins left by fitting show the background. The
    // fitted rectangle is relative to the box and is moved to the box's top left before drawing.
    painter.fillRect(box, background);
    const QRect fitted = FitPictureRect(picture.size(), box.size());
    if (fitted.isEmpty())
        return;
    picture.draw(painter, QRectF(fitted.translated(box.topLeft())));
}

FittedPictureBox::FittedPictureBox(layout::ImageControl *source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
{}

void FittedPictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a source, an empty Graphic is passed and the box shows its background.
    PaintPictureFitted(painter, rect(), m_source ? m_source->picture() : layout::Graphic(),
                       palette().brush(QPalette::Window));
}

QString LayoutZoomCaption(int percent)
{
    // For example, 0 gives "Auto" and 125 gives "125 %".
    return percent == 0 ? QStringLiteral("Auto") : QString::number(percent) + QStringLiteral(" %");
}

QMenu *BuildLayoutZoomMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pmLaySize"));
    for (const int step : kLayoutZoomSteps) {
        QAction *item = menu->addAction(LayoutZoomCaption(step));
        // Items are named miLaySizeAuto, miLaySize25 and so on. The data holds the percentage for
        // whoever handles the menu.
        item->setObjectName(step == 0 ? QStringLiteral("miLaySizeAuto") : QStringLiteral("miLaySize%1").arg(step));
        item->setData(step);
    }
    return menu;
}

QList<int> FillLastColumn(QList<int> widths, int viewWidth)
{
    // Only the columns before the last are summed. For example, {70, 130, 100} in a 400 pixel view
    // gives the last column 200, while a 300 pixel view leaves the widths unchanged.
    if (widths.isEmpty())
        return widths;
    int others = 0;
    for (int i = 0; i + 1 < widths.size(); ++i)
        others += widths[i];
    if (others < viewWidth)
        widths.back() = viewWidth - others;
    return widths;
}

std::array<int, 6> PersonCardsColumnWidths(int viewWidth)
{
    // For example, 500 pixels gives {70, 130, 100, 0, 160, 0}. Index 3 is dropped below 781, index
    // 5 below 621, index 1 below 461, index 2 below 361 and index 4 below 261.
    return {70,
            viewWidth <= 460 ? 0 : 130,
            viewWidth <= 360 ? 0 : 100,
            viewWidth <= 780 ? 0 : 160,
            viewWidth <= 260 ? 0 : 160,
            viewWidth <= 620 ? 0 : 160};
}

QString MagTrackHint(const QStringList &tracks)
{
    QString hint;
    // Only the first three entries are read, and empty tracks are skipped. For example, {"A", "",
    // "C"} gives two lines, for track 1 and track 3.
    for (int n = 0; n < 3 && n < tracks.size(); ++n) {
        if (tracks.at(n).isEmpty())
            continue;
        if (!hint.isEmpty())
            hint += QLatin1Char('\n');
        hint += TranslateText(QStringLiteral("Track"), QStringLiteral("Spår")) + QStringLiteral(" %1: ").arg(n + 1) +
                tracks.at(n);
    }
    return hint;
}

} // namespace vantix::app
