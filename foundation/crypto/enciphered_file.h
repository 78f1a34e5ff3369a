#pragma once

#include <QByteArray>
#include <QString>

// Texts kept Blowfish-CBC enciphered: whole files (optionally behind a
// plain header) and hexadecimal texts inside other files.
namespace vantix {

// Zero-filled 8-byte blocks, CBC; no extra block for a whole number of blocks.
QByteArray EncipherTextBytes(const QString &key, const QString &iv, const QByteArray &plain);
// CBC over 8-byte pieces (a short last piece zero-filled, cut back after
// deciphering); the bytes 0 to 8 are dropped.
QByteArray DecipherTextBytes(const QString &key, const QString &iv, const QByteArray &cipher);

// Header bytes go in front as they are. The file is replaced whole or not
// at all (WriteWholeFile); false with the cause in *problem.
bool EncryptTextToFile(const QString &key, const QString &iv, const QString &fileName, const QString &text,
                       const QByteArray &header = {}, QString *problem = nullptr);
bool SaveEncryptedText(const QString &key, const QString &iv, const QString &fileName, const QString &text,
                       QString *problem = nullptr);
// A header of one length byte n and n bytes containing "version" (any
// case) is skipped. *ok is false when the file cannot be opened or read.
QString DecryptFileToText(const QString &key, const QString &iv, const QString &fileName, bool *ok = nullptr);

// Upper-case hex of the cipher bytes; "" when deciphering does not give the
// text back (bytes 0 to 8, "{cr}" or "{lf}" in the text) or anything fails.
QString EncryptTextToHex(const QString &key, const QString &iv, const QString &text);
// Pairs of digits (blanks around a digit allowed, a last odd digit ignored);
// "{cr}" and "{lf}" become CR and LF. *ok is false and the result empty when
// a pair is not hexadecimal.
QString DecryptHexToText(const QString &key, const QString &iv, const QString &hex, bool *ok = nullptr);

} // namespace vantix
