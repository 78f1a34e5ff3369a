/*
 * Checks how a card layout is shown on a front and a back panel. ShowLayoutWithData builds one
 * control per layout line from the layout cache it shares with the print engine.
 * ApplyLayoutViewValues and PlaceLayoutImages then fill those controls from stored values and
 * pictures, and SetLayoutViewZoom resizes the panels and their controls. The display state, the
 * view, the value store and the cache all outlive a test, so TearDown puts each back. A held print
 * job blocks any showing, and FitLayoutZoom is also checked on its own against hand-worked sizes.
 */
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/records/layout_record.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/display_values.h"
#include "printing/card_view/layout_controls.h"
#include "printing/card_view/layout_view.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/print_engine.h"
#include "tests/printing/card_fixture.h"

#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// Returns the panel's control at the index cast to T. QList::value gives null for an index out of
// range and dynamic_cast gives null for another kind, so callers assert the result before using
// it.
template <class T> T *ControlAt(QWidget *panel, int index)
{
    return dynamic_cast<T *>(PanelControls(panel).value(index));
}

// A solid RGB32 bitmap used as a photo or signature, whose pixel size the tests check after
// fitting.
QImage Picture(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class CardDisplayTest : public ::testing::Test
{
protected:
    // The panels are children of a shown window so that grab() can render them; a panel's parent
    // is also the area that SetLayoutViewZoom fits into.
    void SetUp() override
    {
        window.resize(900, 700);
        front = new QWidget(&window);
        back = new QWidget(&window);
        window.show();
    }
    // CardDisplay(), LayoutView(), the stored values, the layout cache and the scale all outlive a
    // test, so each is reset here; without this a later test would start from the last shown
    // layout, zoom or scale.
    void TearDown() override
    {
        ClearLayoutViewValues();
        FreeLayoutCache();
        CardDisplay() = CardDisplayState();
        LayoutView() = ScreenView();
        layout::SetLayoutScalePercent(100);
    }
    test::TempDir dir;
    QWidget window;
    QWidget *front = nullptr;
    QWidget *back = nullptr;
};

// The standard card with every object kind, shown for a record, then with
// its back side and at double size.
TEST_F(CardDisplayTest, ARecordsCardIsShownOnBothSidesAndZoomed)
{
    // "bakBack\t" adds a back-side key to the header, so the card gets a back layout file besides
    // the front.
    const TestCard card = WriteStandardCard(dir, true, "bakBack\t");
    ASSERT_TRUE(ShowLayoutWithData(card.front, front, back, 100));
    // At 100 percent the 86 x 54 mm card is 344 x 216 pixels, four pixels per millimetre.
    EXPECT_EQ(front->size(), QSize(344, 216));
    EXPECT_EQ(CardDisplay().ShownFrontLayoutFile, card.front);
    EXPECT_EQ(CardDisplay().ShownBackLayoutFile, card.back);
    EXPECT_TRUE(CardDisplay().LayoutViewUsesOpacity) << "the logo has an opa";
    EXPECT_FALSE(back->isHidden());

    PutLayoutViewValue("Name", "Anna Berg");
    PutLayoutViewValue("City", "Lund");
    PutLayoutViewValue("CardNumber", "CARD123");
    // Values are written into the controls only after the card is shown, since ShowLayoutWithData
    // builds those controls.
    ApplyLayoutViewValues(front, back);
    layout::ImageControl photo;
    photo.setPicture(layout::Graphic::FromBitmap(Picture(Qt::blue, {200, 250})));
    // Kind "34" is the photo's box kind, as PhotoAndSignatureGoIntoTheirBoxesOnly below shows.
    PlaceLayoutImages("34", kTagPicture, &photo, front, back);

    EXPECT_EQ(ControlAt<layout::TextControl>(front, 2)->label().caption(), "Anna Berg");
    QImage shown = front->grab().toImage();
    EXPECT_TRUE(IsNear(shown.pixel(40, 28), QColor(255, 0, 0))) << "the red rectangle";
    EXPECT_TRUE(IsNear(shown.pixel(240, 58), QColor(0, 0, 255))) << "the photo fills its box";
    EXPECT_GT(CountDark(shown, QRect(8, 84, 160, 24)), 30) << "the name is drawn";
    EXPECT_GT(CountDark(shown, QRect(304, 8, 28, 160)), 10) << "the city reads upwards";

    // Index 6 is the standard card's barcode. Its picture is decoded rather than compared pixel by
    // pixel, so the check holds whatever the bar widths are.
    auto *barcode = ControlAt<layout::ImageControl>(front, 6);
    ASSERT_TRUE(barcode);
    EXPECT_EQ(DecodeBarcodePicture(barcode->picture().image()), QList<QByteArray>{"CARD123"});

    const QImage backSide = back->grab().toImage();
    EXPECT_GT(CountDark(backSide, QRect(20, 20, 240, 32)), 30) << "the back's text";
    EXPECT_TRUE(IsNear(backSide.pixel(80, 120), QColor(0, 0, 255))) << "the back's blue shape";

    ASSERT_TRUE(SetLayoutViewZoom(200, front, back));
    EXPECT_EQ(LayoutView().zoomPercent, 200);
    EXPECT_EQ(front->size(), QSize(688, 432));
    EXPECT_EQ(back->size(), QSize(688, 432));
    // At 200 percent every position doubles to eight pixels per millimetre: the first object, 2 mm
    // in, lands at 16, and its 20 x 10 mm box becomes 160 x 80.
    EXPECT_EQ(PanelControls(front)[0]->geometry(), QRect(16, 16, 160, 80));
    EXPECT_EQ(ControlAt<layout::TextControl>(front, 1)->label().font().pixelSize(), 40);
    // The photo box keeps the shape it was fitted to at 100 percent, doubled, instead of going
    // back to the layout's box.
    EXPECT_EQ(PanelControls(front)[4]->geometry(), QRect(400, 16, 160, 200)) << "the photo stays fitted";
    shown = front->grab().toImage();
    EXPECT_TRUE(IsNear(shown.pixel(80, 56), QColor(255, 0, 0)));
    EXPECT_TRUE(IsNear(shown.pixel(480, 116), QColor(0, 0, 255)));
    EXPECT_EQ(ControlAt<layout::TextControl>(front, 2)->label().caption(), "Anna Berg") << "values kept";

    // -1 keeps the zoom.
    ASSERT_TRUE(SetLayoutViewZoom(-1, front, back));
    EXPECT_EQ(front->size(), QSize(688, 432));
}

// FitLayoutZoom takes the area to fill and the card's pixel size at 100 percent. A zero card side,
// or an area too small or empty, falls back to kSmallestLayoutZoom instead of giving a zero or
// negative zoom.
TEST(FitLayoutZoom, FitsTheCardWithItsMarginsOrFallsBackToTheSmallestZoom)
{
    const struct
    {
        QSize area;
        int cardWidth;
        int cardHeight;
        int zoom;
    } cases[] = {
        {{500, 400}, 342, 216, 143}, // min(496 / 342, 392 / 216) x 100 = 145, minus 2
        {{1000, 300}, 344, 216, 133},
        {{500, 400}, 0, 216, kSmallestLayoutZoom},
        {{500, 400}, 344, 0, kSmallestLayoutZoom},
        {{3, 6}, 344, 216, kSmallestLayoutZoom},
        {{0, 0}, 344, 216, kSmallestLayoutZoom},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitLayoutZoom(c.area, c.cardWidth, c.cardHeight), c.zoom)
            << c.area.width() << "x" << c.area.height();
}

// A header without a card size must not shrink the card to nothing when
// the view fits it: the smallest zoom is used.
TEST_F(CardDisplayTest, FittingACardWithoutASizeUsesTheSmallestZoom)
{
    const QString file =
        WriteLayout(dir, "nosize.kvb", {"typcsz\t", "typshp\ttop1\tlft1\twid10\thei10\tbcl0\tpcl0\t"});
    // "typcsz\t" has no wid or hei, so the view card width stays 0, which is the case
    // FitLayoutZoom falls back on.
    ASSERT_TRUE(ShowLayoutWithData(file, front, back, 100));
    EXPECT_EQ(CardDisplay().ViewCardWidth, 0);
    // The front is moved under a 500 x 400 parent because zoom 0 fits the card into the panel's
    // parent. It goes back under window at the end, so the fixture still owns it.
    front->setParent(nullptr);
    QWidget parent;
    parent.resize(500, 400);
    front->setParent(&parent);
    ASSERT_TRUE(SetLayoutViewZoom(0, front, back));
    EXPECT_EQ(LayoutView().zoomPercent, kSmallestLayoutZoom);
    // The shape 1 mm in and 10 mm wide lands at 1,1 with a size of 10, one pixel per millimetre at
    // the smallest zoom.
    EXPECT_EQ(PanelControls(front)[0]->geometry(), QRect(1, 1, 10, 10));
    front->setParent(&window);
}

TEST_F(CardDisplayTest, FittingUsesThePanelsParent)
{
    const TestCard card = WriteStandardCard(dir, false);
    QWidget parent;
    parent.resize(500, 400);
    front->setParent(&parent);
    ASSERT_TRUE(ShowLayoutWithData(card.front, front, nullptr, 100));
    // A null back panel is accepted; only the front is shown and sized.
    ASSERT_TRUE(SetLayoutViewZoom(0, front, nullptr));
    EXPECT_EQ(LayoutView().zoomPercent, FitLayoutZoom({500, 400}, 344, 216));
    EXPECT_EQ(front->width(), int(std::nearbyint(344 * LayoutView().zoomPercent / 100)));
    front->setParent(&window);
}

// The layout cache is shared with the print engine: an unchanged file is
// not read again, a saved one is read again with its back side.
TEST_F(CardDisplayTest, ALayoutIsReadAgainOnlyAfterItChanged)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\t");
    // layoutLoads counts the engine's file reads. Showing this card reads two files, the front and
    // the back.
    const int before = Engine().layoutLoads;
    ASSERT_TRUE(ShowLayoutWithData(card.front, front, back, 100));
    EXPECT_EQ(Engine().layoutLoads, before + 2);
    ASSERT_TRUE(ShowLayoutWithData(card.front, front, back, 100));
    EXPECT_EQ(Engine().layoutLoads, before + 2);
    // Seven controls, one per object line of the standard card, are built again from the cached
    // lines without another read.
    EXPECT_EQ(PanelControls(front).size(), 7) << "rebuilt from the cached lines";

    QFile file(card.front);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Only the modification time moves, a minute ahead; that alone makes the cache read the
    // unchanged contents again.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(ShowLayoutWithData(card.front, front, back, 100));
    // The back is read again together with the front, so the count rises by two.
    EXPECT_EQ(Engine().layoutLoads, before + 4) << "front and back read again";
}

