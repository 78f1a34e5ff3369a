#pragma once

#include <QDateTime>
#include <QString>

// Dates of the update server and of the files installed here. Every
// comparison is of whole days in UTC, so a file dated the same day as the
// server's copy counts as current whatever the time zones and locale.
namespace vantix::exchange {

// The value of a header line "Name: value" (the name ignoring case), or "".
QString HeaderValue(const QString &headers, const QString &name);
// "Content-Length: " as a number; -1 when absent or not a number.
qint64 ContentLengthOf(const QString &headers);
// "Last-Modified: " in the form "Wed, 21 Oct 2015 07:28:00 GMT" as a UTC
// time; invalid when absent or malformed.
QDateTime ServerDateOf(const QString &headers);
// A date of the customer-files listing: "yyyy-MM-dd", optionally followed
// by a blank (or "T") and "hh:mm" or "hh:mm:ss", in UTC; invalid otherwise.
QDateTime ListingDate(const QString &text);
// True when the local file's UTC day lies before the server's UTC day.
bool OlderByDay(const QDateTime &local, const QDateTime &server);
// A server date as the file list shows it: local time in the program's
// date and time format; "" for an invalid date.
QString ServerDateText(const QDateTime &serverDate);

} // namespace vantix::exchange
