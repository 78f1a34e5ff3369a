/*
 * Turns passwords into the stored password field and checks typed passwords against it.
 * HashPassword draws a random salt and Derive runs PBKDF2-HMAC-SHA256 over the UTF-8 bytes. The
 * result is written as the prefix, then the count, the base64 salt and the base64 digest, joined
 * by '$'. ParseHash reads that form back and rejects counts outside the allowed range;
 * PasswordMatches re-derives with the stored salt and count and compares through SameBytes. A
 * field without the prefix is treated as plain text, and StoredPasswordField converts only such
 * fields, so applying it to a field twice changes nothing.
 */
#include "app/users/password_hash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <nettle/pbkdf2.h>

namespace vantix::app {

namespace {

// ParseHash accepts a salt of any nonempty length but a digest of exactly kDigestBytes.
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray digest(kDigestBytes, '\0');
    // The output length passed is the buffer's own, so all kDigestBytes bytes of digest are
    // filled.
    pbkdf2_hmac_sha256(std::size_t(secret.size()), reinterpret_cast<const uint8_t *>(secret.constData()),
                       unsigned(iterations), std::size_t(salt.size()),
                       reinterpret_cast<const uint8_t *>(salt.constData()), std::size_t(digest.size()),
                       reinterpret_cast<uint8_t *>(digest.data()));
    return digest;
}

// Compares in time independent of where the bytes differ.
bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is visited and the XORs are OR-ed together, so the loop runs over the full
    // size and any differing byte leaves a nonzero bit.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

bool ParseHash(const QString &field, ParsedHash &parsed)
{
    if (!field.startsWith(QLatin1String(kPasswordHashPrefix)))
        return false;
    // sizeof counts the terminating NUL, hence the -1. The remainder must split into exactly
    // count, salt and digest.
    const QStringList parts = field.mid(qsizetype(sizeof kPasswordHashPrefix) - 1).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    parsed.iterations = parts[0].toInt(&ok);
    if (!ok || parsed.iterations < kMinPasswordHashIterations || parsed.iterations > kMaxPasswordHashIterations)
        return false;
    const auto decode = [](const QString &text, QByteArray &bytes) {
        auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        bytes = *result;
        return bool(result) && !bytes.isEmpty();
    };
    return decode(parts[1], parsed.salt) && decode(parts[2], parsed.digest) && parsed.digest.size() == kDigestBytes;
}

} // namespace

QString HashPassword(const QString &password, int iterations)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(kSaltBytes, '\0');
    // A fresh salt on every call, so hashing one password twice gives two different fields.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray digest = Derive(password, salt, iterations);
    return QLatin1String(kPasswordHashPrefix) + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

bool IsPasswordHash(const QString &field)
{
    ParsedHash parsed;
    return ParseHash(field, parsed);
}

bool IsDamagedPasswordHash(const QString &field)
{
    return field.startsWith(QLatin1String(kPasswordHashPrefix)) && !IsPasswordHash(field);
}

bool IsSystemAccountField(const QString &field)
{
    return field == QLatin1String(kSystemAccountMarker);
}

bool PasswordMatches(const QString &field, const QString &typed)
{
    if (IsSystemAccountField(field))
        return false;
    if (field.startsWith(QLatin1String(kPasswordHashPrefix))) {
        ParsedHash parsed;
        // An empty typed password never matches a digest.
        if (!ParseHash(field, parsed) || typed.isEmpty())
            return false;
        return SameBytes(Derive(typed, parsed.salt, parsed.iterations), parsed.digest);
    }
    // A plain field is compared exactly; an empty field matches only an empty typed password.
    return field == typed;
}

QString StoredPasswordField(const QString &field, int iterations)
{
    // Empty, marker and prefixed fields, damaged ones included, pass through unchanged.
    if (field.isEmpty() || IsSystemAccountField(field) || field.startsWith(QLatin1String(kPasswordHashPrefix)))
        return field;
    return HashPassword(field, iterations);
}

} // namespace vantix::app
