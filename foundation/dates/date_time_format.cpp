/*
 * Turns a date-time value into text by walking a pattern of letter runs. FormatDateTime splits the
 * value into a QDate, a QTime and a has-time flag and hands them to a Formatter. The Formatter's
 * append reads each run and writes numbers, names or literals into one growing output. For runs
 * such as ddddd, t and c it recurses into the settings' own date and time formats. One
 * FormatSettings reference supplies the names, separators and AM/PM strings for the whole call.
 */
#include "foundation/dates/date_time_format.h"

namespace vantix {

namespace {

class Formatter
{
public:
    Formatter(const QDate &date, const QTime &time, bool hasTime, const FormatSettings &fs)
        : m_date(date)
        , m_time(time)
        , m_hasTime(hasTime)
        , m_fs(fs)
    {}

    void append(const QString &pattern, int depth)
    {
        // Nested patterns (ddddd, t, c) come from settings; bound the depth.
        if (depth > 2)
            return;
        QChar lastToken;
        const qsizetype n = pattern.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar start = pattern[i];
            QChar token = start.toUpper();
            if (token >= 'A' && token <= 'Z') {
                // lastToken survives non-letters, so in "hh:mm" the mm is minutes; each nested
                // append starts with its own lastToken.
                if (token == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            const int count = runLength(pattern, i);
            switch (token.unicode()) {
            case 'Y':
                i += count;
                // y and yy write the last two digits (2024 gives "24"); three or more letters
                // write four digits.
                if (count <= 2)
                    number(m_date.year() % 100, 2);
                else
                    number(m_date.year(), 4);
                break;
            case 'M':
                i += count;
                // m adds no padding, mm pads to two, mmm takes the short name and longer runs the
                // long name.
                if (count <= 2)
                    number(m_date.month(), count);
                else
                    m_out +=
                        name(count == 3 ? m_fs.shortMonthNames : m_fs.longMonthNames, m_date.month() - 1);
                break;
            case 'D':
                i += count;
                // QDate counts Monday as 1 and Sunday as 7, so % 7 puts Sunday at index 0 of the
                // day name lists.
                if (count <= 2)
                    number(m_date.day(), count);
                else if (count == 3)
                    m_out += name(m_fs.shortDayNames, m_date.dayOfWeek() % 7);
                else if (count == 4)
                    m_out += name(m_fs.longDayNames, m_date.dayOfWeek() % 7);
                else if (count == 5)
                    append(m_fs.shortDateFormat, depth + 1);
                else
                    append(m_fs.longDateFormat, depth + 1);
                break;
            case 'H': {
                i += count;
                int h = m_time.hour();
                // The 12-hour form is chosen by looking ahead from after the h run; under it, 0
                // shows as 12 and 13 as 1.
                if (uses12HourClock(pattern, i)) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                number(h, qMin(count, 2));
                break;
            }
            case 'N':
                i += count;
                number(m_time.minute(), qMin(count, 2));
                break;
            case 'S':
                i += count;
                number(m_time.second(), qMin(count, 2));
                break;
            case 'Z':
                i += count;
                number(m_time.msec(), qMin(count, 3));
                break;
            case 'T':
                i += count;
                append(count == 1 ? m_fs.shortTimeFormat : m_fs.longTimeFormat, depth + 1);
                break;
            case 'C':
                i += count;
                append(m_fs.shortDateFormat, depth + 1);
                // The time follows the date only when the value has a fractional part, so a whole
                // day count writes the date alone.
                if (m_hasTime) {
                    m_out += ' ';
                    append(m_fs.longTimeFormat, depth + 1);
                }
                break;
            case 'A':
                i = amPm(pattern, i);
                break;
            case '/':
                ++i;
                m_out += m_fs.dateSeparator;
                break;
            case ':':
                ++i;
                m_out += m_fs.timeSeparator;
                break;
            case '\'':
            case '"': {
                const qsizetype close = pattern.indexOf(start, i + 1);
                // An unclosed quote writes the rest of the pattern as text.
                if (close < 0) {
                    m_out += pattern.mid(i + 1);
                    i = n;
                } else {
                    m_out += pattern.mid(i + 1, close - i - 1);
                    i = close + 1;
                }
                break;
            }
            default:
                m_out += start;
                ++i;
            }
        }
    }

    QString result() const { return m_out; }

private:
    // Letters repeat as one token; other chars stand alone.
    static int runLength(const QString &p, qsizetype i)
    {
        const QChar c = p[i].toUpper();
        if (!(c >= 'A' && c <= 'Z'))
            return 1;
        int count = 1;
        while (i + count < p.size() && p[i + count].toUpper() == c)
            ++count;
        return count;
    }

    // Looks ahead for the first "a" or "h" outside quotes.
    static bool uses12HourClock(const QString &p, qsizetype from)
    {
        bool quoted = false;
        for (qsizetype i = from; i < p.size(); ++i) {
            const QChar c = p[i];
            if (c == '\'' || c == '"') {
                quoted = !quoted;
                continue;
            }
            if (quoted)
                continue;
            // A later h ends the search with a 24-hour answer, so only an a-form before the next
            // hour counts; either quote character toggles quoting.
            if (c == 'h' || c == 'H')
                return false;
            if (c == 'a' || c == 'A') {
                const QString rest = p.mid(i);
                return rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                       rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                       rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive);
            }
        }
        return false;
    }

    qsizetype amPm(const QString &p, qsizetype i)
    {
        const QString rest = p.mid(i);
        const bool pm = m_time.hour() >= 12;
        if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
            // am/pm and a/p copy the pattern's own letters and keep their case: "AM/PM" at 15:00
            // gives "PM", and "am/pm" gives "pm"; only ampm uses the locale strings.
            m_out += pm ? rest.mid(3, 2) : rest.left(2);
            return i + 5;
        }
        if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
            m_out += pm ? rest.mid(2, 1) : rest.left(1);
            return i + 3;
        }
        if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
            m_out += pm ? m_fs.timePMString : m_fs.timeAMString;
            return i + 4;
        }
        // An a that starts none of the three forms is written as itself.
        m_out += p[i];
        return i + 1;
    }

    // Pads with zeros to at least digits characters; longer numbers are not cut.
    void number(int value, int digits) { m_out += QString::number(value).rightJustified(digits, '0'); }

    static QString name(const QStringList &names, int index)
    {
        // An index outside the list gives an empty text.
        return (index >= 0 && index < names.size()) ? names[index] : QString();
    }

    QDate m_date;
    QTime m_time;
    bool m_hasTime;
    const FormatSettings &m_fs;
    QString m_out;
};

} // namespace

QString FormatDateTime(const QString &pattern, DateTimeValue value, const FormatSettings &settings)
{
    QDate date = DateOfValue(value);
    // Values that DateOfValue cannot place are written as the epoch date 1899-12-30.
    if (!date.isValid())
        date = QDate(1899, 12, 30);
    Formatter f(date, TimeOfValue(value), HasTimePart(value), settings);
    // An empty pattern becomes "c": the short date, plus the long time when there is one.
    f.append(pattern.isEmpty() ? QStringLiteral("c") : pattern, 0);
    return f.result();
}

QString FormatDateTime(const QString &pattern, const QDateTime &value, const FormatSettings &settings)
{
    return FormatDateTime(pattern, ToDateTimeValue(value), settings);
}

} // namespace vantix
