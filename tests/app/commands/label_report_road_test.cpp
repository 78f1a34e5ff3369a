// A report whose layout is a label sheet, printed from the report menu on
// the program's PDF printer: one PDF file of the sheets, asked for, told
// and cancelled as the other PDF jobs are; the card's preview after it is
// the card's own.
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window_ui.h"
#include "exchange/reports/report_definition.h"
#include "foundation/text/property_string.h"
#include "layout/files/plain_layout_file.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/common/full_folder.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>

namespace vantix::app {
namespace {

using printing::testing::RunTool;

// 3 x 8 labels on an A4 sheet: 5 mm margins left and right, 10 mm top and
// bottom, so a label is 66.67 x 34.625 mm. Each label has the person's
// photo and two data texts.
constexpr double kLabelWidthMm = 200.0 / 3;
constexpr double kLabelHeightMm = 277.0 / 8;

class LabelReportRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        const QString reports = dir.filePath(QStringLiteral("Project/Demo/Report"));
        const QString text = QStringLiteral("\tfnmDejaVu Sans\tfsz3\t");
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            QDir(reports).filePath(QStringLiteral("Etiketter.kve")),
            {QStringLiteral("typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t"),
             QStringLiteral("typpho\ttop12\tlft7\twid20\thei28\tknd\t"),
             QStringLiteral("typdtx\ttop13\tlft30\twid40\thei5\tdatClientName[DB]") + text,
             QStringLiteral("typdtx\ttop20\tlft30\twid40\thei5\tdatCardNumber[DB]") + text}));
        exchange::ReportDefinition report;
        report.fields = QStringList{QStringLiteral("ClientName"), QStringLiteral("CardNumber")};
        report.sorting = QStringList{QStringLiteral("[CardNumber]")};
        report.printOut = QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=PDF")};
        report.hasPrintOut = true;
        report.layout = QStringLiteral("Etiketter.kve");
        ASSERT_TRUE(exchange::WriteReportDefinition(QDir(reports).filePath(QStringLiteral("Etiketter.rep")), report));
        printing::SetPdfFileChooser([this](const QString &, const QString &folder) {
            ++asked;
            folders << folder;
            return chosen;
        });
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    }
    void TearDown() override
    {
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }
    // The report from the report menu, printed from its preview (or its
    // preview handled as given).
    void printFromTheMenu(std::function<void(QDialog *)> preview = test::PrintFromPreview)
    {
        QAction *item = nullptr;
        for (QAction *action : window->ui.pmReport->actions())
            if (action->text() == QLatin1String("Etiketter"))
                item = action;
        ASSERT_TRUE(item) << "the report menu offers the label report";
        test::OnNextModal(std::move(preview));
        item->trigger();
    }
    QStringList saidSince(std::size_t before) const
    {
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return said;
    }
    // Whether the label's photo box on the page shows a photo: the demo's
    // portraits are coloured throughout.
    static bool PhotoOnLabel(const QImage &page, int label, double dotsPerMm)
    {
        const int column = label % 3;
        const int row = label / 3;
        const QRectF box((7 + column * kLabelWidthMm + 4) * dotsPerMm, (12 + row * kLabelHeightMm + 4) * dotsPerMm,
                         12 * dotsPerMm, 20 * dotsPerMm);
        int coloured = 0;
        int all = 0;
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x, ++all)
                if (QColor(page.pixel(x, y)).lightness() < 235)
                    ++coloured;
        return coloured > all * 9 / 10;
    }

    int asked = 0;
    QString chosen;
    QStringList folders;
};

