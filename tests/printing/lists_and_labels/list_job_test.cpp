#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/printer_selection.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/list_fixture.h"
#include "tests/printing/preview_driver.h"
#include "tests/common/resource_use.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// At 300 dpi: the table's box starts at 236 pixels, lines are 3 pixels,
// rows 59 pixels, the cell margin 3 pixels; "Name" runs from 239 for 709
// pixels and "Amount" from 951 for 354.
constexpr int kTop = 236;
constexpr int kLine = 3;
constexpr int kRow = 59;

class ListJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        layout::ClearFieldTable();
        pdf = dir.filePath("list.pdf");
        PdfSettings() = SetPropValue("Filename", pdf, QString());
        SetPdfFileChooser([this](const QString &, const QString &) {
            ++chooserCalls;
            return chosen;
        });
        Engine().previewPrintAllowed = true;
        Engine().previewPrintChosen = false;
        layout = WriteListLayout(dir, "members.kvl");
    }
    void TearDown() override
    {
        SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        PdfSettings().clear();
        FreeLayoutCache();
        layout::ClearFieldTable();
    }
    ListPrintSettings Pdf(int rowCount) const
    {
        ListPrintSettings settings;
        settings.outputKind = OutputPdfFile;
        settings.rowCount = rowCount;
        return settings;
    }

    test::TempDir dir;
    QString pdf;
    QString layout;
    QString chosen;
    int chooserCalls = 0;
};

TEST_F(ListJob, RowsFillFiftyRowPagesOfAPdfWithTheirPageNumbers)
{
    ScriptedMessages messages;
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Pdf(101)));
    EXPECT_TRUE(job.printListObjectLine().startsWith("typlob"));
    SetNameAmountColumns(job);
    ASSERT_TRUE(PrintRows(job, 101));
    ASSERT_TRUE(job.end());
    EXPECT_FALSE(job.hasTarget());
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();

    ASSERT_EQ(PdfPageCount(pdf), 3);
    // Each page shows its own number: the page objects are drawn after the break.
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(PdfPageText(pdf, page).contains(QString("Members page %1 of 3").arg(page)))
            << PdfPageText(pdf, page).left(200).toStdString();

    const QList<PdfWord> words = PdfWords(pdf);
    EXPECT_EQ(FindWord(words, "Row50").page, 1);
    EXPECT_EQ(FindWord(words, "Row51").page, 2);
    EXPECT_EQ(FindWord(words, "Row101").page, 3);
    EXPECT_EQ(FindWord(words, "Name").page, 1);
    const QString lastPage = PdfPageText(pdf, 3);
    EXPECT_TRUE(lastPage.contains("Name") && lastPage.contains("Amount")) // captions on every page
        << lastPage.toStdString();

    // Row r's text sits in its row: below the caption row and its line, one
    // row height further per row.
    const PdfWord first = FindWord(words, "Row1");
    const PdfWord second = FindWord(words, "Row2");
    const PdfWord firstOnPage2 = FindWord(words, "Row51");
    EXPECT_GE(first.yMin, PxToPt(kTop + kLine + kRow) - 0.5);
    EXPECT_LT(first.yMax, PxToPt(kTop + kLine + 2 * kRow) + 0.5);
    EXPECT_NEAR(second.yMin - first.yMin, PxToPt(kRow), 0.2);
    EXPECT_NEAR(firstOnPage2.yMin, first.yMin, 0.2);
    // "Name" is left aligned after the cell margin, "Amount" ends a cell
    // margin before its column's right edge.
    EXPECT_NEAR(first.xMin, PxToPt(239 + 3), 1.0);
    EXPECT_NEAR(FindWord(words, "10").xMax, PxToPt(951 + 354 - 3), 1.0);
}

