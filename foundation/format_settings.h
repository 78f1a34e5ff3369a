#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantix {

// The regional settings the program formats and parses with. Date and time
// patterns use the program's own pattern tokens (see date_time_format.h).
struct FormatSettings
{
    QChar decimalSeparator{','};
    QChar thousandSeparator{QChar(0x00A0)};
    QChar dateSeparator{'-'};
    QChar timeSeparator{':'};
    QString shortDateFormat{"yyyy-mm-dd"};
    QString longDateFormat{"'den 'd mmmm yyyy"};
    QString shortTimeFormat{"hh:nn"};
    QString longTimeFormat{"hh:nn:ss"};
    QString timeAMString;
    QString timePMString;
    QStringList shortMonthNames; // 12 entries
    QStringList longMonthNames;  // 12 entries
    QStringList shortDayNames;   // 7 entries, Sunday first
    QStringList longDayNames;    // 7 entries, Sunday first
    QString localeName{"sv_SE"};

    static FormatSettings Swedish();
    static FormatSettings EnglishUS();
    // Swedish for a Swedish system locale, US English for an English one;
    // for a locale of no language (C, POSIX) the interface language's:
    // Swedish unless a language file is loaded.
    static FormatSettings FromSystem();
};

// The settings in force; defaults to FromSystem() on first use.
const FormatSettings &CurrentFormat();
void SetCurrentFormat(const FormatSettings &settings);

// The clock the program reads "now" from; tests pin it.
using ClockFunction = std::function<QDateTime()>;
QDateTime Now();
QDate Today();
void SetClock(ClockFunction clock); // empty function restores the system clock

// Pins format and clock for the life of the object (tests).
class ScopedFormat
{
public:
    explicit ScopedFormat(const FormatSettings &settings);
    ScopedFormat(const FormatSettings &settings, const QDateTime &now);
    ~ScopedFormat();
    ScopedFormat(const ScopedFormat &) = delete;
    ScopedFormat &operator=(const ScopedFormat &) = delete;

private:
    FormatSettings m_previous;
    bool m_pinnedClock = false;
};

} // namespace vantix
