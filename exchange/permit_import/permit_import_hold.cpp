#include "exchange/permit_import/permit_import_hold.h"

#include "exchange/permit_import/permit_file_stream.h"
#include "exchange/permit_import/permit_import_run.h"

#include "database/cards/record_operations.h"
#include "database/tables/import_taken.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/system/system_account.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace vantix::exchange {

namespace {

enum class Lock { Taken, Busy, Failed };

// An open file description's lock: no other descriptor's close in this
// process lets go of it, and two holds in one process are two runs. Never
// waited for in the call: a wait is tries, each told to the caller.
Lock lockRange(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    const auto &call = ImportHoldLockCall();
    int result;
    do {
        result = call ? call(fd, F_OFD_SETLK, &lock) : ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Taken;
    return errno == EAGAIN || errno == EACCES ? Lock::Busy : Lock::Failed;
}

// Why the hold file could not be opened or made, or locked.
QString openProblem(int error)
{
    if (error == EACCES || error == EPERM)
        return TranslateText(QStringLiteral("the system account %1 may not open the file %2 in it"),
                             QStringLiteral("systemkontot %1 får inte öppna filen %2 i den"))
            .arg(GetUserNameText(), QLatin1String(kImportHoldFile));
    return TranslateText(QStringLiteral("the file %1 in it could not be opened: %2"),
                         QStringLiteral("filen %1 i den kunde inte öppnas: %2"))
        .arg(QLatin1String(kImportHoldFile), QString::fromLocal8Bit(std::strerror(error)));
}

QString makeProblem(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return TranslateText(QStringLiteral("the system account %1 may not make the file %2 in it"),
                             QStringLiteral("systemkontot %1 får inte skapa filen %2 i den"))
            .arg(GetUserNameText(), QLatin1String(kImportHoldFile));
    return TranslateText(QStringLiteral("the file %1 could not be made in it: %2"),
                         QStringLiteral("filen %1 kunde inte skapas i den: %2"))
        .arg(QLatin1String(kImportHoldFile), QString::fromLocal8Bit(std::strerror(error)));
}

QString lockProblem(int error)
{
    if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS)
        return TranslateText(QStringLiteral("its file system takes no locks"),
                             QStringLiteral("dess filsystem tar inga lås"));
    return TranslateText(QStringLiteral("its file %1 could not be locked: %2"),
                         QStringLiteral("dess fil %1 kunde inte låsas: %2"))
        .arg(QLatin1String(kImportHoldFile), QString::fromLocal8Bit(std::strerror(error)));
}

QString newToken()
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return token;
}

// The token a hold file holds; empty for none (an earlier version's empty
// file, or one a user put there).
QString tokenIn(int fd)
{
    char bytes[64];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got < 32)
        return {};
    const QString text = QString::fromLatin1(bytes, got).trimmed();
    if (text.size() != 32)
        return {};
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    return text;
}

// Readable by every account, writable by every account that may write the
// folder: each of them takes the hold, whichever made the file.
mode_t holdMode(const struct stat &folder)
{
    return 0644 | (folder.st_mode & (S_IWGRP | S_IWOTH));
}

// A hold file this account made (now or with an earlier version) opened
// to those who may write the folder. A group this account is not in stays
// as it is; the file is then read-only to that group's other accounts.
void openToFolder(int fd, const struct stat &file, const struct stat &folder)
{
    if (file.st_uid != ::geteuid())
        return;
    // Refused, the file stays as it was: each account that may not write
    // it holds it read-only.
    const mode_t wanted = holdMode(folder);
    if ((file.st_mode & wanted) != wanted && ::fchmod(fd, (file.st_mode & 07777) | wanted) != 0) {
    }
    if ((folder.st_mode & S_IWGRP) && file.st_gid != folder.st_gid && ::fchown(fd, uid_t(-1), folder.st_gid) != 0) {
    }
}

// Puts a hold file holding the token at the path, whole: made where none
// is (true also when another run made one first), or, replacing, in the
// place of an earlier version's file. False with errno in *error.
bool writeHoldFile(const QString &path, const QString &token, const struct stat &folder, bool replacing, int *error)
{
    WholeFileWriter writer(path);
    if (!writer.open() || !writer.write(token.toLatin1() + '\n')) {
        *error = writer.error();
        return false;
    }
    if (::fchmod(writer.descriptor(), holdMode(folder)) != 0) {
        *error = errno;
        return false;
    }
    // The folder's group where this account is in it; otherwise its own.
    if ((folder.st_mode & S_IWGRP) && ::fchown(writer.descriptor(), uid_t(-1), folder.st_gid) != 0) {
    }
    bool taken = false;
    if (replacing ? writer.commit() : (writer.commitNew(path, &taken) || taken))
        return true;
    *error = writer.error();
    return false;
}

