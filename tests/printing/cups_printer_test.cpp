/*
 * Tests printer listing, selection, card printing and diagnostics against a real CUPS file queue
 * run by a private scheduler. The fixture writes kPpd as vantix.ppd and adds the "VantixFile"
 * queue, whose device is out/card.pdf. Admin reports success through adminOk rather than its
 * return value. Printing tests confirm that a job reached the queue by waiting for the PDF file
 * and counting its pages, or that none did by waiting and checking that the file is absent. Each
 * test restores process-wide printing state in TearDown.
 */
#include "foundation/message_sink.h"
#include "layout/field_table.h"
#include "printing/card_job.h"
#include "printing/print_engine.h"
#include "printing/printer_info.h"
#include "printing/printer_selection.h"
#include "tests/printing/card_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// A private CUPS scheduler for the test: its own folders and socket, one
// queue whose device is a file. The PPD passes PDF through cups-filters'
// pdftopdf, so the file is the PDF the queue would send to a printer.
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

class CupsQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipped, not failed, when the binaries are missing.
        const QString cupsd = "/usr/sbin/cupsd";
        if (!QFileInfo::exists(cupsd) || !QFileInfo::exists("/usr/lib/cups/filter/pdftopdf"))
            GTEST_SKIP() << "CUPS (cups-daemon with cups-filters) is not installed";
        root = dir.path();
        for (const char *sub : {"spool", "cache", "state", "log", "tmp", "out", "ppd"})
            QDir(root).mkpath(sub);
        // The scheduler hands jobs to filters as the unprivileged user "lp".
        chmod(QFile::encodeName(root + "/out").constData(), 01777);
        chmod(QFile::encodeName(root + "/tmp").constData(), 01777);
        // The root must stay traversable by that user to reach out and tmp.
        chmod(QFile::encodeName(root).constData(), 0755);
        socket = root + "/cups.sock";
        // The socket lies in the temp folder, and every location allows all, so lpadmin works
        // without authentication.
        Write("cupsd.conf",
              "Listen " + socket.toUtf8() +
                  "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\nLogLevel warn\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n");
        const QByteArray r = root.toUtf8();
        Write("cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                                     "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " +
                                     r + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                                     "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                     "FileDevice Yes\n");
        // Written before the queue names it with -P.
        Write("vantix.ppd", kPpd);

        scheduler.setProgram(cupsd);
        // -f keeps cupsd as this QProcess's child so TearDown can stop it.
        scheduler.setArguments({"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        scheduler.setProcessChannelMode(QProcess::MergedChannels);
        scheduler.start();
        scheduler.waitForStarted(3000);
        QDeadlineTimer deadline(5000);
        // Ends when the socket appears, after 5 s, or when cupsd has exited.
        while (!QFileInfo::exists(socket) && !deadline.hasExpired() && scheduler.state() == QProcess::Running)
            QThread::msleep(50);
        if (!QFileInfo::exists(socket))
            GTEST_SKIP() << "cupsd did not start within 5 s (exit " << scheduler.exitCode()
                         << "): " << scheduler.readAll().toStdString() << ReadLog().toStdString();
        // Must precede Admin, since lpadmin inherits this environment.
        qputenv("CUPS_SERVER", socket.toUtf8());
        output = root + "/out/card.pdf";
        const QString result =
            Admin({"-p", "VantixFile", "-E", "-v", "file://" + output, "-P", root + "/vantix.ppd"});
        // Admin sets adminOk as a side effect, so it is only read after the call.
        if (!adminOk)
            GTEST_SKIP() << "lpadmin could not create the queue: " << result.toStdString();
    }

    void TearDown() override
    {
        // Also runs after a skip in SetUp, hence the scheduler state check below.
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
        SelectPrinterByName("");
        if (scheduler.state() != QProcess::NotRunning) {
            scheduler.terminate();
            if (!scheduler.waitForFinished(3000)) {
                scheduler.kill();
                scheduler.waitForFinished(1000);
            }
        }
        qunsetenv("CUPS_SERVER");
    }

    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString ReadLog()
    {
        QFile log(root + "/log/error_log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
    }
    QString Admin(const QStringList &arguments)
    {
        QProcess admin;
        admin.setProcessChannelMode(QProcess::MergedChannels);
        admin.start("/usr/sbin/lpadmin", arguments);
        // Success needs exit code 0 within 10 s; the output is returned either way for skip
        // messages.
        adminOk = admin.waitForFinished(10000) && admin.exitCode() == 0;
        return QString::fromUtf8(admin.readAll());
    }
    // Waits until the queue has written a complete PDF.
    bool WaitForOutput(int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            // Polls every 50 ms until at least one page can be counted.
            if (PdfPageCount(output) > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    test::TempDir dir;
    QString root;
    QString socket;
    QString output;
    QProcess scheduler;
    bool adminOk = false;
};

TEST_F(CupsQueue, PrinterSelectionAndNames)
{
    QStringList names;
    FillPrinterNames(names);
    EXPECT_TRUE(names.contains("VantixFile")) << names.join(",").toStdString();
    // Mixed case still selects the queue, and the selection then carries the queue's own spelling.
    EXPECT_TRUE(SelectPrinterByName("vantixFILE"));
    EXPECT_EQ(SelectedPrinterName(), "VantixFile");
    EXPECT_EQ(GetCurrentPrinterName(), "VantixFile");
    // A failed selection leaves the current printer as it was.
    EXPECT_FALSE(SelectPrinterByName("NoSuchPrinter"));
    EXPECT_EQ(GetCurrentPrinterName(), "VantixFile");
    // The expected text is the PPD's model text, not its *Manufacturer value "Vantix"; an unknown
    // queue gives "".
    EXPECT_EQ(GetPrinterManufacturer("VantixFile"), "Vantix Card File");
    EXPECT_EQ(GetPrinterManufacturer("NoSuchPrinter"), "");
    EXPECT_FALSE(IsNetworkPrinter("VantixFile"));
    // A backslash-prefixed server path counts as a network printer even though no such queue
    // exists.
    EXPECT_TRUE(IsNetworkPrinter("\\\\server\\cards"));
    // The empty name is accepted and clears the selection, as TearDown also does.
    EXPECT_TRUE(SelectPrinterByName(""));
}

TEST_F(CupsQueue, CardWithBackPrintsTwoPagesThroughTheQueue)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    FillCardRecord(StandardRecord(card));
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    ScriptedMessages messages;
    ASSERT_TRUE(PrintCardJob(card.front, OutputPrinter, 2, false, SidesFrontThenBack, true, 100, 0, 0));
    // ScriptedMessages collects the messages the job shows; an empty list means the job raised
    // none.
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    // On timeout, the scheduler log tail explains why no PDF appeared.
    ASSERT_TRUE(WaitForOutput()) << ReadLog().toStdString();
    // One page for the front and one for the back.
    EXPECT_EQ(PdfPageCount(output), 2);
    // "-" makes pdftotext write the extracted text to standard output.
    const QString text = RunTool("pdftotext", {output, "-"});
    EXPECT_TRUE(text.contains("VANTIX"));
    EXPECT_TRUE(text.contains("BACK SIDE")) << text.toStdString();
}

TEST_F(CupsQueue, RefusedBarcodeStartsNoJob)
{
    TestCard card = WriteStandardCard(dir, false);
    MemoryCardSource record = StandardRecord(card);
    // Ü is outside Code128's character set, so the barcode is refused before any job starts.
    record.set("CardNumber", QString::fromUtf8("ÜBER"));
    FillCardRecord(record);
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    ScriptedMessages messages;
    EXPECT_FALSE(PrintCardJob(card.front, OutputPrinter, 0, false, SidesFrontThenBack, false, 100, 0, 0));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("Code128"));
    // Gives a wrongly queued job time to write its file, so the file's absence shows that nothing
    // reached the queue.
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST_F(CupsQueue, DiagnosticsShowBoxesAndPrintNothing)
{
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    ScriptedMessages messages;
    ShowPrinterTest();
    ASSERT_EQ(messages.shown().size(), 1u);
    // The diagnostic text must mention RASTERCAPS exactly three times.
    EXPECT_EQ(messages.lastText().count("RASTERCAPS"), 3);
    EXPECT_TRUE(messages.lastText().contains("Page Heighty "));

    const TestCard card = WriteStandardCard(dir, false);
    // The X offset 0.99 shows the printer information instead of printing.
    EXPECT_TRUE(PrintCardJob(card.front, OutputPrinter, 0, false, SidesFrontThenBack, false, 100, 0.99, 0));
    ASSERT_EQ(messages.shown().size(), 2u);
    // The information starts with the queue name followed by a blank line in CRLF line endings.
    EXPECT_TRUE(messages.lastText().startsWith("VantixFile\r\n\r\nUpplösning X:"));
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(output)); // the test reached no queue

    EXPECT_TRUE(WritePrinterCapsFile(dir.filePath("printercaps.txt")));
    QFile caps(dir.filePath("printercaps.txt"));
    ASSERT_TRUE(caps.open(QIODevice::ReadOnly));
    // The caps file's first line starts with the selected queue's name.
    EXPECT_TRUE(caps.readLine().startsWith("VantixFile"));
}

} // namespace
} // namespace vantix::printing
