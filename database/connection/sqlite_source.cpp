#include "database/connection/sqlite_source.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_tables.h"
#include "foundation/files/file_lock.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantix::database {

namespace {

constexpr char kCopyFolderStem[] = "vantix-source-";

QString cannotBeReadText(const QString &file, const QString &cause)
{
    return TranslateText(QStringLiteral("The data source %1 cannot be read: %2."),
                         QStringLiteral("Datakällan %1 kan inte läsas: %2."))
        .arg(QDir::toNativeSeparators(file), cause);
}

// The file SQLite reads: the named one with its symbolic links resolved,
// beside which SQLite keeps its journal, WAL file and WAL index.
QString readFile(sqlite3 *db, const QString &file)
{
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name && *name ? QFile::decodeName(name) : file;
}

QString hotJournalCause(const QString &journal)
{
    return TranslateText(
               QStringLiteral("its last writer stopped inside a change, which must be rolled back "
                              "from its journal %1 before it can be read"),
               QStringLiteral("den som sist skrev i den avbröts mitt i en ändring, som måste ångras "
                              "från journalfilen %1 innan den kan läsas"))
        .arg(QDir::toNativeSeparators(journal));
}

// The schema read as any statement reads it first: where a hot journal,
// a WAL file or a lock stands in the way, this is where SQLite says so.
int readSchema(sqlite3 *db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

// The file's header says it is in WAL mode (its read and write versions 2).
bool inWalMode(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(20);
    return header.size() == 20 && header[18] == 2 && header[19] == 2;
}

struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int d)
        : fd(d)
    {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

enum class CopyFailure { None, Source, Folder };

// Every byte of from into a new file to; *errorNumber the failed call's.
CopyFailure copyFile(const QString &from, const QString &to, int *errorNumber)
{
    const Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        *errorNumber = errno;
        return CopyFailure::Source;
    }
    const Descriptor out(
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.fd < 0) {
        *errorNumber = errno;
        return CopyFailure::Folder;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *errorNumber = errno;
            return CopyFailure::Source;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.fd, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                *errorNumber = put < 0 ? errno : ENOSPC;
                return CopyFailure::Folder;
            }
            done += put;
        }
    }
    if (::fsync(out.fd) != 0 && errno != EINVAL) {
        *errorNumber = errno;
        return CopyFailure::Folder;
    }
    return CopyFailure::None;
}

std::function<void()> &copyHook()
{
    static std::function<void()> hook;
    return hook;
}

// What tells that a file's bytes changed: its inode, size and modification
// time (not its status time, which a reader running as root moves when
// SQLite gives the journal its file's owner).
struct FileState
{
    bool exists = false;
    struct stat info = {};
    bool operator==(const FileState &other) const
    {
        if (exists != other.exists)
            return false;
        const struct stat &a = info;
        const struct stat &b = other.info;
        return !exists || (a.st_ino == b.st_ino && a.st_size == b.st_size &&
                           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec);
    }
};

FileState stateOf(const QString &path)
{
    FileState state;
    state.exists = ::stat(QFile::encodeName(path).constData(), &state.info) == 0;
    return state;
}

// The bytes of SQLite's lock protocol on a database file (unix VFS).
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

bool lockBytes(int fd, short type, off_t start, off_t length)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

enum class SharedLock { Held, Busy, Unsupported };

// A reader's SHARED lock on the file, taken as SQLite takes it: while it is
// held no writer can roll a journal back into the file or write to it. The
// lock is an open file description's, so no other descriptor's close in
// this process lets go of it; it goes with fd.
SharedLock takeSharedLock(int fd)
{
    if (!lockBytes(fd, F_RDLCK, kPendingByte, 1))
        return errno == EAGAIN || errno == EACCES ? SharedLock::Busy : SharedLock::Unsupported;
    const bool shared = lockBytes(fd, F_RDLCK, kSharedFirst, kSharedSize);
    const int sharedErrno = errno;
    lockBytes(fd, F_UNLCK, kPendingByte, 1);
    if (shared)
        return SharedLock::Held;
    return sharedErrno == EAGAIN || sharedErrno == EACCES ? SharedLock::Busy : SharedLock::Unsupported;
}

// Copies of the file and its journal taken before one is given up: a
// writer that rolls the journal back, or begins a change, between them.
constexpr int kCopyRetries = 3;
constexpr int kCopyRetryPauseMilliseconds = 100;