TEST_F(ListJob, ColumnsBeyondTheTableAreLeftOutAndLongValuesCut)
{
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Pdf(4)));
    // 60 + 30 mm fit the 170 mm table, 100 mm more do not; the 5 mm after
    // them would fit but are left out too.
    job.PrintListColumnFields = {"Name", "Amount", "Remark", "Code"};
    job.PrintListColumnWidths = {"240", "120", "400", "20"};
    job.PrintListColumnAligns = {"-1", "1", "-1", "-1"};
    const QString longName = "Abcdefghijklmnopqrstuvwxyz0123456789Abcdefghijklmnopqrstuvwxyz0123456789XYZ";
    auto fill = [&](const QString &name) {
        layout::ClearFieldTable();
        layout::SetFieldValue("Name", name);
        layout::SetFieldValue("Amount", "77");
        layout::SetFieldValue("Remark", "REMARKVALUE");
        layout::SetFieldValue("Code", "CODEVALUE");
    };
    fill(longName);
    ASSERT_TRUE(job.printRow());
    // An information row is written across the first column uncut.
    fill("Short");
    layout::SetFieldValue("RowInfo", "Information that runs well beyond the leading column of this list");
    ASSERT_TRUE(job.printRow());
    // A sum row ends a cell margin before the last visible column's edge.
    fill("Short");
    layout::SetFieldValue("SumInfo", "Total 1234");
    ASSERT_TRUE(job.printRow());
    ASSERT_TRUE(job.end());

    const QString text = PdfPageText(pdf, 1);
    EXPECT_TRUE(text.contains("Name Amount")) << text.toStdString();
    for (const char *absent : {"Remark", "Code", "REMARKVALUE", "CODEVALUE", "XYZ"})
        EXPECT_FALSE(text.contains(absent)) << absent;
    const PdfWord cut = FindWordStarting(PdfWords(pdf), "Abcdefghijklmnopqrst");
    EXPECT_LT(cut.text.size(), longName.size());
    EXPECT_LE(cut.xMax, PxToPt(239 + 709 - 3) + 0.5);
    EXPECT_TRUE(text.contains("Information that runs well beyond the leading column of this list"))
        << text.toStdString();
    const QList<PdfWord> words = PdfWords(pdf);
    const PdfWord sum = FindWord(words, "1234");
    EXPECT_NEAR(sum.xMax, PxToPt(951 + 354 - 3), 1.0);
    EXPECT_NEAR(sum.yMin - FindWord(words, "77").yMin, PxToPt(2 * kRow), 0.2);
}

TEST_F(ListJob, RowsPerPageFromTheListObjectOrTheCaller)
{
    const struct
    {
        const char *lob;
        int callerRows;
        int rows;
        int pages;
    } cases[] = {
        {"rco20\t", -1, 45, 3}, {"rco1\t", -1, 3, 3}, // one row per page, no division by zero
        {"rco0\t", -1, 2, 2},   {"rco20\t", 10, 21, 3}, {"", -1, 50, 1},
    };
    for (const auto &c : cases) {
        QFile::remove(pdf); // each case writes the file anew
        const QString file = WriteListLayout(dir, "rows.kvl", c.lob);
        FreeLayoutCache();
        ListPrintJob job;
        ListPrintSettings settings = Pdf(c.rows);
        settings.rowsPerPage = c.callerRows;
        ASSERT_TRUE(job.start(file, settings)) << c.lob;
        SetNameAmountColumns(job);
        ASSERT_TRUE(PrintRows(job, c.rows));
        ASSERT_TRUE(job.end());
        EXPECT_EQ(PdfPageCount(pdf), c.pages) << c.lob << " " << c.callerRows;
        EXPECT_EQ(layout::FindFieldValue("PageCount"), QString::number(c.pages)) << c.lob;
        EXPECT_TRUE(PdfPageText(pdf, c.pages).contains(QString("page %1 of %1").arg(c.pages))) << c.lob;
    }
}

