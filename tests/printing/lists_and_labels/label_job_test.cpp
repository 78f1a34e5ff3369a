/*
 * Drives PrintLabelSheet, mostly into the preview. PreviewDriver takes a list of scripted answers
 * and records each preview it shows. LabelFeed supplies a number of records and records the values
 * each callback saw. The tests check numbering across labels and sheets, and which labels and
 * sheet-level items are drawn. They also check that a damaged sheet is refused with one message
 * naming the file, and that the preview size follows the last list job. Because of that last
 * dependency, SetUp runs a one-row, card-sized list job to PDF first.
 */
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "layout/records/label_geometry.h"
#include "printing/lists_and_labels/label_job.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/engine/print_engine.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/label_fixture.h"
#include "tests/printing/list_fixture.h"
#include "tests/printing/preview_driver.h"
#include "tests/common/resource_use.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// The resolution passed to Px, LabelMarkAt and CardPixels to turn millimetres into preview pixels.
constexpr int kLabelDpi = 96;

class LabelSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        layout::ClearFieldTable();
        // Print is offered in the preview unless a test turns it off; previewPrintChosen is reset
        // so an earlier test's choice is not read here.
        Engine().previewPrintAllowed = true;
        Engine().previewPrintChosen = false;
        sheet = WriteLabelSheet(dir, "labels.kve");
        // The preview's size follows the last list job: make it a stacked one.
        RunOneRowListToPdf(WriteLayout(dir, "record.kvb", {"typcsz\twid86\thei54\t"}));
    }
    void TearDown() override
    {
        FreeLayoutCache();
        layout::ClearFieldTable();
    }
    // A one-row list job to a PDF file in the folder.
    void RunOneRowListToPdf(const QString &layoutFile)
    {
        // The Filename is set only for this job and cleared after end(), so later jobs do not
        // write list.pdf.
        PdfSettings() = SetPropValue("Filename", dir.filePath("list.pdf"), QString());
        ListPrintJob job;
        ListPrintSettings settings;
        settings.outputKind = OutputPdfFile;
        ASSERT_TRUE(job.start(layoutFile, settings));
        ASSERT_TRUE(job.printRow());
        ASSERT_TRUE(job.end());
        PdfSettings().clear();
    }

    test::TempDir dir;
    QString sheet;
};

