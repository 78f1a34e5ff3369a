#pragma once

#include "foundation/format_settings.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vantix {

// Formats a number by a pattern such as "#,##0", "0.00" or "0.0;(0.0);-"
// (positive;negative;zero sections, quoted literals, E+/E- exponents).
// Halves round away from zero on the decimal digits.
QString FormatFloat(const QString &pattern, double value, const FormatSettings &settings = CurrentFormat());

// The shortest text that reads back as the value (up to 15 significant
// digits), with the locale's decimal separator.
QString FloatToStr(double value, const FormatSettings &settings = CurrentFormat());

// printf-style formatting of a format text that may come from a file:
// %[index:][-][width][.precision]type with d u x e f g n m s p and %%.
// When the specifiers do not match the arguments in number or type, the
// format text comes back unchanged; *ok (when given) tells which happened.
QString FormatChecked(const QString &format, const QVariantList &args, bool *ok = nullptr,
                      const FormatSettings &settings = CurrentFormat());

} // namespace vantix
