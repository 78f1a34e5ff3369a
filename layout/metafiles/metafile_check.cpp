/*
 * Checks EMF and WMF bytes before either is handed to a converting library, so that every size,
 * offset and count a file states is known to lie inside the data. EmfIsSound walks the EMF records
 * from the header to EMR_EOF and gives each one to recordIsSound, which first compares it against
 * a fixed minimum size and then checks its internal arrays through the MetafileRecord bounds
 * readers. WmfIsSound walks the WMF record sizes against the header, and at the end record it
 * passes the file to WmfDrawsWithinItsExtent. That function first gathers the picture's stated
 * extent (WmfOwnExtent), then tests each record's points against a margin around it
 * (WmfRecordWithin).
 */
#include "layout/metafiles/metafile_check.h"

#include <QtEndian>

#include <algorithm>

namespace vantix::layout {
namespace {

// One record: its bytes and its stated size (already checked to lie
// inside the data). Offsets are counted from the record's first byte.
class MetafileRecord
{
public:
    MetafileRecord(const char *data, quint32 size)
        : m_data(data)
        , m_size(size)
    {}
    quint32 size() const { return m_size; }
    // Reads only inside the record; 0 beyond it (the minimum sizes below
    // make that case a refused record before any field is used).
    quint32 u32(qint64 at) const
    {
        // A read that would run past the record gives 0 instead of touching other bytes, so a
        // field outside a short record reads as an empty count or offset.
        return at >= 0 && at + 4 <= m_size ? qFromLittleEndian<quint32>(m_data + at) : 0;
    }
    qint32 i32(qint64 at) const { return qint32(u32(at)); }
    quint8 u8(qint64 at) const { return at >= 0 && at < m_size ? quint8(m_data[at]) : 0; }
    quint16 u16(qint64 at) const
    {
        return at >= 0 && at + 2 <= m_size ? qFromLittleEndian<quint16>(m_data + at) : 0;
    }
    // offset and length as stated, in 64 bits so that no sum wraps.
    bool holds(qint64 offset, qint64 length) const
    {
        // Written as length <= size - offset rather than offset + length <= size. For example,
        // offset 8 and length 0xFFFFFFF8 in a 100-byte record compares 0xFFFFFFF8 against 92 and
        // fails, with no sum that could wrap.
        return offset >= 0 && length >= 0 && offset <= qint64(m_size) && length <= qint64(m_size) - offset;
    }

private:
    const char *m_data;
    quint32 m_size;
};

enum EmfRecord : quint32 {
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolyLineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrEof = 14,
    EmrCreatePalette = 49,
    EmrSetPaletteEntries = 50,
    EmrPolyDraw = 56,
    EmrComment = 70,
    EmrFillRgn = 71,
    EmrFrameRgn = 72,
    EmrInvertRgn = 73,
    EmrPaintRgn = 74,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrMaskBlt = 78,
    EmrPlgBlt = 79,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolyLineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrPolyDraw16 = 92,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
    EmrPolyTextOutA = 96,
    EmrPolyTextOutW = 97,
    EmrDrawEscape = 105,
    EmrExtEscape = 106,
    EmrSmallTextOut = 108,
    EmrNamedEscape = 110,
    EmrSetIcmProfileA = 112,
    EmrSetIcmProfileW = 113,
    EmrAlphaBlend = 114,
    EmrTransparentBlt = 116,
    EmrGradientFill = 118,
    EmrColorMatchToTargetW = 121,
    EmrCreateColorSpaceW = 122,
};

// The size of the fixed part of a record, before any array it carries;
// 8 (type and size) for records without fields.
quint32 minimumSize(quint32 type)
{
    switch (type) {
    case EmrHeader:
        return 88;
    case 2: case 3: case 4: case 5: case 6: // poly records: bounds, count
    case 85: case 86: case 87: case 88: case 89:
    case EmrPolyDraw: case EmrPolyDraw16:
        return 28;
    case EmrPolyPolyline: case EmrPolyPolygon: case EmrPolyPolyline16: case EmrPolyPolygon16:
        return 32;
    case 9: case 10: case 11: case 12: case 13: case 26: case 27: case 51: case 54: case 120:
        return 16;
    case EmrEof: case 15:
        return 20;
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 34: case 37:
    case 40: case 48: case 57: case 58: case 67: case 98: case 100: case 101: case 109: case 115:
    case EmrComment:
        return 12;
    case 23:
        return 32;
    case 29: case 30: case 31: case 32: case 39: case 42: case 43: case 53: case 62: case 63: case 64:
    case 111:
        return 24;
    case 35:
        return 32;
    case 36:
        return 36;
    case 38: case 41:
        return 28;
    case 44:
        return 32;
    case 45: case 46: case 47: case 55:
        return 40;
    case EmrCreatePalette:
        return 16;
    case EmrSetPaletteEntries:
        return 20;
    case EmrFillRgn:
        return 32;
    case EmrFrameRgn:
        return 40;
    case EmrInvertRgn: case EmrPaintRgn:
        return 28;
    case EmrExtSelectClipRgn:
        return 16;
    case EmrBitBlt:
        return 100;
    case EmrStretchBlt:
        return 108;
    case EmrMaskBlt:
        return 128;
    case EmrPlgBlt:
        return 140;
    case EmrSetDiBitsToDevice:
        return 76;
    case EmrStretchDiBits:
        return 80;
    case EmrExtCreateFontIndirectW:
        return 12 + 92; // handle and a LOGFONTW
    case EmrExtTextOutA: case EmrExtTextOutW:
        return 76;
    case EmrCreateMonoBrush: case EmrCreateDibPatternBrushPt:
        return 32;
    case EmrExtCreatePen:
        return 52;
    case EmrPolyTextOutA: case EmrPolyTextOutW:
        return 40;
    case EmrDrawEscape: case EmrExtEscape:
        return 16;
    case EmrSmallTextOut:
        return 36;
    case EmrNamedEscape:
        return 20;
    case EmrSetIcmProfileA: case EmrSetIcmProfileW:
        return 20;
    case EmrAlphaBlend: case EmrTransparentBlt:
        return 108;
    case EmrGradientFill:
        return 36;
    case EmrColorMatchToTargetW:
        return 24;
    default:
        return 8;
    }
}

// Largest side of a bitmap inside a metafile; larger ones are no real picture.
constexpr qint64 kMaxDibSide = 1 << 16;

// A device-independent bitmap stated by (offset, size) pairs: both parts
// inside the record, and the pixel rows and colour table inside their parts.
bool dibIsSound(const MetafileRecord &r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits)
{
    // A record with no bitmap states zero for both parts, and that case passes without any header
    // being read.
    if (cbBmi == 0 && cbBits == 0)
        return true; // no bitmap
    // The smallest bitmap header is 40 bytes, so a shorter info part cannot hold the fields read
    // below.
    if (!r.holds(offBmi, cbBmi) || !r.holds(offBits, cbBits) || cbBmi < 40)
        return false;
    const quint32 headerSize = r.u32(offBmi);
    const qint64 width = r.i32(offBmi + 4);
    const qint64 height = r.i32(offBmi + 8);
    const int bits = r.u16(offBmi + 14);
    const quint32 compression = r.u32(offBmi + 16);
    const quint32 used = r.u32(offBmi + 32);
    // A negative height marks a top-down bitmap, so only its magnitude is limited. A width of zero
    // or less is refused, and so is a height of zero.
    if (headerSize < 40 || headerSize > cbBmi || width <= 0 || width > kMaxDibSide || height == 0 ||
        height > kMaxDibSide || height < -kMaxDibSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    qint64 colours = 0;
    // Palette bitmaps carry a colour table with either the stated number of used colours or 2^bits
    // entries. An 8-bit bitmap with used 0 needs 256 four-byte entries, so the header (40) plus
    // 1024 must fit within cbBmi.
    if (bits <= 8)
        colours = used != 0 ? qint64(used) : (qint64(1) << bits);
    else if (compression == 3) // BI_BITFIELDS: three masks
        colours = 3;
    if (colours > 256 + 3 || qint64(headerSize) + colours * 4 > cbBmi)
        return false;
    if (compression == 0 || compression == 3) {
        // Rows are padded to a multiple of four bytes. For width 10 at 24 bits, (240 + 31) / 32 *
        // 4 = 32 bytes per row, so a height of -5 needs 160 bytes of pixel data.
        const qint64 stride = (width * bits + 31) / 32 * 4;
        return stride * (height < 0 ? -height : height) <= cbBits;
    }
    // Compressed bitmaps have no row size that could be checked here. Only the listed compression
    // codes are accepted, and any other code is refused.
    return compression == 1 || compression == 2 || compression == 4 || compression == 5;
}

// A string of `chars` characters of charBytes each at offset. The
// converter reads a count of 0 as "up to the terminating zero", which must
// then lie inside the record.
bool stringIsSound(const MetafileRecord &r, qint64 offset, qint64 chars, int charBytes)
{
    if (chars > 0)
        return r.holds(offset, chars * charBytes);
    // The scan steps one character at a time and stops at the first zero character. It fails if
    // the record ends before a zero character is found.
    for (qint64 at = offset; r.holds(at, charBytes); at += charBytes)
        if ((charBytes == 2 ? r.u16(at) : r.u8(at)) == 0)
            return true;
    return false;
}

// One EMRTEXT structure at `at`: its string and its spacing array.
bool textIsSound(const MetafileRecord &r, qint64 at, int charBytes)
{
    // An EMRTEXT is 40 bytes: its character count sits at +8, the string offset at +12, the
    // options at +16 and the spacing offset at +36. These offsets are counted from the start of
    // the record, not from the start of the EMRTEXT.
    if (!r.holds(at, 40))
        return false;
    const qint64 chars = r.u32(at + 8);
    const qint64 offString = r.u32(at + 12);
    const quint32 options = r.u32(at + 16);
    const qint64 offDx = r.u32(at + 36);
    if (!stringIsSound(r, offString, chars, charBytes))
        return false;
    // A spacing offset of 0 means the record carries no spacing array, so there is nothing more to
    // check.
    if (offDx == 0)
        return true;
    const qint64 perChar = (options & 0x2000) ? 8 : 4; // ETO_PDY: x and y
    return r.holds(offDx, chars * perChar);
}

// Region data (RGNDATAHEADER and its rectangles) of cbData bytes at `at`.
bool regionIsSound(const MetafileRecord &r, qint64 at, qint64 cbData)
{
    if (!r.holds(at, cbData))
        return false;
    if (cbData == 0)
        return true;
    // Region data that is not empty must hold at least the 32-byte header. The rectangle count is
    // read from +8 within that header, and each rectangle takes 16 bytes after it.
    if (cbData < 32)
        return false;
    const qint64 count = r.u32(at + 8);
    return count * 16 <= cbData - 32;
}

// EMF+ records inside a comment: each one within the comment's data.
bool emfPlusIsSound(const MetafileRecord &r, qint64 at, qint64 length)
{
    qint64 pos = 0;
    while (pos < length) {
        // Every EMF+ record needs 12 bytes for its type, size and data size. A shorter tail left
        // in the comment data makes the comment fail.
        if (length - pos < 12)
            return false;
        const qint64 size = r.u32(at + pos + 4);
        const qint64 dataSize = r.u32(at + pos + 8);
        // The size must be a non-zero multiple of four and must stay inside the remaining data, so
        // pos always moves forward and the loop ends.
        if (size < 12 || size % 4 != 0 || size > length - pos || dataSize > size - 12)
            return false;
        pos += size;
    }
    return true;
}

bool polyIsSound(const MetafileRecord &r, quint32 type)
{
    // The point count sits at +24 and the points start at +28. The 16-bit variants use 4-byte
    // points and the others use 8-byte points: for example, 3 points of type 2 need the record to
    // be at least 52 bytes.
    const qint64 count = r.u32(24);
    const bool small = type >= EmrPolyBezier16 && type <= EmrPolyLineTo16;
    return r.holds(28, count * (small ? 4 : 8));
}

bool polyPolyIsSound(const MetafileRecord &r, quint32 type)
{
    const qint64 polygons = r.u32(24);
    const qint64 points = r.u32(28);
    const bool small = type == EmrPolyPolyline16 || type == EmrPolyPolygon16;
    // The per-polygon counts follow the header at 32, and the points follow those counts.
    if (!r.holds(32, polygons * 4) || !r.holds(32 + polygons * 4, points * (small ? 4 : 8)))
        return false;
    // The holds check above limits the number of polygons to what the record can contain, so this
    // 64-bit sum of 32-bit counts cannot overflow.
    qint64 sum = 0;
    for (qint64 i = 0; i < polygons; ++i)
        sum += r.u32(32 + i * 4);
    // The counts may add up to fewer points than the array holds, but never to more.
    return sum <= points;
}

bool headerIsSound(const MetafileRecord &r)
{
    // The description is read whenever its offset is set.
    const qint64 descriptionChars = r.u32(60);
    const qint64 offDescription = r.u32(64);
    // A set description offset must point past the 88-byte fixed header. A description length with
    // no offset is refused as well.
    if (offDescription != 0 && (offDescription < 88 || !stringIsSound(r, offDescription, descriptionChars, 2)))
        return false;
    if (offDescription == 0 && descriptionChars != 0)
        return false;
    // The pixel-format fields exist only in headers of at least 100 bytes. In a shorter header
    // those fields are not read at all.
    if (r.size() >= 100) {
        const qint64 cbPixelFormat = r.u32(88);
        const qint64 offPixelFormat = r.u32(92);
        if (cbPixelFormat != 0 && (offPixelFormat < 100 || !r.holds(offPixelFormat, cbPixelFormat)))
            return false;
    }
    return true;
}

bool recordIsSound(quint32 type, const MetafileRecord &r)
{
    // This size check comes first, so every fixed field the cases below read lies inside the
    // record.
    if (r.size() < minimumSize(type))
        return false;
    switch (type) {
    case EmrHeader:
        return headerIsSound(r);
    case 2: case 3: case 4: case 5: case 6:
    case 85: case 86: case 87: case 88: case 89:
        return polyIsSound(r, type);
    case EmrPolyPolyline: case EmrPolyPolygon: case EmrPolyPolyline16: case EmrPolyPolygon16:
        return polyPolyIsSound(r, type);
    case EmrPolyDraw:
        // Each point of a PolyDraw carries a one-byte type besides its coordinates: 8 + 1 bytes
        // per point, or 4 + 1 bytes in the 16-bit form.
        return r.holds(28, qint64(r.u32(24)) * 9);
    case EmrPolyDraw16:
        return r.holds(28, qint64(r.u32(24)) * 5);
    case EmrEof: {
        const qint64 entries = r.u32(8);
        // The optional palette at the end of the file is given by an entry count at +8 and an
        // offset at +12, with 4 bytes per entry.
        return entries == 0 || r.holds(r.u32(12), entries * 4);
    }
    case EmrCreatePalette:
        return r.holds(16, qint64(r.u16(14)) * 4);
    case EmrSetPaletteEntries:
        return r.holds(20, qint64(r.u32(16)) * 4);
    case EmrComment: {
        const qint64 dataSize = r.u32(8);
        if (!r.holds(12, dataSize))
            return false;
        // The comment's data begins at +12, and its first four bytes identify an EMF+ comment. The
        // EMF+ records then start at +16 and fill the rest of the data.
        if (dataSize >= 4 && r.u32(12) == 0x2B464D45) // "EMF+"
            return emfPlusIsSound(r, 16, dataSize - 4);
        return true;
    }
    case EmrFillRgn:
        return regionIsSound(r, 32, r.u32(24));
    case EmrFrameRgn:
        return regionIsSound(r, 40, r.u32(24));
    case EmrInvertRgn: case EmrPaintRgn:
        return regionIsSound(r, 28, r.u32(24));
    case EmrExtSelectClipRgn:
        return regionIsSound(r, 16, r.u32(8));
    case EmrBitBlt: case EmrStretchBlt:
        // The four values are the offset and size of the bitmap info, followed by the offset and
        // size of the pixel bits. MaskBlt and PlgBlt carry a second such set for their mask
        // bitmap.
        return dibIsSound(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96));
    case EmrMaskBlt:
        return dibIsSound(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96)) &&
               dibIsSound(r, r.u32(112), r.u32(116), r.u32(120), r.u32(124));
    case EmrPlgBlt:
        return dibIsSound(r, r.u32(96), r.u32(100), r.u32(104), r.u32(108)) &&
               dibIsSound(r, r.u32(124), r.u32(128), r.u32(132), r.u32(136));
    case EmrSetDiBitsToDevice: case EmrStretchDiBits:
        return dibIsSound(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60));
    case EmrAlphaBlend: case EmrTransparentBlt:
        return dibIsSound(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96));
    case EmrCreateMonoBrush: case EmrCreateDibPatternBrushPt:
        return dibIsSound(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28));
    case EmrExtCreatePen:
        return dibIsSound(r, r.u32(12), r.u32(16), r.u32(20), r.u32(24)) &&
               r.holds(52, qint64(r.u32(48)) * 4);
    case EmrExtTextOutA:
        return textIsSound(r, 36, 1);
    case EmrExtTextOutW:
        return textIsSound(r, 36, 2);
    case EmrPolyTextOutA: case EmrPolyTextOutW: {
        const qint64 strings = r.u32(36);
        // The EMRTEXT structures follow each other from +40, each 40 bytes long. Each one is then
        // checked against the whole record.
        if (!r.holds(40, strings * 40))
            return false;
        for (qint64 i = 0; i < strings; ++i)
            if (!textIsSound(r, 40 + i * 40, type == EmrPolyTextOutW ? 2 : 1))
                return false;
        return true;
    }
    case EmrSmallTextOut: {
        const qint64 chars = r.u32(16);
        const quint32 options = r.u32(20);
        // The string starts at 36 when the flag at 0x100 is set and at 52 otherwise. The flag at
        // 0x200 selects one-byte characters over two-byte characters.
        const qint64 at = (options & 0x100) ? 36 : 52; // ETO_NO_RECT leaves out the bounds
        return stringIsSound(r, at, chars, (options & 0x200) ? 1 : 2); // ETO_SMALL_CHARS: 8-bit
    }
    case EmrDrawEscape: case EmrExtEscape:
        return r.holds(16, r.u32(12));
    case EmrNamedEscape:
        // The sum of two 32-bit fields is formed in 64 bits, so it cannot wrap before the
        // comparison.
        return r.holds(20, qint64(r.u32(12)) + r.u32(16));
    case EmrSetIcmProfileA: case EmrSetIcmProfileW:
        return r.holds(20, qint64(r.u32(12)) + r.u32(16));
    case EmrColorMatchToTargetW:
        return r.holds(24, qint64(r.u32(16)) + r.u32(20));
    case EmrGradientFill: {
        const qint64 vertices = r.u32(24);
        const qint64 shapes = r.u32(28);
        const quint32 mode = r.u32(32);
        // Each vertex takes 16 bytes. Shapes take 12 bytes when mode is 2 and 8 bytes otherwise.
        return r.holds(36, vertices * 16 + shapes * (mode == 2 ? 12 : 8));
    }
    default:
        return true;
    }
}

} // namespace

