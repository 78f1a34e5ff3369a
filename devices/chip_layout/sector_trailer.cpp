/*
 * Validates a sector trailer in three forms (the three attribute texts of a layout sector, a raw
 * 16-byte block, or that block as 32 hex digits) and turns a fault into a message in English or
 * Swedish. Every path ends in AccessBytesValid, which compares each access nibble with the
 * inverted copy stored beside it.
 */
#include "devices/chip_layout/sector_trailer.h"

#include "devices/chip_layout/chip_hex.h"
#include "foundation/language/language.h"

namespace vantix::devices {

bool AccessBytesValid(const QByteArray &accessBytes)
{
    // Fewer than three bytes is invalid; a fourth byte, if present, is never read.
    if (accessBytes.size() < 3)
        return false;
    const auto b6 = quint8(accessBytes[0]);
    const auto b7 = quint8(accessBytes[1]);
    const auto b8 = quint8(accessBytes[2]);
    // Byte 7's high nibble holds C1, and byte 8's low and high nibbles hold C2 and C3; each must
    // equal the complement of its partner nibble in byte 6 or byte 7. Example: FF 07 80 gives
    // C1=0, C2=0, C3=8, so both nibbles of byte 6 must be F and byte 7's low nibble must be 7, and
    // they are.
    const int c1 = b7 >> 4;
    const int c2 = b8 & 0x0F;
    const int c3 = b8 >> 4;
    return (b6 & 0x0F) == (~c1 & 0x0F) && (b6 >> 4) == (~c2 & 0x0F) && (b7 & 0x0F) == (~c3 & 0x0F);
}

TrailerFault CheckTrailerTexts(const QString &keyA, const QString &access, const QString &keyB)
{
    // All three presence checks run before any format check, so an empty key B is reported ahead
    // of a malformed key A.
    if (keyA.isEmpty())
        return TrailerFault::MissingKeyA;
    if (access.isEmpty())
        return TrailerFault::MissingAccess;
    if (keyB.isEmpty())
        return TrailerFault::MissingKeyB;
    if (keyA.size() != kKeySize * 2 || !IsHexText(keyA))
        return TrailerFault::BadKeyA;
    if (access.size() != kAccessSize * 2 || !IsHexText(access))
        return TrailerFault::BadAccess;
    if (keyB.size() != kKeySize * 2 || !IsHexText(keyB))
        return TrailerFault::BadKeyB;
    // The access bits are decoded only after every format check passes; the general-purpose fourth
    // byte is not checked.
    return AccessBytesValid(HexToBytes(access)) ? TrailerFault::None : TrailerFault::AccessBits;
}

TrailerFault CheckTrailerBlock(const QByteArray &block)
{
    if (block.size() != kTrailerSize)
        return TrailerFault::BadBlock;
    // The access bytes sit right after the six bytes of key A, at offsets 6 to 8.
    return AccessBytesValid(block.mid(kKeySize, 3)) ? TrailerFault::None : TrailerFault::AccessBits;
}

TrailerFault CheckTrailerHex(const QString &blockHex)
{
    const auto bytes = StrictHexToBytes(blockHex);
    // Hex that does not decode strictly is reported as a bad block, the same as a wrong length.
    if (!bytes)
        return TrailerFault::BadBlock;
    return CheckTrailerBlock(*bytes);
}

QString TrailerFaultText(TrailerFault fault, const QString &sector)
{
    switch (fault) {
    case TrailerFault::None:
        return {};
    case TrailerFault::MissingKeyA:
        return TranslateFmt("Sector %s has no key A.", "Sektor %s saknar nyckel A.", {sector});
    case TrailerFault::MissingAccess:
        return TranslateFmt("Sector %s has no access bits (AC).", "Sektor %s saknar åtkomstbitar (AC).",
                            {sector});
    case TrailerFault::MissingKeyB:
        return TranslateFmt("Sector %s has no key B.", "Sektor %s saknar nyckel B.", {sector});
    case TrailerFault::BadKeyA:
        return TranslateFmt("Key A of sector %s is not 12 hex digits.",
                            "Nyckel A i sektor %s är inte 12 hexadecimala siffror.", {sector});
    case TrailerFault::BadAccess:
        return TranslateFmt("The access bits (AC) of sector %s are not 8 hex digits.",
                            "Åtkomstbitarna (AC) i sektor %s är inte 8 hexadecimala siffror.", {sector});
    case TrailerFault::BadKeyB:
        return TranslateFmt("Key B of sector %s is not 12 hex digits.",
                            "Nyckel B i sektor %s är inte 12 hexadecimala siffror.", {sector});
    case TrailerFault::AccessBits:
        return TranslateFmt("The access bits (AC) of sector %s are not valid and would lock the sector.",
                            "Åtkomstbitarna (AC) i sektor %s är ogiltiga och skulle låsa sektorn.", {sector});
    case TrailerFault::BadBlock:
        return TranslateFmt("The trailer block of sector %s is not 16 bytes.",
                            "Trailerblocket i sektor %s är inte 16 byte.", {sector});
    }
    // Reached only for a value outside the listed cases, which gets an empty message like None.
    return {};
}

} // namespace vantix::devices
