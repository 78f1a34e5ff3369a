#include "tests/editor/editor_fixture.h"
#include "tests/editor/modal_script.h"

#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "layout/records/layout_record.h"
#include "printing/lists_and_labels/label_job.h"
#include "printing/lists_and_labels/list_job.h"
#include "printing/printers/pdf_output.h"
#include "printing/engine/print_engine.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/label_fixture.h"
#include "tests/printing/list_fixture.h"
#include "tests/printing/preview_driver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

// A list layout and a label sheet set up in the editor's dialogs, saved,
// and printed by the print jobs: the pages show what the dialogs set.
using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::printing;
using namespace vantix::printing::testing;

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

void pressOK(QDialog *dialog)
{
    dialog->findChild<QPushButton *>("btOK")->click();
}

void setText(QDialog *dialog, const char *name, const QString &text)
{
    QLineEdit *edit = dialog->findChild<QLineEdit *>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

// What a list report does with the list object: the captions after "="
// become the columns, the widths in millimetres quarter millimetres.
void TakeColumnsFromListObject(ListPrintJob &job)
{
    const QString line = job.printListObjectLine();
    const QStringList names = layout::GetLayoutValue("cnm", line).split(';', Qt::SkipEmptyParts);
    const QStringList widths = layout::GetLayoutValue("cwd", line).split(';');
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        job.PrintListColumnFields << name.mid(name.indexOf('=') + 1);
        QString mm = widths.value(i);
        mm.replace(',', '.');
        job.PrintListColumnWidths << QString::number(std::lround(mm.toDouble() * 4));
        job.PrintListColumnAligns << "-1";
    }
}

class PageSetupPrintTest : public EditorTest
{
protected:
    void TearDown() override
    {
        PdfSettings().clear();
        FreeLayoutCache();
        layout::ClearFieldTable();
    }
};

} // namespace

TEST_F(PageSetupPrintTest, AListLayoutFromTheDialogPrintsItsColumnsMarginsAndRowsPerPage)
{
    TMain w;
    {
        ModalScript script;
        script.then([](QDialog *dialog) {
            setText(dialog, "eTop", "15");
            setText(dialog, "eBottom", "20");
            setText(dialog, "eLeft", "25");
            setText(dialog, "eRight", "15");
            dialog->findChild<QRadioButton *>("rbFixed")->setChecked(true);
            // Each "Ny" opens the column editor; the next steps answer it.
            dialog->findChild<QPushButton *>("btNew")->click();
            dialog->findChild<QPushButton *>("btNew")->click();
            pressOK(dialog);
        });
        script.then([](QDialog *column) {
            setText(column, "edDisplay", "Person");
            setText(column, "Edit1", "70");
            pressOK(column);
        });
        script.then([](QDialog *column) {
            setText(column, "edDisplay", "Nummer");
            setText(column, "Edit1", "30,5");
            pressOK(column);
        });
        ASSERT_TRUE(w.PrepareLayout({}, dir.filePath("members.kvl"), {"Namn", "Nr"}));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(script.unexpected(), 0);
    }
    const int rowsAtFullSize = w.state().list.ListRowCount;
    ASSERT_GT(rowsAtFullSize, 5);
    // Saved while zoomed out: the rows per page stay those of the page at 100 %.
    w.N1001Click(50);
    const QString layoutFile = dir.filePath("members.kvl");
    ASSERT_TRUE(w.model().SaveLayout(layoutFile));

    const QString pdf = dir.filePath("members.pdf");
    PdfSettings() = SetPropValue("Filename", pdf, QString());
    ListPrintJob job;
    ListPrintSettings settings;
    settings.outputKind = OutputPdfFile;
    ASSERT_TRUE(job.start(layoutFile, settings));
    TakeColumnsFromListObject(job);
    ASSERT_EQ(job.PrintListColumnFields, (QStringList{"Person", "Nummer"}));
    const int rows = rowsAtFullSize + 3;
    for (int i = 1; i <= rows; ++i) {
        layout::ClearFieldTable();
        layout::SetFieldValue("Person", QStringLiteral("Row%1").arg(i));
        layout::SetFieldValue("Nummer", QStringLiteral("N%1").arg(i));
        ASSERT_TRUE(job.printRow()) << i;
    }
    ASSERT_TRUE(job.end());
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();

    ASSERT_EQ(PdfPageCount(pdf), 2);
    const QList<PdfWord> words = PdfWords(pdf);
    const QString lastOnPage1 = QStringLiteral("Row%1").arg(rowsAtFullSize);
    EXPECT_EQ(FindWord(words, lastOnPage1).page, 1);
    EXPECT_EQ(FindWord(words, QStringLiteral("Row%1").arg(rowsAtFullSize + 1)).page, 2);
    // The rows the editor counted all reach the paper.
    EXPECT_LT(FindWord(words, lastOnPage1).yMax, 297 * kPtPerMm);

    // Captions and values start at the left margin and at the end of the
    // first column, as wide as the column editor set it (after the column
    // lines and the cell margin, under 2,5 pt).
    const double column1 = 25 * kPtPerMm;
    const double column2 = (25 + 70) * kPtPerMm;
    const PdfWord person = FindWord(words, "Person");
    const PdfWord number = FindWord(words, "Nummer");
    ASSERT_EQ(person.page, 1);
    ASSERT_EQ(number.page, 1);
    EXPECT_NEAR(person.xMin, column1, 2.5);
    EXPECT_NEAR(number.xMin, column2, 2.5);
    EXPECT_NEAR(FindWord(words, "Row1").xMin, column1, 2.5);
    EXPECT_NEAR(FindWord(words, "N1").xMin, column2, 2.5);
    // The captions lie just under the top margin, the rows below them.
    EXPECT_GE(person.yMin, 15 * kPtPerMm);
    EXPECT_LT(person.yMin, 25 * kPtPerMm);
    EXPECT_GT(FindWord(words, "Row1").yMin, person.yMax);
    // The second column is cut at its 30,5 mm: no value runs past it.
    for (const PdfWord &word : words) {
        if (word.text.startsWith('N') && word.text != "Nummer") {
            EXPECT_LE(word.xMax, (25 + 70 + 30.5) * kPtPerMm + 0.5) << word.text.toStdString();
        }
    }
}