// Records that follow EMR_EOF are never examined, because the walk returns as soon as it reaches
// that record.
bool EmfIsSound(const QByteArray &emf)
{
    if (emf.size() < 88)
        return false;
    const char *data = emf.constData();
    const qint64 total = emf.size();
    // The record size is capped so that it fits in 32 bits. This header view is used only for the
    // fixed fields at the start of the file.
    const MetafileRecord header(data, quint32(std::min<qint64>(total, 0xFFFFFFFF)));
    // The first record must have type 1 and must carry the signature value at offset 40.
    if (header.u32(0) != EmrHeader || header.u32(40) != 0x464D4520)
        return false;
    const qint64 bytes = header.u32(48); // the whole metafile as the header states it
    const qint64 headerSize = header.u32(4);
    // The walk is limited to the size the header states, which may be smaller than the buffer but
    // never larger.
    if (bytes > total || headerSize < 88 || headerSize > bytes)
        return false;
    qint64 pos = 0;
    while (pos < bytes) {
        if (bytes - pos < 8)
            return false;
        const quint32 type = qFromLittleEndian<quint32>(data + pos);
        const qint64 size = qFromLittleEndian<quint32>(data + pos + 4);
        // Requiring sizes of at least 8 that are multiples of four keeps each step forward and
        // aligned.
        if (size < 8 || size % 4 != 0 || size > bytes - pos)
            return false;
        // The header must be the first record and must appear only there.
        if ((pos == 0) != (type == EmrHeader))
            return false;
        if (!recordIsSound(type, MetafileRecord(data + pos, quint32(size))))
            return false;
        pos += size;
        if (type == EmrEof)
            return true; // the library reads no further
    }
    return false; // no EMR_EOF
}