// A print job draws from the shared layout cache while it pumps events:
// a card shown meanwhile must leave the cache alone.
TEST_F(CardDisplayTest, NothingIsShownWhileAPrintJobHoldsTheEngine)
{
    const TestCard card = WriteStandardCard(dir, false);
    const QString other = WriteLayout(dir, "other.kvb", {"typcsz\twid50\thei30\t"});
    ASSERT_TRUE(ShowLayoutWithData(card.front, front, back, 100));
    const QStringList cached = Engine().frontLines;
    {
        // EngineJob holds the engine for its scope. While it is held, showing returns false and
        // leaves frontLines and the panel's seven controls as they were; once it is gone, the same
        // call succeeds.
        EngineJob job;
        ASSERT_TRUE(job.held());
        EXPECT_FALSE(ShowLayoutWithData(other, front, back, 100));
        EXPECT_EQ(Engine().frontLines, cached);
        EXPECT_EQ(PanelControls(front).size(), 7);
    }
    EXPECT_TRUE(ShowLayoutWithData(other, front, back, 100));
    // other.kvb has only its size line, so no controls are built for it.
    EXPECT_TRUE(PanelControls(front).isEmpty());
}

TEST_F(CardDisplayTest, AMissingBackSideHidesTheBackPanel)
{
    // "bakNowhere" names a back file that does not exist. The back panel is then hidden and no
    // back file is recorded, rather than the call failing.
    const QString file =
        WriteLayout(dir, "lonely.kvb", {"typcsz\twid86\thei54\tbakNowhere\t", "typshp\ttop1\tlft1\twid5\thei5\tbcl0\tpcl0\t"});
    back->show();
    ASSERT_TRUE(ShowLayoutWithData(file, front, back, 100));
    EXPECT_TRUE(back->isHidden());
    EXPECT_TRUE(CardDisplay().ShownBackLayoutFile.isEmpty());

    // A missing layout changes nothing.
    EXPECT_FALSE(ShowLayoutWithData(dir.filePath("none.kvb"), front, back, 100));
    EXPECT_EQ(PanelControls(front).size(), 1);
    EXPECT_EQ(CardDisplay().ShownFrontLayoutFile, file);
}

