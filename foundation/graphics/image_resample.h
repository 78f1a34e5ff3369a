#pragma once

#include <QImage>

// Filtered resampling of pictures, shared by the preview and the picture
// routines of the layout elements.
namespace vantix {

enum class ResampleFilter { Box = 0, Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell };

inline constexpr int kResampleFilterCount = 7;

struct ResampleFilterInfo
{
    const char *name;
    double support; // half width of the kernel in source pixels at scale 1
    double (*weight)(double x);
};

// The filter table in index order; -1 and any index outside it give Lanczos3.
const ResampleFilterInfo &ResampleFilterAt(int index);

// Resamples the source into the target's size with the filter chosen by
// index (0 Box ... 6 Mitchell, -1 Lanczos3). The target keeps its size and
// becomes a 24-bit bitmap (QImage::Format_RGB32). An empty source or
// target leaves the target as it is.
void ResampleBitmap(const QImage &source, QImage &target, int filterIndex);

} // namespace vantix
