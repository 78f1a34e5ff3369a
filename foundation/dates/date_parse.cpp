/*
 * Reads date and date-time texts into DateTimeValue numbers. The locale readers run a Scanner over
 * the text: scanDate takes number fields in the order set by the short date format, and scanTime
 * takes an hour, optional minutes and seconds, and an AM/PM marker. ParseIsoDateTime cuts fields
 * at fixed positions and falls back to those locale readers. DecodeDateByPattern walks a token
 * pattern against the text. The fixed-position and pattern readers encode their fields through
 * TryEncodeDateTime.
 */
#include "foundation/dates/date_parse.h"

#include "foundation/format_settings.h"
#include "foundation/text/text_case.h"

#include <QRegularExpression>

namespace vantix {

namespace {

enum class DateOrder { DMY, MDY, YMD };

// The first unquoted D, M or Y, in either case, decides the order: "M/d/yyyy" gives MDY and
// "yyyy-MM-dd" gives YMD. Text between a quote and the same quote character is skipped, and a
// format with no such letter counts as DMY.
DateOrder dateOrderOf(const QString &shortFormat)
{
    bool quoted = false;
    QChar quote;
    for (const QChar c : shortFormat) {
        if (quoted) {
            quoted = c != quote;
            continue;
        }
        if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
            continue;
        }
        const QChar u = c.toUpper();
        if (u == 'D')
            return DateOrder::DMY;
        if (u == 'M')
            return DateOrder::MDY;
        if (u == 'Y')
            return DateOrder::YMD;
    }
    return DateOrder::DMY;
}

// Walks a text the way the locale conversions read it.
class Scanner
{
public:
    // Keeps a reference to the text, which must outlive the scanner; pos and reset let a caller
    // rewind after a failed read.
    explicit Scanner(const QString &text)
        : m_text(text)
    {}