TEST_F(CardDisplayTest, ARebuildKeepsTag999ControlsAndTheHostsOwnWidgets)
{
    // The text line's data ends in 999, which tags its control kTagKeptOnRebuild; the shape after
    // it gets no such tag.
    const QString first = WriteLayout(
        dir, "first.kvb",
        {"typcsz\twid86\thei54\t", "typftx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\tdatdatafält999\t",
         "typshp\ttop1\tlft1\twid5\thei5\tbcl0\tpcl0\t"});
    const QString second = WriteLayout(dir, "second.kvb", {"typcsz\twid50\thei30\t"});
    // A widget the host puts on the panel itself, not built from a layout line. QPointer turns
    // null if a rebuild deletes it.
    QPointer<QWidget> hostOwn = new QWidget(front);
    ASSERT_TRUE(ShowLayoutWithData(first, front, back, 100));
    ASSERT_EQ(PanelControls(front).size(), 2);
    QPointer<QWidget> kept = PanelControls(front)[0];
    QPointer<QWidget> freed = PanelControls(front)[1];
    EXPECT_EQ(ControlTag(kept), kTagKeptOnRebuild);
    // Showing the second layout deletes the built shape but keeps the tag-999 control and the
    // host's widget. The panel takes the new 50 x 30 mm size, 200 x 120 pixels.
    ASSERT_TRUE(ShowLayoutWithData(second, front, back, 100));
    EXPECT_TRUE(kept);
    EXPECT_FALSE(freed);
    EXPECT_TRUE(hostOwn);
    EXPECT_EQ(front->size(), QSize(200, 120));
}

