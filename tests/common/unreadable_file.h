#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A file that exists and whose every read fails, also for root, whom no
// file mode stops: the name links to the reading process's own memory
// (/proc/self/mem), a regular file whose first page is never mapped, so
// that its read ends in an I/O error as a failing disk's does.
namespace vantix::test {

// Replaces the file by such a link; "" when every read of it now fails,
// else why not (the test then skips).
inline QString MakeUnreadable(const QString &path)
{
    QFile::remove(path);
    if (!QFile::link(QStringLiteral("/proc/self/mem"), path))
        return QStringLiteral("no link to /proc/self/mem could be made at ") + path;
    if (!QFileInfo(path).isFile())
        return QStringLiteral("/proc/self/mem is no regular file here");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return QStringLiteral("/proc/self/mem reads without an error here");
    }
    return {};
}

// A packed layout whose size header has an empty entry: its sizes are no
// numbers, so the print engine's reader refuses it.
inline QByteArray LayoutWithBrokenSizeHeader(const QByteArray &text)
{
    return QByteArray::number(text.size()) + "\t\t0\t" + char(0xFE) + text;
}

} // namespace vantix::test
