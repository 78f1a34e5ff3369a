#pragma once

#include "foundation/dates/date_time_value.h"
#include "foundation/format_settings.h"

#include <QString>

namespace vantix {

// Formats a date-time value by the program's pattern tokens:
// d dd ddd dddd ddddd dddddd, m mm mmm mmmm (m/mm right after an h are
// minutes), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm,
// "/" and ":" for the locale's separators, and quoted literals.
// An empty pattern formats as "c".
QString FormatDateTime(const QString &pattern, DateTimeValue value,
                       const FormatSettings &settings = CurrentFormat());
QString FormatDateTime(const QString &pattern, const QDateTime &value,
                       const FormatSettings &settings = CurrentFormat());

} // namespace vantix
