#pragma once

#include "foundation/dates/date_time_value.h"

#include <QString>

// Calendar arithmetic of the date fields and the week and month periods.
// Weeks are the program's own: week 1 begins on the first Monday of the
// year, and the days before it belong to the last week of the year before.
namespace vantix::database {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12
int DaysInMonthOfDate(DateTimeValue date);
int GetDateYear(DateTimeValue date);
int GetDateMonth(DateTimeValue date);

int WeeksInYear(int year); // 52 or 53: the number of Mondays
int WeekNumber(DateTimeValue date);
DateTimeValue WeekStartDate(int year, int week);
DateTimeValue FirstMondayOfYear(int year);

// The date (today for 0) moved by months or days, in the locale's short
// date form. A day the target month lacks becomes the month's last day;
// negative counts move backwards.
QString AddMonthsToDateText(int months, DateTimeValue date = kNoDate);
QString AddDaysToDateText(int days, DateTimeValue date = kNoDate);

} // namespace vantix::database
