#include "database/images/export_file_batch.h"

#include "foundation/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantix::database {

namespace {

constexpr char kTemporaryStem[] = ".~export-";

// ".~export-" and the eight hex digits CreateUniqueFile adds.
bool isTemporaryName(const QByteArray &name)
{
    const QByteArray stem(kTemporaryStem);
    return name.size() == stem.size() + 8 && name.startsWith(stem) &&
           std::all_of(name.begin() + stem.size(), name.end(),
                       [](char c) { return std::isxdigit(uchar(c)) && !std::isupper(uchar(c)); });
}

// What a killed export left in the folder, only while no export writes
// there (none holds the folder's shared lock): another copy of the program
// exporting into it meanwhile keeps its files however long its sync takes.
void removeLeftovers(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        RemoveLeftovers(QFile::decodeName(folder), false, [](const QByteArray &name) { return isTemporaryName(name); });
    ::close(fd);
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
    if (const QString named = QFile::decodeName(folder); !m_cleaned.contains(named)) {
        m_cleaned << named;
        removeLeftovers(folder);
    }
    if (m_folder < 0) {
        m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0) {
            error = errno;
            return false;
        }
        // Shared with every other batch writing in the folder, this one's
        // and another copy's of the program, until its files are synced.
        while (::flock(m_folder, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    Pending file{path, {}, false};
    const int fd = CreateUniqueFile(folder + '/' + kTemporaryStem, 0666, &file.temporary);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = WriteAllBytes(fd, bytes.constData(), bytes.size(), error);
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
