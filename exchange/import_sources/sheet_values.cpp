/*
 * Reads spreadsheet cell data as values. It decides from a number format's id or code whether a
 * number shows a date or time, and writes Excel serial day numbers as ISO date and time text. It
 * also turns a reference's letters into a column index and number text into an integer or double.
 * IsDateNumberFormat and ExcelSerialText share bareFormatCode, so a format's literal text, escapes
 * and bracketed colours never count as date letters.
 */
#include "exchange/import_sources/sheet_values.h"

#include "exchange/import_sources/workbook_limits.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace vantix::exchange {

namespace {

// Excel number formats with these ids show dates or times.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// The format code without its quoted texts, escaped characters and
// bracketed parts (colours, locales), lower case.
QString bareFormatCode(const QString &code)
{
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            // A quote with no closing quote drops the rest of the code.
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Each of these takes the next character with it, so "\d" shows no day.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            // "[Red]" yields "red", which is dropped; "[h]:mm" keeps "h" and then ":mm".
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // Elapsed-time parts such as [h] are times.
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") || inner == QLatin1String("m") ||
                inner == QLatin1String("mm") || inner == QLatin1String("s") || inner == QLatin1String("ss"))
                out += inner;
            i = end < 0 ? code.size() : end;
        } else {
            out += c.toLower();
        }
    }
    return out;
}

} // namespace

bool IsDateNumberFormat(int formatId, const QString &formatCode)
{
    if (isBuiltInDateFormat(formatId))
        return true;
    if (formatCode.isEmpty())
        return false;
    const QString bare = bareFormatCode(formatCode);
    // Any d, m, y, h or s in the bare code counts: "mm:ss" is a date format, "0.00" is not.
    for (const QChar c : bare)
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') || c == QLatin1Char('h') ||
            c == QLatin1Char('s'))
            return true;
    return false;
}

bool ExcelSerialIsDate(double serial)
{
    return std::isfinite(serial) && serial >= 0 && serial < 2958466;
}

QString ExcelSerialText(double serial, bool date1904, const QString &formatCode, int formatId)
{
    if (!ExcelSerialIsDate(serial))
        return {};
    const QString bare = formatCode.isEmpty() ? QString() : bareFormatCode(formatCode);
    const bool timeOnlyId = (formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47);
    const bool showsTime = timeOnlyId || formatId == 22 || bare.contains(QLatin1Char('h')) ||
                           bare.contains(QLatin1Char('s'));
    // An m counts as a month only when no h or s shows: "h:mm" shows only a time, "mm/yy" a date.
    const bool showsDate = !timeOnlyId && (formatId == 22 || isBuiltInDateFormat(formatId) ||
                                           bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('y')) ||
                                           (!showsTime && bare.contains(QLatin1Char('m'))));
    // A date before the calendar's first day, 1 January 1900 (serial 1):
    // the number, as an .xls cell gives it.
    if (showsDate && !date1904 && serial < 1)
        return {};
    // The 1900 system counts a 29 February 1900 that never was.
    if (!date1904 && serial < 61)
        serial += 1;
    // Seconds are rounded, so a fraction within half a second of midnight becomes the next day at
    // 00:00:00.
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - std::floor(serial)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // With the shift above, serial 1 is base plus two days, 1900-01-01; in the 1904 system, serial
    // 0 is 1904-01-01.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate date = base.addDays(days);
    const QTime time = QTime(0, 0).addSecs(seconds);
    if (showsTime && !showsDate)
        return time.toString(QStringLiteral("HH:mm:ss"));
    // A date format still gets a time part when the serial has a fraction of a day.
    if (!showsTime && seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

int CellColumn(const QString &reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        // Three letters reach past XFD already; more are cut short there.
        if (++letters > 3)
            return kSheetColumnLimit;
        // "AB12" gives A=1, then 1*26+2=28, so column 27; letters stop at the first digit, and
        // "12" gives -1.
        column = column * 26 + (u - 'A' + 1);
    }
    return letters == 0 ? -1 : std::min(column - 1, kSheetColumnLimit);
}

QVariant SheetNumberValue(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return text;
    // Below 2^53 every whole double is exact in a qint64: "3.0" becomes 3, while "1e20" stays a
    // double.
    if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
        return static_cast<qint64>(d);
    return d;
}

} // namespace vantix::exchange
