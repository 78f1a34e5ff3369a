#pragma once

#include <QImage>

// The pixel operations that correct a captured photo or signature:
// contrast, brightness, per-channel offsets, saturation, gray, an automatic
// contrast stretch and a count of distinct colours. Pictures are read and
// written as 24-bit bitmaps; the engine keeps no state between calls.
namespace vantix::capture {

// The user-facing values, each -50..50 in the dialogs.
struct AdjustValues
{
    int contrast = 0;
    int saturation = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    int brightness = 0;
    bool operator==(const AdjustValues &) const = default;
    bool isNeutral() const { return *this == AdjustValues(); }
};

// Saturation below this has no meaning (it would be less than gray); the
// engine and the step buttons keep it there.
inline constexpr int kMinSaturation = -50;

// round(amount x |value - 127| / 127), 0 at 127.
int ContrastDelta(int value, int amount);
// One channel value through contrast amount c, brightness b and an offset,
// clamped to 0..255. A negative c moves values towards 127 at half strength.
int AdjustChannel(int value, int c, int b, int offset);
// (77 R + 150 G + 29 B) >> 8.
int Luminance(QRgb pixel);

// The source drawn into the target with the values: saturation first (when
// not 0), then the channel formula. The source is left as it was.
void AdjustColours(const QImage &source, QImage &target, const AdjustValues &values);
// Contrast and brightness only.
void BrightnessContrastImage(const QImage &source, QImage &target, int contrast, int brightness);
// In place: gray, then the stretch, then the channel formula.
void QuickAdjust(QImage &image, const AdjustValues &values, bool gray, bool stretch);

// In place: every pixel whose channels differ takes its luminance.
void MakeGrayscale(QImage &image);
// In place: the picture made gray and its value range spread over 0..255;
// a picture of one value is left as it is.
void StretchHistogram(QImage &image);
// The lowest and highest value of the picture made gray; false when it is
// null.
bool GrayRange(const QImage &picture, int &low, int &high);
// In place: gray, then low..high spread over 0..255 (only gray when
// high <= low), so that a range found on one picture can be applied to
// another.
void StretchHistogramBetween(QImage &image, int low, int high);
// The number of distinct colours.
int CountColours(const QImage &image);

} // namespace vantix::capture
