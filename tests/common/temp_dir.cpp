/*
 * Backs each test with a uniquely named folder under the system temporary path, and writes and
 * reads files in it by relative name.
 */
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantix::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + "/vantix-test-XXXXXX")
{}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_dir.filePath(name);
    // Makes any subfolders the name includes, so a name such as "a/b.txt" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace vantix::test
