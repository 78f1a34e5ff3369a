#pragma once

#include <QString>

#include <cstdint>

// Hexadecimal texts and colours as settings and layouts write them.
namespace vantix {

enum class HexStatus { Ok, Unreadable, Overflow };

struct HexValue
{
    std::int64_t value = 0;
    HexStatus status = HexStatus::Unreadable;
    bool ok() const { return status == HexStatus::Ok; }
};

// The value of a hexadecimal text ("$" in front allowed), telling an
// unreadable text and one beyond 64 bits apart from a real 0. Up to 16
// digits are taken as the 64-bit pattern, so "FFFFFFFFFFFFFFFF" is -1.
HexValue ReadHexInt64(const QString &text);
// ReadHexInt64's value, 0 for an empty, unreadable or too long text.
std::int64_t HexToInt64(const QString &text);
QString HexToDecStr(const QString &text);

// The bytes of "RRGGBB" ("$" in front allowed); false for any other text.
bool SplitHexColor(const QString &text, int &red, int &green, int &blue);
// The colour of "RRGGBB" with red in the lowest byte; -1 when unreadable.
std::int32_t HexToColor(const QString &text);
// Six upper-case digits, red first.
QString ColorToHex(std::int32_t color);

} // namespace vantix