    qsizetype pos() const { return m_pos; }
    void reset(qsizetype pos) { m_pos = pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Digits as a number; digits counts them. Long runs are refused.
    bool number(int &value, int &digits)
    {
        value = 0;
        digits = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // The tenth digit is refused, which keeps value below 10^9 so it cannot overflow an
            // int; the position then stays inside the run.
            if (digits == 9)
                return false;
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }

    bool number(int &value)
    {
        int digits = 0;
        return number(value, digits);
    }

    bool take(QChar c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool takeText(const QString &word)
    {
        // An empty word never matches, so an empty AM or PM string in the settings falls through
        // to the fixed "AM" and "PM" checks.
        if (word.isEmpty())
            return false;
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

bool scanDate(Scanner &s, const FormatSettings &fs, QDate &date)
{
    s.skipBlanks();
    int n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    // At least two number fields joined by the locale's date separator are required; a third is
    // optional.
    if (!s.number(n[0], digits[0]) || !s.take(fs.dateSeparator) || !s.number(n[1], digits[1]))
        return false;
    int count = 2;
    if (s.take(fs.dateSeparator)) {
        if (!s.number(n[2], digits[2]))
            return false;
        count = 3;
    }
    // Two fields take the current year, so "5/3" in a DMY locale is 5 March of this year; in YMD
    // two fields are month then day.
    int year = Today().year();
    int yearDigits = 4;
    int month = 0;
    int day = 0;
    switch (dateOrderOf(fs.shortDateFormat)) {
    case DateOrder::DMY:
        day = n[0];
        month = n[1];
        if (count == 3) {
            year = n[2];
            yearDigits = digits[2];
        }
        break;
    case DateOrder::MDY:
        month = n[0];
        day = n[1];
        if (count == 3) {
            year = n[2];
            yearDigits = digits[2];
        }
        break;
    case DateOrder::YMD:
        if (count == 3) {
            year = n[0];
            yearDigits = digits[0];
            month = n[1];
            day = n[2];
        } else {
            month = n[0];
            day = n[1];
        }
        break;
    }
    // Years written with one or two digits are expanded: "5/3/24" in DMY gives 2024, while "0024"
    // keeps year 24.
    if (yearDigits <= 2)
        year = ExpandTwoDigitYear(year);
    if (year < 1 || year > 9999)
        return false;
    date = QDate(year, month, day);
    return date.isValid();
}

bool scanTime(Scanner &s, const FormatSettings &fs, QTime &time)
{
    s.skipBlanks();
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    if (!s.number(hour))
        return false;
    bool hasMinutes = false;
    if (s.take(fs.timeSeparator)) {
        if (!s.number(minute))
            return false;
        hasMinutes = true;
        if (s.take(fs.timeSeparator)) {
            if (!s.number(second))
                return false;
            // The digits after the decimal separator are taken as milliseconds as written, so
            // ":30.250" gives 250 ms.
            if (s.take(fs.decimalSeparator) && !s.number(ms))
                return false;
        }
    }
    s.skipBlanks();
    int half = 0; // 1 before noon, 2 after
    // The locale string is tried first, and "AM" before "A", so a full marker is consumed and no
    // lone "M" is left to fail the end check.
    if (s.takeText(fs.timeAMString) || s.takeText("AM") || s.takeText("A"))
        half = 1;
    else if (s.takeText(fs.timePMString) || s.takeText("PM") || s.takeText("P"))
        half = 2;
    // A bare hour is accepted only with a marker: "3 PM" reads, but "3" alone does not.
    if (!hasMinutes && half == 0)
        return false;
    // With a marker, hours above 12 are refused; 12 AM becomes 0 and 1 PM becomes 13.
    if (half != 0) {
        if (hour > 12)
            return false;
        if (half == 1 && hour == 12)
            hour = 0;
        else if (half == 2 && hour < 12)
            hour += 12;
    }
    if (!QTime::isValid(hour, minute, second, ms))
        return false;
    time = QTime(hour, minute, second, ms);
    return true;
}

// Number of a text part; 0 when it is not a number.
int partNumber(const QString &part)
{
    return ToInt32(part).valueOr(0);
}

// A DD or MM token: up to two characters.
int takeTwoDigitField(QString &text)
{
    // When both characters are present and one is not a digit, only the first is kept: from "5/03"
    // the day is 5 and "/03" remains.
    QString part = text.left(2).trimmed();
    if (part.size() > 1) {
        for (const QChar c : part) {
            if (!(c >= '0' && c <= '9')) {
                part = part.left(1);
                break;
            }
        }
    }
    text.remove(0, part.size());
    return partNumber(part);
}

// Index of the long name whose first three letters begin text, or -1.
int matchName(const QStringList &names, const QString &text)
{
    // Only the first three letters are compared after UpperLocale; a text shorter than three never
    // matches, and the first name in list order wins.
    const QString head = UpperLocale(text.left(3));
    if (head.size() < 3)
        return -1;
    for (int i = 0; i < names.size(); ++i) {
        if (UpperLocale(names[i].left(3)) == head)
            return i;
    }
    return -1;
}

bool isPatternToken(const QString &token)
{
    static const QStringList tokens = {"DD", "DDD", "DDDD", "MM", "MMM", "MMMM", "YY", "YYY", "YYYY",
                                       "HH", "NN",  "SS",   "ZZ", "ZZZ", "AP",   "AM", "AMP", "AMPM"};
    return tokens.contains(token);
}

// The short date format as a pattern of digit fields and separators; empty
// when the format has fields that are not plain numbers.
QString shortDateShape(const FormatSettings &fs)
{
    // A Y run of one or two gives two digits and a longer one four; a single D or M gives one or
    // two digits and a doubled one exactly two. Longer D or M runs, which are names, and any other
    // letter give an empty result.
    const QString f = fs.shortDateFormat;
    const QString sep = QRegularExpression::escape(QString(fs.dateSeparator));
    QString rx;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar u = c.toUpper();
        if (u == 'D' || u == 'M' || u == 'Y') {
            qsizetype run = 1;
            while (i + run < f.size() && f[i + run].toUpper() == u)
                ++run;
            i += run;
            if (u == 'Y')
                rx += run <= 2 ? QStringLiteral("([0-9]{2})") : QStringLiteral("([0-9]{4})");
            else if (run == 1)
                rx += QStringLiteral("([0-9]{1,2})");
            else if (run == 2)
                rx += QStringLiteral("([0-9]{2})");
            else
                return {};
        } else if (c == '/' || c == fs.dateSeparator) {
            rx += sep;
            ++i;
        } else if (c == '\'' || c == '"') {
            qsizetype close = f.indexOf(c, i + 1);
            if (close < 0)
                close = f.size();
            rx += QRegularExpression::escape(f.mid(i + 1, close - i - 1));
            i = close + 1;
        } else if (u >= 'A' && u <= 'Z') {
            return {};
        } else {
            rx += QRegularExpression::escape(QString(c));
            ++i;
        }
    }
    return rx;
}

} // namespace

int ExpandTwoDigitYear(int year)
{
    // Values outside 0..99 pass through unchanged; 49 gives 2049 and 50 gives 1950.
    if (year < 0 || year > 99)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

bool TryEncodeDateTime(int year, int month, int day, DateTimeValue &value, int ms, int sec, int min, int hour)
{
    // The time arguments run from milliseconds up to hours. On failure value is not written, and
    // years outside 1..9999 are refused before QDate sees them.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    if (!QTime::isValid(hour, min, sec, ms))
        return false;
    value = ToDateTimeValue(QDate(year, month, day), QTime(hour, min, sec, ms));
    return true;
}

Converted<DateTimeValue> LocaleStrToDate(const QString &text)
{
    const FormatSettings &fs = CurrentFormat();
    Scanner s(text);
    QDate date;
    if (!scanDate(s, fs, date))
        return {};
    s.skipBlanks();
    if (!s.atEnd())
        return {};
    return {ToDateTimeValue(date), true};
}

Converted<DateTimeValue> LocaleStrToDateTime(const QString &text)
{
    const FormatSettings &fs = CurrentFormat();
    Scanner s(text);
    QDate date;
    QTime time(0, 0);
    // After a date, anything left must be a time. scanDate may have moved the position, so the
    // time-alone branch rewinds to the start.
    if (scanDate(s, fs, date)) {
        s.skipBlanks();
        if (!s.atEnd() && !scanTime(s, fs, time))
            return {};
    } else {
        // A time alone: the date part is the day 0.
        s.reset(0);
        if (!scanTime(s, fs, time))
            return {};
        // The epoch date has day count 0, so the value is only the day fraction: noon alone gives
        // 0.5.
        date = QDate(1899, 12, 30);
    }
    s.skipBlanks();
    if (!s.atEnd())
        return {};
    return {ToDateTimeValue(date, time), true};
}

DateTimeValue ParseIsoDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype len = t.size();
    // Only the lengths of the three ISO forms are read; the characters between fields are never
    // checked.
    if (len != 10 && len != 16 && len != 19)
        return kNoDate;
    const int year = partNumber(t.mid(0, 4));
    const int month = partNumber(t.mid(5, 2));
    const int day = partNumber(t.mid(8, 2));
    // A field that is zero or not a number sends the text to the locale readers instead.
    const bool datePresent = year != 0 && month != 0 && day != 0;
    if (len == 10) {
        if (datePresent) {
            DateTimeValue v = kNoDate;
            return TryEncodeDateTime(year, month, day, v) ? v : kNoDate;
        }
        return LocaleStrToDate(t).valueOr(kNoDate);
    }
    const auto hour = ToInt32(t.mid(11, 2));
    const auto minute = ToInt32(t.mid(14, 2));
    // Hours and minutes are checked by their ok flag rather than by being non-zero, because 00 is
    // a valid hour and minute; the 16-character form takes 0 seconds.
    bool timePresent = hour.ok && minute.ok;
    Converted<std::int32_t> second{0, true};
    if (len == 19) {
        second = ToInt32(t.mid(17, 2));
        timePresent = timePresent && second.ok;
    }
    if (datePresent && timePresent) {
        DateTimeValue v = kNoDate;
        return TryEncodeDateTime(year, month, day, v, 0, second.value, minute.value, hour.value) ? v
                                                                                                 : kNoDate;
    }
    return LocaleStrToDateTime(t).valueOr(kNoDate);
}

DateTimeValue DecodeDateByPattern(const QString &pattern, const QString &text)
{
    const QString p = UpperAZ(pattern);
    QString rest = UpperAZ(text);
    const FormatSettings &fs = CurrentFormat();
    // Fields the pattern lacks keep these defaults, so a pattern without a year reads into year 1
    // and one without a time gives midnight.
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    int half = 0; // 1 before noon, 2 after
    static const QString letters = QStringLiteral("ADHMNPSYZ");
    qsizetype i = 0;
    while (!rest.isEmpty() && i < p.size() - 1) {
        if (!letters.contains(p[i])) {
            if (rest.size() > 1)
                rest.remove(0, 1);
            ++i;
            continue;
        }
        QString token(p[i]);
        // The token grows while the longer text is listed by isPatternToken: "YYYY" passes through
        // Y, YY and YYY, and "DD/MM" stops at "DD".
        while (i + token.size() < p.size() && isPatternToken(token + p[i + token.size()]))
            token += p[i + token.size()];
        i += token.size();
        if (token == "DD") {
            day = takeTwoDigitField(rest);
        } else if (token == "MM") {
            month = takeTwoDigitField(rest);
        } else if (token == "DDD") {
            rest.remove(0, 3);
        } else if (token == "DDDD") {
            const int d = matchName(fs.longDayNames, rest);
            if (d >= 0)
                rest.remove(0, fs.longDayNames[d].size());
        } else if (token == "MMM") {
            const int m = matchName(fs.longMonthNames, rest);
            if (m >= 0)
                month = m + 1;
            // Three characters are dropped even when no month name matched; the long form drops
            // the matched name's length, and only on a match.
            rest.remove(0, 3);
        } else if (token == "MMMM") {
            const int m = matchName(fs.longMonthNames, rest);
            if (m >= 0) {
                month = m + 1;
                rest.remove(0, fs.longMonthNames[m].size());
            }
        } else if (token == "YY") {
            year = ExpandTwoDigitYear(partNumber(rest.left(2).trimmed()));
            rest.remove(0, 2);
        } else if (token == "YYYY") {
            year = partNumber(rest.left(4).trimmed());
            rest.remove(0, 4);
        } else if (token == "HH" || token == "NN" || token == "SS") {
            const int v = partNumber(rest.left(2).trimmed());
            rest.remove(0, 2);
            (token == "HH" ? hour : token == "NN" ? minute : second) = v;
        } else if (token == "ZZ" || token == "ZZZ") {
            ms = partNumber(rest.left(3).trimmed());
            rest.remove(0, 3);
        } else if (token == "AP") {
            half = rest.startsWith('A') ? 1 : 2;
            rest.remove(0, 1);
        } else if (token == "AM" || token == "AMP" || token == "AMPM") {
            half = rest.startsWith(QLatin1String("AM")) ? 1 : 2;
            rest.remove(0, 2);
        }
    }
    // "07:15 PM" read with "HH:NN AMPM" gives hour 7 and an after-noon marker, so the result is
    // 19:15.
    if (half == 2 && hour >= 1 && hour <= 11)
        hour += 12;
    else if (half == 1 && hour == 12)
        hour = 0;
    DateTimeValue v = kNoDate;
    return TryEncodeDateTime(year, month, day, v, ms, second, minute, hour) ? v : kNoDate;
}

DateTimeValue ParseDateByPattern(const QString &text, const QString &pattern)
{
    return pattern.isEmpty() ? ParseIsoDateTime(text) : DecodeDateByPattern(pattern, text);
}

bool MatchesDatePattern(const QString &text, const QString &pattern)
{
    return ParseDateByPattern(text, pattern) > 0;
}

bool TryParseDateTime(const QString &text, DateTimeValue &value, bool tolerant)
{
    // The locale reader decides first; the fallbacks are tried only when it fails and tolerant is
    // set.
    if (const auto v = LocaleStrToDateTime(text)) {
        value = v.value;
        return true;
    }
    if (!tolerant)
        return false;
    // The first positive result wins, so a "03/04/2024" that the locale cannot read becomes 4
    // March 2024 through "MM/DD/YYYY".
    for (const QString &pattern : {QString(), QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY")}) {
        const DateTimeValue v = ParseDateByPattern(text, pattern);
        if (v > 0) {
            value = v;
            return true;
        }
    }
    return false;
}

bool IsValidDate(const QString &text)
{
    // The shape comes from the format, not from today's date, so that an
    // unpadded format ("M/d/yyyy") gives the same answer on every day.
    const QString shape = shortDateShape(CurrentFormat());
    if (shape.isEmpty())
        return false;
    const QRegularExpression rx(QRegularExpression::anchoredPattern(shape));
    // The shape rejects texts the locale reader would take, such as a two-field date or "5/3/2024"
    // under "dd/MM/yyyy"; the locale reader then rejects impossible days.
    if (!rx.match(text).hasMatch())
        return false;
    return LocaleStrToDate(text).ok;
}

QString NormalizeDateSeparator(const QString &text)
{
    const QChar sep = CurrentFormat().dateSeparator;
    QString out = text;
    out.replace('-', sep).replace('/', sep);
    return out;
}

DateTimeValue ParseDateOrZero(const QString &text)
{
    const QString t = NormalizeDateSeparator(text);
    if (!IsValidDate(t))
        return kNoDate;
    return LocaleStrToDate(t).valueOr(kNoDate);
}

} // namespace vantix
