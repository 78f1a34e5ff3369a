#pragma once

#include "foundation/dates/date_time_value.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>

#include <optional>

class QCalendarWidget;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QToolButton;

// The date dialog in its four shapes: a date, a date with a clock time, a
// week and a month.
namespace vantix::database {

// The date of the last date, date-time or date-time-text choice (no time),
// and the same with the clock time of the date-time choices.
extern DateTimeValue PickedDate;
extern DateTimeValue PickedDateTime;

// The clock text's digits: 1-2 the hour, 3-4 hour and minutes, 5-6 (with
// seconds) hour, minutes and seconds; each taken modulo its range. nullopt
// for any other count.
std::optional<QTime> ParseClockText(const QString &text, bool withSeconds);
// Same length as today's short date, separators at the same places, digits between.
bool IsDateTextLikeToday(const QString &text);
// Where PickDate starts: the date of a text like today's that is a date,
// else today (also for a text of that shape that is no date, e.g. month 13).
QDate StartDateOfText(const QString &text);
// Where PickDateTime starts: the date part read in the locale's form, as
// "yyyy-mm-dd" with an optional time, or as "MM/DD/YYYY"; now for an empty
// text; 30 December 1899 when unreadable.
QDate StartDateOfDateTimeText(const QString &datePart);

class DateDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Shape { Date, DateTime, Week, Month };
    explicit DateDialog(Shape shape, QWidget *parent = nullptr);

    void setDate(const QDate &date);
    QDate date() const;
    void setClockText(const QString &text);
    QString clockText() const;
    void setWeek(int year, int week);
    int week() const;

    void yearUp();
    void yearDown();
    void monthUp();
    void monthDown();

    QLineEdit *yearEdit() const { return m_year; }
    QComboBox *monthBox() const { return m_month; }
    QCalendarWidget *calendar() const { return m_calendar; }
    QLineEdit *clockEdit() const { return m_clock; }
    QSpinBox *weekBox() const { return m_week; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDate(const QDate &date);
    void yearEdited();
    void monthChosen(int index);
    void calendarChanged();

    Shape m_shape;
    bool m_syncing = false;
    QLineEdit *m_year;
    QToolButton *m_yearUp;
    QToolButton *m_yearDown;
    QComboBox *m_month;
    QCalendarWidget *m_calendar;
    QStackedWidget *m_extra;
    QLineEdit *m_clock;
    QSpinBox *m_week;
};

bool PickDate(const QString &dateText);
bool PickDateForEdit(QLineEdit *edit);
// 0 cancelled, 1 date chosen, 2 date and clock chosen.
int PickDateTime(const QString &dateTimeText);
bool PickDateTimeText(QString &text, const QString &caption, const QString &format);
bool PickWeek(int &year, int &week);
bool PickMonth(int &year, int &month);

} // namespace vantix::database
