#pragma once

#include <QString>

namespace vantix::layout {

// Plessey check characters: the 8-bit Plessey CRC (polynomial
// x^8 + x^7 + x^6 + x^5 + x^3 + 1) over the data bits as the painter draws
// them (each character a hexadecimal digit, least significant bit first;
// other characters count as 0), written as two hexadecimal characters that
// the painter draws, least significant bit first, in CRC order.
QString PlesseyCheckCharacters(const QString &text);

// The check is computed here, so the "plug-in" is always present and
// loaded; the folder argument is accepted for the callers' sake.
bool PlesseyPluginAvailable(const QString &folder = {});
inline constexpr int kPlesseyLoaded = 0;
int LoadPlesseyPlugin(const QString &folder = {});
// check receives the check characters of the text (empty for an empty text).
void GetPlesseyCheck(const QString &text, QString &check);

// The value a character stands for: a hexadecimal digit, anything else 0.
int PlesseyDigitValue(QChar ch);

} // namespace vantix::layout
