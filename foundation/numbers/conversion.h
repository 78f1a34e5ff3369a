#pragma once

#include <QString>

#include <cstdint>

namespace vantix {

// A converted value together with whether the conversion worked.
template <typename T> struct Converted
{
    T value{};
    bool ok = false;
    explicit operator bool() const { return ok; }
    T valueOr(T fallback) const { return ok ? value : fallback; }
};

// Decimal integers with an optional sign, spaces around allowed, and "$" hex.
Converted<std::int32_t> ToInt32(const QString &text);
Converted<std::int64_t> ToInt64(const QString &text);
// A decimal number written with "," or "." as decimal separator.
Converted<double> ToDouble(const QString &text);
// True for a text that names no finite number but infinity or NaN, as C and
// other programs write them ("inf", "-Infinity", "NaN"; any case, spaces
// around): ToDouble reads none of them, yet they are no mere typing error.
bool NamesNonFiniteNumber(const QString &text);

} // namespace vantix
