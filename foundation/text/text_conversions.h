#pragma once

#include <QString>

// Small text conversions: reversal, tails, blanks, OEM text and names of
// controls made from field names.
namespace vantix {

QString ReverseText(const QString &text);
QString RightText(const QString &text, int count);
QChar LastChar(const QString &text); // QChar(0) for the empty text
// 1-based position of the last occurrence of sub (case-sensitive), 0 when
// none, the length of text for an empty sub.
int LastPos(const QString &sub, const QString &text);
QString TextBeforeBlank(const QString &text);
QString TextAfterBlank(const QString &text); // "-1" when there is no blank
// The text's Windows-1252 bytes read as DOS code page 850.
QString OemToAnsiText(const QString &text);
// Characters not allowed in a control name as "__HH__" (their Windows-1252
// code); Å Ä Ö Ü take the code of their lower-case letter.
QString EncodeSpecialChars(const QString &text);

} // namespace vantix
