#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Bytes and the hex texts that carry them through chip values, sector
// records and the grid. Chip texts are Windows-1252: one byte per char.
namespace vantix::devices {

// Two upper-case hex digits per byte.
QString BytesToHex(const QByteArray &bytes);
// One byte per pair of digits. Lenient, for display: a pair that is not
// hex gives 00 and an odd last digit is dropped.
QByteArray HexToBytes(const QString &hex);
// True when text is an even number of hex digits (either case).
bool IsHexText(const QString &text);
// The bytes of text, or nothing when it is not whole hex (odd length,
// another char). Keys, access bytes and "hex:" values go through this.
std::optional<QByteArray> StrictHexToBytes(const QString &hex);

// The chars of a byte text (each byte one char) and back.
QString BytesToChars(const QByteArray &bytes);
// Nothing when a char has no Windows-1252 byte.
std::optional<QByteArray> CharsToBytes(const QString &text);
// BytesToHex of the text's Windows-1252 bytes; nothing as above.
std::optional<QString> TextToHex(const QString &text);

// Copies data into target at offset, exactly length bytes: shorter data
// is padded with zero bytes, longer data cut; nothing outside target is
// touched.
void PlaceBytes(QByteArray &target, qsizetype offset, const QByteArray &data, qsizetype length);
// Hex of a length byte, the data bytes of dataHex and 00. The length byte
// is the data length plus one, with 40, 80 or C0 added for kind 1, 2 or 3.
QString MakeLengthPrefixedRecord(int kind, const QString &dataHex);
// The number in upper-case hex, at least 2 * byteCount digits and always
// whole bytes (an even count); negative numbers as their 32-bit two's
// complement.
QString IntToHexBytes(qint32 number, int byteCount);

} // namespace vantix::devices
