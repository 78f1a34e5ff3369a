// A list, a label and a card report from the report menu, printed from
// their preview on a printer whose queue takes no job, and the invoicing
// basis on it: the printer's refusal is the one thing said, and nothing
// reaches the queue.
#include "app/main_window/main_window_ui.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_printing.h"
#include "layout/files/plain_layout_file.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/private_cups.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QThread>

#include <memory>

namespace vantix::app {
namespace {

// The queue name serves as the CUPS queue, as each report's Printer= value, as the printer for the
// table print and inside the expected refusal text.
const QString kQueue = QStringLiteral("ReportQueue");

// The using declarations bring CupsForSuite's suite hooks into this class, so that gtest's suite
// setup and teardown find them through this fixture.
class ReportPrinterRefusalRoad : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    void SetUp() override
    {
        ASSERT_TRUE(created);
        if (!cupsProblem().isEmpty())
            GTEST_SKIP() << cupsProblem().toStdString();
        // The file the queue writes a job to; the test ends by checking that it never appears.
        output = cups()->outputPath(QStringLiteral("report.pdf"));
        // The queue is given A4 paper, 595 by 842 points; if lpadmin fails, the test is skipped
        // instead of failed.
        if (const QString why = cups()->addQueue(kQueue, output, "A4", 595, 842); !why.isEmpty())
            GTEST_SKIP() << "lpadmin could not create the queue: " << why.toStdString();
        // The queue is there and takes no job: the document cannot be handed
        // to it at its end.
        QProcess reject;
        // Merged channels let the failure message include cupsreject's error output; the command
        // must finish within 10 s with exit code 0.
        reject.setProcessChannelMode(QProcess::MergedChannels);
        reject.start(QStringLiteral("/usr/sbin/cupsreject"), {kQueue});
        ASSERT_TRUE(reject.waitForFinished(10000) && reject.exitCode() == 0)
            << reject.readAll().toStdString();

        reports = QDir(dir.filePath(QStringLiteral("Project/Demo/Report")));
        // Text items show the database field ClientName. This suffix is shared by the label layout
        // and the card layout.
        const QString text = QStringLiteral("\tfnmDejaVu Sans\tfsz3\tdatClientName[DB]\t");
        const QString list =
            QStringLiteral("typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tfst0\t"
                           "psz0,25\tron1\tcon1\tbcl16777215\tpcl0\tcol0\t");
        ASSERT_TRUE(layout::WritePlainLayoutFile(reports.filePath(QStringLiteral("Lista.kvl")),
                                                 {QStringLiteral("typcsz\twid210\thei297\t"), list}));
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            reports.filePath(QStringLiteral("Etiketter.kve")),
            {QStringLiteral("typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t"),
             QStringLiteral("typdtx\ttop13\tlft10\twid40\thei5") + text}));
        ASSERT_TRUE(layout::WritePlainLayoutFile(reports.filePath(QStringLiteral("Kortet.kvb")),
                                                 {QStringLiteral("typcsz\twid86\thei54\t"),
                                                  QStringLiteral("typdtx\ttop5\tlft5\twid70\thei5") + text}));
        // Each report file takes its layout's base name, so "Etiketter.kve" gives "Etiketter.rep";
        // the test looks up the menu entries "Lista", "Etiketter" and "Kortet".
        for (const char *layout : {"Lista.kvl", "Etiketter.kve", "Kortet.kvb"}) {
            exchange::ReportDefinition report;
            report.fields = QStringList{QStringLiteral("ClientName")};
            report.printOut =
                QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=") + kQueue};
            report.hasPrintOut = true;
            report.layout = QString::fromLatin1(layout);
            ASSERT_TRUE(exchange::WriteReportDefinition(
                reports.filePath(QFileInfo(report.layout).completeBaseName() + QStringLiteral(".rep")),
                report));
        }
        // The window is started only after the three layouts and report files are on disk.
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    }
    void TearDown() override { printing::SelectPrinterByName({}); }

    // The report from the report menu, printed from its preview: what it said.
    QStringList printFromTheMenu(const QString &name)
    {
        // The last matching action wins. When none is found, the EXPECT fails and an empty list is
        // returned, which also fails the caller's comparison.
        QAction *item = nullptr;
        for (QAction *action : window->ui.pmReport->actions())
            if (action->text() == name)
                item = action;
        EXPECT_TRUE(item) << "the report menu offers " << name.toStdString();
        if (!item)
            return {};
        const std::size_t before = messages.shown().size();
        // The next modal, the report's preview, is handled by printing from it; trigger() returns
        // once the report has finished.
        test::OnNextModal(test::PrintFromPreview);
        item->trigger();
        return saidSince(before);
    }
    // Texts of the messages shown from index before up to now, in the order they were shown.
    QStringList saidSince(std::size_t before) const
    {
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return said;
    }

    QString output;
    QDir reports;
};

TEST_F(ReportPrinterRefusalRoad, APrinterThatTakesNoJobIsTheOneThingSaid)
{
    const QString refused = QStringLiteral("Skrivaren %1 tar inte emot utskrifter.").arg(kQueue);
    for (const QString &report :
         {QStringLiteral("Lista"), QStringLiteral("Etiketter"), QStringLiteral("Kortet")}) {
        SCOPED_TRACE(report.toStdString());
        const QStringList said = printFromTheMenu(report);
        EXPECT_EQ(said, QStringList{refused});
    }

    // The invoicing basis printed from its preview prints on the printer so.
    exchange::ExportTable table;
    // A one-column table (label "Namn", width 200) with a single row, enough to produce a page.
    table.labels = QStringList{QStringLiteral("Namn")};
    table.widths = QList<int>{200};
    table.rows = QList<QStringList>{{QStringLiteral("Anna Berg")}};
    const std::size_t before = messages.shown().size();
    // The table is printed through the list layout on the same refusing queue, and the call must
    // report failure by returning false.
    EXPECT_FALSE(exchange::PrintTableThroughList(printing::OutputPrinter, kQueue,
                                                 reports.filePath(QStringLiteral("Lista.kvl")),
                                                 QStringLiteral("Fakturaunderlag"), table));
    const QStringList said = saidSince(before);
    EXPECT_EQ(said, QStringList{refused});

    // Gives CUPS 300 ms to write any job that got through before the output file is checked; on
    // failure the CUPS log is printed.
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(output)) << cups()->readLog().toStdString();
}

} // namespace
} // namespace vantix::app
