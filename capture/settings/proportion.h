#pragma once

#include <QString>

// Readers of the photo and signature proportions of the current capture
// settings. Note the kind numbers: the ratio takes 0 photo / 1 signature,
// the size and resolution 2 signature / anything else photo.
namespace vantix::capture {

inline constexpr double kDefaultPhotoRatio = 0.75;    // "3:4"
inline constexpr double kDefaultSignatureRatio = 4.0; // "4:1"

// Width / height of the proportion; the kind's default when the proportion
// is empty, unreadable, or not above 0 in either number.
double GetProportionRatio(int kind);
// The target size in pixels: from millimetres at the proportion's dpi, or
// given in pixels. False (and 0 x 0) for a ratio only, an empty text, a
// number that cannot be read (pixels must be whole numbers) or a size that
// is not above 0.
bool GetProportionSize(int kind, int &width, int &height);
// The dpi at which the target pixel width fills widthMm millimetres; 0 when
// there is no pixel size or widthMm is not above 0.
int GetProportionDpi(int kind, int widthMm);

// The size rule of GetProportionSize on a given proportion text.
bool ProportionPixelSize(const QString &proportion, int &width, int &height);

// What the capture dialog reads of the kind's proportion text: the target
// size in pixels (0 x 0: none) and W / H (0: none, the default frame).
// A height of 0, a size that is not above 0 or pixel sizes that are not
// whole numbers give neither ratio nor size.
struct CaptureProportion
{
    int targetWidth = 0;
    int targetHeight = 0;
    double ratio = 0;
};
CaptureProportion ReadCaptureProportion(const QString &proportion);

} // namespace vantix::capture
