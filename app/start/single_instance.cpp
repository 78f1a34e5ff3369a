#include "app/start/single_instance.h"

#include "foundation/files/private_temporary_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace vantix::app {

namespace {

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

bool SingleInstance::claim()
{
    // Without its folder no copy can hold the name, and nothing is made
    // anywhere else: the check is skipped.
    if (!QFileInfo(QFileInfo(m_name).absolutePath()).isDir())
        return true;
    // The lock keeps two starting copies from both taking the name.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        return false;
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(2000)) {
            probe.write(kRequest);
            probe.waitForBytesWritten(2000);
            probe.disconnectFromServer();
            return false;
        }
    }
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_name);
}

void SingleInstance::readRequest()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kRequest)
                emit activationRequested();
        });
        if (socket->canReadLine() && socket->readLine() == kRequest)
            emit activationRequested();
    }
}

} // namespace vantix::app
