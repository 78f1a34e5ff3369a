#pragma once

#include "exchange/import_sources/text_source.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>

#include <functional>

namespace vantix {
class WholeFileWriter;
}

// A permit file read a piece at a time, never held whole: what tells that
// it changed since it was read, its lines by bytes in its encoding, and the
// file without the records taken out of it, read or written through.
namespace vantix::exchange {

inline constexpr qint64 kPermitPieceBytes = 64 * 1024;

// A file as it was read: its size and a hash of its bytes, so that a
// second read, in this run or a later one, finds the same bytes or not:
// SHA-256 chained over its pieces of kPermitPieceBytes from its start (each
// piece hashed after the hash of those before it).
struct FileStamp
{
    qint64 size = 0;
    QByteArray digest;

    void add(QByteArrayView piece);
    // The digest in hex, as it is recorded.
    QString hex() const;
    bool operator==(const FileStamp &) const = default;
};
// The stamp of bytes in memory, as reading them from a device gives it.
FileStamp StampOf(QByteArrayView bytes);

// The stamp of the device's bytes, read from its start; false when a read
// failed.
bool ReadStamp(QIODevice &device, FileStamp *stamp);

// Fills into with the next kPermitPieceBytes of the device, fewer only at
// its end; the bytes read, -1 when a read failed.
qint64 ReadPermitPiece(QIODevice &device, char *into);

// Bytes of a file from one offset up to another.
struct ByteRange
{
    qint64 from = 0;
    qint64 to = 0;
};

// One line of a text file: its text up to the line end, and the whole line
// with its end, as offsets in the file.
struct ByteLine
{
    qint64 from = 0;
    qint64 textEnd = 0;
    qint64 to = 0;
};

// Reads the device from its start a piece at a time and hands over each
// line after textStart, with its text's bytes. CR LF, CR or LF ends a line:
// bytes of their own in UTF-8 and Windows-1252 (never part of another
// character), code units in UTF-16 (never half of a surrogate pair), so
// that each line decodes alone as it does within the whole text; an odd
// last byte stays with the last line. False from take stops the reading.
// The stamp of the bytes read in *stamp; false when a read failed.
using TakeByteLine = std::function<bool(const ByteLine &line, QByteArrayView text)>;
bool ReadByteLines(QIODevice &device, TextEncoding encoding, qint64 textStart, FileStamp *stamp,
                   const TakeByteLine &take);

// The ranges of a file of the size outside the ranges taken (ascending,
// apart).
QList<ByteRange> KeptRanges(qint64 size, const QList<ByteRange> &taken);

// A file's bytes in the kept ranges, read as one device of their own
// (read-only, seekable; open it unbuffered) from the file, which stays
// open beside it.
class KeptBytesDevice final : public QIODevice
{
public:
    KeptBytesDevice(QIODevice &file, const QList<ByteRange> &kept);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_file;
    QList<ByteRange> m_kept;
    qint64 m_size = 0;
    // The range being read and the kept bytes before it.
    qsizetype m_index = 0;
    qint64 m_before = 0;
    // The piece of the file last read.
    QByteArray m_window;
    qint64 m_windowAt = 0;
    qint64 m_windowSize = 0;
};

// Reads the file from its start a piece at a time into *stamp and writes
// its bytes in the kept ranges to the open writer; false when a read or a
// write failed.
bool WriteKeptBytes(QIODevice &file, const QList<ByteRange> &kept, WholeFileWriter &writer, FileStamp *stamp);

} // namespace vantix::exchange
