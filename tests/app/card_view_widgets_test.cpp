/*
 * Checks the card view's drawing and sizing helpers: how a picture is fitted and centred in its
 * box and then painted by a widget, how card corners are rounded and painted in the Highlight
 * colour over the card, which steps the layout zoom menu offers, which person-card columns stay as
 * the view narrows and how the last column takes spare width, and how MagTrackHint joins track
 * texts into lines. Each test builds its widgets or values directly and checks pixels, captions or
 * numbers.
 */
#include "app/card_view_widgets.h"

#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"

#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

namespace vantix::app {
namespace {

TEST(PhotoFit, APictureFillsItsBoxOneWayAndIsCentredTheOther)
{
    // Traced: 400x300 into 180x240 scales by 180/400 = 0.45 to 180x135 and is centred at
    // (240-135)/2 = 52.5, which ends at 52; 100x400 scales by 240/400 = 0.6 to 60x240 at x =
    // (180-60)/2 = 60; a zero side in picture or box gives an empty rect.
    const struct
    {
        QSize picture;
        QSize box;
        QRect fitted;
    } cases[] = {
        {{300, 400}, {180, 240}, {0, 0, 180, 240}},
        {{400, 300}, {180, 240}, {0, 52, 180, 135}},
        {{100, 400}, {180, 240}, {60, 0, 60, 240}},
        {{0, 400}, {180, 240}, {}},
        {{300, 400}, {0, 240}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitPictureRect(c.picture, c.box), c.fitted) << c.picture.width() << "x" << c.picture.height();
}

TEST(PhotoFit, ThePictureBoxDrawsItsSourcePictureFitted)
{
    layout::ImageControl source;
    // By the same sums as the second case, this picture fills rows 52 to 186 of the box, so the
    // checks sample above it, inside it, just inside its top edge and below it.
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    source.setPicture(layout::Graphic::FromBitmap(red));
    FittedPictureBox box(&source);
    box.resize(180, 240);
    QPalette palette = box.palette();
    // The bands outside the picture are expected in the Window colour, set here to white.
    palette.setColor(QPalette::Window, Qt::white);
    box.setPalette(palette);
    const QImage drawn = box.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(90, 20), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(90, 120), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(90, 53), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(90, 230), QColor(Qt::white));
}

TEST(CardCorners, TheCornersTakeTheHighlightAndTheInsideShowsTheCard)
{
    // A width of 344 gives 19, and 45 gives 2, whose exact value 2.5 rounds to the even neighbour.
    EXPECT_EQ(CardCornerRadius(344), 19);
    EXPECT_EQ(CardCornerRadius(45), 2); // 2.5 to the even neighbour
    QWidget card;
    card.resize(344, 216);
    QPalette palette = card.palette();
    palette.setColor(QPalette::Window, Qt::green);
    palette.setColor(QPalette::Highlight, Qt::blue);
    card.setPalette(palette);
    card.setAutoFillBackground(true);
    // The overlay covers the whole card while the card fills its own green background: the centre
    // shows green, the points one pixel in from each corner Highlight blue, and the midpoints of
    // the top and left edges are expected black.
    auto *corners = new CardCornersOverlay(&card);
    corners->setGeometry(card.rect());
    const QImage drawn = card.grab().toImage();
    for (const QPoint corner : {QPoint(1, 1), QPoint(342, 1), QPoint(1, 214), QPoint(342, 214)})
        EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::blue)) << corner.x() << "," << corner.y();
    EXPECT_EQ(drawn.pixelColor(172, 108), QColor(Qt::green));
    EXPECT_EQ(drawn.pixelColor(172, 0), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(0, 108), QColor(Qt::black));
}

TEST(LayoutZoom, TheMenuOffersAutoAndTheNineSteps)
{
    QWidget parent;
    // Ten actions are expected, each caption joined with its data as text=data: Auto with 0, then
    // the nine steps from 25 to 400.
    QMenu *menu = BuildLayoutZoomMenu(&parent);
    QStringList captions;
    for (QAction *item : menu->actions())
        captions << item->text() + "=" + item->data().toString();
    EXPECT_EQ(captions.join(' '), "Auto=0 25 %=25 50 %=50 75 %=75 100 %=100 125 %=125 150 %=150 200 %=200 "
                                  "300 %=300 400 %=400");
}

TEST(InfoListWidths, PersonCardColumnsDropAsTheViewNarrows)
{
    // Lists the indexes of the six columns whose width is above zero; a zero width means the
    // column is hidden.
    const auto shown = [](int width) {
        QList<int> columns;
        const std::array<int, 6> widths = PersonCardsColumnWidths(width);
        for (int c = 0; c < 6; ++c)
            if (widths[std::size_t(c)] > 0)
                columns << c;
        return columns;
    };
    // At 260 only column 0 remains, at 300 columns 0 and 4, at 700 all but 3, at 800 all six.
    EXPECT_EQ(shown(300), (QList<int>{0, 4}));
    EXPECT_EQ(shown(700), (QList<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(shown(800), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(shown(260), (QList<int>{0}));
    EXPECT_EQ(PersonCardsColumnWidths(900), (std::array<int, 6>{70, 130, 100, 160, 160, 160}));
    // The last column gets what the others leave, 300 - 100 = 200; when the total, here 80, is
    // below the widths, they stay as they are.
    EXPECT_EQ(FillLastColumn({100, 20}, 300), (QList<int>{100, 200}));
    EXPECT_EQ(FillLastColumn({100, 20}, 80), (QList<int>{100, 20}));
}

TEST(MagTrackHint, EachTrackWithTextGetsItsOwnLine)
{
    // Each non-empty track gets its own line, numbered from one by position; empty tracks are
    // skipped, and no text gives an empty hint.
    EXPECT_EQ(MagTrackHint({"", "1234", ""}), "Spår 2: 1234");
    EXPECT_EQ(MagTrackHint({"A", "", "C"}), "Spår 1: A\nSpår 3: C");
    EXPECT_EQ(MagTrackHint({"", "", ""}), "");
    EXPECT_EQ(MagTrackHint({}), "");
}

} // namespace
} // namespace vantix::app
