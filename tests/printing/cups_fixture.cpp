/*
 * Test support for printing through a private CUPS scheduler, plus PPD text for single-medium file
 * queues. SetUp skips the test when cupsd or pdftopdf is absent. It builds the scheduler's folders
 * and both config files inside the test's temporary folder, starts cupsd in the foreground and
 * waits up to 5 s for its socket. It then points CUPS_SERVER at that socket and adds the card
 * queue through lpadmin. TearDown resets the program's printing state, stops the scheduler and
 * unsets CUPS_SERVER. Tests wait for output by polling the queue's device file until it holds PDF
 * pages.
 */
#include "tests/printing/cups_fixture.h"

#include "layout/field_table.h"
#include "printing/print_engine.h"
#include "printing/printer_selection.h"
#include "tests/printing/card_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace vantix::printing::testing {

QByteArray FilePpd(const QByteArray &mediumName, int widthPoints, int heightPoints)
{
    // Each size appears in the PageSize, PageRegion, ImageableArea and PaperDimension entries,
    // with the medium name as both option key and label; the imageable area is the whole page (0 0
    // w h), so the medium has no margins.
    const QByteArray w = QByteArray::number(widthPoints);
    const QByteArray h = QByteArray::number(heightPoints);
    const QByteArray m = mediumName;
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"VANTIX.PPD\"\n"
           "*Manufacturer: \"Vantix\"\n*Product: \"(Vantix Card File)\"\n*ModelName: \"Vantix Card File\"\n"
           "*ShortNickName: \"Vantix Card File\"\n*NickName: \"Vantix Card File\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
           "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
           "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
           "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: " +
           m + "\n*PageSize " + m + "/" + m + ": \"<</PageSize[" + w + " " + h +
           "]>>setpagedevice\"\n*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: " +
           m + "\n*PageRegion " + m + "/" + m + ": \"<</PageSize[" + w + " " + h +
           "]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: " +
           m + "\n*ImageableArea " + m + "/" + m + ": \"0 0 " + w + " " + h +
           "\"\n*DefaultPaperDimension: " + m + "\n*PaperDimension " + m + "/" + m + ": \"" + w + " " + h +
           "\"\n";
}

QByteArray CardPpd()
{
    // 243 x 153 points is 85.725 x 53.975 mm at 72 points per inch.
    return FilePpd("CR80", 243, 153);
}

QByteArray A4Ppd()
{
    return FilePpd("A4", 595, 842);
}

void CupsQueue::SetUp()
{
    const QString cupsd = "/usr/sbin/cupsd";
    // Skips rather than fails on machines without the binaries.
    if (!QFileInfo::exists(cupsd) || !QFileInfo::exists("/usr/lib/cups/filter/pdftopdf"))
        GTEST_SKIP() << "CUPS (cups-daemon with cups-filters) is not installed";
    root = dir.path();
    // Every folder named in cups-files.conf must exist before cupsd starts.
    for (const char *sub : {"spool", "cache", "state", "log", "tmp", "out", "ppd"})
        QDir(root).mkpath(sub);
    // The scheduler hands jobs to filters as the unprivileged user "lp".
    chmod(QFile::encodeName(root + "/out").constData(), 01777);
    chmod(QFile::encodeName(root + "/tmp").constData(), 01777);
    // The root is made traversable, though not writable, by other users so that the filter user
    // can reach out and tmp.
    chmod(QFile::encodeName(root).constData(), 0755);
    socket = root + "/cups.sock";
    // The scheduler listens only on the socket in the temp folder. Browsing, authentication and
    // the web interface are off, and every location and operation allows all, so lpadmin needs no
    // credentials.
    Write("cupsd.conf",
          "Listen " + socket.toUtf8() +
              "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\nLogLevel warn\n"
              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
              "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
              "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n");
    const QByteArray r = root.toUtf8();
    Write("cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                                 "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r +
                                 "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                                 "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                 "FileDevice Yes\n");

    scheduler.setProgram(cupsd);
    // -f keeps cupsd in the foreground as the QProcess's own child, so TearDown can terminate it;
    // -c and -s select the two config files.
    scheduler.setArguments({"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    scheduler.setProcessChannelMode(QProcess::MergedChannels);
    scheduler.start();
    // The result is ignored; the socket check below decides whether the scheduler is usable.
    scheduler.waitForStarted(3000);
    QDeadlineTimer deadline(5000);
    // The loop ends when the socket appears, after 5 s, or as soon as cupsd exits.
    while (!QFileInfo::exists(socket) && !deadline.hasExpired() && scheduler.state() == QProcess::Running)
        QThread::msleep(50);
    if (!QFileInfo::exists(socket))
        GTEST_SKIP() << "cupsd did not start within 5 s (exit " << scheduler.exitCode()
                     << "): " << scheduler.readAll().toStdString() << ReadLog().toStdString();
    // Set before AddFileQueue because the lpadmin child inherits this environment, and before any
    // printer lookups in the test.
    qputenv("CUPS_SERVER", socket.toUtf8());
    output = AddFileQueue("VantixFile", CardPpd());
    if (output.isEmpty())
        GTEST_SKIP() << "lpadmin could not create the queue: " << adminAnswer.toStdString();
}

void CupsQueue::TearDown()
{
    // Also runs after a skip inside SetUp, which is why the scheduler's state is checked before
    // stopping it.
    FreeLayoutCache();
    FreePhotoImages();
    layout::ClearFieldTable();
    SelectPrinterByName("");
    if (scheduler.state() != QProcess::NotRunning) {
        // A polite terminate first, and a kill only if the scheduler is still running 3 s later.
        scheduler.terminate();
        if (!scheduler.waitForFinished(3000)) {
            scheduler.kill();
            scheduler.waitForFinished(1000);
        }
    }
    // Unset so that later tests do not reach a socket that no longer exists.
    qunsetenv("CUPS_SERVER");
}

QString CupsQueue::AddFileQueue(const QString &name, const QByteArray &ppd)
{
    const QString ppdFile = "ppd/" + name + ".ppd";
    Write(ppdFile, ppd);
    // The device file goes under out, which the filter user can write into.
    const QString file = root + "/out/" + name + ".pdf";
    // -E enables the queue and makes it accept jobs, -v sets the device URI and -P sets the PPD;
    // on failure adminAnswer keeps lpadmin's output and "" is returned.
    if (!Admin({"-p", name, "-E", "-v", "file://" + file, "-P", root + "/" + ppdFile}, adminAnswer))
        return {};
    return file;
}

bool CupsQueue::WaitForFile(const QString &file, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        // Polled every 50 ms; success needs at least one page reported by PdfPageCount.
        if (PdfPageCount(file) > 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QString CupsQueue::ReadLog()
{
    QFile log(root + "/log/error_log");
    // Only the last 2000 bytes of the log, or "" before the log exists.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
}

void CupsQueue::Write(const QString &name, const QByteArray &bytes)
{
    QFile file(root + "/" + name);
    // A failed ASSERT returns only from Write; the caller carries on with the test already marked
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool CupsQueue::Admin(const QStringList &arguments, QString &answer)
{
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start("/usr/sbin/lpadmin", arguments);
    // Success needs lpadmin to finish within 10 s with exit code 0; its merged output is read
    // either way.
    const bool ok = admin.waitForFinished(10000) && admin.exitCode() == 0;
    answer = QString::fromUtf8(admin.readAll());
    return ok;
}

} // namespace vantix::printing::testing
