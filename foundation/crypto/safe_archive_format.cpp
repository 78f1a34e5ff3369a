/*
 * Lays out the protected archive: the plain header ending in the marker, a 32-byte enciphered MD5
 * block, then the Blowfish-CBC body, which is the index part followed by the deflated members. The
 * body key is derived from the key text, while the digest uses keys of its own. Each function sets
 * the shared Blowfish key and IV, and the writer also uses the shared running MD5, so these calls
 * must not overlap with other users of that state. WriteSafeArchiveData writes blanks where the
 * digest goes, enciphers and hashes the body, then seeks back to put the digest in place.
 */
#include "foundation/crypto/safe_archive_format.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/md5.h"

#include <cstring>

namespace vantix {

namespace {

constexpr int kFormatBlock = TBlowfish::kBlockSize;
// Blowfish keys are at most 56 bytes; the derived key always has this length.
constexpr int kBodyKeySize = 56;

bool writeAll(QIODevice &out, const char *data, qsizetype size)
{
    return out.write(data, size) == size;
}

} // namespace

QByteArray SafeArchiveBodyKey(const QString &key)
{
    const QByteArray mix = ToAnsi(CipherKeys().ArchiveDefaultKey);
    // An empty key text uses the default text instead.
    QByteArray text = key.isEmpty() ? mix : ToAnsi(key);
    // The text is doubled until it has at least 56 bytes, then cut: "abc" grows to 96 bytes and
    // keeps its first 56.
    while (text.size() < kBodyKeySize)
        text += text;
    text.truncate(kBodyKeySize);
    // Each derived byte is set from text[k] and mix[k] for k from 1 to 55, so only 55 are computed
    // and the 56th stays a space.
    QByteArray derived(kBodyKeySize, ' ');
    // The first char of the text takes no part: each key char is the next
    // text char plus the next mixing char.
    for (int k = 1; k < kBodyKeySize; ++k) {
        // The sum wraps at 256, and mixing bytes past the default text's end count as 0; a sum of
        // 0 becomes a space, e.g. 0x61 + 0x9F.
        const int sum = (quint8(text[k]) + quint8(k < mix.size() ? mix[k] : 0)) & 0xFF;
        derived[k - 1] = sum == 0 ? ' ' : char(sum);
    }
    return derived;
}

QByteArray SafeArchiveHeader(const QString &title, const QString &keyId)
{
    QString header;
    // The title and the key id are written only when given; every item is followed by a TAB.
    if (!title.isEmpty())
        header += title + '\t';
    header += QLatin1String("SafeTuv Version=2.00\tICheck=MD5\t");
    if (!keyId.isEmpty())
        header += QLatin1String("EncryptKeyID=") + keyId + '\t';
    return ToAnsi(header) + QByteArray(kSafeArchiveMarker);
}

QByteArray EncipherSafeDigest(const QByteArray &digestText)
{
    const CipherKeySettings &keys = CipherKeys();
    SharedBlowfishSetKey(ToAnsi(keys.ArchiveDigestKey));
    SharedBlowfishSetIV(ToAnsi(keys.ArchiveDigestIV));
    // Zero-filled or cut to exactly 32 bytes, i.e. four blocks.
    QByteArray block = digestText.leftJustified(kSafeArchiveDigestSize, '\0', true);
    auto *p = reinterpret_cast<std::uint8_t *>(block.data());
    // The key and IV are set again on each call, so the chain starts over and the reader can
    // decipher the block on its own.
    for (int pos = 0; pos < kSafeArchiveDigestSize; pos += kFormatBlock)
        SharedBlowfishEncryptBlock(p + pos, p + pos);
    return block;
}

QByteArray DecipherSafeDigest(const QByteArray &digestBlock)
{
    // A block of any other size gives "", which never matches a 32-digit digest.
    if (digestBlock.size() != kSafeArchiveDigestSize)
        return {};
    const CipherKeySettings &keys = CipherKeys();
    SharedBlowfishSetKey(ToAnsi(keys.ArchiveDigestKey));
    SharedBlowfishSetIV(ToAnsi(keys.ArchiveDigestIV));
    QByteArray text = digestBlock;
    auto *p = reinterpret_cast<std::uint8_t *>(text.data());
    for (int pos = 0; pos < kSafeArchiveDigestSize; pos += kFormatBlock)
        SharedBlowfishDecryptBlock(p + pos, p + pos);
    return text;
}

bool WriteSafeArchiveData(QIODevice &out, const QByteArray &header, const QByteArray &indexPart,
                          QIODevice &members, const QString &key)
{
    if (!writeAll(out, header.constData(), header.size()))
        return false;
    // Where the digest will go, written over once the body is done.
    const qint64 digestPos = out.pos();
    // Spaces hold the digest's place, so the body starts at its final position.
    const QByteArray blanks(kSafeArchiveDigestSize, ' ');
    if (!writeAll(out, blanks.constData(), blanks.size()))
        return false;

    RunningMD5Start();
    SharedBlowfishSetKey(SafeArchiveBodyKey(key));
    SharedBlowfishSetIV(ToAnsi(CipherKeys().ArchiveBodyIV));

    // The index part is enciphered first, so the chain runs on without a break into the members.
    QByteArray pending = indexPart;
    // Enciphers and hashes only the whole blocks, then keeps the remainder for the next call: a
    // 21-byte index part writes 16 bytes and carries 5.
    auto encipherWhole = [&]() {
        const qsizetype whole = pending.size() / kFormatBlock * kFormatBlock;
        auto *p = reinterpret_cast<std::uint8_t *>(pending.data());
        for (qsizetype pos = 0; pos < whole; pos += kFormatBlock)
            SharedBlowfishEncryptBlock(p + pos, p + pos);
        RunningMD5Add(pending.constData(), whole);
        const bool ok = writeAll(out, pending.constData(), whole);
        pending.remove(0, whole);
        return ok;
    };
    if (!encipherWhole())
        return false;
    while (!members.atEnd()) {
        const QByteArray chunk = members.read(64 * 1024);
        // An empty read before the end counts as a failure and is not taken as the end of the
        // members.
        if (chunk.isEmpty())
            return false;
        pending += chunk;
        if (!encipherWhole())
            return false;
    }
    // A last short piece is zero-filled to one block and enciphered; only its first n bytes are
    // hashed and written, so the body is as long as the plain data.
    if (!pending.isEmpty()) {
        // The last block is cut back to the plain bytes it covers.
        const qsizetype n = pending.size();
        std::uint8_t block[kFormatBlock] = {};
        std::memcpy(block, pending.constData(), std::size_t(n));
        SharedBlowfishEncryptBlock(block, block);
        RunningMD5Add(reinterpret_cast<const char *>(block), n);
        if (!writeAll(out, reinterpret_cast<const char *>(block), n))
            return false;
    }

    // The digest covers exactly the enciphered bytes written after the digest block, the same
    // bytes OpenSafeArchive hashes.
    const QByteArray digestBlock = EncipherSafeDigest(RunningMD5Finish().toLatin1());
    const qint64 end = out.pos();
    // After writing the digest, the position goes back to the end so that the caller continues
    // after the body.
    return out.seek(digestPos) && writeAll(out, digestBlock.constData(), digestBlock.size()) && out.seek(end);
}

} // namespace vantix
