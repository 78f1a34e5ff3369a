/*
 * Prints lists and label sheets through a private CUPS scheduler whose A4 queue writes each job to
 * a PDF file, then reads that file back with poppler tools. The fixture starts the scheduler,
 * creates the queue and selects it, and skips the test if either step reports a reason. Teardown
 * clears the PDF settings, caches, field table and printer selection, so global print state does
 * not carry between tests. Tests wait for the queue's file before checking its pages. Tests that
 * expect nothing to be queued sleep briefly, then check that the file is absent.
 */
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "printing/lists_and_labels/label_job.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/printer_selection.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/label_fixture.h"
#include "tests/printing/list_fixture.h"
#include "tests/printing/private_cups.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// "595 x 842" for an upright A4 page, as pdfinfo reports page 1.
QString PageSizeOf(const QString &pdfFile)
{
    const QString info = RunTool("pdfinfo", {pdfFile});
    // Only the first "Page size:" match is used; if there is none, the result is empty and never
    // equals an expected size.
    const QRegularExpressionMatch m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))").match(info);
    if (!m.hasMatch())
        return {};
    // Rounding lets A4's 595.276 x 841.89 points read as "595 x 842".
    return QString("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
}

// A private CUPS scheduler with an A4 queue whose device is a file.
class CupsListsAndLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // start() returns an empty string on success; any reason skips the test instead of failing
        // it.
        if (const QString why = cups.start(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        a4 = cups.outputPath("a4.pdf");
        // The queue's device file is a4, so every test reads its printed pages from that path; 595
        // x 842 is the queue's page size in points.
        if (const QString why = cups.addQueue("VantixA4", a4, "A4", 595, 842); !why.isEmpty())
            GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        // Jobs with OutputPrinter in these tests go to the selected printer, so this routes them
        // to the test queue.
        ASSERT_TRUE(SelectPrinterByName("VantixA4"));
    }
    void TearDown() override
    {
        // PdfSettings is global, and one test puts a Filename in it; clearing it keeps later tests
        // from writing to that file.
        PdfSettings().clear();
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
        SelectPrinterByName("");
    }
    static bool WaitForFile(const QString &file) { return PrivateCups::waitForPdf(file); }
    QString ReadLog() const { return cups.readLog(); }
    // rowCount is set to the number of rows the test then prints.
    ListPrintSettings Printer(int rowCount) const
    {
        ListPrintSettings settings;
        settings.outputKind = OutputPrinter;
        settings.rowCount = rowCount;
        return settings;
    }

    test::TempDir dir;
    PrivateCups cups;
    QString a4;
};

TEST_F(CupsListsAndLabels, ListPagesReachTheQueue)
{
    const QString layout = WriteListLayout(dir, "members.kvl");
    ScriptedMessages messages;
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Printer(60)));
    SetNameAmountColumns(job);
    // Sixty rows do not fit on one page of the list object, so the queue receives two A4 pages;
    // the second holds the page line with its count and the last row.
    ASSERT_TRUE(PrintRows(job, 60));
    ASSERT_TRUE(job.end());
    // messages collects whatever the job would show; a successful run shows nothing, and if
    // something appears its last text is printed.
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    ASSERT_TRUE(WaitForFile(a4)) << ReadLog().toStdString();
    EXPECT_EQ(PdfPageCount(a4), 2);
    EXPECT_EQ(PageSizeOf(a4), "595 x 842");
    EXPECT_TRUE(PdfPageText(a4, 2).contains("Members page 2 of 2"));
    EXPECT_TRUE(PdfPageText(a4, 2).contains("Row60"));
}

TEST_F(CupsListsAndLabels, AbortedListSendsNothing)
{
    const QString layout = WriteListLayout(dir, "members.kvl");
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Printer(10)));
    SetNameAmountColumns(job);
    ASSERT_TRUE(PrintRows(job, 10));
    // The job is aborted after every row has been fed; the sleep gives the scheduler time to write
    // a file if one had been sent, so absence afterwards means nothing was queued.
    job.abort();
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(a4));
}

TEST_F(CupsListsAndLabels, APrinterNamedPdfWritesAPdfFileInstead)
{
    const QString queueFile = cups.outputPath("pdf-queue.pdf");
    const QString refused = cups.addQueue("pdf", queueFile, "A4", 595, 842);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    // The queue is called "pdf" but "PDF" is selected; the job writes the PdfSettings Filename,
    // and the queue's own file must stay absent.
    ASSERT_TRUE(SelectPrinterByName("PDF"));
    const QString file = dir.filePath("list.pdf");
    PdfSettings() = SetPropValue("Filename", file, QString());
    ListPrintJob job;
    ASSERT_TRUE(job.start(WriteListLayout(dir, "members.kvl"), Printer(51)));
    SetNameAmountColumns(job);
    ASSERT_TRUE(PrintRows(job, 51));
    ASSERT_TRUE(job.end());
    // The page count is read right after end() with no wait, because this file is written by the
    // job itself and not by the queue.
    EXPECT_EQ(PdfPageCount(file), 2);
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(queueFile));
}

