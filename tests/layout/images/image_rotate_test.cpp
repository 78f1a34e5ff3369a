/*
 * Checks the picture-turning routines pixel by pixel on images whose every pixel carries its own
 * coordinates, so any misplaced pixel shows up as a mismatch. Quarter turns, half turns and free
 * angles are compared with each other and with worked coordinates. PNG turns are checked for kept
 * alpha and a grown canvas. Holder-level calls run through a BasicImageHolder whose picture is set
 * first and read back afterwards. The metafile tests build EMF and WMF bytes in memory, fit them
 * to a frame and load them from a file or a stream.
 */
#include "layout/images/image_holder.h"
#include "layout/images/image_rotate.h"
#include "layout/metafiles/metafile_image.h"
#include "tests/common/temp_dir.h"
#include "tests/layout/metafile_bytes.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vantix::layout;
using vantix::test::TempDir;

namespace {

// Every pixel distinct: red = x, green = y.
QImage Numbered(int w, int h)
{
    // Blue holds the hundreds of both coordinates, x / 256 in its high nibble and y / 256 in its
    // low one, so pixels stay distinct up to 4096 by 4096; the images here are small, so blue is
    // zero.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return image;
}

QRgb At(const QImage &image, int x, int y)
{
    // Forcing alpha to opaque lets colours from formats with and without alpha compare equal to
    // qRgb values, which are always opaque.
    return image.pixel(x, y) | 0xFF000000;
}

} // namespace

TEST(RotateBitmap, QuarterTurnsMapEveryPixel)
{
    const QImage src = Numbered(30, 20);
    QImage r90 = src;
    RotateBitmap90(r90);
    QImage r180 = src;
    RotateBitmap180(r180);
    QImage r270 = src;
    RotateBitmap270(r270);
    ASSERT_EQ(r90.size(), QSize(20, 30));
    ASSERT_EQ(r180.size(), QSize(30, 20));
    ASSERT_EQ(r270.size(), QSize(20, 30));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // A 90 degree turn is clockwise: source (x, y) lands at (19 - y, x), so the top-left
            // (0, 0) goes to the top-right (19, 0) of the 20 by 30 result; 270 is the reverse
            // turn, sending (x, y) to (y, 29 - x).
            ASSERT_EQ(At(r90, 20 - 1 - y, x), At(src, x, y));
            ASSERT_EQ(At(r180, 30 - 1 - x, 20 - 1 - y), At(src, x, y));
            ASSERT_EQ(At(r270, y, 30 - 1 - x), At(src, x, y));
        }
    // The top row after a quarter turn is the left column read from bottom to top.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(At(r90, x, 0), At(src, 0, 19 - x));
}