TEST_F(ListJob, CallerPageNumbersAndUnknownRowCount)
{
    ListPrintJob job;
    ListPrintSettings settings = Pdf(-1);
    settings.pageNumber = 7;
    ASSERT_TRUE(job.start(layout, settings));
    SetNameAmountColumns(job);
    ASSERT_TRUE(PrintRows(job, 2));
    EXPECT_EQ(layout::FindFieldValue("PageNo"), "7");
    EXPECT_EQ(layout::FindFieldValue("PageCount"), "");
    ASSERT_TRUE(job.end());
    EXPECT_TRUE(PdfPageText(pdf, 1).contains("Members page 7 of")) << PdfPageText(pdf, 1).toStdString();
}

TEST_F(ListJob, CancelledPdfDialogLeavesTheLaterPhasesWithoutTarget)
{
    PdfSettings().clear(); // no file named: the dialog asks, and is cancelled
    ScriptedMessages messages;
    ListPrintJob job;
    EXPECT_FALSE(job.start(layout, Pdf(3)));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_FALSE(job.hasTarget());
    SetNameAmountColumns(job);
    EXPECT_FALSE(PrintRows(job, 3));
    EXPECT_FALSE(job.end());
    job.abort();
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}), QStringList());
    EXPECT_FALSE(Engine().busy);
}

TEST_F(ListJob, AbortedJobWritesNothing)
{
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Pdf(3)));
    SetNameAmountColumns(job);
    ASSERT_TRUE(PrintRows(job, 3));
    job.abort();
    EXPECT_FALSE(job.hasTarget());
    EXPECT_FALSE(job.end());
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(Engine().busy);
    {
        ListPrintJob forgotten;
        ASSERT_TRUE(forgotten.start(layout, Pdf(1)));
        ASSERT_TRUE(PrintRows(forgotten, 1));
    } // never ended: dropped
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(Engine().busy);
}

// A column width of -10,000 mm passed the range check, and 18,200 such
// columns at 300 dpi added up past the int range. A negative width refuses
// the list as damaged at its first row, with the message; a sound list
// prints as before.
TEST_F(ListJob, NegativeColumnWidthsRefuseTheListAsDamaged)
{
    const struct
    {
        QStringList widths;
        bool refused;
        const char *name;
    } cases[] = {
        {{"-1"}, true, "one negative quarter millimetre"},
        {{"240", "-40000"}, true, "a negative second column"},
        {QStringList(18200, "-40000"), true, "18,200 columns of -10 m"},
        {{"240", "0"}, false, "an empty column"},
        {QStringList(18200, "40000"), false, "18,200 columns of 10 m: none fits"},
        {{"240", "120"}, false, "the sound list"},
    };
    for (const auto &c : cases) {
        ScriptedMessages messages;
        const test::ResourceUse use;
        {
            ListPrintJob job;
            ASSERT_TRUE(job.start(layout, Pdf(2))) << c.name;
            job.PrintListColumnFields = QStringList(c.widths.size(), "Name");
            job.PrintListColumnWidths = c.widths;
            EXPECT_EQ(PrintRows(job, 2), !c.refused) << c.name;
            EXPECT_EQ(job.end(), !c.refused) << c.name;
        }
        EXPECT_LT(use.cpuMs(), 5000) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 100) << c.name;
        EXPECT_EQ(QFileInfo::exists(pdf), !c.refused) << c.name;
        if (c.refused) {
            ASSERT_EQ(messages.shown().size(), 1u) << c.name;
            EXPECT_EQ(messages.lastText(), DamagedListTableText()) << c.name;
        } else {
            EXPECT_TRUE(messages.shown().empty()) << c.name << ": " << messages.lastText().toStdString();
        }
        QFile::remove(pdf);
        EXPECT_FALSE(Engine().busy) << c.name;
    }
}

