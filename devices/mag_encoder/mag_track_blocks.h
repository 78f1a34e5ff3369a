#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Raw magnetic track blocks (character sets and odd parity of ISO/IEC 7811)
// for encoders that take the bits of a track rather than its text.
namespace vantix::devices {

// Track 1 (1) or tracks 2 and 3 (2, 3): a length byte of data length + 3,
// the start sentinel ("%" or ";"), the data and "?" as parity codes, and the
// longitudinal check character. An empty track is the single byte 0, a
// track of one blank a block of empty data. Nothing when a character has no
// code on that track (track 1: blank to "_" after upper-casing; tracks 2
// and 3: "0" to "?") or the block would not fit its length byte.
std::optional<QByteArray> RawTrackBlock(int track, const QString &data);

} // namespace vantix::devices
