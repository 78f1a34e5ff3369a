#include "tests/printing/private_cups.h"

#include "tests/printing/card_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantix::printing::testing {

namespace {

// The scheduler takes connections on its socket: the file appears when it
// binds, a moment before it listens.
bool schedulerAnswers(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // sun_path needs room for the path plus a terminating zero, which the zeroed address supplies,
    // so a path filling the whole field is refused.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // connect succeeds only once cupsd listens; before that it is refused even though the socket
    // file exists.
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// One medium, CR80, 243 by 153 points, printable to every edge. The sized addQueue rewrites the
// texts "0 0 243 153", "CR80 Card", "CR80" and "243 153", so they must stay exactly as written
// here.
const char kPpd[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VANTIX.PPD"
*Manufacturer: "Vantix"
*Product: "(Vantix Card File)"
*ModelName: "Vantix Card File"
*ShortNickName: "Vantix Card File"
*NickName: "Vantix Card File"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: CR80
*PageSize CR80/CR80 Card: "<</PageSize[243 153]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: CR80
*PageRegion CR80/CR80 Card: "<</PageSize[243 153]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: CR80
*ImageableArea CR80/CR80 Card: "0 0 243 153"
*DefaultPaperDimension: CR80
*PaperDimension CR80/CR80 Card: "243 153"
)PPD";

} // namespace

PrivateCups::~PrivateCups()
{
    stop();
    // Cleared even when start failed and never set it.
    qunsetenv("CUPS_SERVER");
}

void PrivateCups::stop()
{
    // After a failed or missing start nothing is running, and only the socket is removed.
    if (m_scheduler.state() != QProcess::NotRunning) {
        m_scheduler.terminate();
        // It saves its queues and jobs on the way out, which a busy machine
        // may take seconds to let it do; only one that hangs is killed.
        if (!m_scheduler.waitForFinished(kSchedulerWaitMs)) {
            // SIGKILL cannot be ignored, so the short wait only reaps the process.
            m_scheduler.kill();
            m_scheduler.waitForFinished(1000);
        }
    }
    // A socket left behind would pass for a running scheduler at the next start.
    QFile::remove(m_dir.filePath("cups.sock"));
}

QString PrivateCups::start()
{
    const QString cupsd = "/usr/sbin/cupsd";
    // The reason is returned rather than asserted, so a suite can skip on machines without CUPS.
    if (!QFileInfo::exists(cupsd) || !QFileInfo::exists("/usr/lib/cups/filter/pdftopdf"))
        return "CUPS (cups-daemon with cups-filters) is not installed";
    const QString root = m_dir.path();
    // mkpath leaves existing folders alone, so a start after stop finds the same spool and state,
    // with its queues and jobs.
    for (const char *sub : {"spool", "cache", "state", "log", "tmp", "out", "ppd"})
        QDir(root).mkpath(sub);
    // The scheduler hands jobs to filters as the unprivileged user "lp".
    chmod(QFile::encodeName(root + "/out").constData(), 01777);
    chmod(QFile::encodeName(root + "/tmp").constData(), 01777);
    // 0755 lets "lp" pass through the root into the open folders below it.
    chmod(QFile::encodeName(root).constData(), 0755);
    const QString socket = root + "/cups.sock";
    // Only the Unix socket is served, and every location and operation is allowed without
    // authentication, so lpadmin needs no credentials. AccessLogLevel all logs each request for
    // requests().
    write("cupsd.conf", "Listen " + socket.toUtf8() +
                            "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\nLogLevel warn\n"
                            "AccessLogLevel all\n"
                            "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                            "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                            "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n");
    const QByteArray r = root.toUtf8();
    write("cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r + "/cache\nStateDir " +
                                 r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                                 "/log/error_log\nPageLog " + r +
                                 "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                 "FileDevice Yes\n");
    write("vantix.ppd", kPpd);

    m_scheduler.setProgram(cupsd);
    // -f keeps cupsd in the foreground so QProcess owns it and sees it exit.
    m_scheduler.setArguments({"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    // Merged channels let the failure message carry stdout and stderr together.
    m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
    m_scheduler.start();
    m_scheduler.waitForStarted(kSchedulerWaitMs);
    QDeadlineTimer deadline(kSchedulerWaitMs);
    // The loop also ends when cupsd exits, so a scheduler that crashes is reported at once rather
    // than after the full wait.
    while (!schedulerAnswers(socket) && !deadline.hasExpired() && m_scheduler.state() == QProcess::Running)
        QThread::msleep(20);
    // Checked again because any of the three loop conditions can end the loop, e.g. "cupsd did not
    // start within 60 s (exit 1): " then its output and the error log tail.
    if (!schedulerAnswers(socket))
        return QString("cupsd did not start within %1 s (exit %2): ").arg(kSchedulerWaitMs / 1000).arg(m_scheduler.exitCode()) +
               QString::fromUtf8(m_scheduler.readAll()) + readLog();
    // Set only after the socket answers, so lpadmin and the code under test reach this scheduler.
    qputenv("CUPS_SERVER", socket.toUtf8());
    return {};
}

QString PrivateCups::addQueue(const QString &name, const QString &outputFile)
{
    return addQueueWithPpd(name, outputFile, m_dir.filePath("vantix.ppd"));
}

QString PrivateCups::addQueue(const QString &name, const QString &outputFile, const QByteArray &medium,
                              int widthPoints, int heightPoints, int marginPoints)
{
    // E.g. "A4", 595, 842 with margin 10 gives size "595 842" and printable "10 10 585 832".
    const QByteArray size = QByteArray::number(widthPoints) + ' ' + QByteArray::number(heightPoints);
    const QByteArray m = QByteArray::number(marginPoints);
    const QByteArray printable =
        m + ' ' + m + ' ' + QByteArray::number(widthPoints - marginPoints) + ' ' +
        QByteArray::number(heightPoints - marginPoints);
    // One PPD per queue name, so queues of different sizes do not overwrite each other.
    const QString ppdFile = "ppd/" + name + ".ppd";
    // Order matters: the quoted printable area is replaced before "243 153", which would otherwise
    // turn it into "0 0 595 842", and "CR80 Card" goes before "CR80", which would otherwise leave
    // "A4 Card".
    write(ppdFile, QByteArray(kPpd)
                       .replace("\"0 0 243 153\"", "\"" + printable + "\"")
                       .replace("CR80 Card", medium)
                       .replace("CR80", medium)
                       .replace("243 153", size));
    return addQueueWithPpd(name, outputFile, m_dir.filePath(ppdFile));
}

QString PrivateCups::addQueueWithPpd(const QString &name, const QString &outputFile, const QString &ppdFile)
{
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    // -E enables the queue and lets it accept jobs. lpadmin finds the scheduler through
    // CUPS_SERVER, so start must have succeeded.
    admin.start("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", "file://" + outputFile, "-P", ppdFile});
    // Success needs all three: finished within the bound, a normal exit and exit code 0.
    const bool ok = admin.waitForFinished(kSchedulerWaitMs) && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
    const QString answer = QString::fromUtf8(admin.readAll());
    // Empty output still yields a non-empty failure, since "" means success.
    return ok ? QString() : (answer.isEmpty() ? QString("lpadmin failed") : answer);
}

bool PrivateCups::waitForPdf(const QString &file, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        // The file grows while the job runs, so polling continues until PdfPageCount finds at
        // least one page.
        if (PdfPageCount(file) > 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QStringList PrivateCups::requests() const
{
    QFile log(m_dir.filePath("log/access_log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.section('"', 1);
    return lines;
}

QString PrivateCups::readLog() const
{
    QFile log(m_dir.filePath("log/error_log"));
    // Only the last 2000 bytes, enough for a failure message.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
}

void PrivateCups::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    // A file that cannot be opened is left unwritten, and start carries on.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace vantix::printing::testing
