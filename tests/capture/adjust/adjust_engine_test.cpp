/*
 * Tests of the colour arithmetic in the adjust engine: the per-channel formula and its rounding,
 * colour offsets, saturation, luminance, grayscale, histogram stretch, the combined QuickAdjust
 * and the colour count. Most checks fill a small bitmap with one colour, run AdjustColours into a
 * separate target and read one pixel with the alpha masked off.
 */
#include "capture/adjust/adjust_engine.h"
#include "layout/images/graphic.h"

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

QImage EngineFilled(QRgb colour, int width = 3, int height = 2)
{
    QImage image(width, height, layout::kBitmapFormat);
    image.fill(colour);
    return image;
}

// Reads pixel 1,1 of a filled 3 by 2 picture after AdjustColours, with the alpha byte masked off
// so only the RGB value is compared.
QRgb Adjusted(QRgb colour, const AdjustValues &values)
{
    QImage target;
    AdjustColours(EngineFilled(colour), target, values);
    return target.pixel(1, 1) & 0x00FFFFFF;
}

AdjustValues Contrast(int contrast)
{
    AdjustValues v;
    v.contrast = contrast;
    return v;
}

TEST(AdjustEngine, ChannelFormulaFollowsTheEdgeTable)
{
    struct Case
    {
        int con;
        int bri;
        int in;
        int out;
    };
    // Contrast 100 pushes values away from 127 and clamps them, -100 pulls every value to 127, and
    // brightness 10 adds 13, so 50 gives 63.
    const Case cases[] = {
        {0, 0, 200, 200},    {100, 0, 255, 255}, {100, 0, 200, 255}, {100, 0, 127, 127},
        {100, 0, 0, 0},      {-100, 0, 255, 127}, {-100, 0, 0, 127}, {0, 10, 50, 63},
        {0, 10, 250, 255},   {0, -50, 10, 0},
    };
    for (const Case &c : cases) {
        AdjustValues v;
        v.contrast = c.con;
        v.brightness = c.bri;
        EXPECT_EQ(qRed(Adjusted(qRgb(c.in, c.in, c.in), v)), c.out) << c.con << " " << c.bri << " " << c.in;
    }
    // Before clamping, 200 at contrast 100 would be 346.
    EXPECT_EQ(200 + ContrastDelta(200, 254), 346);
}

TEST(AdjustEngine, AmountsRoundHalvesToEven)
{
    // 75 x 2.54 = 190.5 gives the contrast amount 190, not 191: 255 moves
    // by round(190 x 128 / 127) = 191, clamped.
    EXPECT_EQ(AdjustChannel(160, 190, 0, 0), 160 + ContrastDelta(160, 190));
    EXPECT_EQ(qRed(Adjusted(qRgb(160, 160, 160), Contrast(75))), 160 + 49); // round(190 x 33 / 127) = 49
    // Brightness 5 x 1.28 = 6.4 gives 6.
    AdjustValues v;
    v.brightness = 5;
    EXPECT_EQ(qRed(Adjusted(qRgb(100, 100, 100), v)), 106);
}

TEST(AdjustEngine, ColourOffsetsMoveTheirOwnChannel)
{
    AdjustValues v;
    v.red = 10;
    v.green = -10;
    v.blue = 5;
    // Each offset scales like brightness and moves only its own channel: +10 adds 13, -10
    // subtracts 13 and +5 adds 6.
    EXPECT_EQ(Adjusted(qRgb(100, 100, 100), v) & 0xFFFFFF, qRgb(113, 87, 106) & 0xFFFFFF);
}

TEST(AdjustEngine, SaturationEndsGiveGrayAndDoubledDistance)
{
    AdjustValues gray;
    gray.saturation = -50;
    // At -50 each channel becomes the integer mean, (100+150+200)/3 = 150. At +50 each channel
    // moves twice its distance from that mean, so 100 goes to 50 and 200 to 250.
    EXPECT_EQ(Adjusted(qRgb(100, 150, 200), gray) & 0xFFFFFF, qRgb(150, 150, 150) & 0xFFFFFF);
    EXPECT_EQ(Adjusted(qRgb(10, 20, 31), gray) & 0xFFFFFF, qRgb(20, 20, 20) & 0xFFFFFF); // 61 div 3
    AdjustValues doubled;
    doubled.saturation = 50;
    EXPECT_EQ(Adjusted(qRgb(100, 150, 200), doubled) & 0xFFFFFF, qRgb(50, 150, 250) & 0xFFFFFF);
}

