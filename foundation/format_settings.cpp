/*
 * Keeps the program-wide format settings and clock in function-local statics: CurrentFormat fills
 * the format from the system locale on first read, SetCurrentFormat replaces it, and Now and Today
 * read the clock, falling back to the system time when none is set. ScopedFormat saves the format
 * in force when it is built and puts it back when destroyed, so nested scopes unwind in reverse
 * order. Its pinning form also installs a fixed clock, and on destruction sets an empty clock,
 * which brings back the system time rather than any clock set before it.
 */
#include "foundation/format_settings.h"

#include "foundation/language/language.h"

#include <QLocale>

#include <optional>

namespace vantix {

namespace {

// Function-local static: it is built on the first call, so it is ready whichever code reads the
// format first.
std::optional<FormatSettings> &currentFormat()
{
    static std::optional<FormatSettings> settings;
    return settings;
}

ClockFunction &clock()
{
    static ClockFunction fn;
    return fn;
}

} // namespace

FormatSettings FormatSettings::Swedish()
{
    FormatSettings s;
    s.decimalSeparator = ',';
    s.thousandSeparator = QChar(0x00A0);
    s.dateSeparator = '-';
    s.timeSeparator = ':';
    s.shortDateFormat = "yyyy-mm-dd";
    s.longDateFormat = "'den 'd mmmm yyyy";
    s.shortTimeFormat = "hh:nn";
    s.longTimeFormat = "hh:nn:ss";
    s.timeAMString.clear();
    s.timePMString.clear();
    s.shortMonthNames = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    s.longMonthNames = {"januari", "februari", "mars",      "april",   "maj",      "juni",
                        "juli",    "augusti",  "september", "oktober", "november", "december"};
    s.shortDayNames = {"sö", "må", "ti", "on", "to", "fr", "lö"};
    s.longDayNames = {"söndag", "måndag", "tisdag", "onsdag", "torsdag", "fredag", "lördag"};
    s.localeName = "sv_SE";
    return s;
}

FormatSettings FormatSettings::EnglishUS()
{
    FormatSettings s;
    s.decimalSeparator = '.';
    s.thousandSeparator = ',';
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.shortDateFormat = "M/d/yyyy";
    s.longDateFormat = "dddd, MMMM d, yyyy";
    s.shortTimeFormat = "h:nn AMPM";
    s.longTimeFormat = "h:nn:ss AMPM";
    s.timeAMString = "AM";
    s.timePMString = "PM";
    s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    s.localeName = "en_US";
    return s;
}

FormatSettings FormatSettings::FromSystem()
{
    // Only the language is checked, not the country: an English system in any country gets
    // EnglishUS.
    switch (QLocale::system().language()) {
    case QLocale::Swedish:
        return Swedish();
    case QLocale::English:
        return EnglishUS();
    default:
        // A locale of no language (C, POSIX): the interface's own formats.
        return LanguageLoaded ? EnglishUS() : Swedish();
    }
}

const FormatSettings &CurrentFormat()
{
    // The returned reference points into the static, so a later SetCurrentFormat changes what
    // every holder of it reads.
    auto &s = currentFormat();
    if (!s)
        s = FormatSettings::FromSystem();
    return *s;
}

void SetCurrentFormat(const FormatSettings &settings)
{
    currentFormat() = settings;
}

QDateTime Now()
{
    const auto &fn = clock();
    return fn ? fn() : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void SetClock(ClockFunction fn)
{
    clock() = std::move(fn);
}

ScopedFormat::ScopedFormat(const FormatSettings &settings)
    : m_previous(CurrentFormat())
{
    SetCurrentFormat(settings);
}

ScopedFormat::ScopedFormat(const FormatSettings &settings, const QDateTime &now)
    : ScopedFormat(settings)
{
    // The lambda holds its own copy of now, so the argument may go out of scope.
    m_pinnedClock = true;
    SetClock([now] { return now; });
}

ScopedFormat::~ScopedFormat()
{
    SetCurrentFormat(m_previous);
    if (m_pinnedClock)
        SetClock({});
}

} // namespace vantix
