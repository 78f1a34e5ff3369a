/*
 * Keeps one running copy of the program per socket name through a named local socket. claim()
 * first takes a lock file beside the name, so two copies starting together cannot both win, then
 * probes for a server. When one answers, the request line is sent and AnotherCopy is returned;
 * otherwise any old name is removed and this copy listens. readRequest emits activationRequested
 * for each exact request line that arrives. When the lock or the listen fails, unchecked() stores
 * a translated text that says whether the folder is full or cannot be written.
 */
#include "app/start/single_instance.h"

#include "foundation/files/private_temporary_file.h"
#include "foundation/language/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/statvfs.h>
#include <unistd.h>

namespace vantix::app {

namespace {

// readLine keeps the newline, so the whole line, newline included, must match; a client that
// leaves out the newline is ignored.
const QByteArray kRequest = QByteArrayLiteral("VantixApp\n");

// A bare name lies in the program's temporary folder; Qt's own resolution
// of it gives "/" when TMPDIR names a missing folder.
QString AbsoluteServerName(const QString &serverName)
{
    if (QDir::isAbsolutePath(serverName))
        return serverName;
    return QDir(TemporaryFolder()).filePath(serverName);
}

} // namespace

QString InstanceServerName()
{
    const QString base = QStringLiteral("VantixApp.VantixMutex");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is set and exists; otherwise the name carries the
    // user id, so different users' copies do not share a socket.
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QDir(QString::fromLocal8Bit(runtime)).filePath(base);
    return AbsoluteServerName(base + QLatin1Char('.') + QString::number(getuid()));
}

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_name(AbsoluteServerName(serverName))
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

InstanceClaim SingleInstance::claim()
{
    // Cleared first, so a text from an earlier claim does not survive this one; the missing-folder
    // case below leaves it empty.
    m_uncheckedText.clear();
    // Without its folder no copy can hold the name, and nothing is made
    // anywhere else: the check is skipped.
    if (!QFileInfo(QFileInfo(m_name).absolutePath()).isDir())
        return InstanceClaim::Unchecked;
    // The lock keeps two starting copies from both taking the name; one
    // that cannot be made (a full or unwritable folder) is no other copy.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    // A lock held longer than 10 s counts as stale and may be taken over, and tryLock waits up to
    // 10 s for it.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        return lock.error() == QLockFile::LockFailedError ? InstanceClaim::AnotherCopy : unchecked();
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        // A server that answers within 2 s means another copy is running: the request line asks it
        // to come forward, and the lock is released as the QLockFile leaves scope.
        if (probe.waitForConnected(2000)) {
            probe.write(kRequest);
            probe.waitForBytesWritten(2000);
            probe.disconnectFromServer();
            return InstanceClaim::AnotherCopy;
        }
    }
    // No server answered, so a socket name left behind by an ended copy is removed before
    // listening; the lock still held keeps another starting copy from doing the same at this
    // moment.
    QLocalServer::removeServer(m_name);
    // UserAccessOption limits connections to the same user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_name) ? InstanceClaim::ThisCopy : unchecked();
}

InstanceClaim SingleInstance::unchecked()
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_name).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs space = {};
    // The folder counts as full when no blocks are free to unprivileged users, or when the file
    // system reports inodes and none are free; if statvfs fails, the folder is reported as
    // unwritable.
    const bool full = ::statvfs(path.constData(), &space) == 0 &&
                      (space.f_bavail == 0 || (space.f_files > 0 && space.f_favail == 0));
    const QString state = full ? TranslateText(QStringLiteral("the folder %1 is full"),
                                               QStringLiteral("mappen %1 är full"))
                                     .arg(folder)
                               : TranslateText(QStringLiteral("the folder %1 cannot be written"),
                                               QStringLiteral("mappen %1 kan inte skrivas"))
                                     .arg(folder);
    m_uncheckedText = TranslateText(QStringLiteral("The check that only one copy of the program runs cannot be "
                                                   "made: %1. The program starts without it."),
                                    QStringLiteral("Kontrollen att bara en kopia av programmet körs kan inte "
                                                   "göras: %1. Programmet startar utan den."))
                          .arg(state);
    return InstanceClaim::Unchecked;
}

void SingleInstance::readRequest()
{
    // Drains every pending connection, and each socket deletes itself when it disconnects.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kRequest)
                emit activationRequested();
        });
        // A request may already be buffered when the socket is taken, before any readyRead fires,
        // so it is checked once here as well.
        if (socket->canReadLine() && socket->readLine() == kRequest)
            emit activationRequested();
    }
}

} // namespace vantix::app
