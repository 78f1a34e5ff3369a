/*
 * Cuts track data out of what a serial device sent, using the start and stop markers of an
 * IfcDefinition. AppendChunk keeps a receive buffer lined up on the latest start marker, and
 * TextBetweenMarkers does the basic cut. CutMarkedTracks, CutPositionalTracks and CutTimedMessage
 * apply that cut per track in different ways, and JoinTracks formats the result.
 */
#include "devices/serial/track_cutting.h"

#include "foundation/text/text_utils.h"

namespace vantix::devices {

namespace {

// The text of a "Mag" device in timed mode: one track, found by the first
// start marker given.
QString cutTimedMagTrack(const QString &message, const IfcDefinition &d)
{
    // The first track with a non-empty start marker decides the result; later tracks are not
    // looked at.
    constexpr int order[] = {0, 1, 2};
    for (const int t : order) {
        const QString &start = d.startId[t];
        if (start.isEmpty())
            continue;
        qsizetype at = message.indexOf(start, 0, Qt::CaseInsensitive);
        // When the marker is absent, track 3 gives the whole message while tracks 1 and 2 give "".
        if (at < 0)
            return t == 2 ? message : QString();
        at += start.size();
        if (t == 2) {
            // A repeated track 3 marker: the data follow the second one.
            const qsizetype again = message.indexOf(start, at, Qt::CaseInsensitive);
            if (again >= 0)
                at = again + start.size();
        }
        const QString &stop = d.stopId[t];
        // With no stop marker, or one that is not found, the result is "".
        const qsizetype end = stop.isEmpty() ? -1 : message.indexOf(stop, at, Qt::CaseInsensitive);
        return end < 0 ? QString() : message.mid(at, end - at);
    }
    // When no track has a start marker, the whole message is returned.
    return message;
}

} // namespace

bool HasMarker(const QString &text, const QString &marker, Qt::CaseSensitivity cs)
{
    return !marker.isEmpty() && text.contains(marker, cs);
}

QString TextBetweenMarkers(const QString &text, const QString &start, const QString &stop, Qt::CaseSensitivity cs)
{
    if (start.isEmpty() || stop.isEmpty())
        return {};
    const qsizetype at = text.indexOf(start, 0, cs);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    const qsizetype end = text.indexOf(stop, from, cs);
    return end < 0 ? QString() : text.mid(from, end - from);
}

QString AppendChunk(const QString &buffer, const QString &chunk, const QString &start)
{
    const QString joined = buffer + chunk;
    if (start.isEmpty())
        return joined;
    // The search starts start.size()-1 characters before the end of the old buffer, so a marker
    // split across chunks is still found. For example, buffer "xx;" plus chunk "%1" with start
    // ";%" searches from index 2 and gives ";%1". Markers lying wholly in the old buffer are
    // skipped, and the match is case-sensitive.
    const qsizetype windowStart = qMax<qsizetype>(0, buffer.size() - (start.size() - 1));
    const qsizetype at = joined.indexOf(start, windowStart);
    return at < 0 ? joined : joined.mid(at);
}

Tracks CutMarkedTracks(const QString &message, const IfcDefinition &d, bool useFlags)
{
    Tracks tracks;
    // With useFlags, a track the definition does not deliver stays "".
    for (int t = 0; t < 3; ++t)
        if (!useFlags || d.canTrack[t])
            tracks[t] = TextBetweenMarkers(message, d.startId[t], d.stopId[t], Qt::CaseInsensitive);
    return tracks;
}

Tracks CutPositionalTracks(const QString &message, const IfcDefinition &d)
{
    // Track 2 ends at track 1's stop marker here; stopId[1] is not used.
    return {TextBetweenMarkers(message, d.startId[0], d.stopId[0], Qt::CaseSensitive),
            TextBetweenMarkers(message, d.startId[1], d.stopId[0], Qt::CaseSensitive),
            TextBetweenMarkers(message, d.startId[2], d.stopId[2], Qt::CaseSensitive)};
}

QString JoinTracks(const Tracks &tracks)
{
    return tracks[0] + kTab + tracks[1] + kTab + tracks[2];
}

QString HexToDecimalText(const QString &hex)
{
    // Up to 16 hex digits fit in quint64, so longer texts are refused rather than overflowing. For
    // example, "FF" or "ff" gives "255".
    if (hex.isEmpty() || hex.size() > 16)
        return {};
    quint64 value = 0;
    for (const QChar c : hex) {
        // The < 128 check keeps out non-ASCII digits that isDigit accepts.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : c.toLower() >= QChar('a') && c.toLower() <= QChar('f') ? c.toLower().unicode() - 'a' + 10
                                                                                   : -1;
        if (digit < 0)
            return {};
        value = value * 16 + quint64(digit);
    }
    return QString::number(value);
}

QString CutTimedMessage(const QString &message, const IfcDefinition &d)
{
    if (d.isType("Mag"))
        return cutTimedMagTrack(message, d);
    // The cut is case-sensitive, and each marker is optional. For example, start ";" and stop "?"
    // on "x;123?y" give "123", and a missing marker leaves that side uncut.
    QString text = message;
    const QString &start = d.startId[1];
    if (const qsizetype at = start.isEmpty() ? -1 : text.indexOf(start); at >= 0)
        text = text.mid(at + start.size());
    const QString &stop = d.stopId[1];
    if (const qsizetype end = stop.isEmpty() ? -1 : text.indexOf(stop); end >= 0)
        text = text.left(end);
    return text;
}

} // namespace vantix::devices
