/*
 * Makes a private temporary folder under a parent, holds an exclusive flock on it for the object's
 * lifetime and removes it in the destructor. After making and locking its own folder, the
 * constructor passes RemoveLeftovers a test that picks entries named like mkdtemp's names for the
 * same stem: the stem plus six letters or digits.
 */
#include "foundation/files/held_scratch_folder.h"

#include "foundation/files/file_lock.h"
#include "foundation/files/whole_file.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantix {

HeldScratchFolder::HeldScratchFolder(const QString &parent, const QString &stem)
{
    const QByteArray stemBytes = QFile::encodeName(stem);
    QByteArray name = QFile::encodeName(parent) + '/' + stemBytes + "XXXXXX";
    if (!::mkdtemp(name.data())) { // made 0700
        m_error = errno;
        return;
    }
    m_path = QFile::decodeName(name);
    m_fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only HeldByAnother is fatal. NotTaken keeps the folder, so a file system that takes no locks
    // still works.
    if (m_fd < 0 || LockFile(m_fd, LOCK_EX | LOCK_NB) == FileLock::HeldByAnother) {
        m_error = m_fd < 0 ? errno : EWOULDBLOCK;
        remove();
        return;
    }
    RemoveLeftovers(parent, true, [&stemBytes](const QByteArray &entry) {
        return entry.size() == stemBytes.size() + 6 && entry.startsWith(stemBytes) &&
               std::all_of(entry.begin() + stemBytes.size(), entry.end(),
                           [](char c) { return std::isalnum(uchar(c)) != 0; });
    });
}

HeldScratchFolder::~HeldScratchFolder()
{
    remove();
}

bool HeldScratchFolder::writeFile(const QString &name, const QByteArray &bytes, int *error) const
{
    if (!made()) {
        if (error)
            *error = m_error != 0 ? m_error : ENOENT;
        return false;
    }
    WholeFileWriter file(m_path + QLatin1Char('/') + name);
    int cause = 0;
    if (file.open()) {
        // The file is made owner-only before any byte is written.
        if (::fchmod(file.descriptor(), 0600) != 0)
            cause = errno;
        else if (file.write(bytes) && file.commit())
            return true;
    }
    if (error)
        *error = cause != 0 ? cause : file.error();
    return false;
}

void HeldScratchFolder::remove()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    // Clearing the path and the descriptor makes a second call do nothing, such as the
    // destructor's call after a failed constructor.
    m_path.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace vantix
