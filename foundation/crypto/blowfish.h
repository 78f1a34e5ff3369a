#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// Blowfish with our own block-mode loops over nettle's block function.
namespace vantix {

enum class TCipherMode : int { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };

class TBlowfish
{
public:
    static constexpr int kBlockSize = 8;
    static constexpr int kMaxKeyBytes = 72; // bytes after these never reach a subkey

    TBlowfish();
    ~TBlowfish();
    TBlowfish(const TBlowfish &) = delete;
    TBlowfish &operator=(const TBlowfish &) = delete;

    // 0; -2 for an empty key (the previous key stays).
    int SetKey(const QString &key);
    int SetKey(const QByteArray &key);
    // Folds the text into the 8-byte chaining register; an empty text gives zeros.
    void SetIV(const QString &iv);
    void SetIV(const QByteArray &iv);

    // 0; -1 without a key; -4 when the mode needs an IV and none is set.
    // `in` and `out` may be the same block.
    int EncryptBlock(const std::uint8_t *in, std::uint8_t *out);
    int DecryptBlock(const std::uint8_t *in, std::uint8_t *out);

    TCipherMode CipherMode() const { return m_mode; }
    void SetCipherMode(TCipherMode mode) { m_mode = mode; }

private:
    int check() const;
    void encipher(const std::uint8_t *in, std::uint8_t *out) const;

    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
    std::array<std::uint8_t, kBlockSize> m_register{};
    bool m_keySet = false;
    bool m_ivSet = false;
    TCipherMode m_mode = TCipherMode::ECB;
};

// The process-wide instance: CBC after every SetKey. One user at a time.
int SharedBlowfishSetKey(const QByteArray &key);
void SharedBlowfishSetIV(const QByteArray &iv);
int SharedBlowfishEncryptBlock(const std::uint8_t *in, std::uint8_t *out);
int SharedBlowfishDecryptBlock(const std::uint8_t *in, std::uint8_t *out);

} // namespace vantix
