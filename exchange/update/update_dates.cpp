/*
 * Reads the headers and listing dates the update server supplies and turns them into UTC times
 * that can be compared. HeaderValue finds a header line by name, and ContentLengthOf and
 * ServerDateOf parse the "Content-Length" and "Last-Modified" values it returns. ListingDate
 * parses the listing's date text, OlderByDay compares two times by UTC calendar day only, and
 * ServerDateText renders a server date for display.
 */
#include "exchange/update/update_dates.h"

#include "foundation/dates/date_time_format.h"

#include <QRegularExpression>
#include <QStringList>

namespace vantix::exchange {

QString HeaderValue(const QString &headers, const QString &name)
{
    // The colon belongs to the prefix, so "Content-Lengthy:" does not match "Content-Length".
    // Lines split on CRLF, LF or CR alike, and the first matching line wins.
    const QString prefix = name + ':';
    for (const QString &line : headers.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size()).trimmed();
    return {};
}

qint64 ContentLengthOf(const QString &headers)
{
    bool ok = false;
    const qint64 length = HeaderValue(headers, QStringLiteral("Content-Length")).toLongLong(&ok);
    // A negative number such as "-5", or text such as "12abc", gives -1, the same as a missing
    // header.
    return ok && length >= 0 ? length : -1;
}

QDateTime ServerDateOf(const QString &headers)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{3}, (\\d{1,2}) ([A-Za-z]{3}) (\\d{4}) "
                                                        "(\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    const QRegularExpressionMatch m = form.match(HeaderValue(headers, QStringLiteral("Last-Modified")));
    if (!m.hasMatch())
        return {};
    static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    // indexOf gives -1 for an unknown month name, so month becomes 0 and the check below rejects
    // it; "Oct" is index 9, month 10.
    const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
    const QDate date(m.captured(3).toInt(), month, m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Impossible values such as 31 Feb or hour 25 are refused here instead of becoming a shifted
    // date.
    if (month == 0 || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ListingDate(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?Z?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Time groups that are absent capture "", and toInt turns that into 0, so a date alone means
    // midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

bool OlderByDay(const QDateTime &local, const QDateTime &server)
{
    // Only the days are compared, so 23:59 and 00:01 on the same UTC day do not count as older. An
    // invalid side gives false.
    return local.isValid() && server.isValid() && local.toUTC().date() < server.toUTC().date();
}

QString ServerDateText(const QDateTime &serverDate)
{
    return serverDate.isValid() ? FormatDateTime(QString(), serverDate.toLocalTime()) : QString();
}

} // namespace vantix::exchange
