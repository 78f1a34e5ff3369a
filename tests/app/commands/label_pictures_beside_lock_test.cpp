// A label report with the persons' photos, from the report menu, while
// another workstation holds only "Images" on PostgreSQL: the cards read,
// their pictures do not. The report stops at the first label whose photo
// cannot be read and tells what it could not read once, after one lock
// wait; no sheet is previewed or written without the photos. Once the pictures can be
// read, the same report, printed from its preview, writes its sheet with a
// photo on every label.
#include "app/main_window/main_window_ui.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_query.h"
#include "layout/files/plain_layout_file.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/modal_closer.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSqlQuery>

#include <string>
#include <vector>

namespace vantix::app {
namespace {

// 3 x 8 labels on an A4 sheet, 5 mm margins left and right, 10 mm top
// and bottom; a photo box of 20 x 28 mm at (7, 12) on each.
constexpr double kSheetLabelWidthMm = 200.0 / 3;
constexpr double kSheetLabelHeightMm = 277.0 / 8;
constexpr int kLabelLockWait = 1000;
const QColor kLabelPhotoColour(30, 60, 200);

class LabelPicturesBesideLock : public test::EngineDemoWindowTest
{
protected:
    void TearDown() override
    {
        releaseTheDatabase();
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }
    // The label report "Etiketter" in the project's report folder, written
    // before the window starts so that its menu offers it.
    void writeLabelReport()
    {
        const QString reports = dir.filePath(QStringLiteral("Project/Demo/Report"));
        const QString text = QStringLiteral("\tfnmDejaVu Sans\tfsz3\t");
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            QDir(reports).filePath(QStringLiteral("Etiketter.kve")),
            {QStringLiteral("typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t"),
             QStringLiteral("typpho\ttop12\tlft7\twid20\thei28\tknd\t"),
             QStringLiteral("typdtx\ttop13\tlft30\twid40\thei5\tdatClientName[DB]") + text}));
        exchange::ReportDefinition report;
        report.fields = QStringList{QStringLiteral("ClientName"), QStringLiteral("CardNumber")};
        report.sorting = QStringList{QStringLiteral("[CardNumber]")};
        report.printOut = QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=PDF")};
        report.hasPrintOut = true;
        report.layout = QStringLiteral("Etiketter.kve");
        ASSERT_TRUE(exchange::WriteReportDefinition(QDir(reports).filePath(QStringLiteral("Etiketter.rep")), report));
    }
    // Every person of the cards a photo of one colour; the number of cards.
    int givePhotos()
    {
        QImage photo(600, 800, QImage::Format_RGB32);
        photo.fill(kLabelPhotoColour);
        QSqlQuery q(project().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT \"PersonID\" FROM \"Data\"")));
        while (q.next())
            EXPECT_TRUE(database::SavePersonImages(project(), q.value(0).toLongLong(), &photo, nullptr));
        return test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
    }
    void printTheLabels()
    {
        QAction *item = nullptr;
        for (QAction *action : window->ui.pmReport->actions())
            if (action->text() == QLatin1String("Etiketter"))
                item = action;
        ASSERT_TRUE(item) << "the report menu offers the label report";
        runFromEventLoop([item] { item->trigger(); });
    }
    // Whether each label's photo box on the sheet shows the photo.
    QList<bool> photosOnLabels(const QString &pdf, int labels)
    {
        const QString prefix = dir.filePath(QStringLiteral("sheet"));
        printing::testing::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"),
                                                                QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                                pdf, prefix});
        const QImage page(prefix + QStringLiteral(".png"));
        QList<bool> shown;
        if (page.isNull())
            return shown;
        const double dotsPerMm = page.width() / 210.0;
        for (int label = 0; label < labels; ++label) {
            const double x = 17 + (label % 3) * kSheetLabelWidthMm;
            const double y = 26 + (label / 3) * kSheetLabelHeightMm;
            shown << printing::testing::IsNear(page.pixel(int(x * dotsPerMm), int(y * dotsPerMm)), kLabelPhotoColour,
                                               30);
        }
        return shown;
    }

    QString chosen;
};

TEST_P(LabelPicturesBesideLock, ALabelWhosePhotoCannotBeReadStopsTheReportAfterOneWait)
{
    ASSERT_NO_FATAL_FAILURE(writeLabelReport());
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    chosen = dir.filePath(QStringLiteral("Etiketter.pdf"));
    printing::SetPdfFileChooser([this](const QString &, const QString &) { return chosen; });
    const int cards = givePhotos();
    ASSERT_GT(cards, 1);
    ASSERT_TRUE(project().setLockWait(kLabelLockWait));

    ASSERT_NO_FATAL_FAILURE(holdTheDatabase(QStringLiteral("\"Images\"")));
    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    std::vector<std::string> opened;
    {
        test::ModalCloser closer;
        printTheLabels();
        opened = closer.take();
    }
    const database::LockWaitsMade after = project().lockWaitsMade();
    releaseTheDatabase();
    EXPECT_EQ(opened, std::vector<std::string>()) << "no preview of labels without their photos";
    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    EXPECT_EQ(shownSince(told), QStringList{exchange::ReportCardsNotReadSentence(project()) +
                                            QStringLiteral("\r\n\r\n") + database::LockWaitText(kLabelLockWait)});
    EXPECT_FALSE(QFile::exists(chosen)) << "no sheet without its photos";

    // The pictures can be read: every label with its photo.
    const std::size_t again = messages.shown().size();
    test::OnNextModal(test::PrintFromPreview);
    printTheLabels();
    ASSERT_TRUE(QFile::exists(chosen)) << shownSince(again).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(photosOnLabels(chosen, cards), QList<bool>(cards, true));
    EXPECT_EQ(shownSince(again), QStringList{QStringLiteral("Rapporten skrevs till %1").arg(QDir::toNativeSeparators(chosen))});
}

// Only PostgreSQL holds one table: on SQLite the cards are refused with
// their pictures.
INSTANTIATE_TEST_SUITE_P(Engines, LabelPicturesBesideLock, testing::Values(test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
