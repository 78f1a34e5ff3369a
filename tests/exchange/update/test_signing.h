#pragma once

#include <QByteArray>

// The tests' own Ed25519 key pair (never the program's): update files are
// signed with it and the client under test is given its public half.
namespace vantix::test {

QByteArray TestPublicKey();
QByteArray SignWithTestKey(const QByteArray &data);
// A second pair, for signatures by a key the client does not trust.
QByteArray SignWithOtherKey(const QByteArray &data);

} // namespace vantix::test
