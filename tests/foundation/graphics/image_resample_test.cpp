/*
 * Tests ResampleBitmap and its filter table: names, support radii and centre weights in index
 * order, -1 choosing Lanczos3 just like index 5, the target keeping its size and ending as RGB32,
 * box halving averaging 2x2 blocks, and null images left untouched. The Filled helper builds the
 * uniform source images.
 */
#include "foundation/graphics/image_resample.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Builds a uniform RGB32 image of the given size and colour.
QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(ResampleBitmap, FilterTableInIndexOrderAndMinusOneIsLanczos3)
{
    const char *names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
    const double supports[] = {0.5, 1.0, 1.0, 1.5, 2.0, 3.0, 2.0};
    for (int i = 0; i < kResampleFilterCount; ++i) {
        EXPECT_STREQ(ResampleFilterAt(i).name, names[i]);
        EXPECT_DOUBLE_EQ(ResampleFilterAt(i).support, supports[i]);
        // The centre weight is 1 for most filters, but B-Spline gives 2/3, Mitchell 8/9 and Bell
        // 0.75.
        EXPECT_NEAR(ResampleFilterAt(i).weight(0.0),
                    i == 4 ? 2.0 / 3.0 : (i == 6 ? 8.0 / 9.0 : (i == 3 ? 0.75 : 1.0)), 1e-9);
    }
    EXPECT_STREQ(ResampleFilterAt(-1).name, "Lanczos3");

    // A varied gradient source lets different filters give visibly different targets, which the
    // inequality with Box relies on.
    QImage source(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            source.setPixel(x, y, qRgb(x * 30, y * 50, (x * y * 7) % 256));
    QImage byMinusOne(4, 9, QImage::Format_RGB32);
    QImage byFive(4, 9, QImage::Format_RGB32);
    QImage byBox(4, 9, QImage::Format_RGB32);
    ResampleBitmap(source, byMinusOne, -1);
    ResampleBitmap(source, byFive, 5);
    ResampleBitmap(source, byBox, 0);
    // Filter -1 and filter 5 must produce identical pixels, while Box must differ.
    EXPECT_EQ(byMinusOne, byFive);
    EXPECT_NE(byMinusOne, byBox);
}

TEST(ResampleBitmap, TargetKeepsItsSizeAndUniformColourStaysUniform)
{
    for (int filter = 0; filter < kResampleFilterCount; ++filter) {
        for (const QSize size : {QSize(3, 2), QSize(40, 25), QSize(1, 1)}) {
            // The target starts as ARGB32, and the check below requires it to come back as RGB32.
            QImage target(size, QImage::Format_ARGB32);
            // Every filter must keep a uniform colour exact at every size, including 1x1, so any
            // rounding drift in the weights fails here.
            ResampleBitmap(Filled(10, 10, qRgb(200, 100, 50)), target, filter);
            ASSERT_EQ(target.size(), size) << filter;
            EXPECT_EQ(target.format(), QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(target.pixel(x, y), qRgb(200, 100, 50)) << filter << " " << x << "," << y;
        }
    }
}

TEST(ResampleBitmap, BoxHalvingAveragesAndLanczosKeepsSameSize)
{
    QImage source(4, 2, QImage::Format_RGB32);
    source.fill(Qt::black);
    source.setPixel(0, 0, qRgb(255, 255, 255));
    source.setPixel(1, 0, qRgb(255, 255, 255));
    source.setPixel(0, 1, qRgb(255, 255, 255));
    source.setPixel(1, 1, qRgb(255, 255, 255));
    // Halving 4x2 to 2x1 with Box averages each 2x2 block: the left block is all white and the
    // right all black.
    QImage half(2, 1, QImage::Format_RGB32);
    ResampleBitmap(source, half, 0);
    EXPECT_EQ(half.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(half.pixel(1, 0), qRgb(0, 0, 0));

    QImage same(source.size(), QImage::Format_RGB32);
    // At an unchanged size, Lanczos3 must reproduce the source exactly.
    ResampleBitmap(source, same, 5);
    EXPECT_EQ(same, source);
}

TEST(ResampleBitmap, EmptyTargetOrSourceIsLeftAlone)
{
    QImage target;
    // A null target stays null, and a null source leaves an existing target's pixels as they were.
    ResampleBitmap(Filled(4, 4, qRgb(1, 2, 3)), target, 0);
    EXPECT_TRUE(target.isNull());
    QImage kept = Filled(3, 3, qRgb(9, 9, 9));
    ResampleBitmap(QImage(), kept, 0);
    EXPECT_EQ(kept.pixel(1, 1), qRgb(9, 9, 9));
}