namespace {

// WMF record functions whose parameters hold coordinates.
enum WmfFunction : quint16 {
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaOffsetWindowOrg = 0x020F,
    MetaScaleWindowExt = 0x0410,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaExcludeClipRect = 0x0415,
    MetaIntersectClipRect = 0x0416,
    MetaEllipse = 0x0418,
    MetaFloodFill = 0x0419,
    MetaRectangle = 0x041B,
    MetaSetPixel = 0x041F,
    MetaRoundRect = 0x061C,
    MetaPatBlt = 0x061D,
    MetaTextOut = 0x0521,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaPolyPolygon = 0x0538,
    MetaExtFloodFill = 0x0548,
    MetaArc = 0x0817,
    MetaPie = 0x081A,
    MetaChord = 0x0830,
    MetaExtTextOut = 0x0A32,
};

// The 16-bit parameters of one WMF record (after its size and function).
struct WmfParams
{
    const char *data;
    qint64 count;
    // A WMF parameter is a signed 16-bit word. An index past the record's parameters reads as 0.
    qint32 at(qint64 i) const { return i >= 0 && i < count ? qFromLittleEndian<qint16>(data + 2 * i) : 0; }
};

// The rectangle that holds every window the picture sets (and its
// placeable frame): what the picture itself says it shows.
struct WmfExtent
{
    bool known = false;
    qint64 left = 0, top = 0, right = 0, bottom = 0;

