/*
 * Runs a private slapd for one test. It looks for slapd and slapadd, then writes a configuration
 * that includes the system schemas plus a small schema for the user class. Next it loads the base
 * entry and the caller's LDIF offline with slapadd. Finally it starts slapd in the foreground on a
 * Unix socket and waits until the socket accepts a connection. A missing program sets only the
 * skip reason; every later failure sets the error and returns early, leaving the rest unset. The
 * destructor stops the server if it still runs.
 */
#include "tests/exchange/private_directory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace vantix::test {

namespace {

// Builds the user class on inetOrgPerson, so core, cosine and inetorgperson must be included
// before this file.
const char kSchema[] = R"(attributetype ( 1.2.840.113556.1.4.221 NAME 'sAMAccountName'
  EQUALITY caseIgnoreMatch ORDERING caseIgnoreOrderingMatch SUBSTR caseIgnoreSubstringsMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.2.840.113556.1.4.656 NAME 'userPrincipalName'
  EQUALITY caseIgnoreMatch ORDERING caseIgnoreOrderingMatch SUBSTR caseIgnoreSubstringsMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
objectclass ( 1.2.840.113556.1.5.9 NAME 'user' SUP inetOrgPerson STRUCTURAL
  MAY ( sAMAccountName $ userPrincipalName ) )
)";

// Root entry for the database suffix; the trailing blank line separates it from the caller's
// entries appended after it.
const char kBase[] = R"(dn: dc=vantix,dc=test
objectClass: dcObject
objectClass: organization
o: Vantix test
dc: vantix

)";

// Returns the first candidate that exists, or an empty string when none does.
QString systemFile(const QStringList &candidates)
{
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return c;
    return {};
}

} // namespace

PrivateDirectory::PrivateDirectory(const QString &entries)
{
    // Only the two sbin folders are searched, not PATH.
    const QString slapd =
        QStandardPaths::findExecutable(QStringLiteral("slapd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    const QString slapadd = QStandardPaths::findExecutable(QStringLiteral("slapadd"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (slapd.isEmpty() || slapadd.isEmpty()) {
        m_skip = QStringLiteral("slapd is not installed (packages slapd and ldap-utils): the directory tests are skipped");
        return;
    }
    const QString schemaFolder = systemFile({QStringLiteral("/etc/ldap/schema"), QStringLiteral("/etc/openldap/schema")});
    const QString modules = systemFile({QStringLiteral("/usr/lib/ldap"), QStringLiteral("/usr/lib64/openldap"),
                                        QStringLiteral("/usr/lib/openldap")});
    // The db folder must exist before slapadd writes the database into it.
    QDir(m_dir.path()).mkpath(QStringLiteral("db"));
    m_dir.write(QStringLiteral("user.schema"), kSchema);
    QString conf;
    for (const char *schema : {"core", "cosine", "inetorgperson"})
        conf += QStringLiteral("include %1/%2.schema\n").arg(schemaFolder, QLatin1String(schema));
    conf += QStringLiteral("include %1\n").arg(m_dir.filePath(QStringLiteral("user.schema")));
    conf += QStringLiteral("pidfile %1\n").arg(m_dir.filePath(QStringLiteral("slapd.pid")));
    // back_mdb is loaded as a module only where its file is found.
    if (!modules.isEmpty() && QFileInfo::exists(modules + QStringLiteral("/back_mdb.so")))
        conf += QStringLiteral("modulepath %1\nmoduleload back_mdb\n").arg(modules);
    // maxsize 10485760 bytes (10 MiB) bounds the mdb map.
    conf += QStringLiteral("database mdb\nmaxsize 10485760\nsuffix \"dc=vantix,dc=test\"\n"
                           "rootdn \"%1\"\nrootpw %2\ndirectory %3\n")
                .arg(adminDn(), adminPassword(), m_dir.filePath(QStringLiteral("db")));
    const QString confPath = m_dir.write(QStringLiteral("slapd.conf"), conf.toUtf8());
    const QString ldif = m_dir.write(QStringLiteral("data.ldif"), QByteArray(kBase) + entries.toUtf8());

    // slapadd writes the database files directly, before any server runs. A 30 s timeout or a
    // nonzero exit both count as failure.
    QProcess add;
    add.start(slapadd, {QStringLiteral("-f"), confPath, QStringLiteral("-l"), ldif});
    if (!add.waitForFinished(30000) || add.exitCode() != 0) {
        m_error = QStringLiteral("slapadd failed: ") + QString::fromLocal8Bit(add.readAllStandardError());
        return;
    }
    const QString socket = m_dir.filePath(QStringLiteral("ldapi"));
    m_uri = QStringLiteral("ldapi://") + QString::fromLatin1(QUrl::toPercentEncoding(socket));
    m_slapd = std::make_unique<QProcess>();
    // Merging the channels lets readAll below include slapd's error output.
    m_slapd->setProcessChannelMode(QProcess::MergedChannels);
    // -d keeps slapd in the foreground, so that this object owns it.
    m_slapd->start(slapd, {QStringLiteral("-f"), confPath, QStringLiteral("-h"), m_uri, QStringLiteral("-d"),
                           QStringLiteral("0")});
    if (!m_slapd->waitForStarted(10000)) {
        m_error = QStringLiteral("slapd did not start: ") + m_slapd->errorString();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 10 s in 10 ms steps. The socket file may exist before slapd listens, so only
    // a successful connection ends the wait.
    while (waited.elapsed() < 10000) {
        // Checking for exit first reports an early crash with its output instead of waiting out
        // the 10 s.
        if (m_slapd->state() != QProcess::Running) {
            m_error = QStringLiteral("slapd stopped: ") + QString::fromLocal8Bit(m_slapd->readAll());
            return;
        }
        if (QFileInfo::exists(socket)) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            if (probe.waitForConnected(100))
                return;
        }
        QThread::msleep(10);
    }
    m_error = QStringLiteral("slapd opened no socket");
}

// m_slapd is null when the constructor returned before starting it, and then nothing is stopped.
PrivateDirectory::~PrivateDirectory()
{
    if (m_slapd && m_slapd->state() == QProcess::Running) {
        m_slapd->terminate();
        // terminate asks slapd to quit; after 5 s it is killed.
        if (!m_slapd->waitForFinished(5000))
            m_slapd->kill();
        // Waits for the killed or exiting process to be reaped.
        m_slapd->waitForFinished(2000);
    }
}

} // namespace vantix::test
