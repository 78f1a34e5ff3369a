/*
 * Encodes one magnetic track as a raw block: frames the text with the track's start sentinel and
 * "?". It maps each character into the track's code range with odd parity, then appends a
 * longitudinal check character.
 */
#include "devices/mag_encoder/mag_track_blocks.h"

#include <bit>

namespace vantix::devices {

namespace {

struct TrackCode
{
    char sentinel;
    int first;     // lowest character of the set
    int last;      // highest character of the set
    // Bit 6 for the 6-bit codes of track 1, bit 4 for the 4-bit codes of tracks 2 and 3.
    int parityBit; // set or flipped for odd parity
};

constexpr TrackCode kAlpha{'%', 32, 95, 0x40};
constexpr TrackCode kNumeric{';', 48, 63, 0x10};

int withOddParity(int code, int parityBit)
{
    // Adds the parity bit only when the code has an even number of one bits, e.g. 15 (four bits)
    // on the numeric set becomes 31, while 11 (three bits) stays 11.
    return std::popcount(unsigned(code)) % 2 == 0 ? code ^ parityBit : code;
}

} // namespace

std::optional<QByteArray> RawTrackBlock(int track, const QString &data)
{
    if (data.isEmpty())
        return QByteArray(1, '\0');
    const TrackCode &set = track == 1 ? kAlpha : kNumeric;
    const QString text = data == QLatin1String(" ") ? QString() : data;
    if (text.size() + 3 > 255)
        return std::nullopt;
    const QString framed = QChar(set.sentinel) + (track == 1 ? text.toUpper() : text) + QChar('?');
    QByteArray block;
    block += char(text.size() + 3);
    int check = 0;
    for (const QChar ch : framed) {
        const int c = ch.unicode();
        if (c < set.first || c > set.last)
            return std::nullopt;
        block += char(withOddParity(c - set.first, set.parityBit));
        // The check XORs c - 32 of every framed character, sentinels included, whatever the track.
        // For track 2 data "1" the bytes are 4, 11, 1, 31 and the check 27 ^ 17 ^ 31 = 21, which
        // already has odd parity.
        check ^= c - 32;
    }
    block += char(withOddParity(check, set.parityBit));
    return block;
}

} // namespace vantix::devices
