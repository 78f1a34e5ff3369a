#pragma once

#include "foundation/dates/date_time_value.h"

#include <QString>

// File times as local-time texts "yyyy-mm-dd hh:nn:ss". Linux keeps a
// creation (birth) time but offers no way to set it: only the last write
// and last access times are ever changed.
namespace vantix {

// "creation TAB last write TAB last access TAB"; an item is empty when the
// file system does not know that time. "" when the file does not exist.
QString GetFileTimesText(const QString &fileName);
// Sets the times from such a text (an empty item leaves that time alone).
// When any item is no readable date-time, nothing is set and the result
// is false.
bool SetFileTimesFromText(const QString &fileName, const QString &timesText);
// A zero time leaves that time alone. False when the file does not exist or
// the times cannot be set.
bool SetFileTimes(const QString &fileName, DateTimeValue creation, DateTimeValue lastWrite,
                  DateTimeValue lastAccess);

// Reads a date-time as the locale writes it (or "yyyy-mm-dd hh:nn:ss").
bool ReadLocalDateTime(const QString &text, DateTimeValue *value);

} // namespace vantix
