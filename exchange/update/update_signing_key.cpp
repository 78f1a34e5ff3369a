#include "exchange/update/update_signature.h"

namespace vantix::exchange {

namespace {

// Made by scripts/update_signing.sh keygen; the release manager keeps the
// private key file, which never enters the repository.
constexpr unsigned char kProgramUpdateKey[kUpdatePublicKeySize] = {
    0x00, 0xff, 0x59, 0xc6, 0x33, 0x9d, 0xd3, 0xa4, 0xf5, 0x96, 0xeb, 0x7d, 0x98, 0x63, 0xa8, 0xc9,
    0x51, 0xb1, 0xb9, 0x4c, 0x80, 0xe5, 0x70, 0x3c, 0x06, 0xf4, 0x28, 0x17, 0x83, 0xc0, 0xaa, 0x08};

} // namespace

QByteArray ProgramUpdatePublicKey()
{
    return QByteArray(reinterpret_cast<const char *>(kProgramUpdateKey), kUpdatePublicKeySize);
}

} // namespace vantix::exchange