TEST(RotateBitmap, ByAngleTable)
{
    struct Row
    {
        int angle;
        QSize size;
    };
    // Quarter turns swap or keep width and height, 45 degrees pads to a square of the longer side
    // (300 by 300), and 0 leaves the size alone; every result comes back in kBitmapFormat whatever
    // the input format.
    const Row rows[] = {
        {90, {200, 300}}, {180, {300, 200}}, {270, {200, 300}}, {45, {300, 300}}, {0, {300, 200}}};
    for (const Row &row : rows) {
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(qRgb(0, 0, 200));
        RotateBitmap(row.angle, image);
        EXPECT_EQ(image.size(), row.size) << row.angle;
        EXPECT_EQ(image.format(), kBitmapFormat) << row.angle;
    }
    // The same 45 degree turn on an RGB32 input: the square's corners fall outside the turned
    // picture and are filled white.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 200));
    RotateBitmap(45, image);
    // White corners, picture in the middle.
    EXPECT_EQ(At(image, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(At(image, 299, 299), qRgb(255, 255, 255));
    EXPECT_EQ(At(image, 150, 150), qRgb(0, 0, 200));
}

TEST(RotateBitmap, ByAngleHalfPixelMappingAndBackground)
{
    // A 90 degree turn by the general routine on an even square matches the
    // quarter turn (it turns about the corner point nearest the middle).
    const QImage src = Numbered(10, 10);
    QImage general = src;
    RotateBitmapByAngle(90, general, -1, qRgb(255, 255, 255), -1);
    QImage quarter = src;
    RotateBitmap90(quarter);
    EXPECT_EQ(general, quarter);

    // Non-white background fills the padding of a non-square picture.
    QImage wide(20, 10, QImage::Format_RGB32);
    wide.fill(qRgb(10, 10, 10));
    // A 20 by 10 picture turned 30 degrees becomes a 20 by 20 square; its corner is padding in the
    // given green, while the middle (10, 10) still holds the picture's grey.
    RotateBitmapByAngle(30, wide, -1, qRgb(0, 255, 0), -1);
    EXPECT_EQ(wide.size(), QSize(20, 20));
    EXPECT_EQ(At(wide, 0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(At(wide, 10, 10), qRgb(10, 10, 10));

    QImage untouched = src;
    // Angle 0 returns the picture unchanged, so the black background never shows.
    RotateBitmapByAngle(0, untouched, -1, qRgb(0, 0, 0), -1);
    EXPECT_EQ(untouched, src);
}

TEST(RotateImageByAngle, UsesTheGivenCentre)
{
    const QImage src = Numbered(10, 10);
    BasicImageHolder source;
    source.setPicture(Graphic::FromBitmap(src));
    BasicImageHolder target;
    // A zero angle leaves the target with no picture at all, not a copy of the source.
    RotateImageByAngle(source, target, 0, 5, 5);
    EXPECT_TRUE(target.picture().isEmpty());

    RotateImageByAngle(source, target, 180, 5, 5);
    QImage half = src;
    RotateBitmap180(half);
    EXPECT_EQ(target.picture().image(), half);

    // About x = 3 the columns right of 5 leave the square and turn white.
    RotateImageByAngle(source, target, 180, 5, 3);
    const QImage turned = target.picture().image();
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(At(turned, 0, y), At(src, 5, 9 - y));
        EXPECT_EQ(At(turned, 7, y), qRgb(255, 255, 255));
    }
}

TEST(RotatePng, KeepsAlphaAndGrowsCanvas)
{
    QImage png(40, 20, QImage::Format_ARGB32);
    png.fill(qRgba(255, 0, 0, 128));
    png.setPixel(0, 19, qRgba(1, 2, 3, 255));
    QImage out;
    RotatePngByAngle(png, out, 45);
    EXPECT_TRUE(out.hasAlphaChannel());
    // 20 sin 45 + 40 cos 45 = 14 + 28
    EXPECT_EQ(out.size(), QSize(42, 42));
    // pixel() is used directly so that alpha is compared too: the middle keeps the
    // half-transparent red.
    EXPECT_EQ(out.pixel(21, 21), qRgba(255, 0, 0, 128));
    EXPECT_EQ(out.pixel(0, 0), qRgba(1, 2, 3, 0)); // outside: bottom-left colour, alpha 0

    QImage quarter;
    RotatePngByAngle(png, quarter, 90);
    EXPECT_EQ(quarter.size(), QSize(20, 40));

    QImage tiny;
    RotatePngByAngle(png, tiny, 1); // |theta| x 40 = 0.698
    // A turn whose shift across the long side stays under one pixel returns the picture unchanged,
    // and so does a full turn.
    EXPECT_EQ(tiny, png);
    QImage full;
    RotatePngByAngle(png, full, 360);
    EXPECT_EQ(full, png);
}

TEST(NormalizeAngle, IntoZeroTo360)
{
    EXPECT_DOUBLE_EQ(NormalizeAngle(0), 0);
    // Angles wrap into [0, 360): -450 + 720 = 270, and 720 becomes 0, not 360.
    EXPECT_NEAR(NormalizeAngle(370), 10, 1e-9);
    EXPECT_DOUBLE_EQ(NormalizeAngle(-90), 270);
    EXPECT_DOUBLE_EQ(NormalizeAngle(720), 0);
    EXPECT_NEAR(NormalizeAngle(-450), 270, 1e-9);
}

TEST(RotateImagePicture, KindsDecideTheTurn)
{
    BasicImageHolder holder;
    holder.setPicture(Graphic::FromJpeg(Numbered(30, 20)));
    // A JPEG turned by 45 degrees comes back as a Bitmap of the same 30 by 20 size, while the
    // later 90 degree turn swaps the sides.
    RotateImagePicture(45, holder);
    EXPECT_EQ(holder.picture().kind(), GraphicKind::Bitmap);
    EXPECT_EQ(holder.picture().size(), QSize(30, 20));
    RotateImagePicture(90, holder);
    EXPECT_EQ(holder.picture().size(), QSize(20, 30));

    QImage png(30, 20, QImage::Format_ARGB32);
    png.fill(qRgba(0, 0, 0, 255));
    holder.setPicture(Graphic::FromPng(png));
    // A PNG keeps its kind, and its canvas grows to hold the turned corners, so the width exceeds
    // 30.
    RotateImagePicture(45, holder);
    EXPECT_EQ(holder.picture().kind(), GraphicKind::Png);
    EXPECT_GT(holder.picture().width(), 30);

    holder.setPicture(
        Graphic::FromMetafile(*Metafile::FromBytes(vantix::test::MakeEmf(96, 48, qRgb(0, 0, 255)))));
    // The 96 by 48 metafile is turned into a Bitmap, so 270 degrees yields a 48 by 96 Bitmap.
    RotateImagePicture(270, holder);
    EXPECT_EQ(holder.picture().kind(), GraphicKind::Bitmap);
    EXPECT_EQ(holder.picture().size(), QSize(48, 96));

    holder.setPicture(Graphic());
    RotateImagePicture(90, holder);
    EXPECT_TRUE(holder.picture().isEmpty());
}

TEST(DrawGraphicToBitmap, MissingPartsGiveFalse)
{
    QImage bitmap;
    const Graphic g = Graphic::FromPng(Numbered(3, 2));
    // A null pointer on either side or an empty graphic gives false; a real PNG is drawn at its
    // own size in kBitmapFormat.
    EXPECT_FALSE(DrawGraphicToBitmap(nullptr, &bitmap));
    EXPECT_FALSE(DrawGraphicToBitmap(&g, nullptr));
    const Graphic empty;
    EXPECT_FALSE(DrawGraphicToBitmap(&empty, &bitmap));
    EXPECT_TRUE(DrawGraphicToBitmap(&g, &bitmap));
    EXPECT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_EQ(bitmap.format(), kBitmapFormat);
}

TEST(TransparentBitmap, StretchedAndKeyedOnBottomLeft)
{
    BasicImageHolder holder(QRect(0, 0, 40, 30));
    QImage pic(4, 3, QImage::Format_RGB32);
    pic.fill(qRgb(255, 255, 255));
    pic.setPixel(3, 0, qRgb(0, 0, 0));
    holder.setPicture(Graphic::FromBitmap(pic));
    // The 4 by 3 picture is scaled to the holder's 40 by 30 frame, and its bottom-left pixel
    // (white) becomes the transparent colour, kept as 24 bits without alpha.
    ImageToTransparentBitmap(0, 0, holder);
    EXPECT_EQ(holder.picture().size(), QSize(40, 30));
    EXPECT_TRUE(holder.picture().transparent());
    EXPECT_EQ(holder.picture().transparentColor(), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_TRUE(holder.transparent());

    // Drawn over red: white parts show the red, black stays.
    QImage canvas(40, 30, QImage::Format_RGB32);
    canvas.fill(qRgb(255, 0, 0));
    QPainter p(&canvas);
    holder.drawOn(p);
    p.end();
    EXPECT_EQ(At(canvas, 2, 20), qRgb(255, 0, 0));
    // (35, 2) lies in the scaled copy of source pixel (3, 0), since 35 / 10 = 3 and 2 / 10 = 0,
    // and that pixel is the black one.
    EXPECT_EQ(At(canvas, 35, 2), qRgb(0, 0, 0));
}

TEST(MetafileImage, FitTableAndRotatedFrame)
{
    // The ratio is kept and the size is scaled by the smaller of the two box ratios: 400 by 100 in
    // a 200 by 200 box uses 0.5, and in a 100 by 200 box it uses 0.25.
    EXPECT_EQ(FitMetafileSize({400, 100}, {200, 200}), QSize(200, 50));
    EXPECT_EQ(FitMetafileSize({400, 100}, {100, 200}), QSize(100, 25));
    EXPECT_EQ(FitMetafileSize({100, 400}, {200, 200}), QSize(50, 200));
    EXPECT_EQ(FitMetafileSize({100, 100}, {300, 100}), QSize(100, 100));

    TempDir dir;
    const QString emf = dir.write("logo.emf", vantix::test::MakeEmf(400, 100, qRgb(0, 0, 255)));
    BasicImageHolder holder(QRect(0, 0, 200, 200));
    holder.setStretch(true);
    // Loading into a stretched 200 by 200 holder fits the 400 by 100 metafile to 200 by 50, makes
    // both the picture and the holder transparent, and turns stretching off.
    ASSERT_TRUE(LoadMetafileIntoImage(holder, emf, false));
    EXPECT_EQ(holder.picture().size(), QSize(200, 50));
    EXPECT_TRUE(holder.picture().transparent());
    EXPECT_FALSE(holder.stretch());
    EXPECT_TRUE(holder.transparent());
    EXPECT_EQ(At(holder.picture().image(), 100, 25), qRgb(0, 0, 255));

    BasicImageHolder turned(QRect(0, 0, 200, 100));
    ASSERT_TRUE(LoadMetafileIntoImage(turned, emf, true));
    // With the last argument true, the 200 by 100 frame gives 100 by 25, which is what
    // FitMetafileSize gives for the swapped box of 100 by 200.
    EXPECT_EQ(turned.picture().size(), QSize(100, 25));

    QByteArray wmf = vantix::test::MakePlaceableWmf(400, 100, qRgb(0, 128, 64));
    QBuffer stream(&wmf);
    ASSERT_TRUE(LoadMetafileStreamIntoImage(turned, stream, false));
    // From a stream with false, the same frame gives 200 by 50: the height limit of 100 still
    // allows the 0.5 factor set by the width.
    EXPECT_EQ(turned.picture().size(), QSize(200, 50));
    EXPECT_EQ(At(turned.picture().image(), 100, 25), qRgb(0, 128, 64));

    EXPECT_FALSE(LoadMetafileIntoImage(holder, dir.filePath("absent.emf"), false));
    const Graphic before = holder.picture();
    // A missing file, or bytes that are not a metafile, give false and leave the holder's picture
    // as it was.
    EXPECT_FALSE(LoadMetafileIntoImage(holder, dir.write("junk.wmf", QByteArray(64, '\x01')), false));
    EXPECT_EQ(holder.picture().image(), before.image());
}
