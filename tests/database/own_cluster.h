#pragma once

#include "tests/common/temp_dir.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpServer>

// A PostgreSQL cluster of the test's own (pg_createcluster beside the one
// pg_virtualenv made): restarting or stopping it leaves alone the
// connections of the other tests, which share that one.
namespace vantix::test {

// Runs a program; empty when it ended well, else what it said.
inline QString RunClusterTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 %2: %3")
            .arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
    return {};
}

class OwnCluster
{
public:
    OwnCluster()
    {
        m_version = qEnvironmentVariable("PGVERSION");
        if (m_version.isEmpty() || qEnvironmentVariableIsEmpty("PGHOST")) {
            m_skip =
                QStringLiteral("PostgreSQL is not available here (pg_virtualenv sets PGVERSION and PGHOST)");
            return;
        }
        // The server's own user reaches its folders through this one.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = QString::number(probe.serverPort());
        probe.close();
        m_name = QStringLiteral("vxrestart%1").arg(QRandomGenerator::global()->bounded(1000000));
        m_skip = RunClusterTool(QStringLiteral("pg_createcluster"),
                                {m_version, m_name, QStringLiteral("-p"), m_port, QStringLiteral("-d"),
                                 m_dir.filePath("data"), QStringLiteral("-l"), m_dir.filePath("log"),
                                 QStringLiteral("--start"), QStringLiteral("--"),
                                 QStringLiteral("--auth-host=trust"), QStringLiteral("--auth-local=trust")});
        m_created = m_skip.isEmpty();
    }
    ~OwnCluster()
    {
        if (m_created)
            RunClusterTool(QStringLiteral("pg_dropcluster"), {QStringLiteral("--stop"), m_version, m_name});
    }
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    const QString &skipReason() const { return m_skip; }
    const QString &port() const { return m_port; }
    // pg_ctlcluster on it ("restart", "-m", "fast"); empty when it went well.
    QString control(const QStringList &arguments)
    {
        return RunClusterTool(QStringLiteral("pg_ctlcluster"), QStringList{m_version, m_name} + arguments);
    }

private:
    TempDir m_dir;
    QString m_version;
    QString m_name;
    QString m_port;
    QString m_skip;
    bool m_created = false;
};

// While it lives, new test databases are made in the cluster on this port.
class ClusterPort
{
public:
    explicit ClusterPort(const QString &port)
        : m_old(qgetenv("PGPORT"))
    {
        if (!port.isEmpty())
            qputenv("PGPORT", port.toLatin1());
    }
    ~ClusterPort() { qputenv("PGPORT", m_old); }
    ClusterPort(const ClusterPort &) = delete;
    ClusterPort &operator=(const ClusterPort &) = delete;

private:
    QByteArray m_old;
};

} // namespace vantix::test
