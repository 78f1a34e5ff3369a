/*
 * A modal date picker in four shapes, and the Pick functions that seed it, run it and return the
 * choice. The year edit, month box and calendar mirror one another: each user change lands in
 * yearEdited, monthChosen or calendarChanged, which move the other two controls while m_syncing
 * makes the signals raised by those moves return early. In the week shape the selection is kept on
 * a Monday and the week box follows it. On acceptance the Pick functions write PickedDate,
 * PickedDateTime or their out-parameters.
 */
#include "database/dates/date_dialog.h"

#include "database/dates/calendar.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/translate_form.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::database {

// Only PickDate, PickDateTime and PickDateTimeText write these; a cancelled dialog leaves both as
// they were, and PickDate never touches PickedDateTime.
DateTimeValue PickedDate = kNoDate;
DateTimeValue PickedDateTime = kNoDate;

namespace {

QDate clampedDate(int year, int month, int day)
{
    // daysInMonth is 0 for an invalid date, so qMax keeps the day at least 1; otherwise the day is
    // cut to the month's length, e.g. (2023, 2, 31) gives 28 February 2023.
    const int days = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, qMin(day, qMax(1, days)));
}

QString todayShortText()
{
    return FormatDateTime(CurrentFormat().shortDateFormat, ToDateTimeValue(Today()));
}

} // namespace

std::optional<QTime> ParseClockText(const QString &text, bool withSeconds)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    // Only the count of digits decides the reading and separators are dropped: "9" is 09:00,
    // "9:30" is 09:30, "14.05.30" is 14:05:30 with seconds allowed and nullopt without, and "25"
    // wraps to 01:00.
    const int n = int(digits.size());
    if (n >= 1 && n <= 2)
        return QTime(digits.toInt() % 24, 0);
    if (n >= 3 && n <= 4)
        return QTime(digits.left(n - 2).toInt() % 24, digits.right(2).toInt() % 60);
    if (withSeconds && n >= 5 && n <= 6)
        return QTime(digits.left(n - 4).toInt() % 24, digits.mid(n - 4, 2).toInt() % 60,
                     digits.right(2).toInt() % 60);
    return std::nullopt;
}

bool IsDateTextLikeToday(const QString &text)
{
    const QString today = todayShortText();
    if (text.size() != today.size())
        return false;
    const QChar sep = CurrentFormat().dateSeparator;
    // Only the shape is checked, not the values: with today shown as 2024-03-05, the text
    // 2024-13-40 passes, and StartDateOfText then decides whether it is a date.
    for (int i = 0; i < today.size(); ++i) {
        if (today[i] == sep) {
            if (text[i] != sep)
                return false;
        } else if (!text[i].isDigit()) {
            return false;
        }
    }
    return true;
}

QDate StartDateOfText(const QString &text)
{
    if (IsDateTextLikeToday(text))
        if (const auto value = LocaleStrToDate(text))
            return DateOfValue(value.value);
    return Today();
}

QDate StartDateOfDateTimeText(const QString &datePart)
{
    if (datePart.trimmed().isEmpty())
        return Today();
    // Tried in order: the locale's date-time form, then the ISO reading, then the fixed MM/DD/YYYY
    // pattern; a result of zero or below from the last two counts as unread.
    if (const auto value = LocaleStrToDateTime(datePart))
        return DateOfValue(value.value);
    DateTimeValue value = ParseIsoDateTime(datePart);
    if (value <= 0)
        value = DecodeDateByPattern(QStringLiteral("MM/DD/YYYY"), datePart);
    return value > 0 ? DateOfValue(value) : QDate(1899, 12, 30);
}

