/*
 * Blowfish cipher that keeps a nettle key schedule plus its own 8-byte chaining register. The ECB,
 * CBC, CFB and OFB loops update that register block by block, so successive calls continue one
 * stream. A key must be set before any block, and an IV too for every mode but ECB. A process-wide
 * instance behind free functions is switched to CBC on each key.
 */
#include "foundation/crypto/blowfish.h"

#include "foundation/text/ansi_codec.h"

#include <nettle/blowfish.h>

#include <algorithm>
#include <cstring>

namespace vantix {

struct TBlowfish::Schedule
{
    blowfish_ctx ctx;
};

TBlowfish::TBlowfish()
    : m_schedule(std::make_unique<Schedule>())
{
    // Zeroed here and again in the destructor, so the key schedule is not left in released memory.
    std::memset(&m_schedule->ctx, 0, sizeof m_schedule->ctx);
}

TBlowfish::~TBlowfish()
{
    std::memset(&m_schedule->ctx, 0, sizeof m_schedule->ctx);
}

int TBlowfish::SetKey(const QString &key)
{
    return SetKey(ToAnsi(key));
}

int TBlowfish::SetKey(const QByteArray &key)
{
    if (key.isEmpty())
        return -2;
    const auto length = std::min<qsizetype>(key.size(), kMaxKeyBytes);
    // The result only flags weak keys, which are still valid keys.
    (void)blowfish_set_key(&m_schedule->ctx, std::size_t(length),
                           reinterpret_cast<const std::uint8_t *>(key.constData()));
    m_keySet = true;
    return 0;
}

void TBlowfish::SetIV(const QString &iv)
{
    SetIV(ToAnsi(iv));
}

void TBlowfish::SetIV(const QByteArray &iv)
{
    // Each IV byte is XORed into position i mod 8. For example, bytes 8 and 9 of a 10-byte IV fold
    // into positions 0 and 1.
    m_register.fill(0);
    for (qsizetype i = 0; i < iv.size(); ++i)
        m_register[std::size_t(i % kBlockSize)] ^= std::uint8_t(iv[i]);
    m_ivSet = true;
}

int TBlowfish::check() const
{
    if (!m_keySet)
        return -1;
    if (m_mode != TCipherMode::ECB && !m_ivSet)
        return -4;
    return 0;
}

void TBlowfish::encipher(const std::uint8_t *in, std::uint8_t *out) const
{
    blowfish_encrypt(&m_schedule->ctx, kBlockSize, out, in);
}

int TBlowfish::EncryptBlock(const std::uint8_t *in, std::uint8_t *out)
{
    if (const int rc = check())
        return rc;
    // The input is copied first, which lets `in` and `out` be the same buffer.
    std::array<std::uint8_t, kBlockSize> block;
    std::memcpy(block.data(), in, kBlockSize);
    auto &r = m_register;
    switch (m_mode) {
    case TCipherMode::ECB:
        encipher(block.data(), out);
        break;
    case TCipherMode::CBC:
        for (int i = 0; i < kBlockSize; ++i)
            block[i] ^= r[i];
        // CBC: the cipher block becomes the chaining value for the next block.
        encipher(block.data(), r.data());
        std::memcpy(out, r.data(), kBlockSize);
        break;
    case TCipherMode::CFB:
        // CFB: the enciphered register XOR the plaintext is both the output and the next register.
        encipher(r.data(), r.data());
        for (int i = 0; i < kBlockSize; ++i)
            r[i] ^= block[i];
        std::memcpy(out, r.data(), kBlockSize);
        break;
    case TCipherMode::OFB:
        // OFB: the register is enciphered on its own and plaintext never enters it, so decryption
        // runs the same steps.
        encipher(r.data(), r.data());
        for (int i = 0; i < kBlockSize; ++i)
            out[i] = block[i] ^ r[i];
        break;
    }
    return 0;
}

int TBlowfish::DecryptBlock(const std::uint8_t *in, std::uint8_t *out)
{
    if (const int rc = check())
        return rc;
    std::array<std::uint8_t, kBlockSize> block;
    std::memcpy(block.data(), in, kBlockSize);
    auto &r = m_register;
    switch (m_mode) {
    case TCipherMode::ECB:
        blowfish_decrypt(&m_schedule->ctx, kBlockSize, out, block.data());
        break;
    case TCipherMode::CBC:
        blowfish_decrypt(&m_schedule->ctx, kBlockSize, out, block.data());
        for (int i = 0; i < kBlockSize; ++i)
            out[i] ^= r[i];
        // The saved input cipher block chains the next block, mirroring encryption.
        r = block;
        break;
    case TCipherMode::CFB:
        // CFB deciphers with the forward cipher as well.
        encipher(r.data(), r.data());
        for (int i = 0; i < kBlockSize; ++i)
            out[i] = block[i] ^ r[i];
        r = block;
        break;
    case TCipherMode::OFB:
        encipher(r.data(), r.data());
        for (int i = 0; i < kBlockSize; ++i)
            out[i] = block[i] ^ r[i];
        break;
    }
    return 0;
}

namespace {

TBlowfish &shared()
{
    static TBlowfish instance;
    return instance;
}

} // namespace

int SharedBlowfishSetKey(const QByteArray &key)
{
    const int rc = shared().SetKey(key);
    // The mode is set even when an empty key was refused. The register keeps its chaining state
    // until SharedBlowfishSetIV.
    shared().SetCipherMode(TCipherMode::CBC);
    return rc;
}

void SharedBlowfishSetIV(const QByteArray &iv)
{
    shared().SetIV(iv);
}

int SharedBlowfishEncryptBlock(const std::uint8_t *in, std::uint8_t *out)
{
    return shared().EncryptBlock(in, out);
}

int SharedBlowfishDecryptBlock(const std::uint8_t *in, std::uint8_t *out)
{
    return shared().DecryptBlock(in, out);
}

} // namespace vantix