// Below -50 the scale would turn negative and the colours turn to garbage:
// anything lower gives the same gray as -50.
TEST(AdjustEngine, SaturationBelowTheRangeIsClampedToGray)
{
    for (const int sat : {-51, -60, -100, -1000}) {
        AdjustValues v;
        v.saturation = sat;
        EXPECT_EQ(Adjusted(qRgb(100, 150, 200), v) & 0xFFFFFF, qRgb(150, 150, 150) & 0xFFFFFF) << sat;
    }
}

TEST(AdjustEngine, NeutralValuesCopyThePictureAndLeaveTheSource)
{
    QImage source(5, 3, layout::kBitmapFormat); // odd width: rows are padded
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.setPixel(x, y, qRgb(x * 50, y * 80, 17));
    const QImage before = source.copy();
    QImage target;
    // Empty values copy the picture unchanged. With brightness 20 the target's green of 160 gains
    // round(25.6) = 26, and the source stays as it was.
    AdjustColours(source, target, {});
    EXPECT_EQ(target, before);
    AdjustValues v;
    v.brightness = 20;
    AdjustColours(source, target, v);
    EXPECT_EQ(source, before);
    EXPECT_EQ(qGreen(target.pixel(4, 2)), 160 + 26);
}

TEST(AdjustEngine, LuminanceOfThePrimaries)
{
    EXPECT_EQ(Luminance(qRgb(255, 255, 255)), 255);
    EXPECT_EQ(Luminance(qRgb(255, 0, 0)), 76);
    EXPECT_EQ(Luminance(qRgb(0, 255, 0)), 149);
    EXPECT_EQ(Luminance(qRgb(0, 0, 255)), 28);
}

TEST(AdjustEngine, GrayscaleLeavesGrayPixelsAndTurnsColoursToTheirLuminance)
{
    QImage image(2, 1, layout::kBitmapFormat);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(90, 90, 90));
    // A pixel that is already gray keeps its value, while a coloured one takes its luminance in
    // every channel.
    MakeGrayscale(image);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(76, 76, 76) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, qRgb(90, 90, 90) & 0xFFFFFF);
}

TEST(AdjustEngine, StretchSpreadsTheGrayRangeOverAllValues)
{
    QImage image(52, 1, layout::kBitmapFormat);
    for (int x = 0; x < 52; ++x)
        image.setPixel(x, 0, qRgb(100 + x, 100 + x, 100 + x));
    // The range 100..151 spreads over 0..255, so 125 maps to (125-100) x 255 / 51 = 125. A picture
    // of one value has no range and stays as it is.
    StretchHistogram(image);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(image.pixel(25, 0)), 125);
    EXPECT_EQ(qBlue(image.pixel(51, 0)), 255);

    QImage flat = EngineFilled(qRgb(40, 40, 40));
    StretchHistogram(flat);
    EXPECT_EQ(qRed(flat.pixel(0, 0)), 40);

    // Colours are made gray first.
    QImage colour(2, 1, layout::kBitmapFormat);
    colour.setPixel(0, 0, qRgb(255, 0, 0)); // luminance 76
    colour.setPixel(1, 0, qRgb(0, 255, 0)); // 149
    StretchHistogram(colour);
    EXPECT_EQ(colour.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(colour.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(AdjustEngine, QuickAdjustGraysStretchesThenAppliesTheChannels)
{
    QImage image(2, 1, layout::kBitmapFormat);
    image.setPixel(0, 0, qRgb(100, 100, 100));
    image.setPixel(1, 0, qRgb(110, 110, 110));
    AdjustValues v;
    v.brightness = -10; // -13
    // With both flags set the picture is grayed and stretched, so 100 and 110 become 0 and 255.
    // Brightness -10 then subtracts 13, giving 0 after the clamp and 242.
    QuickAdjust(image, v, true, true);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(image.pixel(1, 0)), 242);
}

TEST(AdjustEngine, BrightnessContrastImageUsesNoColourOffsets)
{
    QImage target;
    // Only brightness and contrast are passed, and all three channels gain the same 13.
    BrightnessContrastImage(EngineFilled(qRgb(10, 100, 200)), target, 0, 10);
    EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, qRgb(23, 113, 213) & 0xFFFFFF);
}

TEST(AdjustEngine, CountsDistinctColours)
{
    QImage image(4, 4, layout::kBitmapFormat);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(255, 255, 254));
    image.setPixel(2, 0, qRgb(255, 255, 254));
    image.setPixel(3, 3, qRgb(0, 0, 0));
    // The four distinct colours are the fill, white, black and the two identical near-white pixels
    // counted once.
    EXPECT_EQ(CountColours(image), 4);
}

} // namespace
} // namespace vantix::capture
