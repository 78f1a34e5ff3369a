/*
 * Keyboard behaviour of date edits laid out as "yyyy-mm-dd hh:nn". Arrows move between the year,
 * month, day and hour groups and step them. A blank fills in today or the current time, and a
 * first typed character grows into today's year and month. The rules work on a DateEditState
 * holding text and selection with no widget; the QLineEdit overloads read that state, run a rule
 * and write the result back, and DateEditFilter wires them to an edit's keys, focus and typing.
 */
#include "database/dates/date_edit_keys.h"

#include "foundation/dates/date_forms.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"

#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vantix::database {

namespace {

// Group positions (0-based) of "yyyy-mm-dd hh:nn".
constexpr int kYearPos = 0;
constexpr int kMonthPos = 5;
constexpr int kDayPos = 8;
constexpr int kHourPos = 11;

QString datePart(const QString &text)
{
    const int blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}

// Fails when the group is cut short as well as when it is no number: in "2024-0" the month
// position holds only "0", one character, so the month read fails.
bool readInt(const QString &text, int pos, int width, int &value)
{
    bool ok = false;
    value = text.mid(pos, width).toInt(&ok);
    return ok && text.mid(pos, width).size() == width;
}

// Pads with "0" to the group's width; a longer number keeps its first characters.
void writeGroup(QString &text, int pos, int width, int value)
{
    const QString digits = QString::number(value).rightJustified(width, '0').left(width);
    text.replace(pos, width, digits);
}

void select(DateEditState &s, int start, int length)
{
    s.selStart = start;
    s.selLength = qMax(0, length);
}

// Cuts the day to the month's length after a year or month step: 2024-03-31 stepped one month back
// becomes 2024-02-31 and then 2024-02-29.
void adjustDay(QString &text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (!readInt(text, kYearPos, 4, year) || !readInt(text, kMonthPos, 2, month) ||
        !readInt(text, kDayPos, 2, day) || month < 1 || month > 12)
        return;
    const int days = QDate(year, month, 1).daysInMonth();
    if (day > days)
        writeGroup(text, kDayPos, 2, days);
}

void stepYear(QString &text, int step)
{
    int year = 0;
    if (readInt(text, kYearPos, 4, year))
        writeGroup(text, kYearPos, 4, year + step);
    adjustDay(text);
}

void stepMonth(QString &text, int step)
{
    int month = 0;
    readInt(text, kMonthPos, 2, month);
    const int m = month + step;
    // Out of 1..12 wraps by 12 and carries into the year: 12 + 1 gives 01 of the next year, and 1
    // - 1 gives 12 of the year before.
    if (m >= 1 && m <= 12) {
        writeGroup(text, kMonthPos, 2, m);
    } else if (m <= 0) {
        writeGroup(text, kMonthPos, 2, m + 12);
        stepYear(text, -1);
    } else {
        writeGroup(text, kMonthPos, 2, m - 12);
        stepYear(text, 1);
    }
    adjustDay(text);
}

void stepDay(QString &text, int step)
{
    int day = 0;
    int year = 0;
    int month = 0;
    if (!readInt(text, kDayPos, 2, day) || !readInt(text, kYearPos, 4, year) ||
        !readInt(text, kMonthPos, 2, month) || month < 1 || month > 12)
        return;
    const int n = QDate(year, month, 1).daysInMonth();
    const int d = day + step;
    // Overflow and underflow carry into the month, and the day is written before the month step so
    // that step's adjustDay sees it: 2024-01-31 + 1 gives 2024-02-01, and 2024-03-01 - 1 gives
    // 2024-02-29.
    if (d > n) {
        writeGroup(text, kDayPos, 2, d - n);
        stepMonth(text, 1);
    } else if (d >= 1) {
        writeGroup(text, kDayPos, 2, d);
    } else {
        const int previous =
            month == 1 ? QDate(year - 1, 12, 1).daysInMonth() : QDate(year, month - 1, 1).daysInMonth();
        writeGroup(text, kDayPos, 2, d + previous);
        stepMonth(text, -1);
    }
    adjustDay(text);
}

void stepHour(QString &text, int step)
{
    int hour = 0;
    if (!readInt(text, kHourPos, 2, hour))
        return;
    const int h = hour + step;
    // Hours wrap by 24 and carry into the day: 23 + 1 gives 00 of the next day.
    if (h >= 0 && h <= 23) {
        writeGroup(text, kHourPos, 2, h);
    } else if (h < 0) {
        writeGroup(text, kHourPos, 2, h + 24);
        stepDay(text, -1);
    } else {
        writeGroup(text, kHourPos, 2, h - 24);
        stepDay(text, 1);
    }
}

void selectTimePart(DateEditState &s)
{
    select(s, kHourPos, s.text.size() - kHourPos);
}

void replaceFirstDoubleBlank(QString &text)
{
    const int at = text.indexOf(QStringLiteral("  "));
    if (at >= 0)
        text.remove(at, 1);
}

// Steps 4 and 5 shared by both families; todayText is what a blank puts
// into an empty edit.
bool handleKey(DateEditState &s, DateKey key, const QString &todayText)
{
    if (key == DateKey::Other)
        return false;
    if (key == DateKey::Space) {
        // An empty edit gets today's text with the day group selected.
        if (s.text.isEmpty()) {
            s.text = todayText;
            select(s, kDayPos, 2);
            return true;
        }
        const int blank = s.text.indexOf(' ');
        // A blank with nothing after it counts as no time, so "2024-03-05 " gets the current time
        // appended and the double blank collapsed, giving e.g. "2024-03-05 14:07".
        const bool hasTime = blank >= 0 && blank + 1 < s.text.size();
        if (hasTime) {
            const QString full = todayText + QLatin1Char(' ') + CurrentTimeHHNN();
            if (s.text.size() > full.size()) {
                replaceFirstDoubleBlank(s.text);
                s.text = s.text.trimmed();
            }
        } else {
            s.text += QLatin1Char(' ') + CurrentTimeHHNN();
            replaceFirstDoubleBlank(s.text);
            s.text = s.text.trimmed();
        }
        selectTimePart(s);
        return true;
    }
    if (!IsValidDatePart(s.text))
        return true; // consumed, nothing done
    // All three key groups use the same cut points on the caret or selection start: below 5 the
    // year, 5 to 7 the month, 8 to 10 the day, from 11 the time.
    const int c = s.selStart;
    const int blank = s.text.indexOf(' ');
    switch (key) {
    // Left cycles backwards: time to day, day to month, month to the year's last two digits
    // (positions 2 and 3), and year to the time, or to the day when there is no time.
    case DateKey::Left:
        if (c >= 11)
            select(s, kDayPos, 2);
        else if (c >= 8)
            select(s, kMonthPos, 2);
        else if (c >= 5)
            select(s, 2, 2);
        else if (blank >= 0)
            select(s, blank + 1, 5);
        else
            select(s, kDayPos, 2);
        break;
    // Right cycles forwards: year to month, month to day, day to the time or, without one, back to
    // the year's last two digits, and time to the year.
    case DateKey::Right:
        if (c >= 11)
            select(s, 2, 2);
        else if (c >= 8)
            blank >= 0 ? select(s, blank + 1, 5) : select(s, 2, 2);
        else if (c >= 5)
            select(s, kDayPos, 2);
        else
            select(s, kMonthPos, 2);
        break;
    case DateKey::Up:
    case DateKey::Down: {
        const int step = key == DateKey::Up ? 1 : -1;
        if (c <= 4) {
            stepYear(s.text, step);
            select(s, 2, 2);
        } else if (c <= 7) {
            stepMonth(s.text, step);
            select(s, kMonthPos, 2);
        } else if (c <= 10) {
            stepDay(s.text, step);
            select(s, kDayPos, 2);
        } else {
            stepHour(s.text, step);
            selectTimePart(s);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

QString todayIso()
{
    return FormatIsoDate(ToDateTimeValue(Today()));
}

QString todayShort()
{
    return FormatDateTime(CurrentFormat().shortDateFormat, ToDateTimeValue(Today()));
}

} // namespace

bool IsValidDatePart(const QString &text)
{
    return IsValidDate(NormalizeDateSeparator(datePart(text)));
}

bool DateEditKeyDown(DateEditState &state, DateKey key, const QString &companionPattern)
{
    // With a companion pattern only a blank in an empty edit is handled: it fills in the current
    // date and time in that pattern with the caret at the end.
    if (!companionPattern.isEmpty()) {
        if (key != DateKey::Space || !state.text.isEmpty())
            return false;
        state.text = FormatDateTime(companionPattern, Now());
        select(state, state.text.size(), 0);
        return true;
    }
    const QString trimmed = state.text.trimmed();
    // Text whose first ten characters are not in yyyy-mm-dd form is left to the edit; an empty
    // text goes on so a blank can fill in today in ISO form.
    if (!trimmed.isEmpty() && !MatchesDatePattern(trimmed.left(10), QStringLiteral("yyyy-mm-dd")))
        return false;
    return handleKey(state, key, todayIso());
}

bool DateTimeEditKeyDown(DateEditState &state, DateKey key, bool *changed)
{
    // Same rules as DateEditKeyDown but with today in the short date form and no pattern check;
    // changed is set for every handled key, even one that left the text as it was.
    const bool handled = handleKey(state, key, todayShort());
    if (handled && changed)
        *changed = true;
    return handled;
}

bool SelectDayInDateEdit(DateEditState &state)
{
    if (!IsValidDatePart(state.text))
        return false;
    select(state, kDayPos, 2);
    return true;
}

bool DateEditChange(DateEditState &state)
{
    if (state.text.isEmpty())
        return false;
    // The first typed character follows today's year and month: typing 7 on 5 March 2024 gives
    // "2024-03-7" with the caret at the end.
    if (state.text.size() == 1) {
        const QString typed = state.text;
        state.text = todayIso().left(kDayPos) + typed;
        select(state, state.text.size(), 0);
        return true;
    }
    if (state.selStart <= 0 || !IsValidDatePart(state.text))
        return false;
    if (state.selStart == 10) {
        select(state, kMonthPos, 2);
        return true;
    }
    if (state.selStart == 7) {
        select(state, 2, 2);
        return true;
    }
    return false;
}

bool SuppressSpaceKey(DateKey key)
{
    // The filter stops every blank, handled or not, so a blank is never typed into the edit as
    // text.
    return key == DateKey::Space;
}

DateKey ToDateKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
        return DateKey::Space;
    case Qt::Key_Left:
        return DateKey::Left;
    case Qt::Key_Right:
        return DateKey::Right;
    case Qt::Key_Up:
        return DateKey::Up;
    case Qt::Key_Down:
        return DateKey::Down;
    default:
        return DateKey::Other;
    }
}

namespace {

DateEditState readEdit(const QLineEdit *edit)
{
    DateEditState s;
    s.text = edit->text();
    s.selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    s.selLength = edit->hasSelectedText() ? edit->selectedText().size() : 0;
    return s;
}

void writeEdit(QLineEdit *edit, const DateEditState &s)
{
    // setText clears the edit's modified flag, so the flag is saved and restored; the text is set
    // only when it differs.
    const bool modified = edit->isModified();
    if (edit->text() != s.text)
        edit->setText(s.text);
    edit->setModified(modified);
    if (s.selLength > 0)
        edit->setSelection(s.selStart, s.selLength);
    else
        edit->setCursorPosition(s.selStart);
}

class DateEditFilter : public QObject
{
public:
    DateEditFilter(QLineEdit *edit, const QString &pattern)
        : QObject(edit)
        , m_edit(edit)
        , m_pattern(pattern)
    {
        edit->installEventFilter(this);
        // textEdited fires only for the user's edits, not for setText, so writeEdit's own change
        // does not run DateEditChange again.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { DateEditChange(m_edit); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool consumed = DateEditKeyDown(m_edit, key, m_pattern);
            return consumed || SuppressSpaceKey(ToDateKey(key));
        }
        // Focus-in selects the day group but returns false, so the edit still handles the event.
        if (event->type() == QEvent::FocusIn)
            SelectDayInDateEdit(m_edit);
        return false;
    }

private:
    QLineEdit *m_edit;
    QString m_pattern;
};

} // namespace

bool DateEditKeyDown(QLineEdit *edit, int qtKey, const QString &companionPattern)
{
    DateEditState s = readEdit(edit);
    if (!DateEditKeyDown(s, ToDateKey(qtKey), companionPattern))
        return false;
    writeEdit(edit, s);
    return true;
}

bool DateTimeEditKeyDown(QLineEdit *edit, int qtKey)
{
    DateEditState s = readEdit(edit);
    bool changed = false;
    if (!DateTimeEditKeyDown(s, ToDateKey(qtKey), &changed))
        return false;
    writeEdit(edit, s);
    if (changed)
        edit->setModified(true);
    return true;
}

void SelectDayInDateEdit(QLineEdit *edit)
{
    DateEditState s = readEdit(edit);
    if (SelectDayInDateEdit(s))
        writeEdit(edit, s);
}

void DateEditChange(QLineEdit *edit)
{
    DateEditState s = readEdit(edit);
    if (DateEditChange(s))
        writeEdit(edit, s);
}

void AttachDateEditKeys(QLineEdit *edit, const QString &companionPattern)
{
    // The filter is parented to the edit and deleted with it, so the pointer need not be kept.
    new DateEditFilter(edit, companionPattern);
}

} // namespace vantix::database
