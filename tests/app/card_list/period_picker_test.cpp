/*
 * Checks how a from/to pair of date texts picks the period dialog's page, how each page's text
 * turns back into a period, and which texts are refused, all against the fixed day kToday. The
 * last test opens the real dialog through AskPeriod and drives it with test::OnNextModal, whose
 * callback runs while the dialog is modal. That test reads the real clock, not kToday.
 */
#include "app/card_list/period_dialog.h"
#include "app/card_list/period_picker.h"
#include "database/dates/calendar.h"
#include "foundation/dates/date_time_value.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/modal_runner.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::app;

namespace {

// Passed as the day the pages not chosen show, so their texts stay the same whatever the real
// date.
const QDate kToday(2024, 3, 14); // a Thursday in week 11

// The result is a yyyy-MM-dd text: WeekStart(2024, 53) gives "2024-12-30".
QString WeekStart(int year, int week)
{
    return IsoDateText(DateOfValue(database::WeekStartDate(year, week)));
}

QString DaysAfter(const QString &date, int days)
{
    return IsoDateText(QDate::fromString(date, "yyyy-MM-dd").addDays(days));
}

TEST(PeriodPage, TheShownPageFollowsThePeriod)
{
    const QString week2025 = WeekStart(2025, 10);
    const QString week53 = WeekStart(2024, 53); // 2024-12-30, ends in 2025
    ASSERT_EQ(week53, "2024-12-30");
    struct Case
    {
        QString from, to;
        PeriodPage page;
        QString shown; // the text of the page's edit
    };
    // The year page needs a whole year and the month page a whole month, so 2008-02-01..02-28
    // misses leap day 29 and is an interval. The week page needs a first day of a week up to the
    // sixth day after it. An empty pair falls on kToday's year, while an open end or an unparsable
    // text is an interval.
    const Case cases[] = {
        {"", "", YearPage, "2024"},
        {"2007-12-05", "2007-12-05", DayPage, "2007-12-05"},
        {"2007-01-01", "2007-12-31", YearPage, "2007"},
        {"2007-01-01", "2008-12-31", IntervalPage, ""},
        {"2007-12-01", "2007-12-31", MonthPage, "2007-12"},
        {"2007-02-01", "2007-02-28", MonthPage, "2007-02"},
        {"2008-02-01", "2008-02-28", IntervalPage, ""},
        {"2008-02-01", "2008-02-29", MonthPage, "2008-02"},
        {week2025, DaysAfter(week2025, 6), WeekPage, "2025-10"},
        {week2025, DaysAfter(week2025, 7), IntervalPage, ""},
        {DaysAfter(week2025, 1), DaysAfter(week2025, 7), IntervalPage, ""},
        {week53, "2025-01-05", WeekPage, "2024-53"},
        {WeekStart(2024, 1), DaysAfter(WeekStart(2024, 1), 6), WeekPage, "2024-01"},
        {"2024-03-01", "", IntervalPage, ""},
        {"junk", "junk2", IntervalPage, ""},
    };
    for (const Case &c : cases) {
        const PeriodView view = DetectPeriodPage(c.from, c.to, kToday);
        EXPECT_EQ(view.page, c.page) << qPrintable(c.from) << " " << qPrintable(c.to);
        // Reads the edit of the page expected; the interval page has no edit, so its text is
        // empty.
        const QString shown = c.page == YearPage    ? view.year
                              : c.page == MonthPage ? view.month
                              : c.page == WeekPage  ? view.week
                              : c.page == DayPage   ? view.day
                                                    : QString();
        EXPECT_EQ(shown, c.shown) << qPrintable(c.from) << " " << qPrintable(c.to);
        // The pair is carried as given, even when it is junk.
        EXPECT_EQ(view.from, c.from);
        EXPECT_EQ(view.to, c.to);
    }
}

TEST(PeriodPage, OtherPagesShowToday)
{
    const PeriodView view = DetectPeriodPage("2007-12-05", "2007-12-05", kToday);
    EXPECT_EQ(view.year, "2024");
    EXPECT_EQ(view.month, "2024-03");
    EXPECT_EQ(view.week, "2024-11");
    // An empty period picks the year page, so the day edit holds kToday.
    EXPECT_EQ(DetectPeriodPage({}, {}, kToday).day, "2024-03-14");
}

TEST(PeriodPage, EachPageGivesItsPeriod)
{
    struct Case
    {
        PeriodPage page;
        QString text;
        QString from, to;
    };
    const Case cases[] = {
        {YearPage, "2007", "2007-01-01", "2007-12-31"},
        {MonthPage, "2008-02", "2008-02-01", "2008-02-29"},
        {MonthPage, "2007-2", "2007-02-01", "2007-02-28"},
        {WeekPage, "2025-10", WeekStart(2025, 10), DaysAfter(WeekStart(2025, 10), 6)},
        {WeekPage, "2024-53", "2024-12-30", "2025-01-05"},
        {DayPage, "2024-05-01", "2024-05-01", "2024-05-01"},
    };
    for (const Case &c : cases) {
        PeriodView view;
        view.page = c.page;
        // Every edit gets the same text, so only view.page decides which one is read.
        view.year = view.month = view.week = view.day = c.text;
        QString from, to;
        ASSERT_TRUE(PeriodOfView(view, from, to)) << qPrintable(c.text);
        EXPECT_EQ(from, c.from) << qPrintable(c.text);
        EXPECT_EQ(to, c.to) << qPrintable(c.text);
        // The period shows the same page again.
        const PeriodView again = DetectPeriodPage(from, to, kToday);
        EXPECT_EQ(again.page, c.page) << qPrintable(c.text);
    }
    // A week ends on its Sunday.
    EXPECT_EQ(QDate::fromString(DaysAfter(WeekStart(2025, 10), 6), "yyyy-MM-dd").dayOfWeek(), 7);
}

TEST(PeriodPage, TextsThatAreNoPeriodAreRefused)
{
    struct Case
    {
        PeriodPage page;
        QString text;
    };
    // A month needs year-month with a month of 1 to 12; a week needs year-week; a lone year is
    // refused on both.
    const Case cases[] = {{YearPage, "abc"}, {MonthPage, "2007"}, {MonthPage, "2007-13"},
                          {MonthPage, "x-01"}, {WeekPage, "2007"}, {WeekPage, "-10"}};
    for (const Case &c : cases) {
        PeriodView view;
        view.page = c.page;
        view.year = view.month = view.week = c.text;
        QString from = "keep", to = "keep";
        EXPECT_FALSE(PeriodOfView(view, from, to)) << qPrintable(c.text);
    }
    PeriodView interval;
    interval.page = IntervalPage;
    interval.from = "as typed";
    QString from, to;
    // The interval page hands its from text back unparsed.
    EXPECT_TRUE(PeriodOfView(interval, from, to));
    EXPECT_EQ(from, "as typed");
}

TEST(PeriodDialogTest, AskPeriodReturnsTheShownPagesPeriod)
{
    ScriptedMessages messages;
    QString from = "2007-12-01";
    QString to = "2007-12-31";
    test::OnNextModal([&messages](QDialog *d) {
        auto *dialog = static_cast<PeriodDialog *>(d);
        // December 2007 in full opens on the month page.
        EXPECT_EQ(dialog->pages()->currentIndex(), MonthPage);
        EXPECT_EQ(dialog->monthEdit()->text(), "2007-12");
        dialog->pages()->setCurrentIndex(WeekPage);
        dialog->weekEdit()->setText("2007");
        // "2007" is no week: confirm refuses it and tells exactly one message.
        EXPECT_FALSE(dialog->confirm());
        EXPECT_EQ(messages.shown().size(), 1u);
        dialog->weekEdit()->setText("2025-10");
        // Accepted only once confirm takes the text, as the dialog's own OK would do.
        if (dialog->confirm())
            dialog->accept();
    });
    ASSERT_TRUE(AskPeriod(from, to));
    EXPECT_EQ(from, WeekStart(2025, 10));
    EXPECT_EQ(to, DaysAfter(from, 6));

    test::OnNextModal([](QDialog *d) {
        static_cast<PeriodDialog *>(d)->yearBox()->setValue(1999);
        d->reject();
    });
    // A rejected dialog leaves from as it was, whatever was changed in it.
    EXPECT_FALSE(AskPeriod(from, to));
    EXPECT_EQ(from, WeekStart(2025, 10));

    from.clear();
    to.clear();
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<PeriodDialog *>(d);
        EXPECT_EQ(dialog->pages()->currentIndex(), YearPage);
        // The year box starts on the real current year, not kToday's.
        EXPECT_EQ(dialog->yearBox()->value(), QDate::currentDate().year());
        dialog->accept();
    });
    ASSERT_TRUE(AskPeriod(from, to));
    EXPECT_EQ(from, QString::number(QDate::currentDate().year()) + "-01-01");
    EXPECT_EQ(to, QString::number(QDate::currentDate().year()) + "-12-31");
}

} // namespace
