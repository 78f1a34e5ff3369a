/*
 * Tests the opacity helpers: mapping an opacity percentage to an 8-bit blend alpha, saving the
 * canvas under an element and blending it back, and blending whole bitmaps. PaintWithOpacity is
 * checked in both of its paths: exact blending on an image painter that is only translated, and a
 * layer for scaled painters and PDF output. The opacity switch and the saved background outlive a
 * single call. The fixture therefore turns opacity on before each test and, afterwards, turns it
 * off and frees the saved background. The last tests cover the alpha-prefixed copies kept as owned
 * images of an image holder.
 */
#include "layout/images/image_holder.h"
#include "layout/elements/opacity.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace vantix::layout;

namespace {

QImage OpacityFilled(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

QRgb Opaque(QRgb c)
{
    // Forcing the alpha byte lets colours compare regardless of the top byte of RGB32 pixels.
    return c | 0xFF000000;
}

// The expected mix of an element colour over a background at an opacity.
QRgb Expected(QRgb element, QRgb background, int opacity)
{
    const int a = BlendAlphaForOpacity(opacity);
    // The alpha weights the background, rounding to nearest: at opacity 50, a = 128, red = (255 x
    // 127 + 127) / 255 = 127 and blue = (255 x 128 + 127) / 255 = 128.
    auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(background), qRed(element)), mix(qGreen(background), qGreen(element)),
                mix(qBlue(background), qBlue(element)));
}

struct OpacityFixture : ::testing::Test
{
    void SetUp() override { SetOpacityEnabled(true); }
    void TearDown() override
    {
        SetOpacityEnabled(false);
        FreeSavedBackground();
    }
};

} // namespace

TEST(BlendAlpha, HalvesGoToEvenComputedInIntegers)
{
    // The alpha is 255 x (100 - opacity) / 100, with halves going to even: 50 gives 127.5, so 128;
    // 30 gives 178.5, so 178; 90 gives 25.5, so 26. Values outside 0 to 100 clamp: 150 gives 0 and
    // -5 gives 255.
    const std::pair<int, int> rows[] = {{100, 0}, {50, 128}, {30, 178}, {10, 230}, {0, 255}, {90, 26},
                                        {70, 76}, {99, 3},   {1, 252},  {150, 0},  {-5, 255}};
    for (const auto &[opacity, alpha] : rows)
        EXPECT_EQ(BlendAlphaForOpacity(opacity), alpha) << opacity;
}

TEST(SavedBackground, BlendGivesElementTimesOpacityPlusBackground)
{
    QImage canvas = OpacityFilled(20, 20, qRgb(0, 0, 255));
    const QRect rect(5, 5, 10, 10);
    // Without a saved background the blend reports false and leaves the canvas unchanged.
    EXPECT_FALSE(BlendSavedBackground(50, rect, canvas)); // nothing saved yet
    EXPECT_EQ(Opaque(canvas.pixel(7, 7)), qRgb(0, 0, 255));

    SaveCanvasBackground(canvas, rect, true);
    ASSERT_NE(SavedBackground(), nullptr);
    EXPECT_EQ(SavedBackground()->size(), QSize(10, 10));
    {
        QPainter p(&canvas);
        p.fillRect(rect, QColor(255, 0, 0));
    }
    EXPECT_TRUE(BlendSavedBackground(50, rect, canvas));
    FreeSavedBackground();
    EXPECT_EQ(SavedBackground(), nullptr);
    EXPECT_EQ(Opaque(canvas.pixel(7, 7)), qRgb(127, 0, 128)); // 255 x 127/255, 255 x 128/255
    EXPECT_EQ(Opaque(canvas.pixel(7, 7)), Expected(qRgb(255, 0, 0), qRgb(0, 0, 255), 50));
    EXPECT_EQ(Opaque(canvas.pixel(2, 2)), qRgb(0, 0, 255)); // outside untouched

    // Opacity 100 leaves the element, 0 brings the background back completely.
    QImage solid = OpacityFilled(4, 4, qRgb(10, 20, 30));
    const QImage bg = OpacityFilled(4, 4, qRgb(200, 100, 0));
    // An explicit background image is used instead of the saved one.
    EXPECT_TRUE(BlendSavedBackground(100, QRect(0, 0, 4, 4), solid, &bg));
    EXPECT_EQ(Opaque(solid.pixel(1, 1)), qRgb(10, 20, 30));
    EXPECT_TRUE(BlendSavedBackground(0, QRect(0, 0, 4, 4), solid, &bg));
    EXPECT_EQ(Opaque(solid.pixel(1, 1)), qRgb(200, 100, 0));
}

