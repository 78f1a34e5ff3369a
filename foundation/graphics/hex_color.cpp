/*
 * Converts between hexadecimal text, optionally led by one "$", and integers or colours, where a
 * colour packs red in the lowest byte, then green, then blue. ReadHexInt64 does the parsing, and
 * HexToInt64 and HexToDecStr turn its failures into 0. SplitHexColor and HexToColor read exactly
 * six digits, and ColorToHex writes them back in the same red-first order.
 */
#include "foundation/graphics/hex_color.h"

namespace vantix {

namespace {

int colorHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString withoutDollar(const QString &text)
{
    return text.startsWith('$') ? text.mid(1) : text;
}

} // namespace

HexValue ReadHexInt64(const QString &text)
{
    const QString digits = withoutDollar(text);
    HexValue result;
    if (digits.isEmpty())
        return result;
    std::uint64_t acc = 0;
    int significant = 0;
    for (const QChar c : digits) {
        const int d = colorHexDigit(c);
        if (d < 0)
            return result;
        // Leading zeros do not count, so any number of them may come before up to 16 other digits;
        // "0000" followed by sixteen "F" digits still reads as -1.
        if (significant > 0 || d != 0)
            ++significant;
        acc = (acc << 4) | std::uint64_t(d);
    }
    if (significant > 16) {
        result.status = HexStatus::Overflow;
        return result;
    }
    result.value = static_cast<std::int64_t>(acc);
    result.status = HexStatus::Ok;
    return result;
}

std::int64_t HexToInt64(const QString &text)
{
    // An odd number of digits reads as if a "0" stood in front: same value.
    const HexValue v = ReadHexInt64(text);
    return v.ok() ? v.value : 0;
}

QString HexToDecStr(const QString &text)
{
    return QString::number(HexToInt64(text));
}

bool SplitHexColor(const QString &text, int &red, int &green, int &blue)
{
    const QString digits = withoutDollar(text);
    if (digits.size() != 6)
        return false;
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        const int high = colorHexDigit(digits[2 * i]);
        const int low = colorHexDigit(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = high * 16 + low;
    }
    red = bytes[0];
    green = bytes[1];
    blue = bytes[2];
    return true;
}

std::int32_t HexToColor(const QString &text)
{
    int r = 0;
    int g = 0;
    int b = 0;
    if (!SplitHexColor(text, r, g, b))
        return -1;
    // Example: "FF8000" gives 255 | 128 << 8 = 0x0080FF. The result never exceeds 0xFFFFFF, so -1
    // cannot be a colour.
    return std::int32_t(r | (g << 8) | (b << 16));
}

QString ColorToHex(std::int32_t color)
{
    const auto byteHex = [](int v) { return QString::number(v & 0xFF, 16).toUpper().rightJustified(2, '0'); };
    return byteHex(color) + byteHex(color >> 8) + byteHex(color >> 16);
}

} // namespace vantix
