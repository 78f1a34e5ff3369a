#include "exchange/permit_import/permit_file_stream.h"

#include "foundation/files/whole_file.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace vantix::exchange {

namespace {

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LittleEndian || encoding == TextEncoding::Utf16BigEndian;
}

// Where the line that begins at from ends: its text end and its end, or
// nothing while the bytes end before it does and more are to come. No line
// end comes before *searched, where the search goes on; it is left where
// the next search is to go on.
std::optional<std::pair<qsizetype, qsizetype>> lineEnd(QByteArrayView bytes, qsizetype from, qsizetype *searched,
                                                         TextEncoding encoding, bool atEnd)
{
    const qsizetype size = bytes.size();
    if (!isUtf16(encoding)) {
        qsizetype end = std::max(from, *searched);
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        *searched = end;
        if (end == size)
            return atEnd ? std::optional(std::pair(size, size)) : std::nullopt;
        if (bytes[end] == '\n')
            return std::pair(end, end + 1);
        if (end + 1 < size)
            return std::pair(end, end + (bytes[end + 1] == '\n' ? 2 : 1));
        return atEnd ? std::optional(std::pair(end, end + 1)) : std::nullopt;
    }
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const bool bigEndian = encoding == TextEncoding::Utf16BigEndian;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        return bigEndian ? char16_t(data[i] << 8 | data[i + 1]) : char16_t(data[i + 1] << 8 | data[i]);
    };
    const qsizetype units = from + (size - from) / 2 * 2;
    qsizetype end = std::max(from, *searched);
    while (end < units && unitAt(end) != u'\r' && unitAt(end) != u'\n')
        end += 2;
    *searched = end;
    if (end == units)
        return atEnd ? std::optional(std::pair(size, size)) : std::nullopt;
    if (unitAt(end) == u'\n')
        return std::pair(end, end + 2);
    if (end + 4 <= units)
        return std::pair(end, end + (unitAt(end + 2) == u'\n' ? 4 : 2));
    return atEnd ? std::optional(std::pair(end, end + 2)) : std::nullopt;
}

} // namespace

void FileStamp::add(QByteArrayView piece)
{
    // The end of a file read in pieces may come as an empty one.
    if (piece.isEmpty())
        return;
    size += piece.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(digest);
    hash.addData(piece);
    digest = hash.result();
}

QString FileStamp::hex() const
{
    return QString::fromLatin1(digest.toHex());
}

FileStamp StampOf(QByteArrayView bytes)
{
    FileStamp stamp;
    for (qsizetype at = 0; at < bytes.size(); at += kPermitPieceBytes)
        stamp.add(bytes.sliced(at, std::min<qsizetype>(kPermitPieceBytes, bytes.size() - at)));
    return stamp;
}

qint64 ReadPermitPiece(QIODevice &device, char *into)
{
    qint64 got = 0;
    while (got < kPermitPieceBytes) {
        const qint64 read = device.read(into + got, kPermitPieceBytes - got);
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += read;
    }
    return got;
}

bool ReadStamp(QIODevice &device, FileStamp *stamp)
{
    *stamp = {};
    if (!device.seek(0))
        return false;
    QByteArray piece(kPermitPieceBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 read = ReadPermitPiece(device, piece.data());
        if (read < 0)
            return false;
        stamp->add(QByteArrayView(piece.constData(), read));
        if (read < kPermitPieceBytes)
            return true;
    }
}