TEST(AlphaBlendBitmaps, ConstantAndPerPixel)
{
    QImage target = OpacityFilled(3, 3, qRgb(255, 255, 255));
    // The target plays the element and the given bitmap the background: white over black at 10
    // gives (255 x 25 + 127) / 255 = 25.
    EXPECT_TRUE(BlendBitmapOpacity(10, target, OpacityFilled(3, 3, qRgb(0, 0, 0))));
    EXPECT_EQ(Opaque(target.pixel(0, 0)), Expected(qRgb(255, 255, 255), qRgb(0, 0, 0), 10));
    EXPECT_EQ(Opaque(target.pixel(0, 0)), qRgb(25, 25, 25));
    // A 2 by 2 bitmap against a 3 by 3 target is refused.
    EXPECT_FALSE(BlendBitmapOpacity(10, target, OpacityFilled(2, 2, 0)));

    QImage overlay(2, 1, QImage::Format_ARGB32);
    overlay.setPixel(0, 0, qRgba(255, 0, 0, 255));
    overlay.setPixel(1, 0, qRgba(255, 0, 0, 0));
    QImage base = OpacityFilled(2, 1, qRgb(0, 0, 255));
    // A fully opaque overlay pixel replaces the base and a fully transparent one keeps it.
    EXPECT_TRUE(AlphaBlendBitmaps(255, base, overlay, 1));
    EXPECT_EQ(Opaque(base.pixel(0, 0)), qRgb(255, 0, 0));
    EXPECT_EQ(Opaque(base.pixel(1, 0)), qRgb(0, 0, 255));
}

TEST(CopyCanvasRect, NewBitmapOfTheArea)
{
    QImage canvas = OpacityFilled(10, 10, qRgb(1, 1, 1));
    canvas.setPixel(3, 4, qRgb(9, 9, 9));
    const QImage copy = CopyCanvasRect(QRect(3, 4, 2, 2), canvas);
    EXPECT_EQ(copy.size(), QSize(2, 2));
    EXPECT_EQ(Opaque(copy.pixel(0, 0)), qRgb(9, 9, 9));
    EXPECT_EQ(Opaque(copy.pixel(1, 1)), qRgb(1, 1, 1));
}

TEST(PaintWithOpacity, BitmapPainterBlendsExactly)
{
    for (int opacity : {0, 10, 30, 50, 100}) {
        QImage canvas = OpacityFilled(30, 30, qRgb(0, 0, 255));
        QPainter p(&canvas);
        p.translate(5, 5); // translation keeps the exact path
        PaintWithOpacity(p, QRect(0, 0, 10, 10), opacity,
                         [](QPainter &q) { q.fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 0)); });
        p.end();
        // The rect drawn at (0, 0) lands at 5 to 14 after translation, so (10, 10) is blended and
        // (2, 2) stays blue.
        EXPECT_EQ(Opaque(canvas.pixel(10, 10)), Expected(qRgb(255, 0, 0), qRgb(0, 0, 255), opacity))
            << opacity;
        EXPECT_EQ(Opaque(canvas.pixel(2, 2)), qRgb(0, 0, 255));
    }
}