DateDialog::DateDialog(Shape shape, QWidget *parent)
    : QDialog(parent)
    , m_shape(shape)
{
    setObjectName(QStringLiteral("dlgGetDate"));
    setWindowTitle(QStringLiteral("Datum"));
    auto *layout = new QVBoxLayout(this);

    auto *yearRow = new QHBoxLayout;
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("eYear"));
    m_yearUp = new QToolButton(this);
    m_yearUp->setObjectName(QStringLiteral("spUpp"));
    m_yearUp->setArrowType(Qt::UpArrow);
    m_yearDown = new QToolButton(this);
    m_yearDown->setObjectName(QStringLiteral("spDown"));
    m_yearDown->setArrowType(Qt::DownArrow);
    yearRow->addWidget(m_year);
    yearRow->addWidget(m_yearUp);
    yearRow->addWidget(m_yearDown);
    layout->addLayout(yearRow);

    auto *monthRow = new QHBoxLayout;
    auto *monthDown = new QToolButton(this);
    monthDown->setObjectName(QStringLiteral("btMonthDown"));
    monthDown->setArrowType(Qt::LeftArrow);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("cbMonth"));
    m_month->addItems({QStringLiteral("Januari"), QStringLiteral("Februari"), QStringLiteral("Mars"),
                       QStringLiteral("April"), QStringLiteral("Maj"), QStringLiteral("Juni"),
                       QStringLiteral("Juli"), QStringLiteral("Augusti"), QStringLiteral("September"),
                       QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("December")});
    auto *monthUp = new QToolButton(this);
    monthUp->setObjectName(QStringLiteral("btMonthUp"));
    monthUp->setArrowType(Qt::RightArrow);
    monthRow->addWidget(monthDown);
    monthRow->addWidget(m_month, 1);
    monthRow->addWidget(monthUp);
    layout->addLayout(monthRow);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);

    // Page 0 holds the clock and page 1 the week box; the stack is visible only for the DateTime
    // and Week shapes, so the other two show neither.
    m_extra = new QStackedWidget(this);
    m_extra->setObjectName(QStringLiteral("pcExtra"));
    auto *timePage = new QWidget(m_extra);
    timePage->setObjectName(QStringLiteral("tsTime"));
    auto *timeForm = new QFormLayout(timePage);
    m_clock = new QLineEdit(timePage);
    m_clock->setObjectName(QStringLiteral("edClock"));
    timeForm->addRow(QStringLiteral("Klockslag"), m_clock);
    auto *weekPage = new QWidget(m_extra);
    weekPage->setObjectName(QStringLiteral("tsWeek"));
    auto *weekForm = new QFormLayout(weekPage);
    m_week = new QSpinBox(weekPage);
    m_week->setObjectName(QStringLiteral("meWeek"));
    m_week->setRange(1, 53);
    weekForm->addRow(QStringLiteral("Vecka"), m_week);
    m_extra->addWidget(timePage);
    m_extra->addWidget(weekPage);
    m_extra->setVisible(shape == Shape::DateTime || shape == Shape::Week);
    m_extra->setCurrentIndex(shape == Shape::Week ? 1 : 0);
    layout->addWidget(m_extra);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // In the month shape the days cannot be clicked; every colour group of the disabled calendar
    // gets the active highlight colours, so the grid is painted highlighted instead of greyed out.
    if (shape == Shape::Month) {
        m_calendar->setEnabled(false);
        m_calendar->setFocusPolicy(Qt::NoFocus);
        QPalette palette = m_calendar->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Base, palette.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(group, QPalette::Text,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
        }
        m_calendar->setPalette(palette);
    }

    connect(m_yearUp, &QToolButton::clicked, this, &DateDialog::yearUp);
    connect(m_yearDown, &QToolButton::clicked, this, &DateDialog::yearDown);
    connect(monthUp, &QToolButton::clicked, this, &DateDialog::monthUp);
    connect(monthDown, &QToolButton::clicked, this, &DateDialog::monthDown);
    connect(m_year, &QLineEdit::textChanged, this, &DateDialog::yearEdited);
    // activated fires only on a user's choice, so showDate's setCurrentIndex does not call
    // monthChosen again.
    connect(m_month, &QComboBox::activated, this, &DateDialog::monthChosen);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DateDialog::calendarChanged);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    m_clock->installEventFilter(this);

    TranslateForm(this, {}, true);
    m_month->setCurrentIndex(0);
    showDate(Today());
}

bool DateDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on an empty clock edit fills in the current time in the long time form; the
    // event is still passed on to the base class.
    if (watched == m_clock && event->type() == QEvent::MouseButtonDblClick && m_clock->text().isEmpty())
        m_clock->setText(FormatDateTime(CurrentFormat().longTimeFormat, Now()));
    return QDialog::eventFilter(watched, event);
}

