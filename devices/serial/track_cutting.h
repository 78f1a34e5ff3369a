#pragma once

#include "devices/serial/ifc_definition.h"

#include <QString>

#include <array>

// Finding a device's markers in what it sent and cutting tracks out of a
// message. Every text holds one byte per char (Windows-1252), and an empty
// marker is never found.
namespace vantix::devices {

using Tracks = std::array<QString, 3>;

bool HasMarker(const QString &text, const QString &marker, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The text after the first start marker and before the first stop marker
// that follows it; "" when either is empty or not found.
QString TextBetweenMarkers(const QString &text, const QString &start, const QString &stop, Qt::CaseSensitivity cs);

// The buffer after a chunk arrived. A start marker that ends inside the
// chunk (also one that began at the end of the buffer) begins a new
// message: the buffer then keeps only from that marker on.
QString AppendChunk(const QString &buffer, const QString &chunk, const QString &start);

// Each track between its markers, ignoring case; with useFlags only the
// tracks the device delivers.
Tracks CutMarkedTracks(const QString &message, const IfcDefinition &definition, bool useFlags);
// By position, with case: track 1 from "StartID1" to "StopID1", track 2
// from "StartID" to the next "StopID1", track 3 from "StartID3" to "StopID3".
Tracks CutPositionalTracks(const QString &message, const IfcDefinition &definition);
// The three tracks joined by TAB, as handed to a data callback.
QString JoinTracks(const Tracks &tracks);

// A text of 1 to 16 hexadecimal digits written in decimal; "" for any
// other text.
QString HexToDecimalText(const QString &hex);

// What a device with a "Timer:" stop sends as one message: for "Mag" one
// track, for other types the text between "StartID" and "StopID".
QString CutTimedMessage(const QString &message, const IfcDefinition &definition);

} // namespace vantix::devices
