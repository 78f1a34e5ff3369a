#pragma once

#include <QString>

#include <array>

namespace vantix::layout {

// The five elements of a digit in Interleaved 2 of 5, true for a wide one
// (digit 0 is narrow, narrow, wide, wide, narrow). A non-digit gives five
// narrow elements.
std::array<bool, 5> TwoOfFivePattern(QChar digit);

// A text of odd length gets a leading "0".
QString PadToEvenLength(const QString &digits);

// The 2-of-5 control's check digit: the 1st, 3rd, 5th ... digit from the
// left is doubled (less 9 above 9); the digit is (10 - sum mod 10) mod 10.
// Non-digits count as 0.
QChar TwoOfFiveCheckDigit(const QString &digits);

} // namespace vantix::layout
