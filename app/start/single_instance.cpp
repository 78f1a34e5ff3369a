#include "app/start/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace vantix::app {

namespace {

const QByteArray kRequest = QByteArrayLiteral("VantixApp\n");

// The lock that keeps two starting copies from both taking the name.
QString LockFileOf(const QString &serverName)
{
    if (QDir::isAbsolutePath(serverName))
        return serverName + QStringLiteral(".lock");
    return QDir(QDir::tempPath()).filePath(serverName + QStringLiteral(".lock"));
}

} // namespace

QString InstanceServerName()
{
    const QString base = QStringLiteral("VantixApp.VantixMutex");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QDir(QString::fromLocal8Bit(runtime)).filePath(base);
    return base + QLatin1Char('.') + QString::number(getuid());
}

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_name(serverName)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

bool SingleInstance::claim()
{
    QLockFile lock(LockFileOf(m_name));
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