// A column width written "inf", "nan" or "Infinity" was read as no number
// and gave a column of no width without a word. Such a width refuses the
// list as damaged, as a width out of range does; another unreadable text
// still takes the default width of 0, as before.
TEST_F(ListJob, ColumnWidthsNamingInfinityOrNanRefuseTheListAsDamaged)
{
    const struct
    {
        QStringList widths;
        bool refused;
    } cases[] = {
        {{"inf"}, true},      {{"240", "nan"}, true}, {{"Infinity"}, true}, {{"-INF"}, true},
        {{" NaN ", "120"}, true}, {{"240", "fem"}, false}, {{"240", "120"}, false},
    };
    for (const auto &c : cases) {
        const std::string name = c.widths.join(';').toStdString();
        ScriptedMessages messages;
        {
            ListPrintJob job;
            ASSERT_TRUE(job.start(layout, Pdf(2))) << name;
            job.PrintListColumnFields = QStringList(c.widths.size(), "Name");
            job.PrintListColumnWidths = c.widths;
            EXPECT_EQ(PrintRows(job, 2), !c.refused) << name;
            EXPECT_EQ(job.end(), !c.refused) << name;
        }
        EXPECT_EQ(QFileInfo::exists(pdf), !c.refused) << name;
        if (c.refused) {
            ASSERT_EQ(messages.shown().size(), 1u) << name;
            EXPECT_EQ(messages.lastText(), DamagedListTableText()) << name;
        } else {
            EXPECT_TRUE(messages.shown().empty()) << name << ": " << messages.lastText().toStdString();
        }
        QFile::remove(pdf);
        EXPECT_FALSE(Engine().busy) << name;
    }
}

// A list object whose sizes no page can have is a damaged layout: the
// first row fails with the message, nothing is written, and the job's own
// message outlives the job it ends (it was read after being freed).
TEST_F(ListJob, ADamagedListObjectFailsTheFirstRowWithItsMessage)
{
    for (const char *lob : {"rhe1e300\t", "rco2147483647\t", "rhe10001\t", "rco1001\t"}) {
        const QString damaged = WriteListLayout(dir, "damaged.kvl", lob);
        ScriptedMessages messages;
        ListPrintJob job;
        ASSERT_TRUE(job.start(damaged, Pdf(3))) << lob;
        SetNameAmountColumns(job);
        FillRow(1);
        EXPECT_FALSE(job.printRow()) << lob;
        EXPECT_FALSE(job.hasTarget()) << lob;
        ASSERT_EQ(messages.shown().size(), 1u) << lob;
        EXPECT_EQ(messages.lastText(), DamagedListTableText()) << lob;
        EXPECT_FALSE(QFileInfo::exists(pdf)) << lob;
        EXPECT_FALSE(Engine().busy) << lob;
    }
    // The neighbours at the bound still print.
    const QString edge = WriteListLayout(dir, "edge.kvl", "rhe5\trco1000\t");
    ListPrintJob job;
    ASSERT_TRUE(job.start(edge, Pdf(2)));
    SetNameAmountColumns(job);
    EXPECT_TRUE(PrintRows(job, 2));
    EXPECT_TRUE(job.end());
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST_F(ListJob, MissingLayoutIsReportedAndNothingStarts)
{
    ScriptedMessages messages;
    ListPrintJob job;
    const QString missing = dir.filePath("gone.kvl");
    EXPECT_FALSE(job.start(missing, Pdf(1)));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, "Error");
    EXPECT_EQ(messages.lastText(), "Layout " + missing + " missing.");
    EXPECT_FALSE(job.printRow());
    EXPECT_EQ(chooserCalls, 0);

    // A missing file named for a row is reported and that row left out.
    ASSERT_TRUE(job.start(layout, Pdf(2)));
    FillRow(1);
    EXPECT_FALSE(job.printRow(missing));
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(job.printRow());
    EXPECT_TRUE(job.end());
}

TEST_F(ListJob, AnotherJobWaitsUntilTheListEnds)
{
    ScriptedMessages messages;
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Pdf(1)));
    const TestCard card = WriteStandardCard(dir, false);
    EXPECT_FALSE(PrintCardJob(card.front, OutputPreview, 0, false, SidesPreviewFront, false, 100, 0, 0));
    ListPrintJob second;
    EXPECT_FALSE(second.start(layout, Pdf(1)));
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(job.end());
    EXPECT_FALSE(Engine().busy);
}

