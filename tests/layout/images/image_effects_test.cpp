/*
 * Tests image effects on holders: transparency keyed on an edge pixel or on a colour, grey scale,
 * the line raster, opacity blended over items drawn earlier, and the cache that keeps the
 * untouched picture. Effect settings come from the holder's tab-separated hint or from a props
 * string; LayoutRecordToProps turns the first form into the key=value form. Results are checked by
 * drawing the graphic over red, so transparent pixels read red, and by comparing pixels with the
 * alpha byte forced on.
 */
#include "layout/images/image_effects.h"
#include "layout/images/image_holder.h"
#include "layout/elements/rotated_label.h"
#include "layout/elements/shape_element.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vantix::layout;

namespace {

QImage Filled(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// Forcing the alpha byte on lets comparisons with qRgb values ignore transparency.
QRgb Px(const Graphic &g, int x, int y)
{
    return g.image().pixel(x, y) | 0xFF000000;
}

// Shows how a graphic looks drawn over red: transparent parts turn red.
QImage OverRed(const Graphic &g)
{
    QImage canvas = Filled(g.width(), g.height(), qRgb(255, 0, 0));
    QPainter p(&canvas);
    g.draw(p, QRectF(0, 0, g.width(), g.height()));
    return canvas;
}

// Left and right halves of near-white split by a black column; (0, 0) a bit lighter.
QImage SplitPicture()
{
    QImage image = Filled(20, 20, qRgb(245, 245, 245));
    for (int y = 0; y < 20; ++y)
        image.setPixel(10, y, qRgb(0, 0, 0));
    image.setPixel(0, 0, qRgb(250, 250, 250));
    return image;
}

BasicImageHolder Holder(const QImage &picture, const QString &hint)
{
    BasicImageHolder h(QRect(0, 0, picture.width(), picture.height()), hint);
    h.setPicture(Graphic::FromBitmap(picture));
    h.setStretch(true);
    return h;
}

} // namespace

TEST(LayoutRecordToProps, InsertsEqualsAfterTheKey)
{
    // An = is inserted after each three-letter key shown here; ImFx=Line already has one and is
    // left alone, and trailing tabs stay.
    EXPECT_EQ(LayoutRecordToProps("hei40\ttrp7\tImFx=Line\tdatc:\\a.jpg"),
              "hei=40\ttrp=7\tImFx=Line\tdat=c:\\a.jpg");
    EXPECT_EQ(LayoutRecordToProps("opa\t"), "opa=\t");
    EXPECT_EQ(LayoutRecordToProps(""), "");
}

TEST(HasImageEffects, Table)
{
    // Zero transparency, zero opacity and an empty ImFx count as no effect; the nonzero values and
    // a named ImFx do. Entries may be joined by ; as well as by tabs.
    const std::pair<const char *, bool> rows[] = {
        {"", false},
        {"trp=0", false},
        {"trp=7", true},
        {"trp=FFFFFF", true},
        {"opa=100", true},
        {"opa=0", false},
        {"opa=50", true},
        {"ImFx=GrayScale", true},
        {"ImFx=", false},
        {"trp=0;opa=0;ImFx=Line", true},
        {"hei=40\twid=10", false},
    };
    for (const auto &[props, expected] : rows)
        EXPECT_EQ(HasImageEffects(props), expected) << props;
}

TEST(Transparency, EdgeKeyGlobalOrSeeded)
{
    struct Row
    {
        const char *hint;
        QRgb at5, at11, at12, at15;
    };
    const QRgb red = qRgb(255, 0, 0);
    const QRgb near = qRgb(245, 245, 245);
    const QRgb black = qRgb(0, 0, 0);
    // trp7 keys on the top-left pixel and tpt10 allows 10 per channel, so the 245 background
    // matches the 250 key while the black column never does.
    const Row rows[] = {
        {"trp7\ttpt10", red, red, red, red},          // no seed: every matching pixel
        {"trp7\ttpt10\ttpf0", red, near, near, near}, // only the region of the top-left pixel
        {"trp7\ttpt10\ttpf2", red, red, near, near},  // region widened by two pixels
        {"trp7\ttpt0", near, near, near, near},       // nothing but (0, 0) matches exactly
    };
    for (const Row &row : rows) {
        BasicImageHolder h = Holder(SplitPicture(), row.hint);
        EXPECT_TRUE(ApplyImageEffects(h, {}, false)) << row.hint;
        const QImage shown = OverRed(h.picture());
        EXPECT_EQ(shown.pixel(5, 5) | 0xFF000000, row.at5) << row.hint;
        EXPECT_EQ(shown.pixel(11, 5) | 0xFF000000, row.at11) << row.hint;
        EXPECT_EQ(shown.pixel(12, 5) | 0xFF000000, row.at12) << row.hint;
        EXPECT_EQ(shown.pixel(15, 5) | 0xFF000000, row.at15) << row.hint;
        // With tpf2 the widened region may reach the black column itself, so that check is skipped
        // there.
        if (std::string(row.hint).find("tpf2") == std::string::npos) {
            EXPECT_EQ(shown.pixel(10, 5) | 0xFF000000, black) << row.hint;
        }
    }
}

TEST(Transparency, KeyColourWithTolerance)
{
    // Key white with tolerance 10: 250 is within it, but 240 in the red channel is 15 off and
    // stays opaque.
    QImage picture = Filled(3, 1, qRgb(250, 250, 250));
    picture.setPixel(1, 0, qRgb(240, 250, 250));
    picture.setPixel(2, 0, qRgb(255, 255, 255));
    // All three spellings of the key give the same result.
    for (const char *hint : {"trpFFFFFF\ttpt10", "trp$FFFFFF\ttpt10", "trpZZZZZZ\ttpt10"}) {
        BasicImageHolder h = Holder(picture, hint);
        EXPECT_TRUE(ApplyImageEffects(h, {}, false));
        const QImage shown = OverRed(h.picture());
        EXPECT_EQ(shown.pixel(0, 0) | 0xFF000000, qRgb(255, 0, 0)) << hint;
        EXPECT_EQ(shown.pixel(1, 0) | 0xFF000000, qRgb(240, 250, 250)) << hint;
        EXPECT_EQ(shown.pixel(2, 0) | 0xFF000000, qRgb(255, 0, 0)) << hint;
    }
}

TEST(Transparency, InvalidEdgePositionChangesNothing)
{
    // An edge position outside 1 to 9 makes the whole call fail, so the grey-scale effect in the
    // same hint is not applied either.
    for (const char *hint : {"trp12", "trp-1"}) {
        BasicImageHolder h = Holder(SplitPicture(), QString(hint) + "\tImFxGrayScale");
        EXPECT_FALSE(ApplyImageEffects(h, {}, false));
        EXPECT_EQ(h.picture().image(), SplitPicture());
    }
}

TEST(EdgePositions, KeypadLayout)
{
    const QSize size(11, 7);
    // Positions follow a numeric keypad on an 11 by 7 picture: 7, 8 and 9 are the top row and 1, 2
    // and 3 the bottom. The middle column is 11 / 2 = 5 and the middle row is 7 / 2 = 3.
    const std::tuple<int, int, int> rows[] = {{7, 0, 0},  {8, 5, 0}, {9, 10, 0}, {4, 0, 3}, {5, 5, 3},
                                              {6, 10, 3}, {1, 0, 6}, {2, 5, 6},  {3, 10, 6}};
    for (const auto &[pos, ex, ey] : rows) {
        int x = -1;
        int y = -1;
        ASSERT_TRUE(GetEdgePixelPosition(pos, size, x, y));
        EXPECT_EQ(x, ex) << pos;
        EXPECT_EQ(y, ey) << pos;
    }
    int x = 0;
    int y = 0;
    EXPECT_FALSE(GetEdgePixelPosition(0, size, x, y));
    // 0 and 10 lie outside the keypad and give false.
    EXPECT_FALSE(GetEdgePixelPosition(10, size, x, y));
    QImage image = Filled(11, 7, qRgb(1, 2, 3));
    image.setPixel(10, 6, qRgb(9, 8, 7));
    // The colour comes back without its alpha byte, and an invalid position gives
    // kInvalidEdgeColour.
    EXPECT_EQ(GetEdgePixelColour(3, image), qRgb(9, 8, 7) & 0xFFFFFF);
    EXPECT_EQ(GetEdgePixelColour(12, image), kInvalidEdgeColour);
}

TEST(GreyScale, LuminanceAndTransparentColour)
{
    // Pure red, green and white map to 76, 149 and 255; the next check shows pure blue mapping to
    // 28.
    EXPECT_EQ(Luminance(qRgb(255, 0, 0)), 76);
    EXPECT_EQ(Luminance(qRgb(0, 255, 0)), 149);
    EXPECT_EQ(Luminance(qRgb(255, 255, 255)), 255);
    QImage picture = Filled(2, 1, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    Graphic g = Graphic::FromBitmap(picture);
    // The transparent key is converted along with the pixels, so the blue key becomes grey 28 and
    // stays the transparent colour.
    g.setTransparent(true, qRgb(0, 0, 255));
    ConvertBitmapToGreyScale(g);
    EXPECT_EQ(Px(g, 0, 0), qRgb(76, 76, 76));
    EXPECT_EQ(Px(g, 1, 0), qRgb(28, 28, 28));
    EXPECT_EQ(g.transparentColor(), qRgb(28, 28, 28) & 0xFFFFFF);
}

TEST(LineEffect, RowsFromTheRecord)
{
    // 400 rows with hei40 and line space 2 give a spacing of 400 / 40 * 2 = 20. Lines fall on rows
    // 19, 39 and so on, 20 in all, and the white background becomes the transparent colour.
    BasicImageHolder h = Holder(Filled(10, 400, qRgb(255, 255, 255)), "hei40\tImFx=Line\tImFxLineSpace=2");
    EXPECT_FALSE(ApplyImageEffects(h, {}, false)); // no transparency step
    const Graphic g = h.picture();
    EXPECT_TRUE(g.transparent());
    EXPECT_EQ(g.transparentColor(), 0xFFFFFFu);
    int lines = 0;
    for (int y = 0; y < 400; ++y) {
        const bool black = Px(g, 3, y) == qRgb(0, 0, 0);
        EXPECT_EQ(black, y % 20 == 19) << y;
        lines += black;
    }
    EXPECT_EQ(lines, 20);
    // Spacing is rows per hei unit times line space, rounded: 400 / 40 * 2.5 = 25. Results below 1
    // become 1, while a zero space, a zero hei or a value over 255 gives 255.
    EXPECT_EQ(LineEffectSpacing(400, 40, 2), 20);
    EXPECT_EQ(LineEffectSpacing(400, 40, 2.5), 25);
    EXPECT_EQ(LineEffectSpacing(10, 40, 1), 1);    // rounds to 0: bounded
    EXPECT_EQ(LineEffectSpacing(400, 40, 0), 255); // no line pitch: bounded, no division by zero
    EXPECT_EQ(LineEffectSpacing(400, 0, 1), 255);
    EXPECT_EQ(LineEffectSpacing(4000, 1, 1), 255);
}

TEST(LineEffect, DarkPixelsGetThickLinesAndEdgesAreSafe)
{
    QImage picture = Filled(4, 12, qRgb(255, 255, 255));
    for (int y = 0; y < 12; ++y)
        picture.setPixel(0, y, qRgb(0, 0, 0));
    Graphic g = Graphic::FromBitmap(picture);
    // Threshold 127 and spacing 4 put lines on rows 3, 7 and 11 of the white column; the dark
    // column also gets the rows just above and below each line.
    ApplyLineEffect(g, 127, 4, 0, qRgb(0, 0, 200));
    for (int y = 0; y < 12; ++y) {
        const bool thin = y == 3 || y == 7 || y == 11;
        const bool thick = thin || y == 2 || y == 4 || y == 6 || y == 8 || y == 10; // no row below 11
        EXPECT_EQ(Px(g, 1, y) == qRgb(0, 0, 200), thin) << y;
        EXPECT_EQ(Px(g, 0, y) == qRgb(0, 0, 200), thick) << y;
    }

    // Spacing 1 marks row 0, which has no row above; 0 and below read as 1,
    // 300 as 255 (no such row in a one-row picture).
    const std::pair<int, QRgb> spacings[] = {
        {1, qRgb(0, 0, 0)}, {0, qRgb(0, 0, 0)}, {-4, qRgb(0, 0, 0)}, {300, qRgb(255, 255, 255)}};
    // Pixels off the lines come out white. So spacing 300 turns the black pixel white, while
    // spacings of 1 or less mark row 0 with black.
    for (const auto &[spacing, expected] : spacings) {
        Graphic one = Graphic::FromBitmap(Filled(3, 1, qRgb(0, 0, 0)));
        ApplyLineEffect(one, 127, spacing, 0, qRgb(0, 0, 0));
        EXPECT_EQ(one.size(), QSize(3, 1));
        EXPECT_EQ(Px(one, 0, 0), expected) << spacing;
    }
    // Threshold above 255 reads as 255: white is not below it.
    Graphic white = Graphic::FromBitmap(Filled(2, 3, qRgb(255, 255, 255)));
    // With spacing 2, only row 1 of the three is marked.
    ApplyLineEffect(white, 400, 2, 0, qRgb(0, 0, 0));
    EXPECT_EQ(Px(white, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Px(white, 0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(Px(white, 0, 2), qRgb(255, 255, 255));
}

TEST(PictureCache, EffectsComputedFromTheUntouchedPicture)
{
    BasicImageHolder h = Holder(Filled(4, 4, qRgb(255, 0, 0)), "");
    EXPECT_FALSE(ApplyImageEffects(h, "ImFx=GrayScale", true)); // the Hint has no effects: nothing
    // No cache entry is made when nothing is applied.
    EXPECT_FALSE(HasCachedPicture(h));

    h.setHint("ImFx=GrayScale");
    // The first effect run stores the untouched picture as an owned cache entry tagged imCash and
    // shows the grey result, 76 from red.
    ApplyImageEffects(h, {}, true);
    ASSERT_TRUE(HasCachedPicture(h));
    EXPECT_EQ(FindCachedPicture(h)->hint(), "imCash");
    EXPECT_EQ(Px(h.picture(), 0, 0), qRgb(76, 76, 76));
    EXPECT_EQ(Px(FindCachedPicture(h)->picture(), 0, 0), qRgb(255, 0, 0));

    // The second run works on the cached red, not on the grey picture.
    ApplyImageEffects(h, "trp=FF0000", true);
    EXPECT_EQ(OverRed(h.picture()).pixel(0, 0) | 0xFF000000, qRgb(255, 0, 0));
    EXPECT_TRUE(h.picture().transparent());
    // Repeated runs reuse the one cache entry instead of adding another.
    EXPECT_EQ(h.ownedImages().size(), 1);

    // No effects any more: the untouched picture comes back and the cache goes.
    h.setHint("");
    EXPECT_TRUE(ControlHasImageEffects(h)); // the cache still counts
    // Applying with no effects restores the cached picture and deletes the entry.
    ApplyImageEffects(h, {}, true);
    EXPECT_FALSE(HasCachedPicture(h));
    EXPECT_EQ(Px(h.picture(), 0, 0), qRgb(255, 0, 0));
    EXPECT_FALSE(h.picture().transparent());

    EXPECT_FALSE(RestoreCachedPicture(h, true));
    const Graphic blue = Graphic::FromBitmap(Filled(1, 1, qRgb(0, 0, 255)));
    // CachePicture gives null here, yet the restore below brings back the 1 by 1 blue picture.
    EXPECT_EQ(CachePicture(h, &blue), nullptr);
    EXPECT_TRUE(RestoreCachedPicture(h, true));
    EXPECT_EQ(h.picture().size(), QSize(1, 1));
}

TEST(EffectOpacity, BlendsOverTheItemsBelow)
{
    BasicImageHolder below(QRect(0, 0, 40, 40));
    below.setPicture(Graphic::FromBitmap(Filled(4, 4, qRgb(255, 0, 0))));
    below.setStretch(true);
    // apart lies outside the image's rectangle, so it must not reach its background.
    BasicImageHolder apart(QRect(100, 100, 10, 10));
    apart.setPicture(Graphic::FromBitmap(Filled(1, 1, qRgb(0, 255, 0))));
    apart.setStretch(true);

    struct Row
    {
        const char *hint;
        QRgb centre;
    };
    // Black at opa percent over red: 50 gives 255 * 0.5, about 128, and 10 gives 255 * 0.9, about
    // 230. opa100 and opaabc leave the centre black.
    const Row rows[] = {{"opa50", qRgb(128, 0, 0)},
                        {"opa10", qRgb(230, 0, 0)},
                        {"opa0", qRgb(0, 0, 0)},
                        {"opaabc", qRgb(0, 0, 0)},
                        {"opa100", qRgb(0, 0, 0)}};
    for (const Row &row : rows) {
        BasicImageHolder image(QRect(10, 10, 20, 20), row.hint);
        image.setPicture(Graphic::FromBitmap(Filled(2, 2, qRgb(0, 0, 0))));
        image.setStretch(true);
        // Composing the background needs a parent size; without one it fails, as the end of the
        // test shows.
        image.setParentSize(QSize(200, 200));
        image.setItemsBefore({&below, &apart});
        ApplyImageEffects(image, {}, false);
        if (QString(row.hint) == "opa0") {
            // opa 0 counts as no effect at all: the picture stays as it was.
            EXPECT_EQ(image.picture().size(), QSize(2, 2));
            continue;
        }
        EXPECT_EQ(Px(image.picture(), 10, 10), row.centre) << row.hint;
    }

    BasicImageHolder image(QRect(30, 30, 20, 20));
    image.setParentSize(QSize(200, 200));
    image.setItemsBefore({&below, &apart});
    QImage background;
    ASSERT_TRUE(ComposeBackgroundUnder(image, background));
    EXPECT_EQ(background.size(), QSize(20, 20));
    // Holder point (2, 2) is (32, 32) on the parent, inside the red item. Point (15, 15) is (45,
    // 45), where nothing is drawn and the background is white.
    EXPECT_EQ(background.pixel(2, 2) | 0xFF000000, qRgb(255, 0, 0));
    EXPECT_EQ(background.pixel(15, 15) | 0xFF000000, qRgb(255, 255, 255));

    // A captured effect background is used instead of composing.
    ASSERT_TRUE(CaptureEffectBackground(image));
    ASSERT_NE(EffectBackground(), nullptr);
    FreeEffectBackground();
    EXPECT_EQ(EffectBackground(), nullptr);
    image.setParentSize(QSize());
    EXPECT_FALSE(ComposeBackgroundUnder(image, background));
}

TEST(DrawImageWithEffects, TransparentPartsShowTheCanvas)
{
    QImage canvas = Filled(50, 50, qRgb(0, 0, 255));
    QImage picture = Filled(10, 10, qRgb(255, 255, 255));
    picture.setPixel(9, 9, qRgb(0, 0, 0));
    BasicImageHolder image(QRect(0, 0, 10, 10), "trp7");
    image.setPicture(Graphic::FromBitmap(picture));
    // The picture is resized to 20 by 20. trp7 keys on its white top-left corner, so those parts
    // take the blue canvas, while the scaled black corner pixel stays black.
    EXPECT_TRUE(DrawImageWithEffects(5, 5, 20, &canvas, image, 20));
    EXPECT_EQ(image.picture().size(), QSize(20, 20));
    EXPECT_EQ(Px(image.picture(), 2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(Px(image.picture(), 19, 19), qRgb(0, 0, 0));

    BasicImageHolder faded(QRect(0, 0, 10, 10), "opa50");
    faded.setPicture(Graphic::FromBitmap(Filled(10, 10, qRgb(0, 0, 0))));
    EXPECT_TRUE(DrawImageWithEffects(0, 0, 10, &canvas, faded, 10));
    // Half-opaque black over blue gives blue 128.
    EXPECT_EQ(Px(faded.picture(), 5, 5), qRgb(0, 0, 128));

    BasicImageHolder plain(QRect(0, 0, 10, 10), "hei40");
    plain.setPicture(Graphic::FromBitmap(picture));
    // Without effects nothing is drawn and the picture is left as it was.
    EXPECT_FALSE(DrawImageWithEffects(0, 0, 10, &canvas, plain, 10));
    EXPECT_EQ(plain.picture().image(), picture);

    BasicImageHolder invalid(QRect(0, 0, 10, 10), "trp0\ttrp=13");
    invalid.setPicture(Graphic::FromBitmap(picture));
    // A hint with an out-of-range edge position fails even without a canvas.
    EXPECT_FALSE(DrawImageWithEffects(0, 0, 10, nullptr, invalid, 10));
}

TEST(ComposeBackground, ShapesLabelsAndImagesBelowInOrder)
{
    ExShape shape;
    shape.setGeometry(QRect(0, 0, 60, 60));
    shape.setPenWidth(0);
    shape.setBrushColor(QColor(0, 0, 255));
    RotateLabel label;
    label.setGeometry(QRect(20, 20, 40, 40));
    label.setCaption("HHHHHHHH");
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    label.setFont(font);
    label.setClipText(true);
    BasicImageHolder later(QRect(0, 0, 60, 60));
    later.setPicture(Graphic::FromBitmap(Filled(1, 1, qRgb(0, 255, 0))));
    later.setStretch(true);

    BasicImageHolder image(QRect(10, 10, 40, 40));
    image.setParentSize(QSize(100, 100));
    image.setItemsBefore({&shape, &label});
    QImage background;
    ASSERT_TRUE(ComposeBackgroundUnder(image, background));
    // Holder point (2, 2) is (12, 12) on the parent, covered only by the blue shape.
    EXPECT_EQ(background.pixel(2, 2) | 0xFF000000, qRgb(0, 0, 255));
    // Some pixel in the overlap with the label must be black from its text.
    bool black = false;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            black |= (background.pixel(x, y) | 0xFF000000) == qRgb(0, 0, 0);
    EXPECT_TRUE(black); // the label's text lies over the shape

    // Items after it are not part of its background.
    image.setItemsBefore({&shape});
    ASSERT_TRUE(ComposeBackgroundUnder(image, background));
    EXPECT_EQ(background.pixel(20, 20) | 0xFF000000, qRgb(0, 0, 255));
    image.setItemsBefore({&shape, &later});
    ASSERT_TRUE(ComposeBackgroundUnder(image, background));
    // Once later is listed before the image, its green covers the point.
    EXPECT_EQ(background.pixel(20, 20) | 0xFF000000, qRgb(0, 255, 0));
}

TEST(LineEffect, AngleTurnsTheRasterAndBack)
{
    Graphic g = Graphic::FromBitmap(Filled(12, 4, qRgb(255, 255, 255)));
    // Angle 90 with spacing 4 on a 12 by 4 picture keeps the size and turns the line rows into
    // columns 3, 7 and 11.
    ApplyLineEffect(g, 127, 4, 90, qRgb(0, 0, 0));
    ASSERT_EQ(g.size(), QSize(12, 4));
    // Lines every fourth column instead of row.
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(Px(g, x, 1) == qRgb(0, 0, 0), x % 4 == 3) << x;
}
