/*
 * Builds small in-memory metafiles for the tests: an EMF and a placeable WMF, each filling a
 * widthPx by heightPx frame with one solid colour and no outline. Both functions first write the
 * drawing records into their own little-endian buffer, because each header must hold a size that
 * counts the records. Only then do they write the header and append the records.
 */
#include "tests/layout/metafile_bytes.h"

#include <QDataStream>
#include <QIODevice>

namespace vantix::test {
namespace {

quint32 ColorRef(QRgb c)
{
    // COLORREF values put red in the low byte and blue in the third byte; alpha is dropped.
    return quint32(qRed(c)) | (quint32(qGreen(c)) << 8) | (quint32(qBlue(c)) << 16);
}

} // namespace

QByteArray MakeEmf(int widthPx, int heightPx, QRgb fill)
{
    QByteArray records;
    QDataStream r(&records, QIODevice::WriteOnly);
    r.setByteOrder(QDataStream::LittleEndian);
    // EMR_CREATEBRUSHINDIRECT: handle 1, solid, colour
    r << quint32(39) << quint32(24) << quint32(1) << quint32(0) << ColorRef(fill) << quint32(0);
    // EMR_SELECTOBJECT brush 1, then the stock NULL_PEN
    r << quint32(37) << quint32(12) << quint32(1);
    r << quint32(37) << quint32(12) << quint32(0x80000008);
    // EMR_RECTANGLE over the whole frame (one more, since the null pen leaves the edge)
    r << quint32(43) << quint32(24) << qint32(0) << qint32(0) << qint32(widthPx + 1) << qint32(heightPx + 1);
    // EMR_EOF
    r << quint32(14) << quint32(20) << quint32(0) << quint32(16) << quint32(20);

    // The file size counts the 88-byte header written below plus every record.
    const quint32 total = 88 + quint32(records.size());
    QByteArray out;
    QDataStream h(&out, QIODevice::WriteOnly);
    h.setByteOrder(QDataStream::LittleEndian);
    h << quint32(1) << quint32(88);
    // Bounds are inclusive, hence width - 1; the frame is in hundredths of a millimetre at 96 dpi,
    // so 400 pixels give 400 * 2540 / 96 = 10583.
    h << qint32(0) << qint32(0) << qint32(widthPx - 1) << qint32(heightPx - 1);                 // bounds
    h << qint32(0) << qint32(0) << qint32(widthPx * 2540 / 96) << qint32(heightPx * 2540 / 96); // frame
    h << quint32(0x464D4520) << quint32(0x10000) << total << quint32(6);
    h << quint16(2) << quint16(0) << quint32(0) << quint32(0) << quint32(0);
    h << qint32(960) << qint32(960) << qint32(254) << qint32(254); // 96 dpi reference device
    out.append(records);
    return out;
}

QByteArray MakePlaceableWmf(int widthPx, int heightPx, QRgb fill)
{
    QByteArray records;
    QDataStream r(&records, QIODevice::WriteOnly);
    r.setByteOrder(QDataStream::LittleEndian);
    r << quint32(5) << quint16(0x020B) << qint16(0) << qint16(0);                     // SETWINDOWORG
    // The window extent takes height before width, as the rectangle below does, and the rectangle
    // runs one unit past the frame so the null pen leaves no gap.
    r << quint32(5) << quint16(0x020C) << qint16(heightPx) << qint16(widthPx);        // SETWINDOWEXT
    r << quint32(7) << quint16(0x02FC) << quint16(0) << ColorRef(fill) << quint16(0); // CREATEBRUSHINDIRECT
    r << quint32(4) << quint16(0x012D) << quint16(0);                                 // SELECTOBJECT 0
    r << quint32(8) << quint16(0x02FA) << quint16(5) << qint16(0) << qint16(0) << quint32(0); // null pen
    r << quint32(4) << quint16(0x012D) << quint16(1); // SELECTOBJECT 1
    r << quint32(7) << quint16(0x041B) << qint16(heightPx + 1) << qint16(widthPx + 1) << qint16(0)
      << qint16(0);                // RECTANGLE
    r << quint32(3) << quint16(0); // EOF

    QByteArray out;
    QDataStream h(&out, QIODevice::WriteOnly);
    h.setByteOrder(QDataStream::LittleEndian);
    // The placeable header stores the size and 96 units per inch, and its checksum is the XOR of
    // these ten words.
    const quint16 words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, quint16(widthPx), quint16(heightPx), 96, 0, 0};
    quint16 checksum = 0;
    for (quint16 w : words) {
        h << w;
        checksum ^= w;
    }
    h << checksum;
    // The standard header's size field is in 16-bit words and counts the header's own 18 bytes
    // plus the records.
    const quint32 sizeWords = (18 + quint32(records.size())) / 2;
    h << quint16(1) << quint16(9) << quint16(0x0300) << sizeWords << quint16(2) << quint32(8) << quint16(0);
    out.append(records);
    return out;
}

} // namespace vantix::test