TEST_F(CupsListsAndLabels, LabelSheetsPrintSheetAfterSheet)
{
    LabelFeed feed(25);
    // Twenty-five records overflow one sheet, so the last sida and etNr values the feed saw are
    // "2" and "25", and the queue gets two pages.
    ASSERT_TRUE(PrintLabelSheet(WriteLabelSheet(dir, "labels.kve"), OutputPrinter, 0, feed.callback()));
    EXPECT_EQ(feed.sida.last(), "2");
    EXPECT_EQ(feed.etNr.last(), "25");
    ASSERT_TRUE(WaitForFile(a4)) << ReadLog().toStdString();
    EXPECT_EQ(PdfPageCount(a4), 2);
    EXPECT_TRUE(PdfPageText(a4, 1).contains("Sida 1"));
    EXPECT_TRUE(PdfPageText(a4, 2).contains("Sida 2"));
}

TEST_F(CupsListsAndLabels, LandscapeSheetLeavesLaterJobsUpright)
{
    // The queue turns a landscape job onto its upright A4 paper: the text
    // then runs down the page.
    auto textRunsAcross = [](const QString &file) {
        const PdfWord word = FindWord(PdfWords(file), "Sida");
        // A word wider than it is tall runs across the page; only a hit on page 1 counts, so a
        // missing word (page 0) reads as not running across.
        return word.page == 1 && word.xMax - word.xMin > word.yMax - word.yMin;
    };
    LabelFeed wide(2);
    ASSERT_TRUE(
        PrintLabelSheet(WriteLabelSheet(dir, "wide.kve", {}, "ori2\t"), OutputPrinter, 0, wide.callback()));
    ASSERT_TRUE(WaitForFile(a4)) << ReadLog().toStdString();
    EXPECT_FALSE(textRunsAcross(a4));
    // Removing the first output lets WaitForFile wait for the second job's file and not find the
    // old one.
    QFile::remove(a4);

    // The next sheet leaves the orientation to the printer: upright.
    LabelFeed upright(2);
    ASSERT_TRUE(PrintLabelSheet(WriteLabelSheet(dir, "upright.kve"), OutputPrinter, 0, upright.callback()));
    ASSERT_TRUE(WaitForFile(a4)) << ReadLog().toStdString();
    EXPECT_TRUE(textRunsAcross(a4));
}

TEST_F(CupsListsAndLabels, RefusedOrEmptySheetsSendNothing)
{
    ScriptedMessages messages;
    LabelFeed feed(3);
    const QString bad = WriteLayout(dir, "bad.kve", {"typcsz\twid210\thei297\tetk3\tetr0\t"});
    // The damaged sheet is refused before the feed is asked for anything: one message and zero
    // callback calls.
    EXPECT_FALSE(PrintLabelSheet(bad, OutputPrinter, 0, feed.callback()));
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(feed.calls, 0);

    LabelFeed none(0);
    // With no records the job still succeeds after exactly one callback call.
    EXPECT_TRUE(PrintLabelSheet(WriteLabelSheet(dir, "labels.kve"), OutputPrinter, 0, none.callback()));
    EXPECT_EQ(none.calls, 1);

    // A label whose barcode is refused ends the job: the sheets already
    // drawn stay in the spool and are never queued.
    const QString withCode =
        WriteLabelSheet(dir, "codes.kve", "typbam\ttop14\tlft30\twid30\thei8\tbtpCode128\tdatCode[DB]\t");
    // The field is set before the run, so the very first label fails: the feed is called once and
    // the second message names Code128.
    layout::SetFieldValue("Code", QString::fromUtf8("ÜBER"));
    LabelFeed refused(30);
    EXPECT_FALSE(PrintLabelSheet(withCode, OutputPrinter, 0, refused.callback()));
    EXPECT_EQ(refused.calls, 1);
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(messages.lastText().contains("Code128")) << messages.lastText().toStdString();
    // The sleep gives the scheduler time to write a file, so absence shows the drawn sheets were
    // never queued.
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(a4));
}

} // namespace
} // namespace vantix::printing
