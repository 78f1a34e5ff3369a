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
    Pending file{path, {}, -1, false};
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        file.temporary =
            folder + "/.~export-" + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        file.fd = ::open(file.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0 && errno != EEXIST)
            break;
    }
    if (file.fd < 0) {
        error = errno;
        return false;
    }
    if (!writeAllBytes(file.fd, bytes, error)) {
        ::close(file.fd);
        ::unlink(file.temporary.constData());
        return false;
    }
    // Its write-back starts now, so that the sync of the batch finds the
    // files' blocks allocated together rather than one commit for each.
    ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    m_files.push_back(std::move(file));
    return true;
}

bool ExportFileBatch::sync(QString &failedPath, int &error)
{
    for (Pending &file : m_files) {
        if (file.done || file.fd < 0)
            continue;
        const int synced = ::fdatasync(file.fd);
        const int syncError = errno;
        const int closed = ::close(file.fd);
        const int closeError = errno;
        file.fd = -1;
        if (synced != 0 || closed != 0) {
            failedPath = file.path;
            error = synced != 0 ? syncError : closeError;
            return false;
        }
    }
    return true;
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
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    ::unlink(file.temporary.constData());
    file.done = true;
}

void ExportFileBatch::clear()
{
    for (int i = 0; i < size(); ++i)
        drop(i);
    m_files.clear();
}

} // namespace vantix::database
