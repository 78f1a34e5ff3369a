#pragma once

#include "foundation/dates/date_time_value.h"

#include <QString>

// The fixed date forms the program writes, whatever the locale's own forms.
namespace vantix {

QString FormatIsoDate(DateTimeValue value);          // yyyy-mm-dd
QString FormatIsoDateTime(DateTimeValue value);      // yyyy-mm-dd hh:nn:ss
QString FormatIsoDateShortTime(DateTimeValue value); // yyyy-mm-dd and the locale's short time
QString CurrentTimeHHNN();                           // hh:nn of the current time
int YearOfDate(DateTimeValue value);

} // namespace vantix