// The file and its hot journal copied to a folder of their own, where
// SQLite rolls the journal back on opening the copy for writing; the copy
// is then read as the source, read-only. The two are copied under a
// reader's lock on the file, and copied again when either changed meanwhile
// (where the lock cannot be had, or a writer ignores it). file: as named;
// real: as SQLite reads it, its journal beside it.
std::unique_ptr<DbConnection> readPrivateCopy(const ConnectionSpec &source, const QString &real,
                                              std::unique_ptr<SqliteSourceCopy> *copy, QString *error)
{
    const QString file = source.databaseName;
    const QString journal = real + QStringLiteral("-journal");
    const QString hot = hotJournalCause(journal);
    const auto refuse = [&](const QString &why) {
        *error = cannotBeReadText(file, hot + QStringLiteral(", ") + why);
        return std::unique_ptr<DbConnection>();
    };
    const QString journalUnreadable = TranslateText(QStringLiteral("and the journal cannot be read"),
                                                    QStringLiteral("och journalfilen kan inte läsas"));
    if (!QFileInfo(journal).isReadable())
        return refuse(journalUnreadable);
    QString why;
    std::unique_ptr<SqliteSourceCopy> made;
    // A folder removed for a killed run's before it was held is made anew.
    for (int attempt = 0; attempt < 3 && !(made && made->ours()); ++attempt) {
        const QString path = MakeTemporaryFolder(QString::fromLatin1(kCopyFolderStem), &why);
        if (path.isEmpty())
            return refuse(TranslateText(QStringLiteral("and "), QStringLiteral("och ")) + why);
        made = std::make_unique<SqliteSourceCopy>(path);
    }
    if (!made->ours())
        return refuse(TranslateText(QStringLiteral("and "), QStringLiteral("och ")) + TemporaryFolderProblem(ENOENT));
    const QString folder = made->folder();
    const QString copied = QDir(folder).filePath(QFileInfo(real).fileName());
    const qint64 needed = QFileInfo(real).size() + QFileInfo(journal).size();
    const QStorageInfo room(folder);
    if (room.isValid() && room.bytesAvailable() < needed)
        return refuse(TranslateText(QStringLiteral("and "), QStringLiteral("och ")) +
                      TemporaryFolderProblem(ENOSPC));
    bool whole = false;
    bool locked = false;
    for (int attempt = 0; !whole && attempt <= kCopyRetries; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kCopyRetryPauseMilliseconds);
        QFile::remove(copied);
        QFile::remove(copied + QStringLiteral("-journal"));
        const Descriptor lock(::open(QFile::encodeName(real).constData(), O_RDONLY | O_CLOEXEC));
        if (lock.fd < 0) {
            *error = cannotBeReadText(file, QString::fromLocal8Bit(strerror(errno)));
            return nullptr;
        }
        locked = takeSharedLock(lock.fd) == SharedLock::Busy;
        if (locked)
            continue;
        const FileState fileBefore = stateOf(real);
        const FileState journalBefore = stateOf(journal);
        for (const auto &[from, to] :
             {std::pair{real, copied}, std::pair{journal, copied + QStringLiteral("-journal")}}) {
            if (from == journal && copyHook())
                copyHook()();
            int errorNumber = 0;
            switch (copyFile(from, to, &errorNumber)) {
            case CopyFailure::None:
                break;
            case CopyFailure::Source:
                if (from == journal)
                    return refuse(journalUnreadable);
                *error = cannotBeReadText(file, QString::fromLocal8Bit(strerror(errorNumber)));
                return nullptr;
            case CopyFailure::Folder:
                return refuse(TranslateText(QStringLiteral("and "), QStringLiteral("och ")) +
                              TemporaryFolderProblem(errorNumber));
            }
        }
        whole = stateOf(real) == fileBefore && stateOf(journal) == journalBefore;
    }
    if (!whole) {
        const QString times = QString::number(kCopyRetries + 1);
        return refuse(locked ? TranslateText(QStringLiteral("and another connection held it locked each of "
                                                            "the %1 times it was to be copied"),
                                             QStringLiteral("och en annan anslutning höll den låst alla "
                                                            "%1 gånger den skulle kopieras"))
                                   .arg(times)
                             : TranslateText(QStringLiteral("and it or its journal changed each of the %1 "
                                                            "times they were copied"),
                                             QStringLiteral("och den eller journalfilen ändrades alla %1 "
                                                            "gånger de kopierades"))
                                   .arg(times));
    }
    ConnectionSpec writable = source;
    writable.databaseName = copied;
    writable.readOnly = false;
    {
        const auto rolling = DbConnection::Open(writable, error);
        if (!rolling)
            return nullptr;
        if (readSchema(SqliteHandle(*rolling)) != SQLITE_OK) {
            *error = cannotBeReadText(file, QString::fromUtf8(sqlite3_errmsg(SqliteHandle(*rolling))));
            return nullptr;
        }
    }
    ConnectionSpec readable = writable;
    readable.readOnly = true;
    auto connection = DbConnection::Open(readable, error);
    if (connection && readSchema(SqliteHandle(*connection)) != SQLITE_OK) {
        *error = cannotBeReadText(file, QString::fromUtf8(sqlite3_errmsg(SqliteHandle(*connection))));
        return nullptr;
    }
    if (connection)
        *copy = std::move(made);
    return connection;
}

} // namespace

