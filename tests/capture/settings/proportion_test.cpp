/*
 * Checks how the photo and signature proportion settings, read from the shared current
 * CaptureSettings, become a width-over-height ratio, a pixel size and a dpi. A proportion is
 * "width:height", then a TAB (or ";" as stored) and either a dpi for millimetres or "px".
 */
#include "capture/settings/capture_settings.h"
#include "capture/settings/proportion.h"

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

class Proportions : public ::testing::Test
{
protected:
    // The settings are global, so without this reset a proportion set in one test would reach the
    // tests after it.
    void TearDown() override { CurrentCaptureSettings() = CaptureSettings(); }
    void SetPhoto(const QString &proportion) { CurrentCaptureSettings().PhotoProportion = proportion; }
    void SetSignature(const QString &proportion) { CurrentCaptureSettings().SignatureProportion = proportion; }
};

TEST(CaptureSettingsDefaults, AreThoseOfAWorkstationWithoutStoredSettings)
{
    const CaptureSettings settings;
    EXPECT_EQ(settings.PhotoCaptureMethod, 3);
    EXPECT_EQ(settings.SignatureCaptureMethod, 4);
    EXPECT_TRUE(settings.SplitEnabled);
    EXPECT_FALSE(settings.SplitVertical);
    EXPECT_EQ(settings.SplitPosition, 75);
    EXPECT_TRUE(settings.PhotoScannerUI);
    EXPECT_TRUE(settings.SignatureScannerUI);
    EXPECT_TRUE(settings.ImportBoth);
    EXPECT_EQ(settings.PhotoFileMethod, 1);
    EXPECT_EQ(settings.SignatureFileMethod, 1);
    EXPECT_TRUE(settings.PhotoProportion.isEmpty());
    EXPECT_TRUE(settings.SignatureProportion.isEmpty());
    EXPECT_EQ(settings.CaptureOverlayColor, 0x808080);
    EXPECT_EQ(settings.CaptureOverlayAlpha, 127);
    EXPECT_FALSE(settings.CapturePreviewChanged);
}

TEST_F(Proportions, RatioIsWidthOverHeightWithEitherDecimalSeparator)
{
    SetPhoto("35:45\t300");
    SetSignature("5,5:1.1");
    // Here kind 0 is the photo and 1 the signature, and "5,5:1.1" reads as 5.5 / 1.1 = 5, so a
    // comma and a dot both work as the decimal separator.
    EXPECT_DOUBLE_EQ(GetProportionRatio(0), 35.0 / 45.0);
    EXPECT_DOUBLE_EQ(GetProportionRatio(1), 5.0);
    // As the settings store writes it, with ";" for the TAB.
    SetPhoto("2:1;px");
    EXPECT_DOUBLE_EQ(GetProportionRatio(0), 2.0);
}

TEST_F(Proportions, RatioFallsBackToTheKindsDefaultWhenUnsetUnreadableOrNotAboveZero)
{
    struct Case
    {
        const char *proportion;
        double photo;
        double signature;
    };
    // An empty, zero, negative or unreadable side gives the photo default 0.75 and the signature
    // default 4.0; only the valid "3:4" gives 0.75 for both.
    const Case cases[] = {
        {"", 0.75, 4.0},    {"3:0", 0.75, 4.0}, {"0:4", 0.75, 4.0}, {"x:4", 0.75, 4.0},
        {"3:", 0.75, 4.0},  {"3", 0.75, 4.0},   {"-3:4", 0.75, 4.0}, {"3:-4", 0.75, 4.0},
        {"3:4", 0.75, 0.75},
    };
    for (const Case &c : cases) {
        SetPhoto(c.proportion);
        SetSignature(c.proportion);
        EXPECT_DOUBLE_EQ(GetProportionRatio(0), c.photo) << c.proportion;
        EXPECT_DOUBLE_EQ(GetProportionRatio(1), c.signature) << c.proportion;
    }
}

TEST_F(Proportions, PixelSizeComesFromMillimetresAtTheirDpiOrFromPixels)
{
    int w = -1;
    int h = -1;
    SetPhoto("35:45\t300");
    // Sizes number kinds from 1 (1 photo, 2 signature). At 300 dpi, 35 mm is 35 / 25.4 * 300 ≈
    // 413.4, so 413 pixels, and 45 mm is ≈ 531.5, so 531 pixels.
    ASSERT_TRUE(GetProportionSize(1, w, h));
    EXPECT_EQ(w, 413);
    EXPECT_EQ(h, 531);
    SetSignature("300:75;px"); // kind 2 is the signature
    ASSERT_TRUE(GetProportionSize(2, w, h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 75);
    SetPhoto("3:4");
    // A refused size sets both outputs to 0 rather than leaving them at -1.
    EXPECT_FALSE(GetProportionSize(0, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(Proportions, DpiFillsTheWidthWithTheTargetPixels)
{
    SetPhoto("300:400\tpx");
    // The dpi makes the width span the given millimetres: 300 px over 30 mm is 300 * 25.4 / 30 =
    // 254. A millimetre width becomes pixels first, so 413.39 px over 30 mm gives 350.
    EXPECT_EQ(GetProportionDpi(1, 30), 254);
    SetPhoto("35:45\t300");
    EXPECT_EQ(GetProportionDpi(1, 30), 350);
    SetSignature("600:150\tpx");
    EXPECT_EQ(GetProportionDpi(2, 50), 305);
    SetPhoto("3:4");
    // Without a unit, or with no proportion at all, there is no pixel size, so the dpi is 0.
    EXPECT_EQ(GetProportionDpi(1, 30), 0);
    SetPhoto("");
    EXPECT_EQ(GetProportionDpi(1, 30), 0);
}

// Neither a zero height nor a pixel size that is not a whole number may
// divide by zero or raise: the size is refused and the dpi is 0.
TEST_F(Proportions, ZeroHeightsAndFractionalPixelsGiveNoSizeAndNoDpi)
{
    const char *refused[] = {"300:0\tpx", "0:0\tpx", "30,5:40\tpx", "300:abc\tpx", "35:0\t300",
                             "35:45\t0",  ":45\t300", "35:x\t300"};
    for (const char *proportion : refused) {
        SetPhoto(proportion);
        int w = -1;
        int h = -1;
        EXPECT_FALSE(GetProportionSize(1, w, h)) << proportion;
        EXPECT_EQ(GetProportionDpi(1, 30), 0) << proportion;
    }
    SetPhoto("300:400\tpx");
    // A zero target width also gives dpi 0.
    EXPECT_EQ(GetProportionDpi(1, 0), 0);
}

} // namespace
} // namespace vantix::capture