bool ReadByteLines(QIODevice &device, TextEncoding encoding, qint64 textStart, FileStamp *stamp,
                   const TakeByteLine &take)
{
    *stamp = {};
    if (!device.seek(0))
        return false;
    // The bytes from the start of the line being read; a line longer than
    // a piece grows them.
    QByteArray held;
    held.reserve(2 * kPermitPieceBytes);
    qint64 heldAt = 0; // the offset of held's first byte in the file
    qsizetype from = qsizetype(textStart);
    qsizetype searched = from; // no line end between from and here
    QByteArray piece(kPermitPieceBytes, Qt::Uninitialized);
    for (bool atEnd = false; !atEnd;) {
        const qint64 read = ReadPermitPiece(device, piece.data());
        if (read < 0)
            return false;
        stamp->add(QByteArrayView(piece.constData(), read));
        atEnd = read < kPermitPieceBytes;
        // A line longer than the room held is made room for once, up to
        // the end of the file at most, rather than grown and copied piece by
        // piece.
        if (held.size() + read > held.capacity())
            held.reserve(std::max({held.size() + read, 2 * kPermitPieceBytes, qsizetype(device.size() - heldAt)}));
        held.append(piece.constData(), read);
        while (from < held.size()) {
            const auto end = lineEnd(held, from, &searched, encoding, atEnd);
            if (!end)
                break;
            const ByteLine line{heldAt + from, heldAt + end->first, heldAt + end->second};
            if (!take(line, QByteArrayView(held).sliced(from, end->first - from)))
                return true;
            from = end->second;
        }
        // What is left of the line goes to the front of the room, which
        // stays as it was.
        std::memmove(held.data(), held.constData() + from, size_t(held.size() - from));
        held.truncate(held.size() - from);
        heldAt += from;
        searched = std::max<qsizetype>(searched - from, 0);
        from = 0;
    }
    return true;
}

QList<ByteRange> KeptRanges(qint64 size, const QList<ByteRange> &taken)
{
    QList<ByteRange> kept;
    qint64 at = 0;
    for (const ByteRange &range : taken) {
        if (range.from > at)
            kept.append({at, range.from});
        at = range.to;
    }
    if (at < size)
        kept.append({at, size});
    return kept;
}

KeptBytesDevice::KeptBytesDevice(QIODevice &file, const QList<ByteRange> &kept)
    : m_file(file)
    , m_kept(kept)
    , m_window(kPermitPieceBytes, Qt::Uninitialized)
{
    for (const ByteRange &range : m_kept)
        m_size += range.to - range.from;
}

qint64 KeptBytesDevice::readData(char *data, qint64 maxSize)
{
    qint64 at = pos();
    if (at < m_before) {
        m_index = 0;
        m_before = 0;
    }
    qint64 done = 0;
    while (done < maxSize && m_index < m_kept.size()) {
        const ByteRange &range = m_kept[m_index];
        const qint64 length = range.to - range.from;
        if (at >= m_before + length) {
            m_before += length;
            ++m_index;
            continue;
        }
        // The file is read a piece at a time, not a range at a time: most
        // ranges are a line or two.
        const qint64 offset = range.from + (at - m_before);
        if (offset < m_windowAt || offset >= m_windowAt + m_windowSize) {
            const qint64 read = m_file.seek(offset) ? ReadPermitPiece(m_file, m_window.data()) : -1;
            if (read <= 0)
                return done > 0 || read == 0 ? done : -1;
            m_windowAt = offset;
            m_windowSize = read;
        }
        const qint64 copied = std::min({maxSize - done, range.to - offset, m_windowAt + m_windowSize - offset});
        std::memcpy(data + done, m_window.constData() + (offset - m_windowAt), size_t(copied));
        done += copied;
        at += copied;
    }
    return done;
}

bool WriteKeptBytes(QIODevice &file, const QList<ByteRange> &kept, WholeFileWriter &writer, FileStamp *stamp)
{
    *stamp = {};
    if (!file.seek(0))
        return false;
    QByteArray piece(kPermitPieceBytes, Qt::Uninitialized);
    QByteArray out;
    out.reserve(kPermitPieceBytes);
    qint64 pieceAt = 0;
    auto range = kept.cbegin();
    for (bool atEnd = false; !atEnd;) {
        const qint64 read = ReadPermitPiece(file, piece.data());
        if (read < 0)
            return false;
        stamp->add(QByteArrayView(piece.constData(), read));
        atEnd = read < kPermitPieceBytes;
        // The kept bytes of the piece, written at once.
        const qint64 pieceEnd = pieceAt + read;
        out.clear();
        while (range != kept.cend() && range->from < pieceEnd) {
            const qint64 from = std::max(range->from, pieceAt);
            const qint64 to = std::min(range->to, pieceEnd);
            if (to > from)
                out.append(piece.constData() + (from - pieceAt), to - from);
            if (range->to > pieceEnd)
                break;
            ++range;
        }
        if (!out.isEmpty() && !writer.write(out))
            return false;
        pieceAt = pieceEnd;
    }
    return true;
}

} // namespace vantix::exchange
