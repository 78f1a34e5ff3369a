#include "foundation/messages/message_sink.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/printer_info.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// A private CUPS scheduler with one queue whose device is a file.
class CupsQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = cups.start(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        output = cups.outputPath("card.pdf");
        if (const QString why = cups.addQueue("VantixFile", output); !why.isEmpty())
            GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
    }

    void TearDown() override
    {
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
        SelectPrinterByName("");
    }

    QString ReadLog() { return cups.readLog(); }
    // Waits until the queue has written a complete PDF.
    bool WaitForOutput(int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            if (PdfPageCount(output) > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    test::TempDir dir;
    PrivateCups cups;
    QString output;
};

TEST_F(CupsQueue, PrinterSelectionAndNames)
{
    QStringList names;
    FillPrinterNames(names);
    EXPECT_TRUE(names.contains("VantixFile")) << names.join(",").toStdString();
    EXPECT_TRUE(SelectPrinterByName("vantixFILE"));
    EXPECT_EQ(SelectedPrinterName(), "VantixFile");
    EXPECT_EQ(GetCurrentPrinterName(), "VantixFile");
    EXPECT_FALSE(SelectPrinterByName("NoSuchPrinter"));
    EXPECT_EQ(GetCurrentPrinterName(), "VantixFile");
    EXPECT_EQ(GetPrinterManufacturer("VantixFile"), "Vantix Card File");
    EXPECT_EQ(GetPrinterManufacturer("NoSuchPrinter"), "");
    EXPECT_FALSE(IsNetworkPrinter("VantixFile"));
    EXPECT_TRUE(IsNetworkPrinter("\\\\server\\cards"));
    EXPECT_TRUE(SelectPrinterByName(""));
}

// The printer chosen stays that printer however the queues around it
// change: a queue listed before it and then removed does not turn it into
// its neighbour, and once it has gone itself it is still the one a job
// would go to (and fail), never another.
TEST_F(CupsQueue, AChosenPrinterStaysItselfWhenTheQueuesAroundItChange)
{
    ASSERT_EQ(cups.addQueue("AVantixBefore", cups.outputPath("before.pdf")), QString());
    ASSERT_TRUE(InstalledPrinterNames().indexOf("AVantixBefore") < InstalledPrinterNames().indexOf("VantixFile"));
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    int exitCode = -1;
    RunTool("/usr/sbin/lpadmin", {"-x", "AVantixBefore"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(GetCurrentPrinterName(), "VantixFile");
    EXPECT_FALSE(CurrentPrinterIsPdf());
    EXPECT_TRUE(PrinterInstalled("vantixfile"));

    RunTool("/usr/sbin/lpadmin", {"-x", "VantixFile"}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(GetCurrentPrinterName(), "VantixFile");
    EXPECT_FALSE(PrinterInstalled("VantixFile"));
    // No printer object is made for a name no queue has (Qt would make the
    // default printer's of it): a document on it says the printer chosen
    // is not there.
    EXPECT_EQ(CreateCurrentPrinter(), nullptr);
    ScriptedMessages told;
    SpooledPrinter spool;
    EXPECT_FALSE(spool.open());
    EXPECT_TRUE(spool.printerMissing());
    EXPECT_EQ(told.lastText(), "Skrivaren VantixFile finns inte.");
}

TEST_F(CupsQueue, CardWithBackPrintsTwoPagesThroughTheQueue)
{
    const TestCard card = WriteStandardCard(dir, true, "bakBack\tmalBacksideNewPage\t");
    FillCardRecord(StandardRecord(card));
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    ScriptedMessages messages;
    ASSERT_TRUE(PrintCardJob(card.front, OutputPrinter, 2, false, SidesFrontThenBack, true, 100, 0, 0));
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    ASSERT_TRUE(WaitForOutput()) << ReadLog().toStdString();
    EXPECT_EQ(PdfPageCount(output), 2);
    const QString text = RunTool("pdftotext", {output, "-"});
    EXPECT_TRUE(text.contains("VANTIX"));
    EXPECT_TRUE(text.contains("BACK SIDE")) << text.toStdString();
}

TEST_F(CupsQueue, RefusedBarcodeStartsNoJob)
{
    TestCard card = WriteStandardCard(dir, false);
    MemoryCardSource record = StandardRecord(card);
    record.set("CardNumber", QString::fromUtf8("ÜBER"));
    FillCardRecord(record);
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    ScriptedMessages messages;
    EXPECT_FALSE(PrintCardJob(card.front, OutputPrinter, 0, false, SidesFrontThenBack, false, 100, 0, 0));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("Code128"));
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(output));
}

TEST_F(CupsQueue, DiagnosticsShowBoxesAndPrintNothing)
{
    ASSERT_TRUE(SelectPrinterByName("VantixFile"));
    ScriptedMessages messages;
    ShowPrinterTest();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText().count("RASTERCAPS"), 3);
    EXPECT_TRUE(messages.lastText().contains("Page Heighty "));

    const TestCard card = WriteStandardCard(dir, false);
    // The X offset 0.99 shows the printer information instead of printing.
    EXPECT_TRUE(PrintCardJob(card.front, OutputPrinter, 0, false, SidesFrontThenBack, false, 100, 0.99, 0));
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(messages.lastText().startsWith("VantixFile\r\n\r\nUpplösning X:"));
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(output)); // the test reached no queue

    EXPECT_TRUE(WritePrinterCapsFile(dir.filePath("printercaps.txt")));
    QFile caps(dir.filePath("printercaps.txt"));
    ASSERT_TRUE(caps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(caps.readLine().startsWith("VantixFile"));
}

} // namespace
} // namespace vantix::printing
