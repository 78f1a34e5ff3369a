#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vantix::layout {

// Symbol values of one drawing are held in a buffer of this many values
// (start, FNC1, data, set changes and check value).
inline constexpr int kCode128MaxSymbolValues = 400;

inline constexpr int kCode128StartA = 103;
inline constexpr int kCode128StartB = 104;
inline constexpr int kCode128StartC = 105;
inline constexpr int kCode128Fnc1 = 102;
inline constexpr int kCode128CodeA = 101;
inline constexpr int kCode128CodeB = 100;
inline constexpr int kCode128CodeC = 99;
inline constexpr int kCode128Shift = 98;

// The symbol values of a text: start, FNC1 when asked, data with set changes,
// check value (no stop). Empty when the text holds a character above 127 or
// needs more than kCode128MaxSymbolValues values.
std::optional<std::vector<int>> EncodeCode128(const QString &text, bool withFnc1);

// Bar and space widths in modules of a symbol value 0-106 (bar first); the
// stop pattern has seven elements, the others six.
std::vector<int> Code128Widths(int value);
inline constexpr int kCode128Stop = 106;

} // namespace vantix::layout