TEST_F(ListJob, AnotherLayoutIsTakenAtTheNextPage)
{
    const QString first = WriteListLayout(dir, "first.kvl", "rco30\t", "Members");
    const QString other = WriteListLayout(dir, "other.kvl", "rco40\t", "Others");
    ListPrintJob job;
    ASSERT_TRUE(job.start(first, Pdf(-1)));
    SetNameAmountColumns(job);
    FillRow(1);
    ASSERT_TRUE(job.printRow());
    // Named from the second row on: the first page keeps its layout.
    for (int row = 2; row <= 75; ++row) {
        FillRow(row);
        ASSERT_TRUE(job.printRow(other));
    }
    ASSERT_TRUE(job.end());
    // Page 1: rows 1-30 under "Members"; page 2: rows 31-70 under "Others"
    // with its forty rows per page; page 3: the rest, numbered on.
    ASSERT_EQ(PdfPageCount(pdf), 3);
    const QList<PdfWord> words = PdfWords(pdf);
    EXPECT_EQ(FindWord(words, "Row30").page, 1);
    EXPECT_EQ(FindWord(words, "Row31").page, 2);
    EXPECT_EQ(FindWord(words, "Row70").page, 2);
    EXPECT_EQ(FindWord(words, "Row71").page, 3);
    EXPECT_TRUE(PdfPageText(pdf, 1).contains("Members page 1"));
    EXPECT_TRUE(PdfPageText(pdf, 2).contains("Others page 2"));
    EXPECT_TRUE(PdfPageText(pdf, 3).contains("Others page 3"));
}

TEST_F(ListJob, RowStylesChangeTheirCellsOnly)
{
    for (const bool styled : {false, true}) {
        QFile::remove(pdf); // each case writes the file anew
        ListPrintJob job;
        ASSERT_TRUE(job.start(layout, Pdf(2)));
        SetNameAmountColumns(job);
        FillRow(1);
        ASSERT_TRUE(job.printRow());
        FillRow(2);
        if (styled)
            job.ListPrintRowStyles = {"", "1"};
        ASSERT_TRUE(job.printRow());
        ASSERT_TRUE(job.end());
        const QString fonts = RunTool("pdffonts", {pdf});
        EXPECT_EQ(fonts.contains("DejaVuSans-Bold"), styled) << fonts.toStdString();
        const QList<PdfWord> words = PdfWords(pdf);
        EXPECT_EQ(FindWord(words, "Row2").page, 1);
        EXPECT_EQ(FindWord(words, "20").page, 1);
    }
}

// The preview: a 96 dpi bitmap per page, shown when the page is full.
class ListPreview : public ListJob
{
protected:
    static constexpr int kDpi = 96;
    ListPrintSettings Preview(int rowCount) const
    {
        ListPrintSettings settings;
        settings.outputKind = OutputPreview;
        settings.rowCount = rowCount;
        return settings;
    }
};