// Whether the bytes recorded are those of the file of that name in the
// folder or its "Failed" (stamps read once a path). A file that cannot be
// looked at or read keeps its records: another account's file, or a
// passing read error on a network folder, may still hold them.
class FolderBytes
{
public:
    explicit FolderBytes(const QString &dir) : m_dir(dir) {}

    bool holds(const database::ImportTakenFile &file)
    {
        const QDir dir(m_dir);
        for (const QString &path :
             {dir.filePath(file.name), dir.filePath(QLatin1String(kFailedFolder) + QLatin1Char('/') + file.name)}) {
            struct stat info = {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
                if (errno == ENOENT || errno == ENOTDIR)
                    continue;
                return true;
            }
            if (!S_ISREG(info.st_mode) || info.st_size != file.size)
                continue;
            const std::optional<QString> stamp = stampOf(path);
            if (!stamp || *stamp == file.stamp)
                return true;
        }
        return false;
    }

private:
    std::optional<QString> stampOf(const QString &path)
    {
        const auto found = m_stamps.constFind(path);
        if (found != m_stamps.cend())
            return *found;
        QFile bytes(path);
        FileStamp stamp;
        std::optional<QString> hex;
        if (bytes.open(QIODevice::ReadOnly) && ReadStamp(bytes, &stamp))
            hex = stamp.hex();
        m_stamps.insert(path, hex);
        return hex;
    }

    QString m_dir;
    QHash<QString, std::optional<QString>> m_stamps;
};

} // namespace

std::function<int(int fd, int command, struct flock *lock)> &ImportHoldLockCall()
{
    static std::function<int(int, int, struct flock *)> call;
    return call;
}

ImportFolderHold::ImportFolderHold(const QString &importDir, database::DbConnection &connection,
                                   const HoldWait &wait)
    : m_dir(importDir)
    , m_connection(connection)
    , m_wait(wait)
{
    takeFile(true);
}

ImportFolderHold::~ImportFolderHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray ImportFolderHold::path() const
{
    return QFile::encodeName(QDir(m_dir).filePath(QLatin1String(kImportHoldFile)));
}

bool ImportFolderHold::stillThePathsFile() const
{
    struct stat now = {};
    return m_fd >= 0 && ::stat(path().constData(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode;
}

// Opens the hold file at the path (made when missing), holds it shared and
// only then lets go of the file held before: no moment without a hold. The
// file is checked, once locked, to be the one at the path still.
bool ImportFolderHold::takeFile(bool waitForIt)
{
    const QByteArray file = path();
    const QString shown = QFile::decodeName(file);
    struct stat folder = {};
    if (::stat(QFile::encodeName(m_dir).constData(), &folder) != 0) {
        m_problem = openProblem(errno);
        return false;
    }
    bool tokenTried = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool readOnly = false;
        int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Another account's file it may only read: held shared all
            // the same, never alone.
            readOnly = true;
            fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            const int cause = errno;
            int error = 0;
            if (cause != ENOENT) {
                m_problem = openProblem(cause);
                return false;
            }
            // Made by another run meanwhile, it is opened as it is.
            if (!writeHoldFile(shown, m_token.isEmpty() ? newToken() : m_token, folder, false, &error) &&
                ::access(file.constData(), F_OK) != 0) {
                m_problem = makeProblem(error);
                return false;
            }
            continue;
        }
        Lock lock;
        int tries = 0;
        int lockError = 0;
        while ((lock = lockRange(fd, F_RDLCK)) == Lock::Busy) {
            const HoldWaitAnswer answer =
                waitForIt && m_wait.next ? m_wait.next(++tries) : HoldWaitAnswer::GiveUp;
            if (answer == HoldWaitAnswer::TryAgain)
                continue;
            ::close(fd);
            if (m_fd < 0)
                m_state = answer == HoldWaitAnswer::Cancel ? FolderHold::Cancelled : FolderHold::WaitedOut;
            if (tries > 0 && m_wait.done)
                m_wait.done();
            return false;
        }
        if (lock == Lock::Failed)
            lockError = errno;
        if (tries > 0 && m_wait.done)
            m_wait.done();
        if (lock == Lock::Failed) {
            m_problem = lockProblem(lockError);
            ::close(fd);
            return false;
        }
        struct stat held = {};
        struct stat now = {};
        if (::fstat(fd, &held) != 0 || ::stat(file.constData(), &now) != 0 || now.st_dev != held.st_dev ||
            now.st_ino != held.st_ino) {
            // Replaced (or removed) before the lock: the file at the path now.
            ::close(fd);
            continue;
        }
        if (!readOnly)
            openToFolder(fd, held, folder);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
        m_readOnly = readOnly;
        m_device = held.st_dev;
        m_inode = held.st_ino;
        m_state = readOnly ? FolderHold::ReadOnly : FolderHold::Shared;
        const QString token = tokenIn(fd);
        if (token.isEmpty() && !readOnly && !tokenTried) {
            tokenTried = true;
            if (giveToken())
                continue;
        }
        adoptToken(token);
        return true;
    }
    m_problem = openProblem(ESTALE);
    return false;
}

