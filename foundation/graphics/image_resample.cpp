/*
 * Resizes an image in two separable passes. Contributions turns a filter kernel into normalised
 * per-pixel weights along one axis. The horizontal pass applies them to each source row, writing
 * into a double buffer of target width by source height, and the vertical pass applies the second
 * axis to that buffer and clamps the results to bytes. Each weight function takes a distance in
 * source pixels and is zero beyond its support in kFilters, which is how far Contributions looks.
 */
#include "foundation/graphics/image_resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vantix {
namespace {

double BoxWeight(double x)
{
    // Half-open interval, so a point exactly halfway between two pixels goes to only one of them.
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}

double TriangleWeight(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double HermiteWeight(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

double BellWeight(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5) {
        const double t = x - 1.5;
        return 0.5 * t * t;
    }
    return 0.0;
}

double BSplineWeight(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = x * std::numbers::pi;
    return std::sin(px) / px;
}

double Lanczos3Weight(double x)
{
    x = std::fabs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

double MitchellWeight(double x)
{
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    const double x2 = x * x;
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x2 + (-18 + 12 * B + 6 * C) * x2 + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x2 + (6 * B + 30 * C) * x2 + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) /
               6.0;
    return 0.0;
}

// Entries follow the ResampleFilter order, since ResampleFilterAt indexes this table with the
// enum's int value.
constexpr ResampleFilterInfo kFilters[kResampleFilterCount] = {
    {"Box", 0.5, BoxWeight},           {"Triangle", 1.0, TriangleWeight}, {"Hermite", 1.0, HermiteWeight},
    {"Bell", 1.5, BellWeight},         {"B-Spline", 2.0, BSplineWeight},  {"Lanczos3", 3.0, Lanczos3Weight},
    {"Mitchell", 2.0, MitchellWeight},
};

struct Contribution
{
    int first = 0;
    std::vector<double> weights; // for source pixels first, first + 1, ...
    std::vector<int> pixels;
};

// Mirrors a position that falls outside [0, size) back into it.
int MirrorIndex(int n, int size)
{
    if (size == 1)
        return 0;
    // Loops because one reflection can land past the other end of a short axis: with size 2, n = 4
    // gives -1 and then 1. With size 5, -2 becomes 2 and 6 becomes 3.
    while (n < 0 || n >= size) {
        if (n < 0)
            n = -n;
        if (n >= size)
            n = 2 * size - n - 1;
    }
    return n;
}

// The weights each target pixel takes from the source along one axis.
std::vector<Contribution> Contributions(int sourceSize, int targetSize, const ResampleFilterInfo &filter)
{
    std::vector<Contribution> result(targetSize);
    const double scale = double(targetSize) / double(sourceSize);
    // Shrinking widens the kernel so that every source pixel contributes.
    const double kernelScale = scale < 1.0 ? scale : 1.0;
    const double width = filter.support / kernelScale;
    for (int i = 0; i < targetSize; ++i) {
        // Worked case, Triangle from 10 to 5 pixels: scale is 0.5, width is 2, and target 0
        // centres on source 0.5, so j runs from -2 to 3 with weights taken at distances (0.5 - j)
        // * 0.5. j = -2 and j = 3 weigh 0 and are skipped, and the mirrored j = -1 reuses pixel 1.
        const double centre = (i + 0.5) / scale - 0.5;
        const int left = int(std::floor(centre - width));
        const int right = int(std::ceil(centre + width));
        Contribution &c = result[i];
        double sum = 0.0;
        for (int j = left; j <= right; ++j) {
            const double w = filter.weight((centre - j) * kernelScale);
            if (w == 0.0)
                continue;
            c.pixels.push_back(MirrorIndex(j, sourceSize));
            c.weights.push_back(w);
            sum += w;
        }
        // Only when every tap weighed 0: the nearest source pixel then takes all the weight, so
        // the division below does not divide by an empty sum of 0.
        if (c.pixels.empty()) {
            c.pixels.push_back(std::clamp(int(std::lround(centre)), 0, sourceSize - 1));
            c.weights.push_back(1.0);
            sum = 1.0;
        }
        // The weights then add up to 1, so a flat colour keeps its value at any scale.
        for (double &w : c.weights)
            w /= sum;
    }
    return result;
}

int ClampByte(double v)
{
    // Lanczos3 and Mitchell have negative lobes, so the sums can fall below 0 or rise above 255
    // near sharp edges.
    return std::clamp(int(std::lround(v)), 0, 255);
}

} // namespace

const ResampleFilterInfo &ResampleFilterAt(int index)
{
    if (index < 0 || index >= kResampleFilterCount)
        index = int(ResampleFilter::Lanczos3);
    return kFilters[index];
}

void ResampleBitmap(const QImage &source, QImage &target, int filterIndex)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0 || target.isNull() ||
        target.width() <= 0 || target.height() <= 0)
        return;
    const ResampleFilterInfo &filter = ResampleFilterAt(filterIndex);
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    const int sw = src.width();
    const int sh = src.height();
    const int tw = target.width();
    const int th = target.height();

    // Horizontal pass into a floating-point buffer of tw x sh, three channels.
    const std::vector<Contribution> horizontal = Contributions(sw, tw, filter);
    // Entry (y * tw + x) * 3 holds the red, green and blue of column x in source row y, unrounded
    // so the second pass works on exact sums.
    std::vector<double> buffer(std::size_t(tw) * sh * 3);
    for (int y = 0; y < sh; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < tw; ++x) {
            const Contribution &c = horizontal[x];
            double r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < c.pixels.size(); ++k) {
                const QRgb p = line[c.pixels[k]];
                r += qRed(p) * c.weights[k];
                g += qGreen(p) * c.weights[k];
                b += qBlue(p) * c.weights[k];
            }
            double *out = &buffer[(std::size_t(y) * tw + x) * 3];
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }

    // Vertical pass into the target.
    const std::vector<Contribution> vertical = Contributions(sh, th, filter);
    QImage result(tw, th, QImage::Format_RGB32);
    for (int y = 0; y < th; ++y) {
        const Contribution &c = vertical[y];
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            double r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < c.pixels.size(); ++k) {
                const double *in = &buffer[(std::size_t(c.pixels[k]) * tw + x) * 3];
                r += in[0] * c.weights[k];
                g += in[1] * c.weights[k];
                b += in[2] * c.weights[k];
            }
            line[x] = qRgb(ClampByte(r), ClampByte(g), ClampByte(b));
        }
    }
    // The target is replaced by a new image, so its previous contents play no part in the result.
    target = result;
}

} // namespace vantix
