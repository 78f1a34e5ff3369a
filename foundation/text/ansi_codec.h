#pragma once

#include <QByteArray>
#include <QString>

namespace vantix {

// Windows-1252 at every file boundary. Every byte value maps to one char and
// back; the five bytes the code page leaves undefined map to U+0081 etc.
QString FromAnsi(const QByteArray &bytes);
QString FromAnsi(const char *data, qsizetype size);
// Chars outside the code page become '?'.
QByteArray ToAnsi(const QString &text);
// True when every char of text has a Windows-1252 byte.
bool IsAnsiRepresentable(const QString &text);
char16_t AnsiToChar(unsigned char byte);
// -1 when the char has no byte.
int CharToAnsi(QChar ch);

// In-band marker chars of stored texts.
inline constexpr QChar kMarkFF{0x00FF}; // line break in a value, snapshot separator
inline constexpr QChar kMarkFE{0x00FE}; // size header end, undo record separator
inline constexpr QChar kMarkFD{0x00FD}; // undo identity separator

} // namespace vantix