TEST_F(LabelReportRoad, ALabelReportOnThePdfPrinterWritesOneFileOfItsSheets)
{
    chosen = dir.filePath(QStringLiteral("Etiketter.pdf"));
    const std::size_t before = messages.shown().size();
    printFromTheMenu();
    for (std::size_t i = before; i < messages.shown().size(); ++i)
        std::printf("said: %s\n", qPrintable(messages.shown()[i].text));
    ASSERT_TRUE(QFile::exists(chosen)) << messages.lastText().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(printing::testing::PdfPageCount(chosen), 1) << "15 cards on one sheet of 24 labels";
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {chosen}).contains(QStringLiteral("595 x 842 pts")));
    QStringList said;
    for (std::size_t i = before; i < messages.shown().size(); ++i)
        said << messages.shown()[i].text;
    EXPECT_EQ(said, QStringList{QStringLiteral("Rapporten skrevs till %1").arg(QDir::toNativeSeparators(chosen))});

    // The sheet as a page: a photo on each of the 15 labels, none after them.
    const QString png = dir.filePath(QStringLiteral("sheet"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), chosen, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    const double dotsPerMm = page.width() / 210.0;
    for (int label = 0; label < 24; ++label)
        EXPECT_EQ(PhotoOnLabel(page, label, dotsPerMm), label < demo::kDemoCards) << "label " << label + 1;
    const QString text = RunTool(QStringLiteral("pdftotext"), {chosen, QStringLiteral("-")});
    for (int card = 1; card <= demo::kDemoCards; ++card)
        EXPECT_TRUE(text.contains(QStringLiteral("%1").arg(card, 7, 10, QLatin1Char('0')))) << card;

    // The next job writes a new file beside it, asking nothing.
    const QByteArray first = dir.read(QStringLiteral("Etiketter.pdf"));
    printFromTheMenu();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dir.read(QStringLiteral("Etiketter.pdf")), first);
    const QString next = printing::PdfSettings().section(QStringLiteral("Filename="), 1).section(QLatin1Char('\t'), 0, 0);
    EXPECT_NE(next, chosen);
    EXPECT_EQ(printing::testing::PdfPageCount(next), 1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Rapporten skrevs till %1").arg(QDir::toNativeSeparators(next)));
}

// "Avbryt" in the report's PDF file dialog ends the report as it ends a
// card's print: nothing is said and nothing written.
TEST_F(LabelReportRoad, CancellingItsFileDialogSaysNothingAndWritesNothing)
{
    chosen.clear();
    const std::size_t before = messages.shown().size();
    printFromTheMenu();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(saidSince(before), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// A sheet the disk had no room for is said once and is not the next
// print's file: the report printed again asks for its file, starting in
// the folder that failed, and writes it where the clerk chose.
TEST_F(LabelReportRoad, APrintAfterAFileThatCouldNotBeSavedAsksForItsFile)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    const QString lost = QDir(full).filePath(QStringLiteral("Etiketter.pdf"));
    printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), lost, QString());
    std::size_t before = messages.shown().size();
    printFromTheMenu();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(saidSince(before), QStringList{QStringLiteral("PDF-filen %1 kunde inte sparas.\r\nFilen Etiketter.pdf "
                                                            "kunde inte skrivas: mappen \"%2\" är full.")
                                                 .arg(QDir::toNativeSeparators(lost), QDir::toNativeSeparators(full))});

    chosen = dir.filePath(QStringLiteral("Etiketter.pdf"));
    before = messages.shown().size();
    printFromTheMenu();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(folders, QStringList{full});
    EXPECT_EQ(printing::testing::PdfPageCount(chosen), 1);
    EXPECT_EQ(saidSince(before),
              QStringList{QStringLiteral("Rapporten skrevs till %1").arg(QDir::toNativeSeparators(chosen))});
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".filler")});
}

// The card's preview offers "Skriv ut" whatever the report's preview
// before it left, closed or printed from, and prints the card from it.
TEST_F(LabelReportRoad, TheCardPreviewOffersPrintAfterAReportsPreview)
{
    chosen = dir.filePath(QStringLiteral("Utskrift.pdf"));
    for (const bool printed : {false, true}) {
        SCOPED_TRACE(printed ? "the report printed from its preview" : "the report's preview closed");
        if (printed)
            printFromTheMenu();
        else
            printFromTheMenu([](QDialog *preview) { preview->reject(); });
        bool offered = false;
        test::OnNextModal([&offered](QDialog *preview) {
            auto *print = preview->findChild<QPushButton *>(QStringLiteral("btPrint"));
            offered = print && print->isVisible();
            test::PrintFromPreview(preview);
        });
        const std::size_t before = messages.shown().size();
        window->printCommands().setPrintButtonUnderMouse(0);
        QAction *preview = test::MenuAction(window->ui.pmPrintCopy, "miPrintPreviewEx");
        ASSERT_TRUE(preview);
        preview->trigger();
        EXPECT_TRUE(offered);
        const QStringList said = saidSince(before);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Kortet skrevs till"))) << said[0].toStdString();
    }
}

} // namespace
} // namespace vantix::app
