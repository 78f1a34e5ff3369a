/*
 * Tests the date dialog and its helper functions under a Swedish format with the clock held at
 * 2024-05-17 14:30, so every fallback to "today" gives a known date. Plain helpers turn text into
 * a clock time or a start date. The dialog is then driven directly through its month, year and
 * calendar controls. Each Pick function opens the dialog modally, so its test first registers a
 * handler with OnNextModal. That handler checks the dialog, changes it, then accepts or rejects it
 * before the Pick call returns.
 */
#include "database/dates/date_dialog.h"
#include "foundation/format_settings.h"
#include "tests/database/modal_runner.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace vantix;
using namespace vantix::database;

namespace {

class DateDialogTest : public testing::Test
{
protected:
    // Fixes the format and the current time for every test in this file; each expected 2024-05-17
    // comes from here.
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2024, 5, 17), QTime(14, 30))};
};

TEST_F(DateDialogTest, ClockTexts)
{
    struct Case
    {
        const char *text;
        bool seconds;
        const char *time; // "" for none
    };
    // "2415" gives 00:15 and "9:75" gives 09:15, so an hour of 24 or minutes past 59 are taken as
    // the expected values show. Six digits are read only when seconds are allowed, and seven are
    // refused even then.
    const Case cases[] = {
        {"9", false, "09:00:00"},
        {"930", false, "09:30:00"},
        {"2415", false, "00:15:00"},
        {"9:75", false, "09:15:00"},
        {"ab", false, ""},
        {"", false, ""},
        {"123456", false, ""},
        {"123456", true, "12:34:56"},
        {"1:02:03", true, "01:02:03"},
        {"1234567", true, ""},
    };
    for (const Case &c : cases) {
        const auto t = ParseClockText(c.text, c.seconds);
        EXPECT_EQ(t ? t->toString("hh:mm:ss") : QString(), c.time) << c.text;
    }
}

TEST_F(DateDialogTest, StartDates)
{
    EXPECT_TRUE(IsDateTextLikeToday("2023-02-01"));
    EXPECT_FALSE(IsDateTextLikeToday("2023-2-01"));
    EXPECT_FALSE(IsDateTextLikeToday("2023/02/01"));
    EXPECT_EQ(StartDateOfText("2023-02-01"), QDate(2023, 2, 1));
    // The text has the shape of a date but month 13 makes no date, so the start falls back to the
    // held today.
    EXPECT_EQ(StartDateOfText("2023-13-01"), QDate(2024, 5, 17)); // right shape, no date
    EXPECT_EQ(StartDateOfText("x"), QDate(2024, 5, 17));
    EXPECT_EQ(StartDateOfDateTimeText(""), QDate(2024, 5, 17));
    EXPECT_EQ(StartDateOfDateTimeText("2023-02-01"), QDate(2023, 2, 1));
    EXPECT_EQ(StartDateOfDateTimeText("02/28/2023"), QDate(2023, 2, 28));
    // Unlike StartDateOfText, unreadable date-time text starts on 1899-12-30 rather than today,
    // while empty text still gives today.
    EXPECT_EQ(StartDateOfDateTimeText("nonsense"), QDate(1899, 12, 30));
}

// The day is clipped to the new month's length: January 31 moved to February (index 1) in 2024
// becomes the 29th, and the year 2023 then makes it the 28th. Stepping months across December
// carries into the year and updates the year edit and the month box.
TEST_F(DateDialogTest, NavigationShortensTheDay)
{
    DateDialog d(DateDialog::Shape::Date);
    d.setDate(QDate(2024, 1, 31));
    d.monthBox()->activated(1);
    EXPECT_EQ(d.date(), QDate(2024, 2, 29));
    d.yearEdit()->setText("2023");
    EXPECT_EQ(d.date(), QDate(2023, 2, 28));
    d.setDate(QDate(2024, 12, 15));
    d.monthUp();
    EXPECT_EQ(d.date(), QDate(2025, 1, 15));
    EXPECT_EQ(d.yearEdit()->text(), "2025");
    d.monthDown();
    EXPECT_EQ(d.date(), QDate(2024, 12, 15));
    EXPECT_EQ(d.monthBox()->currentText(), "December");
    d.yearUp();
    EXPECT_EQ(d.date(), QDate(2025, 12, 15));
}

