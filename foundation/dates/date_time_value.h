#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vantix {

// The stored date-time value: days since 1899-12-30 as a double, the
// fraction being the time of day. 0 means "no date".
using DateTimeValue = double;

inline constexpr DateTimeValue kNoDate = 0.0;

DateTimeValue ToDateTimeValue(const QDateTime &dateTime);
DateTimeValue ToDateTimeValue(const QDate &date, const QTime &time = QTime(0, 0));
// An invalid QDateTime for values outside the calendar's range.
QDateTime FromDateTimeValue(DateTimeValue value);
QDate DateOfValue(DateTimeValue value);
QTime TimeOfValue(DateTimeValue value);
// True when the value carries a time of day.
bool HasTimePart(DateTimeValue value);

} // namespace vantix
