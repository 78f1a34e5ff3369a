/*
 * Converts between a period, given as two date texts, and the picker's pages. DetectPeriodPage
 * tries the most specific reading first (empty, one day, whole year, whole month, a
 * Monday-to-Sunday week) and falls back to the interval page. PeriodOfView goes the other way for
 * the shown page. Week numbers and week starts both come from the database calendar, so a detected
 * week gives back the same dates only as far as WeekNumber and WeekStartDate agree.
 */
#include "app/card_list/period_picker.h"

#include "database/dates/calendar.h"
#include "foundation/dates/date_time_value.h"

namespace vantix::app {

namespace {

// A week from its Monday to its Sunday.
constexpr int kLastDayOfWeek = 6;

QDate ReadIsoDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

int WeekOf(const QDate &date)
{
    return database::WeekNumber(ToDateTimeValue(date));
}

QDate WeekStart(int year, int week)
{
    return DateOfValue(database::WeekStartDate(year, week));
}

// Seven days inclusive (daysTo is 6), and from must be the start of its own week. For 2024-01-01
// to 2024-01-07, this holds only if WeekStart(2024, WeekOf(2024-01-01)) returns 2024-01-01.
bool IsWeek(const QDate &from, const QDate &to)
{
    return from.isValid() && to.isValid() && from.daysTo(to) == kLastDayOfWeek &&
           WeekStart(from.year(), WeekOf(from)) == from;
}

} // namespace

QString IsoDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString WeekText(int year, int week)
{
    return QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(week, 2, 10, QLatin1Char('0'));
}

// A dash at position 0 or a missing dash is refused, so "-5" is not read as a negative number.
// Only the first dash splits the text, so "2024-03-05" fails, because "03-05" is not a whole
// number.
bool SplitPeriodNumbers(const QString &text, int &first, int &second)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    first = text.left(dash).trimmed().toInt(&ok1);
    second = text.mid(dash + 1).trimmed().toInt(&ok2);
    return ok1 && ok2;
}

// Pages that do not match get today's values. Unlike WeekText, the week text here is not
// zero-padded.
PeriodView DetectPeriodPage(const QString &from, const QString &to, const QDate &today)
{
    PeriodView view;
    view.from = from;
    view.to = to;
    view.year = QString::number(today.year());
    view.month = today.toString(QStringLiteral("yyyy-MM"));
    view.week = QString::number(today.year()) + QLatin1Char('-') + QString::number(WeekOf(today));
    view.day = IsoDateText(today);

    const QDate fromDate = ReadIsoDate(from);
    const QDate toDate = ReadIsoDate(to);
    // The order of these tests decides the page. Two equal non-empty texts become a day even if
    // they are not a valid date.
    if (from.isEmpty() && to.isEmpty()) {
        view.page = YearPage;
    } else if (!from.isEmpty() && from == to) {
        view.page = DayPage;
        view.day = from;
    } else if (from.left(4) == to.left(4) && from.endsWith(QLatin1String("-01-01")) &&
               to.endsWith(QLatin1String("-12-31"))) {
        view.page = YearPage;
        view.year = from.left(4);
    } else if (from.left(7) == to.left(7) && from.endsWith(QLatin1String("-01")) && fromDate.isValid() &&
               to.endsWith(QLatin1Char('-') + QString::number(fromDate.daysInMonth()))) {
        view.page = MonthPage;
        view.month = from.left(7);
    } else if (IsWeek(fromDate, toDate)) {
        view.page = WeekPage;
        const int week = WeekOf(fromDate);
        // If WeekOf gives 1 for a week running from 2024-12-30 to 2025-01-05, the week is labelled
        // with the Sunday's year, "2025-01".
        const int year = fromDate.year() != toDate.year() && week == 1 ? toDate.year() : fromDate.year();
        view.week = WeekText(year, week);
    } else {
        view.page = IntervalPage;
    }
    return view;
}

// The interval and day pages pass their texts through unchecked. The year, month and week pages
// are checked and turned into full "yyyy-MM-dd" bounds.
bool PeriodOfView(const PeriodView &view, QString &from, QString &to)
{
    int first = 0;
    int second = 0;
    switch (view.page) {
    case IntervalPage:
        from = view.from;
        to = view.to;
        return true;
    case YearPage: {
        bool ok = false;
        const int year = view.year.trimmed().toInt(&ok);
        if (!ok || year < 1 || year > 9999)
            return false;
        // Padded to four digits, so the year 987 gives "0987-01-01".
        from = QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
        to = QStringLiteral("%1-12-31").arg(year, 4, 10, QLatin1Char('0'));
        return true;
    }
    case MonthPage: {
        if (!SplitPeriodNumbers(view.month, first, second))
            return false;
        const QDate start(first, second, 1);
        if (!start.isValid())
            return false;
        from = IsoDateText(start);
        // An unpadded month is accepted: "2024-2" gives 2024-02-01 to 2024-02-29.
        to = IsoDateText(QDate(first, second, start.daysInMonth()));
        return true;
    }
    case WeekPage: {
        if (!SplitPeriodNumbers(view.week, first, second) || first < 1 || first > 9999)
            return false;
        const QDate start = WeekStart(first, second);
        if (!start.isValid())
            return false;
        from = IsoDateText(start);
        to = IsoDateText(start.addDays(kLastDayOfWeek));
        return true;
    }
    case DayPage:
        from = view.day;
        to = view.day;
        return true;
    }
    // Reached only for a page value outside the enum, for example a cast from an unexpected tab
    // index.
    return false;
}

} // namespace vantix::app
