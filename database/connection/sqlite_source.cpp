#include "database/connection/sqlite_source.h"

#include "database/connection/db_connection.h"
#include "database/connection/sqlite_tables.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/language/language.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantix::database {

namespace {

QString cannotBeReadText(const QString &file, const QString &cause)
{
    return TranslateText(QStringLiteral("The data source %1 cannot be read: %2."),
                         QStringLiteral("Datakällan %1 kan inte läsas: %2."))
        .arg(QDir::toNativeSeparators(file), cause);
}

QString hotJournalCause(const QString &file)
{
    return TranslateText(
               QStringLiteral("its last writer stopped inside a change, which must be rolled back "
                              "from its journal %1 before it can be read"),
               QStringLiteral("den som sist skrev i den avbröts mitt i en ändring, som måste ångras "
                              "från journalfilen %1 innan den kan läsas"))
        .arg(QDir::toNativeSeparators(file + QStringLiteral("-journal")));
}

// The schema read as any statement reads it first: where a hot journal,
// a WAL file or a lock stands in the way, this is where SQLite says so.
int readSchema(sqlite3 *db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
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

// The file and its hot journal copied to a folder of their own, where
// SQLite rolls the journal back on opening the copy for writing; the copy
// is then read as the source, read-only.
std::unique_ptr<DbConnection> readPrivateCopy(const ConnectionSpec &source,
                                              std::unique_ptr<SqliteSourceCopy> *copy, QString *error)
{
    const QString file = source.databaseName;
    const QString journal = file + QStringLiteral("-journal");
    const QString hot = hotJournalCause(file);
    const auto refuse = [&](const QString &why) {
        *error = cannotBeReadText(file, hot + QStringLiteral(", ") + why);
        return std::unique_ptr<DbConnection>();
    };
    const QString journalUnreadable = TranslateText(QStringLiteral("and the journal cannot be read"),
                                                    QStringLiteral("och journalfilen kan inte läsas"));
    if (!QFileInfo(journal).isReadable())
        return refuse(journalUnreadable);
    QString why;
    const QString folder = MakeTemporaryFolder(QStringLiteral("vantix-source-"), &why);
    if (folder.isEmpty())
        return refuse(TranslateText(QStringLiteral("and "), QStringLiteral("och ")) + why);
    auto made = std::make_unique<SqliteSourceCopy>(folder);
    const QString copied = QDir(folder).filePath(QFileInfo(file).fileName());
    const qint64 needed = QFileInfo(file).size() + QFileInfo(journal).size();
    const QStorageInfo room(folder);
    if (room.isValid() && room.bytesAvailable() < needed)
        return refuse(TranslateText(QStringLiteral("and "), QStringLiteral("och ")) +
                      TemporaryFolderProblem(ENOSPC));
    for (const auto &[from, to] :
         {std::pair{file, copied}, std::pair{journal, copied + QStringLiteral("-journal")}}) {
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
{}

SqliteSourceCopy::~SqliteSourceCopy()
{
    QDir(m_folder).removeRecursively();
}

QString SqliteSourceProblem(sqlite3 *db, const QString &file)
{
    const QString name = QDir::toNativeSeparators(file);
    QString cause;
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_READONLY_ROLLBACK:
        cause = hotJournalCause(file);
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
    default:
        return {};
    }
    return cannotBeReadText(file, cause);
}

std::unique_ptr<DbConnection> OpenSqliteSource(ConnectionSpec source, std::unique_ptr<SqliteSourceCopy> *copy,
                                               QString *error)
{
    source.readOnly = true;
    copy->reset();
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
    QString problem = SqliteSourceProblem(db, source.databaseName);
    if (problem.isEmpty())
        problem = cannotBeReadText(
            source.databaseName,
            code == SQLITE_NOTADB ? TranslateText(QStringLiteral("it is no SQLite database"),
                                                  QStringLiteral("den är ingen SQLite-databas"))
            : code == SQLITE_BUSY ? TranslateText(QStringLiteral("another connection holds it locked"),
                                                  QStringLiteral("en annan anslutning håller den låst"))
                                  : QString::fromUtf8(sqlite3_errmsg(db)));
    connection.reset();
    if (code == SQLITE_READONLY_ROLLBACK) {
        if (auto copied = readPrivateCopy(source, copy, &why))
            return copied;
        // Rolled back meanwhile by a writer: the file itself reads as committed.
        if (!QFileInfo::exists(source.databaseName + QStringLiteral("-journal"))) {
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
