#pragma once

#include <QString>

#include <cstdint>

// Digit tests, number reading with either decimal separator and
// fixed-width number texts.
namespace vantix {

bool IsDigitsOnly(const QString &text); // true for the empty text
QString DigitsOnly(const QString &text);
// The number in text written with "," or "." as decimal separator; 0 for an
// empty or unreadable text (thousands separators make it unreadable).
double StrToFloatAny(const QString &text);
QString PadLeft(int width, const QString &text, bool cut, QChar padChar);
// A negative number gets its zeros in front of the sign ("00-42").
QString ZeroPad(int width, std::int64_t number, bool cut);
// Single quotes around text, inner quotes doubled, when quote is set. For
// texts written out; SQL takes bound values instead.
QString QuoteIf(const QString &text, bool quote);

} // namespace vantix