    void add(qint64 x1, qint64 y1, qint64 x2, qint64 y2)
    {
        // The corners may be given in either order. They are sorted first, so a window with a
        // negative extent still adds the correct rectangle.
        const qint64 l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
        if (!known) {
            left = l, top = t, right = r, bottom = b;
            known = true;
            return;
        }
        left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
    }
    // Drawing may reach well past the window (a frame drawn round it, a
    // shape cut by it), but not arbitrarily far: eight times the picture's
    // larger side on each side, and at least 256 units.
    bool holds(qint64 x, qint64 y) const
    {
        if (!known)
            return true;
        // For an extent of 40 x 20, the slack is max(256, 8 * 40) = 320, so x may range from -320
        // to 360 and y from -320 to 340.
        const qint64 slack = std::max<qint64>(256, 8 * std::max(right - left, bottom - top));
        return x >= left - slack && x <= right + slack && y >= top - slack && y <= bottom + slack;
    }
};

// Calls each(function, params) for every record up to META_EOF; the walk
// of WmfIsSound has checked the record sizes.
template<typename Each>
void ForEachWmfRecord(const char *data, qint64 length, Each each)
{
    // Records begin after the 9-word (18-byte) header. Offsets here are relative to data, which
    // has already skipped any 22-byte prefix.
    qint64 pos = 18;
    while (length - pos >= 6) {
        const qint64 words = qFromLittleEndian<quint32>(data + pos);
        const quint16 function = qFromLittleEndian<quint16>(data + pos + 4);
        // The walk also guards itself: it stops at the end record (function 0), at a record
        // shorter than 3 words, or at one that runs past the data.
        if (function == 0 || words < 3 || words * 2 > length - pos)
            return;
        each(function, WmfParams{data + pos + 6, words - 3});
        pos += words * 2;
    }
}

// Whether every point the record draws to lies within the extent, and
// its point counts within the record.
bool WmfRecordWithin(quint16 function, const WmfParams &p, const WmfExtent &extent)
{
    const auto point = [&](qint64 yAt, qint64 xAt) {
        // WMF stores y before x. A point whose words lie past the record's parameters does not
        // fail here; only the count checks below refuse short records.
        return yAt < p.count && xAt < p.count ? extent.holds(p.at(xAt), p.at(yAt)) : true;
    };
    // (bottom, right, top, left) from word i on.
    const auto box = [&](qint64 i) { return point(i, i + 1) && point(i + 2, i + 3); };
    switch (function) {
    case MetaLineTo: case MetaMoveTo:
        return point(0, 1);
    case MetaRectangle: case MetaEllipse: case MetaExcludeClipRect: case MetaIntersectClipRect:
        return box(0);
    case MetaRoundRect:
        return box(2);
    case MetaArc: case MetaPie: case MetaChord:
        return box(4);
    case MetaSetPixel: case MetaFloodFill:
        return point(2, 3);
    case MetaExtFloodFill:
        return point(3, 4);
    case MetaPatBlt: // rop (2 words), height, width, y, x
        // Besides its origin, the far corner (x + width, y + height) must also lie within the
        // margin.
        return point(4, 5) && extent.holds(qint64(p.at(5)) + p.at(3), qint64(p.at(4)) + p.at(2));
    case MetaTextOut: {
        // The first word is the string length in bytes, and the string is padded to whole words. A
        // length of 5 takes 3 words, so y sits at word 4 and x at word 5.
        const qint64 at = 1 + (qint64(quint16(p.at(0))) + 1) / 2;
        return at + 1 < p.count && point(at, at + 1);
    }
    case MetaExtTextOut:
        return point(0, 1);
    case MetaPolygon: case MetaPolyline: {
        const qint64 points = quint16(p.at(0));
        // Each point takes two words after the count, so 3 points need 7 parameter words.
        if (1 + 2 * points > p.count)
            return false;
        for (qint64 i = 0; i < points; ++i)
            if (!point(2 + 2 * i, 1 + 2 * i))
                return false;
        return true;
    }
    case MetaPolyPolygon: {
        const qint64 polygons = quint16(p.at(0));
        if (1 + polygons > p.count)
            return false;
        qint64 points = 0;
        // Each per-polygon count is read as unsigned, so the total cannot come out negative.
        for (qint64 i = 0; i < polygons; ++i)
            points += quint16(p.at(1 + i));
        const qint64 first = 1 + polygons;
        if (first + 2 * points > p.count)
            return false;
        for (qint64 i = 0; i < points; ++i)
            if (!point(first + 2 * i + 1, first + 2 * i))
                return false;
        return true;
    }
    default:
        return true;
    }
}

// The picture's own extent: the placeable frame and every window its
// records set, moved and scaled as they go.
WmfExtent WmfOwnExtent(const QByteArray &wmf, qint64 start, const char *data, qint64 length)
{
    WmfExtent extent;
    // A start of 22 means the placeable prefix is present. Its frame is four signed words at bytes
    // 6 to 13 of the file: left, top, right and bottom.
    if (start == 22)
        extent.add(qFromLittleEndian<qint16>(wmf.constData() + 6), qFromLittleEndian<qint16>(wmf.constData() + 8),
                   qFromLittleEndian<qint16>(wmf.constData() + 10), qFromLittleEndian<qint16>(wmf.constData() + 12));
    qint64 orgX = 0, orgY = 0, extX = 0, extY = 0;
    bool window = false;
    ForEachWmfRecord(data, length, [&](quint16 function, const WmfParams &p) {
        switch (function) {
        case MetaSetWindowOrg:
            orgY = p.at(0), orgX = p.at(1);
            break;
        case MetaSetWindowExt:
            extY = p.at(0), extX = p.at(1);
            window = true;
            break;
        case MetaOffsetWindowOrg:
            // Offsets and scales change the window in place. Once an extent has been set, every
            // later change adds the resulting rectangle, so the union covers each window the
            // picture sets.
            orgY += p.at(0), orgX += p.at(1);
            break;
        case MetaScaleWindowExt: // yDenom, yNum, xDenom, xNum
            // A zero denominator leaves the extent unchanged rather than dividing by it. An extent
            // of 100 scaled by 3 over 2 becomes 150.
            if (p.at(0) != 0 && p.at(2) != 0)
                extY = extY * p.at(1) / p.at(0), extX = extX * p.at(3) / p.at(2);
            break;
        default:
            // Records that do not touch the window return here, so they add nothing to the extent.
            return;
        }
        // Origin changes made before any SetWindowExt do not add anything, because no window size
        // is known yet.
        if (window)
            extent.add(orgX, orgY, orgX + extX, orgY + extY);
    });
    return extent;
}

} // namespace

