/*
 * Derives two fixed Ed25519 key pairs from repeatable seeds and signs data with nettle's SHA-512
 * Ed25519 routines. The public half is recomputed from the seed on every call, so both signing and
 * the public key always agree for the same fill character.
 */
#include "tests/exchange/update/test_signing.h"

#include <nettle/eddsa.h>

namespace vantix::test {

namespace {

// Byte i is fill plus 7·i, wrapped to char. For fill 't' (0x74) the first bytes are 0x74, 0x7B,
// 0x82, so each fill gives its own repeatable key.
QByteArray seed(char fill)
{
    QByteArray key(ED25519_KEY_SIZE, fill);
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(key[i] + i * 7);
    return key;
}

QByteArray publicOf(const QByteArray &privateKey)
{
    QByteArray key(ED25519_KEY_SIZE, '\0');
    ed25519_sha512_public_key(reinterpret_cast<uint8_t *>(key.data()),
                              reinterpret_cast<const uint8_t *>(privateKey.constData()));
    return key;
}

// nettle's signing call needs the public key as well as the private one, so it is derived first.
QByteArray sign(const QByteArray &privateKey, const QByteArray &data)
{
    const QByteArray pub = publicOf(privateKey);
    QByteArray signature(ED25519_SIGNATURE_SIZE, '\0');
    ed25519_sha512_sign(reinterpret_cast<const uint8_t *>(pub.constData()),
                        reinterpret_cast<const uint8_t *>(privateKey.constData()), size_t(data.size()),
                        reinterpret_cast<const uint8_t *>(data.constData()),
                        reinterpret_cast<uint8_t *>(signature.data()));
    return signature;
}

} // namespace

QByteArray TestPublicKey()
{
    return publicOf(seed('t'));
}

QByteArray SignWithTestKey(const QByteArray &data)
{
    return sign(seed('t'), data);
}

QByteArray SignWithOtherKey(const QByteArray &data)
{
    // The seed 'o' differs from 't' in every byte, so this signature fails under TestPublicKey.
    return sign(seed('o'), data);
}

} // namespace vantix::test
