#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The plain logic of the reader layer: the Mifare Classic commands of the
// four command dialects, the status words of a response, the card state a
// reader reports, the identifier a reader puts into the ATR, and the texts
// of result codes. Nothing here talks to a reader.
namespace vantix::devices {

// The command sets a reader accepts; 0 until a load-key command found one.
inline constexpr int kDialectNone = 0;
// The order LoadKeys tries them in.
inline constexpr int kDialectTryOrder[] = {2, 3, 4, 1};

inline constexpr int kBlockBytes = 16;
inline constexpr int kMaxCommandBytes = 260;

// Load key A or B (6 key bytes follow the header); empty for dialect 0.
QByteArray LoadKeyCommand(int dialect, bool keyB, const QByteArray &key);
// Authenticate block with the key loaded as A or B.
QByteArray AuthenticateCommand(int dialect, int block, bool keyB);
QByteArray ReadBlockCommand(int dialect, int block);
QByteArray WriteBlockCommand(int dialect, int block, const QByteArray &data);

// The hex digits of text as bytes: other chars are skipped, a lone last
// digit is one byte.
QByteArray ApduHexToBytes(const QString &text);

// A response split into its data and the two status bytes (0 and 0 when
// it is shorter than two bytes).
struct ApduResponse
{
    QString dataHex; // upper case, no blanks
    int sw1 = 0;
    int sw2 = 0;
    bool succeeded() const { return sw1 == 0x90 && sw2 == 0x00; }
};
ApduResponse SplitResponse(const QByteArray &response);

// The card identifier in an ATR: n = byte 13, bytes 14 to 13 + n in
// reverse order as hex; only bytes the ATR holds count.
QString AtrUid(const QByteArray &atr);

// A 32-bit code as 8 upper-case hex digits.
QString Hex8(quint32 code);
// The text of a failed connect.
QString ConnectErrorText(quint32 code);

// The status thread's code and text for a reader's event state: 2 "Card in
// use", 1 "Card present", 0 "No card in reader", -1 "Status unknown".
struct CardState
{
    int code = -1;
    QString text;
};
CardState CardStateFor(quint32 eventState);
inline constexpr char kUnknownStateText[] = "Unknown";

// Hex bytes in reverse order; an odd length gets a leading "0".
QString ReverseByteOrder(const QString &hex);
// The identifier as shown: with format "Dec" (any case) a non-empty hex
// identifier in decimal, unless it is too long for 64 bits.
QString FormatMifareId(const QString &uidHex, const QString &format);

} // namespace vantix::devices
