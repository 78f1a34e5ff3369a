/*
 * Writes date-time values in fixed year-first forms through FormatDateTime's pattern tokens, and
 * reads the year of a value.
 */
#include "foundation/dates/date_forms.h"

#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"

namespace vantix {

QString FormatIsoDate(DateTimeValue value)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), value);
}

QString FormatIsoDateTime(DateTimeValue value)
{
    // The ':' characters are pattern tokens, so they come out as the locale's time separator.
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value);
}

QString FormatIsoDateShortTime(DateTimeValue value)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd t"), value);
}

QString CurrentTimeHHNN()
{
    return FormatDateTime(QStringLiteral("hh:nn"), Now());
}

int YearOfDate(DateTimeValue value)
{
    const QDate date = DateOfValue(value);
    return date.isValid() ? date.year() : 0;
}

} // namespace vantix
