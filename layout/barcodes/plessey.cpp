/*
 * Computes the two Plessey check characters of a text and answers the plug-in queries with fixed
 * results. Each character becomes four bits, least significant first, which are divided by the CRC
 * polynomial; the eight-bit remainder is read back as two hexadecimal digits.
 */
#include "layout/barcodes/plessey.h"

#include <vector>

namespace vantix::layout {

int PlesseyDigitValue(QChar ch)
{
    const char16_t c = ch.toUpper().unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

QString PlesseyCheckCharacters(const QString &text)
{
    if (text.isEmpty())
        return {};
    std::vector<int> bits;
    for (const QChar ch : text) {
        const int value = PlesseyDigitValue(ch);
        for (int b = 0; b < 4; ++b)
            bits.push_back((value >> b) & 1);
    }
    // Long division by 1 1110 1001 over the data bits followed by eight zeros.
    static constexpr int kPoly[9] = {1, 1, 1, 1, 0, 1, 0, 0, 1};
    const std::size_t dataBits = bits.size();
    bits.resize(dataBits + 8, 0);
    // For "1" the bits 1000 plus eight zeros leave the remainder bits 1110 1100, which are read
    // least significant first as 7 and 3, giving "73".
    for (std::size_t i = 0; i < dataBits; ++i)
        if (bits[i])
            for (std::size_t j = 0; j < 9; ++j)
                bits[i + j] ^= kPoly[j];
    QString check;
    for (int c = 0; c < 2; ++c) {
        int value = 0;
        for (int b = 0; b < 4; ++b)
            value |= bits[dataBits + static_cast<std::size_t>(4 * c + b)] << b;
        check += QString::number(value, 16).toUpper();
    }
    return check;
}

bool PlesseyPluginAvailable(const QString &)
{
    return true;
}

int LoadPlesseyPlugin(const QString &)
{
    return kPlesseyLoaded;
}

void GetPlesseyCheck(const QString &text, QString &check)
{
    check = PlesseyCheckCharacters(text.toUpper());
}

} // namespace vantix::layout
