#pragma once

#include <QByteArray>
#include <QString>

// MD5 digests as 32 lower-case hexadecimal digits.
namespace vantix {

// Digest of the text's Windows-1252 bytes.
QString MD5OfText(const QString &text);
QString MD5OfBytes(const QByteArray &bytes);

// The process-wide running digest: start, add, finish. One user at a time.
void RunningMD5Start();
void RunningMD5Add(const char *data, qsizetype size);
QString RunningMD5Finish();

} // namespace vantix
