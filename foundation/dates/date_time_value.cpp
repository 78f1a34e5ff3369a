/*
 * Converts between QDate/QTime pairs and day counts from 1899-12-30, with the time of day held in
 * the size of the fraction.
 */
#include "foundation/dates/date_time_value.h"

#include <cmath>

namespace vantix {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

DateTimeValue ToDateTimeValue(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return kNoDate;
    // 1899-12-29 06:00 gives -1 - 0.25 = -1.25; DateOfValue truncates that to -1, and TimeOfValue
    // reads 0.25 back as 06:00.
    const double days = double(kEpoch.daysTo(date));
    const double fraction = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

DateTimeValue ToDateTimeValue(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return kNoDate;
    return ToDateTimeValue(dateTime.date(), dateTime.time());
}

QDate DateOfValue(DateTimeValue value)
{
    // Non-finite values and magnitudes above 3.0e6 give an invalid date.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    return kEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

QTime TimeOfValue(DateTimeValue value)
{
    if (!std::isfinite(value))
        return {};
    const double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = static_cast<qint64>(std::llround(fraction * kMsPerDay));
    // Rounding can reach a full day; clamping keeps the time at 23:59:59.999 instead of an invalid
    // 24:00.
    if (ms >= qint64(kMsPerDay))
        ms = qint64(kMsPerDay) - 1;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime FromDateTimeValue(DateTimeValue value)
{
    const QDate date = DateOfValue(value);
    if (!date.isValid())
        return {};
    return QDateTime(date, TimeOfValue(value));
}

bool HasTimePart(DateTimeValue value)
{
    return std::isfinite(value) && value != std::trunc(value);
}

} // namespace vantix
