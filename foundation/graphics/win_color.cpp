#include "foundation/graphics/win_color.h"

#include <array>

namespace vantix {

namespace {

// Standard values of the system colours 0..30.
constexpr std::array<std::uint32_t, 31> kSystem = {
    0xC8C8C8, // scroll bar
    0x000000, // background
    0x99B4D1, // active caption
    0xBFCDDB, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xF4F7FC, // inactive border
    0xABABAB, // app workspace
    0x0078D7, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // info text
    0xFFFFE1, // info background
    0xB5B5B5, // 25: unused slot
    0x0066CC, // hot light
    0xB9D1EA, // gradient active caption
    0xD7E4F2, // gradient inactive caption
    0x3399FF, // menu highlight
    0xF0F0F0, // menu bar
};

} // namespace

bool IsSystemColor(std::int32_t value)
{
    return (std::uint32_t(value) & 0xFF000000u) == 0x80000000u;
}

QColor ColorFromWin(std::int32_t value)
{
    if (value == kColorNone || value == kColorDefault)
        return {};
    if (IsSystemColor(value)) {
        const std::uint32_t index = std::uint32_t(value) & 0xFF;
        return index < kSystem.size() ? QColor::fromRgb(kSystem[index]) : QColor();
    }
    const std::uint32_t v = std::uint32_t(value);
    if (v & 0xFF000000u)
        return {};
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::int32_t WinRGB(int red, int green, int blue)
{
    return std::int32_t((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

std::int32_t WinFromColor(const QColor &color)
{
    if (!color.isValid())
        return kColorNone;
    return WinRGB(color.red(), color.green(), color.blue());
}

} // namespace vantix