void DateDialog::showDate(const QDate &date)
{
    // m_syncing stays set while the three controls move, so the selectionChanged and textChanged
    // signals this raises reach calendarChanged and yearEdited only to return.
    m_syncing = true;
    m_calendar->setSelectedDate(date);
    m_calendar->setCurrentPage(date.year(), date.month());
    m_year->setText(QString::number(date.year()));
    m_month->setCurrentIndex(date.month() - 1);
    m_syncing = false;
    // In the week shape the date is then snapped to its Monday and the week box refreshed, which
    // needs m_syncing clear again.
    if (m_shape == Shape::Week)
        calendarChanged();
}

void DateDialog::setDate(const QDate &date)
{
    showDate(date);
}

QDate DateDialog::date() const
{
    return m_calendar->selectedDate();
}

void DateDialog::setClockText(const QString &text)
{
    m_clock->setText(text);
}

QString DateDialog::clockText() const
{
    return m_clock->text();
}

void DateDialog::setWeek(int year, int week)
{
    // The maximum is set before the value because QSpinBox clamps setValue to its current range,
    // so a week 53 would otherwise be cut under a smaller earlier maximum.
    m_week->setMaximum(WeeksInYear(year));
    m_week->setValue(week);
    showDate(DateOfValue(WeekStartDate(year, week)));
}

int DateDialog::week() const
{
    return m_week->value();
}

void DateDialog::yearUp()
{
    // Only the year text changes here; its textChanged signal runs yearEdited, which moves the
    // calendar.
    m_year->setText(QString::number(date().year() + 1));
}

void DateDialog::yearDown()
{
    m_year->setText(QString::number(date().year() - 1));
}

void DateDialog::monthUp()
{
    const QDate d = date();
    // December steps the year first and then picks January by index: 15 December 2023 goes to 15
    // December 2024 and then 15 January 2024. Otherwise month() is already the zero-based index of
    // the next month, e.g. March (3) gives index 3, April.
    if (d.month() == 12) {
        yearUp();
        monthChosen(0);
    } else {
        monthChosen(d.month());
    }
}

void DateDialog::monthDown()
{
    const QDate d = date();
    if (d.month() == 1) {
        yearDown();
        monthChosen(11);
    } else {
        // month() - 2 is the zero-based index of the previous month; January goes to December of
        // the year before.
        monthChosen(d.month() - 2);
    }
}

void DateDialog::yearEdited()
{
    if (m_syncing)
        return;
    bool ok = false;
    const int year = m_year->text().toInt(&ok);
    // Text that is no number, or lies outside 1..9999, leaves the calendar where it is.
    if (!ok || year < 1 || year > 9999)
        return;
    m_syncing = true;
    if (m_shape == Shape::Week) {
        // The week number is kept and its Monday is looked up in the new year; setMaximum first
        // cuts a week 53 to 52 when the new year has only 52.
        m_week->setMaximum(WeeksInYear(year));
        const QDate start = DateOfValue(WeekStartDate(year, m_week->value()));
        m_calendar->setSelectedDate(start);
        m_calendar->setCurrentPage(start.year(), start.month());
    } else {
        const QDate d = date();
        // Other shapes keep month and day, with the day cut to the new month's length: 29 February
        // 2024 with year 2023 becomes 28 February 2023.
        const QDate moved = clampedDate(year, d.month(), d.day());
        m_calendar->setSelectedDate(moved);
        m_calendar->setCurrentPage(moved.year(), moved.month());
    }
    m_month->setCurrentIndex(date().month() - 1);
    m_syncing = false;
}

void DateDialog::monthChosen(int index)
{
    const QDate d = date();
    showDate(clampedDate(d.year(), index + 1, d.day()));
}

