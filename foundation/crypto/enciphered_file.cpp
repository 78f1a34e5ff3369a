/*
 * Enciphers Windows-1252 text with Blowfish in CBC mode, zero-padding the last block, into a file
 * after an optional plain header or into uppercase hex. The readers undo each path. A fresh cipher
 * per call starts chaining from the IV. Deciphering drops every byte from 0 to 8, which removes
 * the padding.
 */
#include "foundation/crypto/enciphered_file.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/files/whole_file.h"

#include <QFile>

#include <cstring>

namespace vantix {

namespace {

constexpr int kFileBlock = TBlowfish::kBlockSize;

void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QByteArray EncipherTextBytes(const QString &key, const QString &iv, const QByteArray &plain)
{
    TBlowfish bf;
    bf.SetCipherMode(TCipherMode::CBC);
    // An empty key is refused and leaves no key, so EncryptBlock fails and the result is empty.
    bf.SetKey(key);
    bf.SetIV(iv);
    QByteArray out;
    out.reserve((plain.size() + kFileBlock - 1) / kFileBlock * kFileBlock);
    for (qsizetype pos = 0; pos < plain.size(); pos += kFileBlock) {
        // Zero-filled, so a short last block is padded. For example, 10 bytes in give 16 out.
        std::uint8_t block[kFileBlock] = {};
        const qsizetype n = std::min<qsizetype>(kFileBlock, plain.size() - pos);
        std::memcpy(block, plain.constData() + pos, std::size_t(n));
        if (bf.EncryptBlock(block, block) != 0)
            return {};
        out.append(reinterpret_cast<const char *>(block), kFileBlock);
    }
    return out;
}

QByteArray DecipherTextBytes(const QString &key, const QString &iv, const QByteArray &cipher)
{
    TBlowfish bf;
    bf.SetCipherMode(TCipherMode::CBC);
    bf.SetKey(key);
    bf.SetIV(iv);
    QByteArray out;
    out.reserve(cipher.size());
    for (qsizetype pos = 0; pos < cipher.size(); pos += kFileBlock) {
        std::uint8_t block[kFileBlock] = {};
        const qsizetype n = std::min<qsizetype>(kFileBlock, cipher.size() - pos);
        std::memcpy(block, cipher.constData() + pos, std::size_t(n));
        if (bf.DecryptBlock(block, block) != 0)
            return {};
        // Only the bytes read are kept from a short final block. Bytes 0 through 8 are skipped,
        // dropping the zero padding and any such byte of the text.
        for (qsizetype i = 0; i < n; ++i)
            if (block[i] > 8)
                out.append(char(block[i]));
    }
    return out;
}

bool EncryptTextToFile(const QString &key, const QString &iv, const QString &fileName, const QString &text,
                       const QByteArray &header, QString *problem)
{
    const QByteArray plain = ToAnsi(text);
    const QByteArray cipher = EncipherTextBytes(key, iv, plain);
    // Empty cipher from non-empty text means a key or IV was missing.
    if (cipher.isEmpty() && !plain.isEmpty())
        return false;
    return WriteWholeFile(fileName, header + cipher, problem);
}

bool SaveEncryptedText(const QString &key, const QString &iv, const QString &fileName, const QString &text,
                       QString *problem)
{
    return EncryptTextToFile(key, iv, fileName, text, {}, problem);
}

QString DecryptFileToText(const QString &key, const QString &iv, const QString &fileName, bool *ok)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setOk(ok, false);
        return {};
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setOk(ok, false);
        return {};
    }
    // ok reports only that the file was read; text that fails to decipher comes back empty with ok
    // still true.
    setOk(ok, true);
    qsizetype start = 0;
    if (!data.isEmpty()) {
        // An optional header is a length byte followed by that many bytes containing "version" in
        // any case. For example, a first byte of 7 followed by "Version" starts the cipher at
        // offset 8.
        const qsizetype n = quint8(data[0]);
        if (data.mid(1, n).toLower().contains("version"))
            start = 1 + n;
    }
    return FromAnsi(DecipherTextBytes(key, iv, data.mid(start)));
}

QString EncryptTextToHex(const QString &key, const QString &iv, const QString &text)
{
    if (!IsAnsiRepresentable(text))
        return {};
    const QByteArray cipher = EncipherTextBytes(key, iv, ToAnsi(text));
    const QString hex = QString::fromLatin1(cipher.toHex().toUpper());
    bool ok = false;
    // Text the hex form cannot give back is answered with empty text. Examples are a byte from 0
    // to 8, or a literal "{cr}" or "{lf}".
    if (DecryptHexToText(key, iv, hex, &ok) != text || !ok)
        return {};
    return hex;
}

QString DecryptHexToText(const QString &key, const QString &iv, const QString &hex, bool *ok)
{
    QByteArray cipher;
    cipher.reserve(hex.size() / 2);
    // An odd last char is ignored.
    for (qsizetype pos = 0; pos + 1 < hex.size(); pos += 2) {
        // Spaces around a digit are trimmed, so " A" reads as 10. Two spaces give an empty pair,
        // which fails.
        const QString pair = hex.mid(pos, 2).trimmed();
        int value = 0;
        for (const QChar c : pair) {
            const int d = hexDigit(c);
            if (d < 0) {
                setOk(ok, false);
                return {};
            }
            value = value * 16 + d;
        }
        if (pair.isEmpty()) {
            setOk(ok, false);
            return {};
        }
        cipher.append(char(value));
    }
    setOk(ok, true);
    QString text = FromAnsi(DecipherTextBytes(key, iv, cipher));
    text.replace(QLatin1String("{cr}"), QLatin1String("\r"));
    text.replace(QLatin1String("{lf}"), QLatin1String("\n"));
    return text;
}

} // namespace vantix
