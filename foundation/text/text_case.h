#pragma once

#include <QString>

namespace vantix {

// Three ways of ignoring case, kept apart because stored texts depend on
// which one each routine uses.

// A-Z only.
QString LowerAZ(const QString &text);
QString UpperAZ(const QString &text);
// A-Z plus Å Ä Ö.
QString LowerCaseNordic(const QString &text);
QString UpperCaseNordic(const QString &text);
// Every letter, by the locale.
QString LowerLocale(const QString &text);
QString UpperLocale(const QString &text);
bool SameTextCI(const QString &a, const QString &b);
// Locale collation ignoring case (<0, 0, >0), as list sorting uses it.
int CompareTextCollated(const QString &a, const QString &b);

} // namespace vantix