void DateDialog::calendarChanged()
{
    if (m_syncing)
        return;
    QDate d = date();
    if (m_shape == Shape::Week) {
        // Any day moves back to its Monday: a Wednesday (3) moves by 1 - 3 = -2 days. The Monday
        // may fall in the year before, e.g. Wednesday 1 January 2025 becomes Monday 30 December
        // 2024, week 53 of 2024, and the year box then shows 2024.
        if (d.dayOfWeek() != Qt::Monday)
            d = d.addDays(1 - d.dayOfWeek());
        m_syncing = true;
        m_calendar->setSelectedDate(d);
        // Days before the first Monday belong to the last week of the year before.
        const int week = WeekNumber(ToDateTimeValue(d));
        m_week->setMaximum(qMax(WeeksInYear(d.year()), week));
        m_week->setValue(week);
        m_syncing = false;
    }
    m_syncing = true;
    m_calendar->setCurrentPage(d.year(), d.month());
    m_year->setText(QString::number(d.year()));
    m_month->setCurrentIndex(d.month() - 1);
    m_syncing = false;
}

bool PickDate(const QString &dateText)
{
    DateDialog dialog(DateDialog::Shape::Date);
    dialog.setDate(StartDateOfText(dateText));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PickedDate = ToDateTimeValue(dialog.date());
    return true;
}

bool PickDateForEdit(QLineEdit *edit)
{
    if (!edit || !PickDate(edit->text()))
        return false;
    edit->setText(FormatDateTime(CurrentFormat().shortDateFormat, PickedDate));
    return true;
}

int PickDateTime(const QString &dateTimeText)
{
    const QString text = dateTimeText.trimmed();
    // Only the first blank splits date from clock, so "2024-03-05 14:07" seeds the calendar from
    // "2024-03-05" and the clock edit with "14:07".
    const int blank = int(text.indexOf(' '));
    const QString datePart = blank < 0 ? text : text.left(blank);
    const QString clockPart = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    DateDialog dialog(DateDialog::Shape::DateTime);
    dialog.setDate(StartDateOfDateTimeText(datePart));
    dialog.setClockText(clockPart);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    PickedDate = ToDateTimeValue(dialog.date());
    // Without seconds, five or six digits give no time and PickedDateTime falls back to the bare
    // date; the result is still 2 whenever the clock text is non-empty.
    const auto clock = ParseClockText(dialog.clockText(), false);
    PickedDateTime = clock ? ToDateTimeValue(dialog.date(), *clock) : PickedDate;
    return dialog.clockText().isEmpty() ? 1 : 2;
}

bool PickDateTimeText(QString &text, const QString &caption, const QString &format)
{
    const QString trimmed = text.trimmed();
    const int blank = int(trimmed.indexOf(' '));
    const QString datePart = blank < 0 ? trimmed : trimmed.left(blank);
    const QString clockPart = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    DateDialog dialog(DateDialog::Shape::DateTime);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    // Unlike PickDateTime, the date part is read only in the locale's date form; anything else
    // starts at today.
    QDate start = Today();
    if (!datePart.isEmpty())
        if (const auto value = LocaleStrToDate(datePart))
            start = DateOfValue(value.value);
    dialog.setDate(start);
    dialog.setClockText(clockPart);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const auto clock = ParseClockText(dialog.clockText(), true);
    PickedDate = ToDateTimeValue(dialog.date());
    PickedDateTime = clock ? ToDateTimeValue(dialog.date(), *clock) : PickedDate;
    const FormatSettings &settings = CurrentFormat();
    // An explicit format wins; otherwise a readable clock gives short date plus long time, and no
    // clock or an unreadable one gives only the short date.
    if (!format.isEmpty())
        text = FormatDateTime(format, PickedDateTime);
    else if (clock)
        text = FormatDateTime(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat,
                              PickedDateTime);
    else
        text = FormatDateTime(settings.shortDateFormat, PickedDate);
    return true;
}

bool PickWeek(int &year, int &week)
{
    DateDialog dialog(DateDialog::Shape::Week);
    dialog.calendar()->setSelectionMode(QCalendarWidget::SingleSelection);
    dialog.setWeek(year, week);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The year comes from the selected Monday, so a week that begins in late December is reported
    // under the earlier year.
    year = dialog.date().year();
    week = dialog.week();
    return true;
}

bool PickMonth(int &year, int &month)
{
    DateDialog dialog(DateDialog::Shape::Month);
    // Seeded on day 1 of the month, with the month bounded to 1..12; the answer is the year and
    // month of the date finally selected.
    dialog.setDate(clampedDate(year, qBound(1, month, 12), 1));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    year = dialog.date().year();
    month = dialog.date().month();
    return true;
}

} // namespace vantix::database
