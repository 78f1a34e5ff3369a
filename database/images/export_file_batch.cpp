#include "database/images/export_file_batch.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vantix::database {

namespace {

bool writeAllBytes(int fd, const QByteArray &bytes, int &error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

ExportFileBatch::~ExportFileBatch()
{
    clear();
}

bool ExportFileBatch::write(const QString &path, const QByteArray &bytes, int &error)
{
    // The temporary name does not grow with the file's own, so that a name
    // too long for the folder is told by its rename, as the file's own fault.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (m_folder < 0) {
        m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0) {
            error = errno;
            return false;
        }
    }
    Pending file{path, {}, false};
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        file.temporary =
            folder + "/.~export-" + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        fd = ::open(file.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = writeAllBytes(fd, bytes, error);
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(file.temporary.constData());
        return false;
    }
    m_files.push_back(std::move(file));
    return true;
}

bool ExportFileBatch::sync(QString &failedPath, int &error)
{
    if (m_folder < 0)
        return true;
    // One sync of the folder's file system puts every file of the batch on
    // the disk; it reports a write-back error of any file there since the
    // folder was opened, before the batch's first file was written. A sync
    // of each file instead costs the disk a cache flush for each.
    const bool synced = ::syncfs(m_folder) == 0;
    const int syncError = errno;
    ::close(m_folder);
    m_folder = -1;
    if (synced)
        return true;
    for (const Pending &file : m_files)
        if (!file.done) {
            failedPath = file.path;
            break;
        }
    error = syncError;
    return false;
}

bool ExportFileBatch::rename(int index, int &error)
{
    Pending &file = m_files[std::size_t(index)];
    if (file.done)
        return true;
    if (::rename(file.temporary.constData(), QFile::encodeName(QFileInfo(file.path).absoluteFilePath()).constData()) !=
        0) {
        error = errno;
        drop(index);
        return false;
    }
    file.done = true;
    return true;
}

void ExportFileBatch::drop(int index)
{
    Pending &file = m_files[std::size_t(index)];
    if (file.done)
        return;
    ::unlink(file.temporary.constData());
    file.done = true;
}

void ExportFileBatch::clear()
{
    for (int i = 0; i < size(); ++i)
        drop(i);
    m_files.clear();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

} // namespace vantix::database
