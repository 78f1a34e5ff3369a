#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Scanners through SANE. Every call starts SANE and ends it again, so that
// no device stays claimed between scans.
namespace vantix::capture {

// Result of a scan that found no scanner at all (SANE's own codes are
// positive).
inline constexpr int kNoScanner = -1;

// The names of the scanners SANE finds ("test:0"...).
QStringList ListSaneDevices();

// One page from the scanner named deviceName (empty: the first one found),
// as a 24-bit picture; 0 on success, else kNoScanner or SANE's status code.
int ScanWithSane(const QString &deviceName, QImage &picture);

// SANE's text for status.
QString SaneStatusText(int status);

} // namespace vantix::capture
