/*
 * Reads and writes file times as local-time texts. ReadLocalDateTime parses a text in the locale's
 * short date order, unless its first number has four digits. SetFileTimes turns the parsed values
 * into timespecs and calls utimensat.
 */
#include "foundation/files/file_times.h"

#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/files/stored_path.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace vantix {

namespace {

QString TimeText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), time.toLocalTime());
}

timespec ToTimespec(DateTimeValue value)
{
    const QDateTime local = FromDateTimeValue(value);
    const qint64 ms = local.toMSecsSinceEpoch();
    timespec when{};
    // Flooring keeps the nanoseconds non-negative for times before 1970: ms -1500 gives tv_sec -2
    // and tv_nsec 500000000.
    when.tv_sec = static_cast<time_t>(std::floor(ms / 1000.0));
    when.tv_nsec = static_cast<long>((ms - qint64(when.tv_sec) * 1000) * 1000000);
    return when;
}

// Order of year, month and day in the locale's short date format.
QString FormatDateOrder(const QString &format)
{
    QString order;
    for (const QChar ch : format.toLower())
        if ((ch == 'y' || ch == 'm' || ch == 'd') && !order.contains(ch))
            order += ch;
    // Example: "dd.MM.yyyy" lowers to "dd.mm.yyyy" and gives "dmy". A format that lacks any of the
    // three letters falls back to "ymd".
    return order.size() == 3 ? order : QStringLiteral("ymd");
}

} // namespace

bool ReadLocalDateTime(const QString &text, DateTimeValue *value)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,4})\D(\d{1,2})\D(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    // A four-digit first number means year, month, day, whatever the locale says.
    const bool isoOrder = match.captured(1).size() == 4;
    const QString order = isoOrder ? QStringLiteral("ymd") : FormatDateOrder(CurrentFormat().shortDateFormat);
    int year = 0, month = 0, day = 0;
    for (int i = 0; i < 3; ++i) {
        const int number = match.captured(i + 1).toInt();
        switch (order[i].unicode()) {
        case 'y':
            year = number;
            break;
        case 'm':
            month = number;
            break;
        default:
            day = number;
        }
    }
    // A year below 100 is taken as 20xx, so "24" becomes 2024. Missing time parts read as 0, so a
    // bare date means midnight.
    if (year < 100)
        year += 2000;
    const QDate date(year, month, day);
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    *value = ToDateTimeValue(date, time);
    return true;
}

QString GetFileTimesText(const QString &fileName)
{
    const QFileInfo info(ResolvePathIgnoringCase(fileName));
    if (!info.exists())
        return {};
    return TimeText(info.birthTime()) + '\t' + TimeText(info.lastModified()) + '\t' +
           TimeText(info.lastRead()) + '\t';
}

bool SetFileTimesFromText(const QString &fileName, const QString &timesText)
{
    const QStringList items = timesText.split('\t');
    DateTimeValue times[3] = {kNoDate, kNoDate, kNoDate};
    for (int i = 0; i < 3 && i < items.size(); ++i) {
        if (items[i].trimmed().isEmpty())
            continue;
        // All items are parsed before anything is set, so one bad item leaves every time as it
        // was.
        if (!ReadLocalDateTime(items[i], &times[i]))
            return false;
    }
    return SetFileTimes(fileName, times[0], times[1], times[2]);
}

bool SetFileTimes(const QString &fileName, DateTimeValue creation, DateTimeValue lastWrite,
                  DateTimeValue lastAccess)
{
    Q_UNUSED(creation); // cannot be set on Linux
    const QString path = ResolvePathIgnoringCase(fileName);
    // Only regular files are accepted; a folder gives false.
    if (!QFileInfo(path).isFile())
        return false;
    timespec times[2];
    // UTIME_OMIT tells utimensat to keep that time. Index 0 is the access time and 1 the
    // modification time, and flags 0 follows a symbolic link to its target.
    times[0] = lastAccess != kNoDate ? ToTimespec(lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite != kNoDate ? ToTimespec(lastWrite) : timespec{0, UTIME_OMIT};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace vantix
