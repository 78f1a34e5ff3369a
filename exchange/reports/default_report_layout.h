#pragma once

#include <QString>
#include <QStringList>

// The standard report layout "SYS/Rapport.kvl" of the program folder: the
// list layout a report prints through when it names no layout of its own.
namespace vantix::exchange {

// The records of the standard list layout (A4, one list area).
QStringList DefaultReportLayoutLines(const QString &file);
// Writes "SYS/Rapport.kvl" under programFolder unless it is there already;
// false when it is missing and cannot be written.
bool WriteDefaultReportLayout(const QString &programFolder);

} // namespace vantix::exchange
