/*
 * Converts between bytes, upper-case hex text and Windows-1252 chars, places byte runs into fixed
 * buffers, and builds length-prefixed records and fixed-width numbers in hex. HexToBytes is
 * lenient, for display; StrictHexToBytes, CharsToBytes and TextToHex return nothing instead of
 * guessing.
 */
#include "devices/chip_layout/chip_hex.h"

#include "foundation/text/ansi_codec.h"

namespace vantix::devices {

namespace {

int hexValue(QChar ch)
{
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    // indexOf gives -1 for any char that is not a hex digit, and every caller treats a negative
    // value as invalid.
    return int(digits.indexOf(ch, 0, Qt::CaseInsensitive));
}

} // namespace

QString BytesToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToBytes(const QString &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    // The i + 1 < size test drops an odd last digit. A bad pair such as "4G" still gives a 00
    // byte, so the bytes after it keep their positions.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        out.append(high < 0 || low < 0 ? '\0' : char(high * 16 + low));
    }
    return out;
}

bool IsHexText(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar ch : text)
        if (hexValue(ch) < 0)
            return false;
    return true;
}

std::optional<QByteArray> StrictHexToBytes(const QString &hex)
{
    if (!IsHexText(hex))
        return std::nullopt;
    return HexToBytes(hex);
}

QString BytesToChars(const QByteArray &bytes)
{
    return FromAnsi(bytes);
}

std::optional<QByteArray> CharsToBytes(const QString &text)
{
    if (!IsAnsiRepresentable(text))
        return std::nullopt;
    return ToAnsi(text);
}

std::optional<QString> TextToHex(const QString &text)
{
    const auto bytes = CharsToBytes(text);
    if (!bytes)
        return std::nullopt;
    return BytesToHex(*bytes);
}

void PlaceBytes(QByteArray &target, qsizetype offset, const QByteArray &data, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype at = offset + i;
        // Example: with a 4-byte target, offset 2, 2 data bytes and length 3, positions 2 and 3
        // are written and position 4 is skipped.
        if (at < 0 || at >= target.size())
            continue;
        target[at] = i < data.size() ? data[i] : '\0';
    }
}

QString MakeLengthPrefixedRecord(int kind, const QString &dataHex)
{
    const QByteArray data = HexToBytes(dataHex);
    // Example: dataHex "4142" is 2 bytes, so length is 3; kind 1 makes it 43, and the record is
    // "4341424200".
    int length = int((data.size() + 1) & 0xFF);
    if (kind == 1)
        length |= 0x40;
    else if (kind == 2)
        length |= 0x80;
    else if (kind == 3)
        length |= 0xC0;
    QByteArray record;
    record.append(char(length));
    record.append(data);
    record.append('\0');
    return BytesToHex(record);
}

QString IntToHexBytes(qint32 number, int byteCount)
{
    QString digits = QString::number(quint32(number), 16).toUpper();
    // Whole bytes even when the number is wider than byteCount: an odd
    // digit would shift every byte after it by half a byte.
    if (digits.size() % 2 != 0)
        digits.prepend(QLatin1Char('0'));
    // rightJustified only pads and never cuts: 255 with byteCount 3 gives "0000FF", but -1 with
    // byteCount 2 stays "FFFFFFFF".
    return digits.rightJustified(std::max(0, byteCount) * 2, QLatin1Char('0'));
}

} // namespace vantix::devices
