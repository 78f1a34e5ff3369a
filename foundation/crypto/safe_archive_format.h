#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Byte layout of the protected archive, shared by its writer and reader.
namespace vantix {

inline constexpr qint64 kSafeArchiveExeOffset = 59000;
inline constexpr char kSafeArchiveMarker[] = "SafeTuv\r\n";
inline constexpr int kSafeArchiveDigestSize = 32;
inline constexpr int kSafeArchivePadding = 8;

// The 56-byte Blowfish key of the body for a key text ("" = the default).
QByteArray SafeArchiveBodyKey(const QString &key);
// Header items, each followed by TAB, then the marker.
QByteArray SafeArchiveHeader(const QString &title, const QString &keyId);
// The 32 digest characters enciphered as four CBC blocks, and back.
QByteArray EncipherSafeDigest(const QByteArray &digestText);
QByteArray DecipherSafeDigest(const QByteArray &digestBlock);
// Writes header, digest block and the enciphered body to a seekable device.
// The plain body is indexPart (check text, index lines, 0xFF) followed by
// the rest of `members`, which must already end with the padding.
bool WriteSafeArchiveData(QIODevice &out, const QByteArray &header, const QByteArray &indexPart,
                          QIODevice &members, const QString &key);

} // namespace vantix
