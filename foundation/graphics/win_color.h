#pragma once

#include <QColor>

#include <cstdint>

// Colours as layouts and settings store them: a 32-bit integer holding
// blue, green, red from the high to the low byte, or a system colour.
namespace vantix {

inline constexpr std::int32_t kColorNone = 0x1FFFFFFF;                     // 536870911
inline constexpr std::int32_t kColorDefault = 0x20000000;                  // 536870912
inline constexpr std::int32_t kColorWindow = std::int32_t(0x80000005);     // -2147483643
inline constexpr std::int32_t kColorWindowText = std::int32_t(0x80000008); // -2147483640
inline constexpr std::int32_t kColorBtnFace = std::int32_t(0x8000000F);

bool IsSystemColor(std::int32_t value);
// The colour a stored value stands for; "none" and "default" give an
// invalid QColor, system colours their standard values.
QColor ColorFromWin(std::int32_t value);
// The stored value of an RGB colour (an invalid colour gives kColorNone).
std::int32_t WinFromColor(const QColor &color);
std::int32_t WinRGB(int red, int green, int blue);

} // namespace vantix
