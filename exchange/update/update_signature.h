#pragma once

#include <QByteArray>
#include <QString>

// Detached Ed25519 signatures of the files the update client installs or
// runs: "<file>.sig" beside each file on the server holds the 64 signature
// bytes (scripts/update_signing.sh writes them).
namespace vantix::exchange {

inline constexpr char kSignatureSuffix[] = ".sig";
inline constexpr int kUpdatePublicKeySize = 32;
inline constexpr int kUpdateSignatureSize = 64;

// The public key built into the program (its private half is not kept
// with the sources).
QByteArray ProgramUpdatePublicKey();

// True when signature is a valid signature of data under publicKey; false
// for keys and signatures of the wrong size.
bool VerifyUpdateSignature(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);
// The same for a file and its signature file; false when either cannot be read.
bool VerifyUpdateFile(const QString &fileName, const QString &signatureFile, const QByteArray &publicKey);

} // namespace vantix::exchange