SqliteSourceCopy::SqliteSourceCopy(QString folder)
    : m_folder(std::move(folder))
{
    const QByteArray path = QFile::encodeName(m_folder);
    m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        QDir(m_folder).removeRecursively();
        return;
    }
    // Another copy of the program may have taken it for a killed run's
    // between its making and this lock: then it is gone or another folder.
    // A lock the file system does not take leaves it unheld but ours.
    const FileLock lock = LockFile(m_fd, LOCK_EX);
    struct stat held = {};
    struct stat named = {};
    if (lock == FileLock::HeldByAnother || ::fstat(m_fd, &held) != 0 ||
        ::stat(path.constData(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SqliteSourceCopy::~SqliteSourceCopy()
{
    if (m_fd < 0)
        return;
    QDir(m_folder).removeRecursively();
    ::close(m_fd);
}

namespace {

void RemoveAbandonedSourceCopies()
{
    // Only folders of this kind that no running copy holds, unchanged for
    // the writers' hour (an earlier version's copy, which held no lock,
    // included): a live run's lock keeps its folder however long it reads,
    // and a folder that cannot be locked stays.
    const QByteArray stem(kCopyFolderStem);
    RemoveLeftovers(TemporaryFolder(), true, [&stem](const QByteArray &name) {
        return name.size() == stem.size() + 6 && name.startsWith(stem) &&
               std::all_of(name.begin() + stem.size(), name.end(),
                           [](char c) { return std::isalnum(uchar(c)) != 0; });
    });
}

} // namespace

void SetSqliteSourceCopyHook(std::function<void()> hook)
{
    copyHook() = std::move(hook);
}

QString SqliteSourceProblem(sqlite3 *db, const QString &file)
{
    const QString real = readFile(db, file);
    const QString name = QDir::toNativeSeparators(real);
    QString cause;
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_READONLY_ROLLBACK:
        cause = hotJournalCause(real + QStringLiteral("-journal"));
        break;
    case SQLITE_READONLY_RECOVERY:
        cause =
            TranslateText(QStringLiteral("its WAL file %1-wal must be recovered, which only a connection "
                                         "that may write to it can do"),
                          QStringLiteral("dess WAL-fil %1-wal måste återställas, vilket bara en anslutning "
                                         "som får skriva i den kan göra"))
                .arg(name);
        break;
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_CANTINIT:
        cause = TranslateText(QStringLiteral("its WAL index %1-shm cannot be locked or made"),
                              QStringLiteral("dess WAL-index %1-shm kan inte låsas eller göras"))
                    .arg(name);
        break;
    case SQLITE_READONLY_DIRECTORY:
        cause = TranslateText(QStringLiteral("the folder it lies in cannot be written"),
                              QStringLiteral("mappen den ligger i kan inte skrivas"));
        break;
    case SQLITE_READONLY_DBMOVED:
        cause = TranslateText(QStringLiteral("the file was moved or removed while it was read"),
                              QStringLiteral("filen flyttades eller togs bort medan den lästes"));
        break;
    case SQLITE_CANTOPEN:
        // A reader of a file in WAL mode needs its WAL index, and makes it
        // only where it may write.
        if (!inWalMode(real) || QFileInfo::exists(real + QStringLiteral("-shm")) ||
            ::access(QFile::encodeName(QFileInfo(real).path()).constData(), W_OK) == 0)
            return {};
        cause =
            TranslateText(
                QStringLiteral("its WAL index %1-shm is missing and the folder it lies in cannot be written"),
                QStringLiteral("dess WAL-index %1-shm saknas och mappen den ligger i kan inte skrivas"))
                .arg(name);
        break;
    default:
        if ((sqlite3_extended_errcode(db) & 0xff) != SQLITE_BUSY)
            return {};
        cause = TranslateText(QStringLiteral("another connection holds it locked"),
                              QStringLiteral("en annan anslutning håller den låst"));
        break;
    }
    return cannotBeReadText(file, cause);
}

std::unique_ptr<DbConnection> OpenSqliteSource(ConnectionSpec source, std::unique_ptr<SqliteSourceCopy> *copy,
                                               QString *error)
{
    source.readOnly = true;
    copy->reset();
    RemoveAbandonedSourceCopies();
    QString why;
    auto connection = DbConnection::Open(source, &why);
    if (!connection) {
        if (error)
            *error = why;
        return nullptr;
    }
    sqlite3 *db = SqliteHandle(*connection);
    if (readSchema(db) == SQLITE_OK)
        return connection;
    const int code = sqlite3_extended_errcode(db);
    const QString real = readFile(db, source.databaseName);
    QString problem = SqliteSourceProblem(db, source.databaseName);
    if (problem.isEmpty())
        problem = cannotBeReadText(
            source.databaseName,
            code == SQLITE_NOTADB ? TranslateText(QStringLiteral("it is no SQLite database"),
                                                  QStringLiteral("den är ingen SQLite-databas"))
                                  : QString::fromUtf8(sqlite3_errmsg(db)));
    connection.reset();
    if (code == SQLITE_READONLY_ROLLBACK) {
        if (auto copied = readPrivateCopy(source, real, copy, &why))
            return copied;
        // Rolled back meanwhile by a writer: the file itself reads as committed.
        if (!QFileInfo::exists(real + QStringLiteral("-journal"))) {
            connection = DbConnection::Open(source, &problem);
            if (connection && readSchema(SqliteHandle(*connection)) == SQLITE_OK)
                return connection;
        }
        problem = why;
    }
    if (error)
        *error = problem;
    return nullptr;
}

} // namespace vantix::database