TEST_F(ListPreview, NextPageThenPrint)
{
    PreviewDriver driver({'n', 'p'});
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Preview(60)));
    SetNameAmountColumns(job);
    job.PrintListColumnColors = {"255", ""}; // red names, amounts in the list's black
    ASSERT_TRUE(PrintRows(job, 60));
    EXPECT_FALSE(job.listPreviewDone());
    ASSERT_TRUE(job.end());
    EXPECT_TRUE(job.listPreviewDone());
    EXPECT_TRUE(Engine().previewPrintChosen);

    ASSERT_EQ(driver.shown.size(), 2u);
    EXPECT_TRUE(driver.shown[0].nextOffered);
    EXPECT_FALSE(driver.shown[1].nextOffered);
    EXPECT_TRUE(driver.shown[1].printOffered);
    const QImage &page = driver.shown[0].page;
    EXPECT_EQ(page.size(), CardPixels(210, 297, kDpi));

    // 96 dpi: the table starts at 76, rows are 19 pixels, lines 2 pixels.
    const int top = 76;
    const int row = 19;
    // The table is 346 pixels wide from 76: lines, 227 and 113 pixel columns.
    EXPECT_EQ(CountDark(page, QRect(100, top + row, 300, 2)), 600);     // the line under the captions
    EXPECT_EQ(CountDark(page, QRect(100, top + 2 * row, 300, 2)), 600); // a row line
    EXPECT_EQ(CountDark(page, QRect(430, top + row, 100, 2)), 0);       // right of the table
    const QRect firstRow(Px(20, kDpi) + 2, top + 2 + row + 2, Px(60, kDpi) - 4, row - 4);
    EXPECT_GT(CountColour(page, firstRow, Qt::red, 60), 10);
    const QRect firstAmount(310, top + 2 + row + 2, 105, row - 4);
    EXPECT_EQ(CountColour(page, firstAmount, Qt::red, 60), 0);
    EXPECT_GT(CountDark(page, firstAmount), 10);
}

TEST_F(ListPreview, ClosingThePreviewStopsTheList)
{
    PreviewDriver driver({'c'});
    ListPrintJob job;
    ASSERT_TRUE(job.start(layout, Preview(120)));
    SetNameAmountColumns(job);
    int printed = 0;
    for (int i = 1; i <= 120 && !job.listPreviewDone(); ++i) {
        FillRow(i);
        if (job.printRow())
            ++printed;
    }
    EXPECT_TRUE(job.listPreviewDone());
    EXPECT_EQ(printed, 50);
    EXPECT_TRUE(job.end());
    EXPECT_EQ(driver.shown.size(), 1u);
    EXPECT_FALSE(Engine().previewPrintChosen);
}

TEST_F(ListPreview, StackedRecordsUnderThePageLayout)
{
    // A 86 x 54 mm record under a 30 mm band, two across: four rows of
    // two on the 1128 pixel preview page.
    WriteLayout(dir, "Band.kvm",
                {"typcsz\twid210\thei30\t", "typshp\ttop2\tlft2\twid20\thei6\tknd0\tbcl16711680\tpcl-1\t"});
    const QString record = WriteLayout(
        dir, "record.kvb",
        {"typcsz\twid86\thei54\tmalBand\t", "typshp\ttop2\tlft2\twid10\thei10\tknd0\tbcl0\tpcl0\t"});
    PreviewDriver driver({'n', 'c'});
    ListPrintJob job;
    ListPrintSettings settings = Preview(9);
    settings.columns = 2;
    ASSERT_TRUE(job.start(record, settings));
    for (int i = 1; i <= 9; ++i) {
        layout::ClearFieldTable();
        ASSERT_TRUE(job.printRow()) << i;
    }
    EXPECT_EQ(layout::FindFieldValue("PageCount"), "2");
    EXPECT_EQ(layout::FindFieldValue("PageNo"), "2");
    ASSERT_TRUE(job.end());
    ASSERT_EQ(driver.shown.size(), 2u);

    auto blackAt = [](const QImage &page, double xMm, double yMm) {
        return CountDark(page, QRect(Px(xMm + 3, kDpi), Px(yMm + 3, kDpi), Px(8, kDpi), Px(8, kDpi))) >
               Px(8, kDpi) * Px(8, kDpi) / 2;
    };
    const QImage &first = driver.shown[0].page;
    EXPECT_GT(CountColour(first, QRect(Px(3, kDpi), Px(3, kDpi), 20, 10), Qt::blue, 30), 150); // the band
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_TRUE(blackAt(first, column * 105, 30 + row * 54)) << row << "," << column;
    const QImage &second = driver.shown[1].page;
    EXPECT_TRUE(blackAt(second, 0, 30));
    EXPECT_FALSE(blackAt(second, 105, 30));
}

} // namespace
} // namespace vantix::printing