// The start text "2024-13-01" is no date, so the dialog opens on today. PickDateForEdit writes
// back to the line edit only on accept, and a rejected dialog leaves its text as it was.
TEST_F(DateDialogTest, PickDateAndEdit)
{
    vantix::test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<DateDialog *>(dialog);
        EXPECT_EQ(d->windowTitle(), "Datum");
        EXPECT_EQ(d->date(), QDate(2024, 5, 17)); // month 13: today
        d->calendar()->setSelectedDate(QDate(2024, 6, 3));
        d->accept();
    });
    ASSERT_TRUE(PickDate("2024-13-01"));
    EXPECT_EQ(DateOfValue(PickedDate), QDate(2024, 6, 3));

    QLineEdit edit("2023-01-02");
    vantix::test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<DateDialog *>(dialog);
        EXPECT_EQ(d->date(), QDate(2023, 1, 2));
        d->yearUp();
        d->accept();
    });
    ASSERT_TRUE(PickDateForEdit(&edit));
    EXPECT_EQ(edit.text(), "2024-01-02");
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(PickDateForEdit(&edit));
    EXPECT_EQ(edit.text(), "2024-01-02");
}

// The time is read from the text after the date ("930" is 09:30). An unreadable clock text leaves
// PickedDateTime equal to PickedDate. Empty text returns 1 when accepted and 0 when rejected.
TEST_F(DateDialogTest, PickDateTimeReadsTheClock)
{
    vantix::test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<DateDialog *>(dialog);
        EXPECT_EQ(d->date(), QDate(2023, 3, 4));
        EXPECT_EQ(d->clockText(), "930");
        dialog->accept();
    });
    EXPECT_EQ(PickDateTime("2023-03-04 930"), 2);
    EXPECT_EQ(FromDateTimeValue(PickedDateTime), QDateTime(QDate(2023, 3, 4), QTime(9, 30)));

    vantix::test::OnNextModal([](QDialog *dialog) {
        static_cast<DateDialog *>(dialog)->clockEdit()->setText("ab");
        dialog->accept();
    });
    EXPECT_EQ(PickDateTime("2023-03-04"), 2);
    EXPECT_EQ(PickedDateTime, PickedDate);

    vantix::test::OnNextModal([](QDialog *dialog) { dialog->accept(); });
    EXPECT_EQ(PickDateTime(""), 1);
    EXPECT_EQ(DateOfValue(PickedDate), QDate(2024, 5, 17));
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(PickDateTime(""), 0);
}

// The clock digits are written back with colons. A date-only text stays date-only. With a pattern,
// the invalid month falls back to today while the hour 10 is kept, and the result is written in
// that pattern.
TEST_F(DateDialogTest, PickDateTimeTextWritesBack)
{
    QString text = "2023-03-04 101520";
    vantix::test::OnNextModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Giltig till");
        dialog->accept();
    });
    ASSERT_TRUE(PickDateTimeText(text, "Giltig till", {}));
    EXPECT_EQ(text, "2023-03-04 10:15:20");
    text = "2023-03-04";
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->accept(); });
    ASSERT_TRUE(PickDateTimeText(text, {}, {}));
    EXPECT_EQ(text, "2023-03-04");
    text = "2023-13-04 10";
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->accept(); });
    ASSERT_TRUE(PickDateTimeText(text, {}, "yyyymmdd hh"));
    EXPECT_EQ(text, "20240517 10");
}

// Week 1 of 2025 opens on Monday January 6. Picking January 1 moves to Monday December 30 2024,
// which is week 53, and that year and week come back through the out parameters. For a month pick
// the calendar is disabled, and monthUp turns July into August.
TEST_F(DateDialogTest, WeekAndMonth)
{
    int year = 2025, week = 1;
    vantix::test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<DateDialog *>(dialog);
        EXPECT_EQ(d->date(), QDate(2025, 1, 6));
        EXPECT_EQ(d->weekBox()->value(), 1);
        d->calendar()->setSelectedDate(QDate(2025, 1, 1));
        EXPECT_EQ(d->date(), QDate(2024, 12, 30));
        EXPECT_EQ(d->weekBox()->value(), 53);
        d->accept();
    });
    ASSERT_TRUE(PickWeek(year, week));
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(week, 53);

    int month = 7;
    year = 2022;
    vantix::test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<DateDialog *>(dialog);
        EXPECT_FALSE(d->calendar()->isEnabled());
        d->monthUp();
        d->accept();
    });
    ASSERT_TRUE(PickMonth(year, month));
    EXPECT_EQ(year, 2022);
    EXPECT_EQ(month, 8);
}

} // namespace
