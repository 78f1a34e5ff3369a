/*
 * Pure helpers for the reader layer. They build Mifare Classic commands for the load-key,
 * authenticate, read and write steps in each numbered dialect, and parse hex text into bytes. They
 * split responses into data and status words, take the identifier from an ATR, map reader event
 * flags and result codes to codes and texts, and format identifiers.
 */
#include "devices/pcsc/pcsc_apdu.h"

#include "devices/chip_layout/chip_hex.h"

#include "foundation/text/text_case.h"

namespace vantix::devices {

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    // Each value is cast to char, so only its low 8 bits are kept.
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

int hexDigit(QChar ch)
{
    // Upper-casing lets "b" give 11. The second test rejects any non-ASCII character, so only the
    // 22 hex letters and digits give 0 to 15.
    const int digit = QStringLiteral("0123456789ABCDEF").indexOf(ch.toUpper());
    return ch.unicode() < 128 ? digit : -1;
}

} // namespace

QByteArray LoadKeyCommand(int dialect, bool keyB, const QByteArray &key)
{
    QByteArray header;
    switch (dialect) {
    case 1:
        header = bytes({0xFC, 0x20, keyB ? 0x61 : 0x60, 0x00, 0x06});
        break;
    case 2:
        header = bytes({0xFF, 0x82, 0x00, keyB ? 0x61 : 0x60, 0x06});
        break;
    case 3:
        header = bytes({0xFF, 0x82, 0x20, keyB ? 0x1B : 0x1A, 0x06});
        break;
    case 4:
        header = bytes({0xFF, 0x82, 0x00, keyB ? 0x01 : 0x00, 0x06});
        break;
    default:
        return {};
    }
    return header + key;
}

QByteArray AuthenticateCommand(int dialect, int block, bool keyB)
{
    // Dialect 3 authenticates from the key slot its load-key command names (0x1A or 0x1B); every
    // other dialect uses slot 0.
    const int slot = dialect == 3 ? (keyB ? 0x1B : 0x1A) : 0x00;
    return bytes({0xFF, 0x88, 0x00, block & 0xFF, keyB ? 0x61 : 0x60, slot});
}

QByteArray ReadBlockCommand(int dialect, int block)
{
    // Dialect 2 asks for the default length (0x00) and dialects 3 and 4 for 16 bytes. Any other
    // number, 0 and 1 included, gets the FC form with the block in the third byte.
    switch (dialect) {
    case 2:
        return bytes({0xFF, 0xB0, 0x00, block & 0xFF, 0x00});
    case 3:
    case 4:
        return bytes({0xFF, 0xB0, 0x00, block & 0xFF, 0x10});
    default:
        return bytes({0xFC, 0xB0, block & 0xFF, 0x00, 0x00});
    }
}

QByteArray WriteBlockCommand(int dialect, int block, const QByteArray &data)
{
    // The length byte is fixed at 0x10, so data is expected to hold kBlockBytes bytes.
    if (dialect >= 2 && dialect <= 4)
        return bytes({0xFF, 0xD6, 0x00, block & 0xFF, 0x10}) + data;
    return bytes({0xFC, 0xD0, block & 0xFF, 0x00, 0x10}) + data;
}

QByteArray ApduHexToBytes(const QString &text)
{
    QByteArray result;
    int high = -1;
    // Non-hex characters are skipped without breaking a pair, e.g. "0A 1B" gives 0A 1B and "ABC"
    // gives AB 0C.
    for (const QChar ch : text) {
        const int digit = hexDigit(ch);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            result.append(char(high * 16 + digit));
            high = -1;
        }
    }
    // A digit left without a partner becomes a byte of its own value.
    if (high >= 0)
        result.append(char(high));
    return result;
}

ApduResponse SplitResponse(const QByteArray &response)
{
    ApduResponse split;
    // Under two bytes there are no status words, so the default 0 and 0 make succeeded() false.
    if (response.size() < 2)
        return split;
    split.sw1 = quint8(response.at(response.size() - 2));
    split.sw2 = quint8(response.at(response.size() - 1));
    // Everything before the last two bytes is data, e.g. a bare 90 00 gives empty data and
    // success.
    split.dataHex = BytesToHex(response.left(response.size() - 2));
    return split;
}

QString AtrUid(const QByteArray &atr)
{
    if (atr.size() <= 13)
        return {};
    // The length is clamped to what the ATR holds, e.g. a 20-byte ATR whose byte 13 says 7 yields
    // 6 identifier bytes.
    const qsizetype length = qMin<qsizetype>(quint8(atr.at(13)), atr.size() - 14);
    QByteArray uid = atr.mid(14, length);
    std::reverse(uid.begin(), uid.end());
    return BytesToHex(uid);
}

QString Hex8(quint32 code)
{
    // Zero-padded to 8 digits, e.g. 8 gives "00000008" and 0x8010000B gives "8010000B".
    return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

QString ConnectErrorText(quint32 code)
{
    switch (code) {
    case 8:
        return QStringLiteral("Card Unavailable");
    case 16:
        return QStringLiteral("Empty");
    case 0x80100069: // SCARD_W_REMOVED_CARD
        return QStringLiteral("CardRemoved");
    case 0x8010000B: // SCARD_E_SHARING_VIOLATION
        return QStringLiteral("Scard Sharing Violation");
    case 0x80100010: // SCARD_E_NOT_READY
        return QStringLiteral("Scard not ready");
    case 0x8010000F: // SCARD_E_PROTO_MISMATCH
        return QStringLiteral("Protocol Mismatch");
    case 0x80100011: // SCARD_E_INVALID_VALUE
        return QStringLiteral("Invalid Parameter was passed");
    default:
        // Any code not listed is shown as its 8-digit hex value.
        return QStringLiteral("ConnectReturnCode : ") + Hex8(code);
    }
}

CardState CardStateFor(quint32 eventState)
{
    // These are the PC/SC reader state flags for in use, present and empty, tested in that order,
    // so a card both present and in use reports 2.
    if (eventState & 0x0100)
        return {2, QStringLiteral("Card in use")};
    if (eventState & 0x0020)
        return {1, QStringLiteral("Card present")};
    if (eventState & 0x0010)
        return {0, QStringLiteral("No card in reader")};
    return {-1, QStringLiteral("Status unknown")};
}

QString ReverseByteOrder(const QString &hex)
{
    // An odd length is padded on the left first, e.g. "ABC" becomes "0ABC" and then "BC0A".
    const QString even = hex.size() % 2 ? QLatin1Char('0') + hex : hex;
    QString result;
    result.reserve(even.size());
    for (qsizetype at = even.size() - 2; at >= 0; at -= 2)
        result += even.mid(at, 2);
    return result;
}

QString FormatMifareId(const QString &uidHex, const QString &format)
{
    // The format is compared case-insensitively; an empty identifier or any other format returns
    // the hex unchanged.
    if (uidHex.isEmpty() || !SameTextCI(format, QStringLiteral("Dec")))
        return uidHex;
    bool ok = false;
    const quint64 number = uidHex.toULongLong(&ok, 16);
    // Conversion fails for more than 16 hex digits or a non-hex character, and then the hex is
    // returned unchanged.
    return ok ? QString::number(number) : uidHex;
}

} // namespace vantix::devices
