/*
 * Calendar arithmetic over QDate and DateTimeValue day counts: leap years, month lengths, the
 * Monday-based weeks, and month or day shifts returned as short-date text. FirstMondayOfYear
 * anchors the week functions: WeekNumber counts whole weeks from it, WeekStartDate adds weeks to
 * it, and WeeksInYear decides between 52 and 53.
 */
#include "database/dates/calendar.h"

#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"

#include <QDate>

#include <cmath>

namespace vantix::database {

namespace {

// 1 = Sunday ... 7 = Saturday.
int weekdayOfNewYear(int year)
{
    return QDate(year, 1, 1).dayOfWeek() % 7 + 1;
}

QDate dateOrToday(DateTimeValue date)
{
    return date == kNoDate ? Today() : DateOfValue(date);
}

QString shortDateText(const QDate &date)
{
    return FormatDateTime(CurrentFormat().shortDateFormat, ToDateTimeValue(date));
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DaysInMonthOfDate(DateTimeValue date)
{
    const QDate d = DateOfValue(date);
    return DaysInMonth(d.year(), d.month());
}

int GetDateYear(DateTimeValue date)
{
    return DateOfValue(date).year();
}

int GetDateMonth(DateTimeValue date)
{
    return DateOfValue(date).month();
}

DateTimeValue FirstMondayOfYear(int year)
{
    const int d = weekdayOfNewYear(year);
    // Sunday (1) needs one day, Monday (2) none, and any later weekday d reaches the next Monday
    // after 9 - d days: Thursday (5) gives 4, so 1 January on a Thursday puts the first Monday on
    // 5 January.
    const int offset = d == 1 ? 1 : d == 2 ? 0 : 9 - d;
    return ToDateTimeValue(QDate(year, 1, 1).addDays(offset));
}

int WeeksInYear(int year)
{
    const int n = IsLeapYear(year) ? 366 : 365;
    const int d = weekdayOfNewYear(year);
    // A common year beginning on a Monday gives 365 + 2 + 7 - 374 = 0 and so 53, while one
    // beginning on a Sunday gives 365 + 1 + 7 - 374 = -1 and so 52.
    return n + d + (d < 3 ? 7 : 0) - 374 < 0 ? 52 : 53;
}

int WeekNumber(DateTimeValue date)
{
    const int year = GetDateYear(date);
    const double difference = std::round(date - FirstMondayOfYear(year));
    if (difference < 0)
        return WeeksInYear(year - 1);
    return int(difference) / 7 + 1;
}

DateTimeValue WeekStartDate(int year, int week)
{
    return FirstMondayOfYear(year) + 7.0 * (week - 1);
}

QString AddMonthsToDateText(int months, DateTimeValue date)
{
    const QDate from = dateOrToday(date);
    // Month arithmetic on a zero-based month count handles both directions.
    const int total = from.year() * 12 + (from.month() - 1) + months;
    const int year = total / 12;
    const int month = total % 12 + 1;
    const int day = std::min(from.day(), DaysInMonth(year, month));
    return shortDateText(QDate(year, month, day));
}

QString AddDaysToDateText(int days, DateTimeValue date)
{
    return shortDateText(dateOrToday(date).addDays(days));
}

} // namespace vantix::database
