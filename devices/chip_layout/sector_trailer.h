#pragma once

#include <QByteArray>
#include <QString>

// The one check of a Mifare Classic sector trailer (block 3: key A, the
// access bytes with the general-purpose byte, key B). A trailer written
// with wrong access bytes locks its sector for good, so every path that
// writes block 3 asks here first: the write plan of a chip layout and the
// reader layer's block-3 write.
namespace vantix::devices {

inline constexpr qsizetype kTrailerSize = 16;
inline constexpr qsizetype kKeySize = 6;
inline constexpr qsizetype kAccessSize = 4; // three access bytes, one general-purpose byte
inline constexpr char kTransportTrailer[] = "FFFFFFFFFFFFFF078069FFFFFFFFFFFF";

enum class TrailerFault {
    None,
    MissingKeyA,
    MissingAccess,
    MissingKeyB,
    BadKeyA,    // not exactly 12 hex digits
    BadAccess,  // not exactly 8 hex digits
    BadKeyB,    // not exactly 12 hex digits
    AccessBits, // the access bytes lack their inverted copy
    BadBlock,   // block 3 is not 16 bytes (32 hex digits)
};

// Whether the three access bytes (the first three of bytes) carry every
// access bit both plain and inverted: byte 6 = ~C2 | ~C1, byte 7 = C1 | ~C3,
// byte 8 = C3 | C2 (high | low nibble).
bool AccessBytesValid(const QByteArray &accessBytes);

// The trailer as the attribute texts of a sector resolved (empty = absent).
TrailerFault CheckTrailerTexts(const QString &keyA, const QString &access, const QString &keyB);
// A block 3 about to be written: 16 bytes with valid access bytes.
TrailerFault CheckTrailerBlock(const QByteArray &block);
// The same as 32 hex digits.
TrailerFault CheckTrailerHex(const QString &blockHex);

// The message for a fault; sector is the sector's number (may be empty).
QString TrailerFaultText(TrailerFault fault, const QString &sector);

} // namespace vantix::devices
