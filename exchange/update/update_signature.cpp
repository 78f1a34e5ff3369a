/*
 * Checks Ed25519 signatures with nettle over a buffer or a file. The file is mapped into memory
 * when possible and read whole otherwise. Every path ends in the same size checks and library
 * call.
 */
#include "exchange/update/update_signature.h"

#include <QFile>

#include <nettle/eddsa.h>

namespace vantix::exchange {

// Ties the header's sizes to nettle's at compile time.
static_assert(kUpdatePublicKeySize == ED25519_KEY_SIZE && kUpdateSignatureSize == ED25519_SIGNATURE_SIZE);

namespace {

bool verify(const uchar *data, qint64 size, const QByteArray &signature, const QByteArray &publicKey)
{
    // A negative size is refused before the cast to size_t.
    if (signature.size() != kUpdateSignatureSize || publicKey.size() != kUpdatePublicKeySize || size < 0)
        return false;
    return ed25519_sha512_verify(reinterpret_cast<const uint8_t *>(publicKey.constData()), size_t(size), data,
                                 reinterpret_cast<const uint8_t *>(signature.constData())) != 0;
}

} // namespace

bool VerifyUpdateSignature(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    return verify(reinterpret_cast<const uchar *>(data.constData()), data.size(), signature, publicKey);
}

bool VerifyUpdateFile(const QString &fileName, const QString &signatureFile, const QByteArray &publicKey)
{
    QFile signatureIn(signatureFile);
    if (!signatureIn.open(QIODevice::ReadOnly))
        return false;
    // One byte more than a signature is read, so a 65-byte file fails the size check instead of
    // passing on its first 64 bytes.
    const QByteArray signature = signatureIn.read(kUpdateSignatureSize + 1);
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // An empty file is checked as empty data without mapping.
    if (in.size() == 0)
        return VerifyUpdateSignature({}, signature, publicKey);
    // Mapped rather than read: packages can be large.
    const uchar *mapped = in.map(0, in.size());
    if (mapped)
        return verify(mapped, in.size(), signature, publicKey);
    return VerifyUpdateSignature(in.readAll(), signature, publicKey);
}

} // namespace vantix::exchange