TEST_F(PageSetupPrintTest, ALabelSheetFromTheDialogPrintsEachRecordAtItsLabel)
{
    TMain w;
    {
        ModalScript script;
        script.then([](QDialog *dialog) {
            setText(dialog, "eColumns", "2");
            setText(dialog, "eRows", "4");
            setText(dialog, "eTop", "20");
            setText(dialog, "eBottom", "17");
            setText(dialog, "eLeft", "10");
            setText(dialog, "eRight", "10");
            pressOK(dialog);
        });
        ASSERT_TRUE(w.PrepareLayout({}, dir.filePath("sheet.kve"), {}));
        EXPECT_TRUE(script.done());
    }
    const QString saved = dir.filePath("sheet.kve");
    ASSERT_TRUE(w.model().SaveLayout(saved));
    // A black 10 mm square 5 mm into the first label (95 x 65 mm at 10, 20).
    QStringList records = fileLines(saved);
    records << tabs("typshp|top25|lft15|wid10|hei10|knd0|bcl0|pcl0|");
    const QString sheet = writeLayout("squares.kve", records);

    PreviewDriver driver({'c'});
    LabelFeed feed(6);
    ASSERT_TRUE(PrintLabelSheet(sheet, OutputPreview, 0, feed.callback()));
    feed.finish();
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    EXPECT_EQ(feed.etNr, QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(feed.rad, QStringList({"1", "1", "2", "2", "3", "3"}));

    ASSERT_EQ(driver.shown.size(), 1u);
    const QImage &page = driver.shown[0].page;
    ASSERT_FALSE(page.isNull());
    // The preview draws the sheet on a 96 dpi bitmap.
    const double pxPerMm = 96 / 25.4;
    const auto darkAt = [&](double xMm, double yMm) {
        const QRect box(int(std::lround((xMm - 1.5) * pxPerMm)), int(std::lround((yMm - 1.5) * pxPerMm)),
                        int(std::lround(3 * pxPerMm)), int(std::lround(3 * pxPerMm)));
        return CountDark(page, box) > box.width() * box.height() / 2;
    };
    // Across, then down: six records on the first six of the eight labels.
    for (int label = 0; label < 8; ++label) {
        const double x = 20 + (label % 2) * 95.0;
        const double y = 30 + (label / 2) * 65.0;
        EXPECT_EQ(darkAt(x, y), label < 6) << label;
    }
    // Nothing between the labels' squares.
    EXPECT_FALSE(darkAt(20 + 47.5, 30));
    EXPECT_FALSE(darkAt(20, 30 + 32.5));
}
