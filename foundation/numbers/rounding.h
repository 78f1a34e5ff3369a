#pragma once

#include <cmath>
#include <cstdint>

namespace vantix {

// The program's default rounding: halves to the even neighbour.
inline std::int64_t RoundHalfEven(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value)); // default FE_TONEAREST
}

// Halves away from zero, where a routine says so.
inline std::int64_t RoundHalfAway(double value)
{
    return static_cast<std::int64_t>(std::round(value));
}

} // namespace vantix