TEST_F(LabelSheet, TenRecordsFillThreeRowsAndOneLabelOfTheFourth)
{
    PreviewDriver driver({'c'});
    LabelFeed feed(10);
    ASSERT_TRUE(PrintLabelSheet(sheet, OutputPreview, 0, feed.callback()));
    feed.finish();
    // Eleven calls for ten records: the job calls once more after the last record, which matches
    // the single call when there are no records.
    EXPECT_EQ(feed.calls, 11);
    EXPECT_EQ(feed.etNr, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // rad runs 1,1,1,2,… so labels go three to a row, and the tenth starts row 4.
    EXPECT_EQ(feed.rad, QStringList({"1", "1", "1", "2", "2", "2", "3", "3", "3", "4"}));
    EXPECT_EQ(feed.sida, QStringList(10, "1"));
    // With no total passed in, the Sidor totalt field is left empty.
    EXPECT_EQ(layout::FindFieldValue("Sidor totalt"), "");

    ASSERT_EQ(driver.shown.size(), 1u);
    const QImage &page = driver.shown[0].page;
    EXPECT_EQ(page.size(), QSize(840, 1188));
    EXPECT_EQ(driver.shown[0].imageSize, QSize(840, 1188));
    EXPECT_TRUE(driver.shown[0].printOffered);
    // Twelve cells across four rows are checked; only the first ten carry a mark, so the last two
    // cells of row 4 must be blank.
    for (int label = 0; label < 12; ++label) {
        const int column = label % 3;
        const int row = label / 3;
        EXPECT_EQ(LabelMarkAt(page, column, row, kLabelDpi), label < 10) << label;
    }
    // The heading lies on the margin line: it belongs to the sheet and is
    // drawn once, not in every label.
    EXPECT_GT(CountColour(page, QRect(Px(7, kLabelDpi), Px(3, kLabelDpi), 40, 8), Qt::blue, 30), 200);
    EXPECT_EQ(CountColour(page, QRect(Px(7 + 66.67, kLabelDpi), Px(3, kLabelDpi), 40, 8), Qt::blue, 30), 0);
    EXPECT_EQ(CountColour(page, QRect(Px(7, kLabelDpi), Px(3 + 34.63, kLabelDpi), 40, 8), Qt::blue, 30), 0);
}

TEST_F(LabelSheet, PreviewShowsTheFirstSheetOnly)
{
    {
        PreviewDriver driver({'p'});
        LabelFeed feed(30);
        ASSERT_TRUE(PrintLabelSheet(sheet, OutputPreview, 0, feed.callback()));
        feed.finish();
        // Thirty records, but the preview covers one sheet: 24 calls, the last label in rad 8, and
        // the bottom-right cell (column 2, row 7, counted from zero) marked.
        EXPECT_EQ(feed.calls, 24);
        EXPECT_EQ(feed.etNr.last(), "24");
        EXPECT_EQ(feed.rad.last(), "8");
        ASSERT_EQ(driver.shown.size(), 1u);
        EXPECT_TRUE(LabelMarkAt(driver.shown[0].page, 2, 7, kLabelDpi));
        // The scripted 'p' is recorded as choosing print from the preview.
        EXPECT_TRUE(Engine().previewPrintChosen);
    }

    // Print is not offered, and so not chosen, unless the caller allows it.
    Engine().previewPrintAllowed = false;
    PreviewDriver hidden({'p'});
    LabelFeed again(1);
    ASSERT_TRUE(PrintLabelSheet(sheet, OutputPreview, 0, again.callback()));
    ASSERT_EQ(hidden.shown.size(), 1u);
    EXPECT_FALSE(hidden.shown[0].printOffered);
    EXPECT_FALSE(Engine().previewPrintChosen);
}

TEST_F(LabelSheet, NumberingContinuesAfterLabelsDoneAndTotalCountsWholeSheets)
{
    PreviewDriver driver({'c'});
    LabelFeed feed(3);
    // 50 is the total and 30 labels are already done, so numbering starts at 31; 30 fill one sheet
    // of 24 and part of the next, so label 31 is on sheet 2.
    ASSERT_TRUE(PrintLabelSheet(sheet, OutputPreview, 0, feed.callback(), 50, 30));
    EXPECT_EQ(feed.etNr, QStringList({"31", "32", "33"}));
    EXPECT_EQ(feed.sida, QStringList({"2", "2", "2"}));
    // 50 labels on sheets of 24 take 3 sheets.
    EXPECT_EQ(layout::FindFieldValue("Sidor totalt"), "3");
}

TEST_F(LabelSheet, CallbackIsToldWhetherTheLabelShowsAPhoto)
{
    PreviewDriver driver({'c', 'c', 'c'});
    // A photo inside the first label's area makes noPhoto false; one placed only on the sheet area
    // leaves it true.
    const struct
    {
        const char *extra;
        bool noPhoto;
    } cases[] = {
        {"", true},
        {"typpho\ttop14\tlft40\twid20\thei15\tknd\t", false}, // in the first label
        {"typpho\ttop2\tlft120\twid20\thei6\tknd\t", true},   // on the sheet only
    };
    for (const auto &c : cases) {
        const QString file = WriteLabelSheet(dir, "photo.kve", c.extra);
        LabelFeed feed(1);
        ASSERT_TRUE(PrintLabelSheet(file, OutputPreview, 0, feed.callback()));
        // Only the first callback's flag is checked.
        ASSERT_FALSE(feed.noPhoto.empty());
        EXPECT_EQ(feed.noPhoto.front(), c.noPhoto) << c.extra;
    }
}

TEST_F(LabelSheet, InvalidSheetsPrintNothingAndSaySo)
{
    // Each header breaks the sheet a different way, and every one must be refused before any
    // callback, with one message that names the file.
    const char *headers[] = {
        "typcsz\twid210\thei297\tetk0\tetr8\t",
        "typcsz\twid210\thei297\tetk3\tetr0\t",
        "typcsz\twid210\thei297\tetk3\t",
        "typcsz\twid210\thei297\tetkthree\tetr8\t",
        "typcsz\twid210\thei297\tetk3\tetr8\teml150\temr70\t",
        "typcsz\twid210\thei297\tetk3\tetr8\temt5\temb300\t",
        "typcsz\twid210\thei297\tetk65536\tetr65536\t", // the product wrapped to 0
        "typcsz\twid210\thei297\tetk1001\tetr1\t",
    };
    // With an empty script, no preview is expected; the check after the loop confirms none was
    // shown.
    PreviewDriver driver({});
    for (const char *header : headers) {
        const QString file =
            WriteLayout(dir, "bad.kve", {header, "typshp\ttop12\tlft7\twid10\thei10\tknd0\tbcl0\t"});
        ScriptedMessages messages;
        LabelFeed feed(5);
        EXPECT_FALSE(PrintLabelSheet(file, OutputPreview, 0, feed.callback())) << header;
        EXPECT_EQ(feed.calls, 0) << header;
        ASSERT_EQ(messages.shown().size(), 1u) << header;
        EXPECT_TRUE(messages.lastText().contains(file)) << header;
        EXPECT_FALSE(Engine().busy);
    }
    EXPECT_TRUE(driver.shown.empty());

    // A missing sheet prints nothing, quietly.
    ScriptedMessages messages;
    LabelFeed feed(5);
    // A missing sheet fails like the others, but shows no message at all.
    EXPECT_FALSE(PrintLabelSheet(dir.filePath("none.kve"), OutputPreview, 0, feed.callback()));
    EXPECT_EQ(feed.calls, 0);
    EXPECT_TRUE(messages.shown().empty());
}

// A sheet size or margin of 2e100 mm ("hei2e100", 9 bytes) made pixels past
// an int: undefined behaviour and wrong label cells, without a message.
// Every length past 10 m now refuses the sheet as damaged, on the printer
// and in the preview alike, before anything is drawn.
TEST_F(LabelSheet, LengthsPastTenMetresAreRefusedAsDamagedWithAMessage)
{
    const struct
    {
        const char *header;
        bool refused;
    } cases[] = {
        {"typcsz\twid210\thei2e100\tetk1\tetr1\t", true},
        {"typcsz\twid2e100\thei297\tetk1\tetr1\t", true},
        {"typcsz\twid210\thei297\tetk1\tetr1\teml-2e100\t", true},
        {"typcsz\twid210\thei297\tetk1\tetr1\temt-2e100\t", true},
        {"typcsz\twid210\thei297\tetk1\tetr1\temr-2e100\t", true},
        {"typcsz\twid210\thei297\tetk1\tetr1\temb-2e100\t", true},
        {"typcsz\twid10000,5\thei297\tetk1\tetr1\temr9800\t", true},
        {"typcsz\twid10000\thei297\tetk1\tetr1\temr9800\t", false}, // at the bound
    };
    PreviewDriver driver({'c'});
    for (const auto &c : cases)
        for (const int output : {OutputPreview, OutputPrinter}) {
            if (!c.refused && output == OutputPrinter)
                continue; // no printer here to take the sheet
            const QString file =
                WriteLayout(dir, "lengths.kve", {c.header, "typshp\ttop2\tlft2\twid1\thei1\tknd0\tbcl0\t"});
            ScriptedMessages messages;
            LabelFeed feed(1);
            // ResourceUse measures from its construction; the CPU and memory limits require the
            // refusal to come before any work sized by the huge length.
            const test::ResourceUse use;
            const bool printed = PrintLabelSheet(file, output, 0, feed.callback());
            const std::string name = std::string(c.header) + (output == OutputPreview ? " preview" : " printer");
            EXPECT_LT(use.cpuMs(), 2000) << name;
            EXPECT_LT(use.peakGrowthMb(), 100) << name;
            EXPECT_FALSE(Engine().busy) << name;
            if (!c.refused) {
                EXPECT_TRUE(printed) << name;
                continue;
            }
            EXPECT_FALSE(printed) << name;
            EXPECT_EQ(feed.calls, 0) << name;
            ASSERT_EQ(messages.shown().size(), 1u) << name;
            // The message is the file path, a newline, then the shared text for LengthOutOfRange.
            EXPECT_EQ(messages.lastText(),
                      file + "\n" + layout::LabelSheetErrorText(layout::LabelSheetError::LengthOutOfRange))
                << name;
        }
    // Only the accepted case reaches a preview, because it runs in preview mode alone.
    EXPECT_EQ(driver.shown.size(), 1u); // the sheet at the bound
}

// A sheet or list layout cut inside its last record: nothing is printed and
// the one message names the file.
TEST_F(LabelSheet, ACutSheetOrListLayoutPrintsNothingAndNamesTheFile)
{
    PreviewDriver driver({});
    const QByteArray whole = dir.read("labels.kve");
    // The fixture's sheet file is cut in place, so sheet now names the cut file.
    dir.write("labels.kve", whole.left(whole.size() - 5));
    {
        ScriptedMessages messages;
        LabelFeed feed(5);
        EXPECT_FALSE(PrintLabelSheet(sheet, OutputPreview, 0, feed.callback()));
        EXPECT_EQ(feed.calls, 0);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_TRUE(messages.lastText().contains(sheet)) << messages.lastText().toStdString();
        EXPECT_FALSE(Engine().busy);
    }
    EXPECT_TRUE(driver.shown.empty());

    const QString list = WriteListLayout(dir, "members.kvl");
    const QByteArray listBytes = dir.read("members.kvl");
    dir.write("members.kvl", listBytes.left(listBytes.size() - 5));
    // A PDF file name is set so that a start getting past the layout would have a target; the file
    // must still not exist afterwards.
    PdfSettings() = SetPropValue("Filename", dir.filePath("cut.pdf"), QString());
    ScriptedMessages messages;
    ListPrintJob job;
    ListPrintSettings settings;
    settings.outputKind = OutputPdfFile;
    // The cut list is refused at start(), before any row is printed.
    EXPECT_FALSE(job.start(list, settings));
    PdfSettings().clear();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains(list)) << messages.lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cut.pdf")));
}

TEST_F(LabelSheet, PreviewTakesTheSheetsSizeAfterAListLayout)
{
    // This list layout replaces SetUp's card-sized one as the last list job.
    RunOneRowListToPdf(WriteListLayout(dir, "members.kvl"));
    ASSERT_TRUE(LastListJobPrintedListLayout());
    PreviewDriver driver({'c'});
    LabelFeed feed(2);
    ASSERT_TRUE(PrintLabelSheet(sheet, OutputPreview, 0, feed.callback()));
    ASSERT_EQ(driver.shown.size(), 1u);
    // The preview then takes the label sheet's own 210 x 297 mm size.
    EXPECT_EQ(driver.shown[0].page.size(), CardPixels(210, 297, kLabelDpi));
}

} // namespace
} // namespace vantix::printing