TEST(PaintWithOpacity, OtherDevicesGoThroughALayer)
{
    // A scaled painter cannot be read back pixel for pixel: the layer path.
    QImage canvas = OpacityFilled(40, 40, qRgb(255, 255, 255));
    QPainter p(&canvas);
    p.scale(2, 2);
    PaintWithOpacity(p, QRect(0, 0, 10, 10), 50,
                     [](QPainter &q) { q.fillRect(QRect(0, 0, 10, 10), QColor(0, 0, 0)); });
    p.end();
    // The layer path rounds differently, so black at 50 over white only needs to come within 2 of
    // 128.
    EXPECT_NEAR(qRed(canvas.pixel(10, 10)), 128, 2);
    EXPECT_EQ(Opaque(canvas.pixel(30, 30)), qRgb(255, 255, 255));

    // A PDF page takes the drawing without reading anything back.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter pp(&writer);
        PaintWithOpacity(pp, QRect(0, 0, 100, 100), 30,
                         [](QPainter &q) { q.fillRect(QRect(0, 0, 100, 100), QColor(0, 0, 0)); });
    }
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
}

TEST_F(OpacityFixture, FindAlphaCopyFollowsTheSwitchAndIgnoresCase)
{
    BasicImageHolder image;
    // "imCash" has no alpha prefix and is never returned as a copy.
    image.createOwnedImage("imCash");
    ImageHolder *front = image.createOwnedImage("ALPHAfront");
    // The lookup prefixes the name with "alpha" and ignores case, so "Front" finds "ALPHAfront".
    EXPECT_EQ(FindAlphaCopy("Front", image), front);
    EXPECT_EQ(FindAlphaCopy("Back", image), nullptr);
    SetOpacityEnabled(false);
    EXPECT_EQ(FindAlphaCopy("Front", image), nullptr);
}

TEST_F(OpacityFixture, DiscardPutsBackOriginalBeforeFront)
{
    BasicImageHolder image;
    image.setPicture(Graphic::FromBitmap(OpacityFilled(1, 1, qRgb(1, 1, 1))));
    image.createOwnedImage("alphaOriginal")->setPicture(Graphic::FromBitmap(OpacityFilled(2, 2, qRgb(2, 2, 2))));
    image.createOwnedImage("alphaFront")->setPicture(Graphic::FromBitmap(OpacityFilled(3, 3, qRgb(3, 3, 3))));
    image.createOwnedImage("alphaBack");
    image.createOwnedImage("imCash");
    // With true, the alphaOriginal picture (2 by 2) is restored ahead of the front copy; every
    // alpha holder is dropped and only imCash remains.
    EXPECT_FALSE(DiscardOpacityCopies(image, true));
    EXPECT_EQ(image.picture().size(), QSize(2, 2));
    ASSERT_EQ(image.ownedImages().size(), 1);
    EXPECT_EQ(image.ownedImages().front()->hint(), "imCash");

    image.createOwnedImage("alphaFront")->setPicture(Graphic::FromBitmap(OpacityFilled(3, 3, qRgb(3, 3, 3))));
    // With only a front copy left, true takes its 3 by 3 picture.
    DiscardOpacityCopies(image, true);
    EXPECT_EQ(image.picture().size(), QSize(3, 3));

    image.createOwnedImage("alphaFront")->setPicture(Graphic::FromBitmap(OpacityFilled(5, 5, 0)));
    // False drops the front copy without taking its picture.
    DiscardOpacityCopies(image, false);
    EXPECT_EQ(image.picture().size(), QSize(3, 3));
    EXPECT_EQ(image.ownedImages().size(), 1);

    SetOpacityEnabled(false);
    image.createOwnedImage("alphaBack");
    // With opacity switched off nothing is discarded, so alphaBack stays beside imCash.
    DiscardOpacityCopies(image, true);
    EXPECT_EQ(image.ownedImages().size(), 2);
}