// The photo goes into boxes of kind "34" or without a kind, the signature
// into "41"; "43" and data pictures are left alone.
TEST_F(CardDisplayTest, PhotoAndSignatureGoIntoTheirBoxesOnly)
{
    // Six boxes: one with no kind, then "34", "41", "43", a data picture of kind DB, and a second
    // kindless box turned 90 degrees.
    const QString file = WriteLayout(dir, "boxes.kvb",
                                     {"typcsz\twid86\thei54\t", "typpho\ttop0\tlft0\twid10\thei10\tknd\t",
                                      "typpho\ttop0\tlft10\twid10\thei10\tknd34\t",
                                      "typpho\ttop0\tlft20\twid10\thei10\tknd41\t",
                                      "typpho\ttop0\tlft30\twid10\thei10\tknd43\t",
                                      "typpho\ttop0\tlft40\twid10\thei10\tkndDB\tdatPic[DB]\t",
                                      "typpho\ttop20\tlft0\twid20\thei10\tknd\tang90\t"});
    ASSERT_TRUE(ShowLayoutWithData(file, front, back, 100));
    layout::ImageControl photo;
    photo.setPicture(layout::Graphic::FromBitmap(Picture(Qt::red, {30, 40})));
    layout::ImageControl signature;
    signature.setPicture(layout::Graphic::FromBitmap(Picture(Qt::blue, {40, 10})));
    PlaceLayoutImages("34", kTagPicture, &photo, front, back);
    PlaceLayoutImages("41", kTagPicture, &signature, front, back);
    const QList<QWidget *> boxes = PanelControls(front);
    const auto picture = [&](int i) { return dynamic_cast<layout::ImageControl *>(boxes[i])->picture(); };
    // Box 0 (no kind) and box 1 ("34") take the 30 x 40 photo; box 2 ("41") takes the 40 x 10
    // signature.
    EXPECT_EQ(picture(0).size(), QSize(30, 40));
    EXPECT_EQ(picture(1).size(), QSize(30, 40));
    EXPECT_EQ(picture(2).size(), QSize(40, 10));
    EXPECT_TRUE(picture(3).isEmpty());
    EXPECT_TRUE(picture(4).isEmpty());
    EXPECT_EQ(picture(5).size(), QSize(40, 30)) << "turned a quarter";
    // Box 0 is 40 x 40 pixels, and the 30 x 40 photo already fills its height, so the box narrows
    // to 30.
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 30, 40)) << "fitted to the photo's shape";
    // The 20 x 10 mm box 20 mm down is 80 x 40 pixels at y 80. The photo turned a quarter is 40 x
    // 30; scaled to the box's 40-pixel height it is 53 wide.
    EXPECT_EQ(boxes[5]->geometry(), QRect(0, 80, 53, 40)) << "fitted as turned";
}

} // namespace
} // namespace vantix::printing
