#pragma once

#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_time_value.h"

#include <QString>

// Readers that turn date texts into date-time values. Every reader returns 0
// (or false) for a text it cannot read; none of them throws.
namespace vantix {

// The locale's own conversions: fields in the order of the short date
// format, separated by the locale's date separator; two fields take the
// current year. The date-time form also reads a time after the date, or a
// time alone.
Converted<DateTimeValue> LocaleStrToDate(const QString &text);
Converted<DateTimeValue> LocaleStrToDateTime(const QString &text);

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" with any
// separator characters, else the locale's conversion; 0 when unreadable.
DateTimeValue ParseIsoDateTime(const QString &text);

// Reads text by a pattern such as "DD/MM/YYYY" or "YYYY-MM-DD HH:NN AMPM".
DateTimeValue DecodeDateByPattern(const QString &pattern, const QString &text);
// DecodeDateByPattern, or ParseIsoDateTime for an empty pattern.
DateTimeValue ParseDateByPattern(const QString &text, const QString &pattern);
bool MatchesDatePattern(const QString &text, const QString &pattern);

// The locale's date-time conversion; when tolerant, then the ISO reader,
// "MM/DD/YYYY" and "DD/MM/YYYY". value is left alone on failure.
bool TryParseDateTime(const QString &text, DateTimeValue &value, bool tolerant);

// True when text has the shape of the locale's short date (its fields and
// separators) and the locale's conversion accepts it.
bool IsValidDate(const QString &text);
// Every "-" and "/" becomes the locale's date separator.
QString NormalizeDateSeparator(const QString &text);
DateTimeValue ParseDateOrZero(const QString &text);

// Two-digit years: below 50 in the 2000s, else in the 1900s.
int ExpandTwoDigitYear(int year);

bool TryEncodeDateTime(int year, int month, int day, DateTimeValue &value, int ms = 0, int sec = 0,
                       int min = 0, int hour = 0);

} // namespace vantix
