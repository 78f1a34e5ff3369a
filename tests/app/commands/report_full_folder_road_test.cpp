// Reports of many pages from the report menu on the program's PDF printer,
// printed from their preview into a folder on a full disk: one message,
// that the file could not be saved; no page drawn after the first failed
// write; nothing told as written. With room every page is written.
#include "app/card_list/card_list_panel.h"
#include "app/main_window/main_window_ui.h"
#include "database/images/person_images.h"
#include "exchange/reports/report_definition.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "layout/files/plain_layout_file.h"
#include "printing/printers/pdf_file_sink.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/common/full_folder.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSqlQuery>

namespace vantix::app {
namespace {

// Where the report's progress window stood when it last closed: the
// labels or rows the report had gone through.
class ProgressAtClose : public QObject
{
public:
    ProgressAtClose() { qApp->installEventFilter(this); }
    ~ProgressAtClose() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            if (auto *progress = qobject_cast<TdlgProgress *>(watched))
                position = progress->position();
        return false;
    }
    int position = -1;
};

// A report of the demo's cards, a page for every few of them: its name in
// the report menu, its layout and the cards on a page.
struct ManyPageReport
{
    const char *name;
    const char *layout;
    int cardsOnAPage;
};

// A label sheet of one label, each with the person's photo; a list of two
// rows a page under a picture of its own on every page.
const ManyPageReport kManyPageReports[] = {
    {"Ett kort per ark", "EttPerArk.kve", 1},
    {"Lista med bild", "ListaMedBild.kvl", 2},
};

class ReportFullFolderRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        const QDir reports(dir.filePath(QStringLiteral("Project/Demo/Report")));
        const QString text = QStringLiteral("\tfnmDejaVu Sans\tfsz5\t");
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            reports.filePath(QStringLiteral("EttPerArk.kve")),
            {QStringLiteral("typcsz\twid210\thei297\tetk1\tetr1\teml5\temt10\temr5\temb10\t"),
             QStringLiteral("typpho\ttop12\tlft7\twid150\thei200\tknd\t"),
             QStringLiteral("typdtx\ttop220\tlft7\twid150\thei8\tdatClientName[DB]") + text}));
        const QString picture = reports.filePath(QStringLiteral("Bild.png"));
        ASSERT_TRUE(printing::testing::NoiseImage(QSize(1200, 1200), 1).save(picture));
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            reports.filePath(QStringLiteral("ListaMedBild.kvl")),
            {QStringLiteral("typcsz\twid210\thei297\t"),
             QStringLiteral("typfim\ttop5\tlft5\twid60\thei60\tdat") + picture + QStringLiteral("\t"),
             QStringLiteral(
                 "typlob\ttop80\tlft20\twid170\thei100\tfnmDejaVu Sans\tfsp10\tfst0\tpsz0,25\tron1\t"
                 "con1\tbcl16777215\tpcl0\tcol0\tcnmClientName=Namn;CardNumber=Kortnummer\tcwd80;40\t"
                 "rco2\t")}));
        for (const ManyPageReport &report : kManyPageReports) {
            exchange::ReportDefinition definition;
            definition.fields = QStringList{QStringLiteral("ClientName"), QStringLiteral("CardNumber")};
            definition.sorting = QStringList{QStringLiteral("[CardNumber]")};
            definition.printOut =
                QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=PDF")};
            definition.hasPrintOut = true;
            definition.layout = QString::fromLatin1(report.layout);
            ASSERT_TRUE(exchange::WriteReportDefinition(
                reports.filePath(QString::fromUtf8(report.name) + QStringLiteral(".rep")), definition));
        }
        printing::SetPdfFileChooser([this](const QString &, const QString &) {
            ++asked;
            return QString();
        });
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        // Every person's photo is noise of its own, which fills a PDF file.
        database::DbConnection &connection = *window->cards().connection();
        QSqlQuery persons(connection.database());
        ASSERT_TRUE(persons.exec(QStringLiteral("SELECT DISTINCT \"PersonID\" FROM \"Data\"")));
        while (persons.next()) {
            const qint64 person = persons.value(0).toLongLong();
            const QImage photo = printing::testing::NoiseImage(QSize(600, 800), int(person));
            ASSERT_TRUE(database::SavePersonImages(connection, person, &photo, nullptr));
        }
    }
    void TearDown() override
    {
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }
    // The report from the report menu, printed from its preview onto the
    // PDF file named; what it said.
    QStringList printFromTheMenu(const ManyPageReport &report, const QString &pdf)
    {
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
        QAction *item = nullptr;
        for (QAction *action : window->ui.pmReport->actions())
            if (action->text() == QString::fromUtf8(report.name))
                item = action;
        EXPECT_TRUE(item) << "the report menu offers the report";
        if (!item)
            return {};
        const std::size_t before = messages.shown().size();
        test::OnNextModal(test::PrintFromPreview);
        item->trigger();
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        return said;
    }

    int asked = 0;
};

TEST_F(ReportFullFolderRoad, AReportIntoAFullFolderStopsAtItsFirstFailedWriteAndSaysSoOnce)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    for (const ManyPageReport &report : kManyPageReports) {
        SCOPED_TRACE(report.name);
        const int pages = (demo::kDemoCards + report.cardsOnAPage - 1) / report.cardsOnAPage;
        const QString roomy = dir.filePath(QString::fromUtf8(report.name) + QStringLiteral(".pdf"));
        ProgressAtClose withRoom;
        QStringList said = printFromTheMenu(report, roomy);
        ASSERT_EQ(printing::testing::PdfPageCount(roomy), pages)
            << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(withRoom.position, demo::kDemoCards);
        EXPECT_EQ(said, QStringList{
                            QStringLiteral("Rapporten skrevs till %1").arg(QDir::toNativeSeparators(roomy))});
        // The pages that fill the write buffer before its first write.
        const int beforeFirstWrite = int(printing::kPdfWriteBuffer / (QFileInfo(roomy).size() / pages));
        ASSERT_LT(beforeFirstWrite + 1, pages) << QFileInfo(roomy).size() << " bytes";

        const QString lost = QDir(full).filePath(QString::fromUtf8(report.name) + QStringLiteral(".pdf"));
        ProgressAtClose withoutRoom;
        said = printFromTheMenu(report, lost);
        EXPECT_EQ(said, QStringList{QStringLiteral("PDF-filen %1 kunde inte sparas.\r\nFilen %2 kunde inte skrivas: "
                                                   "mappen \"%3\" är full.")
                                        .arg(QDir::toNativeSeparators(lost), QFileInfo(lost).fileName(),
                                             QDir::toNativeSeparators(full))});
        EXPECT_GE(withoutRoom.position, 1);
        EXPECT_LE(withoutRoom.position, (beforeFirstWrite + 1) * report.cardsOnAPage);
        EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".filler")});
    }
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace vantix::app
