/*
 * Converts between Windows-1252 bytes and UTF-16, one character per byte. Bytes outside 0x80..0x9F
 * map to the code point of the same value, and those 32 bytes go through kHigh, indexed when
 * decoding and searched linearly when encoding.
 */
#include "foundation/text/ansi_codec.h"

#include <array>

namespace vantix {

namespace {

// 0x80..0x9F of Windows-1252; undefined slots keep their C1 code point.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char16_t AnsiToChar(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

int CharToAnsi(QChar ch)
{
    const char16_t u = ch.unicode();
    // Example: 'A' (0x41) and U+00E9 return their own value, while U+0080..U+009F get a byte only
    // if kHigh holds them.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

QString FromAnsi(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(AnsiToChar(static_cast<unsigned char>(data[i])));
    return out;
}

QString FromAnsi(const QByteArray &bytes)
{
    return FromAnsi(bytes.constData(), bytes.size());
}

QByteArray ToAnsi(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = CharToAnsi(text.at(i));
        // Each char becomes exactly one byte, so the output is as long as text.size().
        out[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

bool IsAnsiRepresentable(const QString &text)
{
    for (const QChar ch : text)
        if (CharToAnsi(ch) < 0)
            return false;
    return true;
}

} // namespace vantix