bool WmfDrawsWithinItsExtent(const QByteArray &wmf)
{
    // A file that starts with the placeable marker and is at least 22 bytes long has that 22-byte
    // prefix skipped.
    const qint64 start = wmf.size() >= 22 && qFromLittleEndian<quint32>(wmf.constData()) == 0x9AC6CDD7 ? 22 : 0;
    const qint64 length = wmf.size() - start;
    if (length < 18)
        return false;
    const char *data = wmf.constData() + start;
    const WmfExtent extent = WmfOwnExtent(wmf, start, data, length);
    bool within = true;
    ForEachWmfRecord(data, length, [&](quint16 function, const WmfParams &p) {
        // After the first failing record, the remaining records are still visited but no longer
        // checked.
        if (within)
            within = WmfRecordWithin(function, p, extent);
    });
    return within;
}

bool WmfIsSound(const QByteArray &wmf)
{
    qint64 start = 0;
    if (wmf.size() >= 22 && qFromLittleEndian<quint32>(wmf.constData()) == 0x9AC6CDD7)
        start = 22;
    const qint64 length = wmf.size() - start;
    if (length < 18)
        return false;
    const char *data = wmf.constData() + start;
    const quint16 type = qFromLittleEndian<quint16>(data);
    const quint16 headerWords = qFromLittleEndian<quint16>(data + 2);
    // The header gives the file size in words at +6, the object count at +10 and the largest
    // record size in words at +12.
    const qint64 sizeWords = qFromLittleEndian<quint32>(data + 6);
    const qint64 objects = qFromLittleEndian<quint16>(data + 10);
    const qint64 maxRecordWords = qFromLittleEndian<quint32>(data + 12);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    // Each object is made by a record of at least three words.
    if (maxRecordWords < 3 || maxRecordWords * 2 > length || objects * 6 > length || sizeWords * 2 > length)
        return false;
    qint64 pos = 18;
    while (pos < length) {
        if (length - pos < 6)
            return false;
        const qint64 words = qFromLittleEndian<quint32>(data + pos);
        const quint16 function = qFromLittleEndian<quint16>(data + pos + 4);
        // Every record must be at least 3 words (its size and function), no larger than the
        // header's largest record, and inside the data.
        if (words < 3 || words > maxRecordWords || words * 2 > length - pos)
            return false;
        if (function == 0)
            return WmfDrawsWithinItsExtent(wmf); // META_EOF
        pos += words * 2;
    }
    return false; // no end record
}

} // namespace vantix::layout
