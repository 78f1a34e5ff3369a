#pragma once

#include <QDate>
#include <QString>

// The period picker's logic: which page shows a given period, and the
// period each page gives back. Dates are "yyyy-mm-dd"; weeks are the
// program's own (week 1 begins on the first Monday of the year), and a week
// runs from its Monday to its Sunday, because a period filter includes its
// last day.
namespace vantix::app {

enum PeriodPage : int { IntervalPage = 0, YearPage = 1, MonthPage = 2, WeekPage = 3, DayPage = 4 };

// The page shown and the texts of every page's edit.
struct PeriodView
{
    PeriodPage page = YearPage;
    QString from;  // "Intervall"
    QString to;
    QString year;  // "År"
    QString month; // "Månad": "yyyy-mm"
    QString week;  // "Vecka": year "-" week
    QString day;   // "Dag"

    bool operator==(const PeriodView &) const = default;
};

// The view for a period: the other pages show today.
PeriodView DetectPeriodPage(const QString &from, const QString &to, const QDate &today);
// The period of the shown page; false when its text is not two numbers
// joined by "-" (month, week) or the year is not a number.
bool PeriodOfView(const PeriodView &view, QString &from, QString &to);

QString IsoDateText(const QDate &date);
// "yyyy-ww" of a week.
QString WeekText(int year, int week);
// The two numbers of "a-b"; false unless both are whole numbers.
bool SplitPeriodNumbers(const QString &text, int &first, int &second);

} // namespace vantix::app