// An earlier version's hold file (empty) is replaced by one holding a
// token, while no other run holds the folder; true when the path then has
// it, this run's hold still on the old file until it takes the new one.
bool ImportFolderHold::giveToken()
{
    if (lockRange(m_fd, F_WRLCK) != Lock::Taken)
        return false;
    struct stat folder = {};
    int error = 0;
    const bool given = stillThePathsFile() && tokenIn(m_fd).isEmpty() &&
                       ::stat(QFile::encodeName(m_dir).constData(), &folder) == 0 &&
                       writeHoldFile(QFile::decodeName(path()), m_token.isEmpty() ? newToken() : m_token, folder,
                                     true, &error);
    lockRange(m_fd, F_RDLCK);
    return given;
}

void ImportFolderHold::adoptToken(const QString &token)
{
    // A file without one keeps this run's: its records keep naming it.
    if (token.isEmpty() || token == m_token)
        return;
    // The folder's file was made again by another run: what this folder's
    // runs recorded goes with the folder's new name.
    if (!m_token.isEmpty() && m_namesFolders)
        database::MoveImportTakenFolder(m_connection, m_token, token);
    m_token = token;
}

void ImportFolderHold::keep()
{
    if (m_fd >= 0 && !stillThePathsFile())
        takeFile(false);
}

FolderAlone ImportFolderHold::takeAlone()
{
    if (m_fd < 0)
        return FolderAlone::MayNot;
    // The file at the path is the one every run holds; a read-only hold
    // is tried again in case its owner has since opened it to the folder.
    if ((m_readOnly || !stillThePathsFile()) && !takeFile(false) && !m_readOnly)
        return FolderAlone::OtherRun;
    if (m_readOnly)
        return FolderAlone::MayNot;
    if (lockRange(m_fd, F_WRLCK) != Lock::Taken)
        return FolderAlone::OtherRun;
    if (!stillThePathsFile()) {
        // Replaced meanwhile: whoever holds the new file is not seen here.
        lockRange(m_fd, F_RDLCK);
        takeFile(false);
        return FolderAlone::OtherRun;
    }
    return FolderAlone::Alone;
}

void ImportFolderHold::share()
{
    if (m_fd >= 0)
        lockRange(m_fd, F_RDLCK);
}

bool ImportFolderHold::releaseAndForget(QString *why)
{
    if (m_fd < 0)
        return true;
    // Never on a file no longer at the path: the runs that hold the new
    // one are not seen on the old.
    if (!stillThePathsFile() || m_readOnly)
        takeFile(!m_readOnly);
    bool ok = true;
    if (!m_readOnly && stillThePathsFile()) {
        // Let go first, then try alone: of two runs ending at once one of
        // them finds the folder free.
        lockRange(m_fd, F_UNLCK);
        const bool alone = lockRange(m_fd, F_WRLCK) == Lock::Taken && stillThePathsFile();
        if (alone && m_namesFolders && !m_token.isEmpty()) {
            QList<database::ImportTakenFile> files;
            ok = database::ImportTakenFiles(m_connection, m_token, &files);
            FolderBytes folder(m_dir);
            for (const database::ImportTakenFile &file : std::as_const(files)) {
                if (!ok)
                    break;
                if (!folder.holds(file))
                    ok = database::ForgetImportTaken(m_connection, file);
            }
            // Told in the database's words (a lock waited for past the
            // lock wait, a lost server); the rest stays for a later run.
            if (!ok && why)
                *why = database::LastDbErrorReason(m_connection);
        }
    }
    ::close(m_fd);
    m_fd = -1;
    return ok;
}

ImportFileIdentity ImportFileIdentity::of(const QString &path)
{
    ImportFileIdentity identity;
    identity.exists = ::stat(QFile::encodeName(path).constData(), &identity.info) == 0;
    return identity;
}

bool ImportFileIdentity::sameAs(const ImportFileIdentity &other) const
{
    const struct stat &a = info;
    const struct stat &b = other.info;
    return exists && other.exists && a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace vantix::exchange
