/*
 * Computes MD5 digests as lower-case hex, either at once over bytes or a text's ANSI bytes, or
 * through one process-wide running hash that Start resets, Add feeds and Finish reads and then
 * resets again.
 */
#include "foundation/crypto/md5.h"

#include "foundation/text/ansi_codec.h"

#include <QCryptographicHash>

namespace vantix {

namespace {

QCryptographicHash &running()
{
    // A single hash object for the whole process, made on first use; every running-digest call
    // shares it.
    static QCryptographicHash hash(QCryptographicHash::Md5);
    return hash;
}

} // namespace

QString MD5OfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString MD5OfText(const QString &text)
{
    return MD5OfBytes(ToAnsi(text));
}

void RunningMD5Start()
{
    running().reset();
}

void RunningMD5Add(const char *data, qsizetype size)
{
    running().addData(QByteArrayView(data, size));
}

QString RunningMD5Finish()
{
    const QString digest = QString::fromLatin1(running().result().toHex());
    // Resetting after reading leaves the hash empty for the next user even if that user skips
    // RunningMD5Start.
    running().reset();
    return digest;
}

} // namespace vantix
