/*
 * Implements the stateless pixel corrections behind the adjust dialogs and session. Contrast,
 * brightness and the three colour offsets become one 256-entry table per channel, applied pixel by
 * pixel. Saturation uses its own tables keyed by each channel and by the channel sum. Gray,
 * histogram stretch and colour count work on 24-bit copies from ToBitmap24. StretchHistogram
 * splits into GrayRange and StretchHistogramBetween so that one range can be reused on another
 * picture.
 */
#include "capture/adjust/adjust_engine.h"

#include "foundation/numbers/rounding.h"
#include "layout/images/graphic.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vantix::capture {
namespace {

int Clamp255(int value)
{
    return std::clamp(value, 0, 255);
}

struct ChannelParameters
{
    int c = 0;
    int b = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};

ChannelParameters ToChannelParameters(const AdjustValues &v)
{
    // Scales -50..50 to channel units: contrast 50 becomes 127, and brightness or an offset of 50
    // becomes 64.
    return {int(RoundHalfEven(v.contrast * 2.54)), int(RoundHalfEven(v.brightness * 1.28)),
            int(RoundHalfEven(v.red * 1.28)), int(RoundHalfEven(v.green * 1.28)),
            int(RoundHalfEven(v.blue * 1.28))};
}

// One lookup table per channel: each pixel then costs three reads.
using ChannelTable = std::array<std::uint8_t, 256>;

ChannelTable MakeChannelTable(int c, int b, int offset)
{
    ChannelTable table{};
    for (int v = 0; v < 256; ++v)
        table[v] = std::uint8_t(AdjustChannel(v, c, b, offset));
    return table;
}

void ApplyChannelFormula(QImage &image, const ChannelParameters &p)
{
    // All-zero parameters leave the image untouched and skip building the tables.
    if (p.c == 0 && p.b == 0 && p.red == 0 && p.green == 0 && p.blue == 0)
        return;
    const ChannelTable r = MakeChannelTable(p.c, p.b, p.red);
    const ChannelTable g = MakeChannelTable(p.c, p.b, p.green);
    const ChannelTable b = MakeChannelTable(p.c, p.b, p.blue);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            line[x] = qRgb(r[qRed(px)], g[qGreen(px)], b[qBlue(px)]);
        }
    }
}

// Scale 0 gives gray, 256 leaves the colours, 512 doubles their distance
// from gray. T[k] = ((k + 1) x S) >> 8; D[s] = s div 3 - T[s div 3].
void ApplySaturation(QImage &image, int saturation)
{
    saturation = std::max(saturation, kMinSaturation);
    // Saturation -50, 0 and 50 give scales 0, 256 and 512.
    const int scale = int(RoundHalfEven((saturation + 50) / 100.0 * 512));
    std::array<int, 256> t{};
    for (int k = 0; k < 256; ++k)
        t[k] = ((k + 1) * scale) >> 8;
    std::array<int, 768> d{};
    // d is indexed by R + G + B (0..765), so d[s] holds mean - t[mean] for the pixel's integer
    // mean.
    for (int i = 0; i < 256; ++i)
        d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = i - t[i];
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int m = d[qRed(px) + qGreen(px) + qBlue(px)];
            // Each channel becomes t[channel] + mean - t[mean]: at scale 256 that is channel + 1 -
            // 1, unchanged; at scale 0 every channel becomes the mean, which is gray.
            line[x] = qRgb(Clamp255(t[qRed(px)] + m), Clamp255(t[qGreen(px)] + m), Clamp255(t[qBlue(px)] + m));
        }
    }
}

bool IsGray(QRgb px)
{
    return qRed(px) == qGreen(px) && qGreen(px) == qBlue(px);
}

} // namespace

int ContrastDelta(int value, int amount)
{
    // Distance from 127 scaled by amount/127: value 200 with amount 127 gives 73.
    if (value > 127)
        return int(RoundHalfEven(amount * (value - 127) / 127.0));
    return int(RoundHalfEven(amount * (127 - value) / 127.0));
}

int AdjustChannel(int value, int c, int b, int offset)
{
    int delta = 0;
    if (c != 0) {
        // A positive c pushes bright values up and dark ones down: 200 with c = 127 gets +73 and
        // clamps to 255, while 50 gets -77 and clamps to 0.
        delta = value > 127 ? ContrastDelta(value, c) : ContrastDelta(value, -c);
        if (c < 0)
            delta /= 2; // towards zero
    }
    return Clamp255(value + delta + b + offset);
}

int Luminance(QRgb pixel)
{
    // The weights sum to 256, so white stays 255 after the shift.
    return (77 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel)) >> 8;
}

void AdjustColours(const QImage &source, QImage &target, const AdjustValues &values)
{
    QImage result = layout::ToBitmap24(source);
    // detach gives result its own pixel data, so the in-place writes below cannot reach data
    // shared with the source.
    result.detach();
    if (values.saturation != 0)
        ApplySaturation(result, values.saturation);
    ApplyChannelFormula(result, ToChannelParameters(values));
    target = result;
}

void BrightnessContrastImage(const QImage &source, QImage &target, int contrast, int brightness)
{
    AdjustValues values;
    values.contrast = contrast;
    values.brightness = brightness;
    AdjustColours(source, target, values);
}

void QuickAdjust(QImage &image, const AdjustValues &values, bool gray, bool stretch)
{
    image = layout::ToBitmap24(image);
    if (gray)
        MakeGrayscale(image);
    if (stretch)
        StretchHistogram(image);
    ApplyChannelFormula(image, ToChannelParameters(values));
}

void MakeGrayscale(QImage &image)
{
    image = layout::ToBitmap24(image);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (!IsGray(line[x])) {
                const int l = Luminance(line[x]);
                line[x] = qRgb(l, l, l);
            }
    }
}

bool GrayRange(const QImage &picture, int &low, int &high)
{
    QImage image = layout::ToBitmap24(picture);
    if (image.isNull())
        return false;
    MakeGrayscale(image);
    low = 255;
    high = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // After MakeGrayscale the three channels are equal, so red alone gives the gray value.
            low = std::min(low, qRed(line[x]));
            high = std::max(high, qRed(line[x]));
        }
    }
    return true;
}

void StretchHistogramBetween(QImage &image, int low, int high)
{
    image = layout::ToBitmap24(image);
    if (image.isNull())
        return;
    MakeGrayscale(image);
    // An empty or single-valued range would divide by zero or invert, so such a picture is left
    // only gray.
    if (high <= low)
        return;
    const double factor = 255.0 / (high - low);
    std::array<int, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = Clamp255(int(RoundHalfEven(factor * (v - low))));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int v = table[qRed(line[x])];
            line[x] = qRgb(v, v, v);
        }
    }
}

void StretchHistogram(QImage &image)
{
    int low = 0;
    int high = 0;
    if (!GrayRange(image, low, high))
        return;
    StretchHistogramBetween(image, low, high);
}

int CountColours(const QImage &image)
{
    const QImage bitmap = layout::ToBitmap24(image);
    // One flag per 24-bit colour; alpha is masked off so it never makes two colours count as
    // different.
    std::vector<bool> seen(1u << 24);
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(bitmap.constScanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t key = line[x] & 0x00FFFFFFu;
            if (!seen[key]) {
                seen[key] = true;
                ++count;
            }
        }
    }
    return count;
}

} // namespace vantix::capture
