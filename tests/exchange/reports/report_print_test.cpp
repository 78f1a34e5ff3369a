#include "exchange/reports/report_printing.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/table_export.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "layout/files/plain_layout_file.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/common/unreadable_file.h"
#include "tests/database/modal_runner.h"
#include "tests/exchange/report_fixture.h"
#include "foundation/graphics/preview_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

#include <optional>

using namespace vantix::exchange;
using vantix::test::Exec;
using vantix::test::ReportDbTest;
using vantix::test::TempDir;

namespace {

QString PdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A list report printed on the printer named "pdf", which writes a PDF file.
class ReportPrintTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ReportDirectory() = folder.path() + QLatin1Char('/');
        pdf = folder.filePath(QStringLiteral("rapport.pdf"));
        vantix::printing::PdfSettings() = vantix::SetPropValue("Filename", pdf, QString());
        vantix::printing::SetPdfFileChooser([this](const QString &, const QString &) { return pdf; });
        vantix::printing::FreeLayoutCache();
    }
    void TearDown() override
    {
        vantix::printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        vantix::printing::PdfSettings().clear();
        vantix::printing::SelectPrinterByName({});
        vantix::printing::FreeLayoutCache();
        vantix::layout::ClearFieldTable();
        ReportDbTest::TearDown();
    }
    void writeListLayout(const QString &name, const QString &lobExtra)
    {
        vantix::layout::WritePlainLayoutFile(
            folder.filePath(name),
            {"typcsz\twid210\thei297\t",
             "typftx\ttop5\tlft20\twid170\thei8\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"Rapport \"!kd\"Rapportnamn\"!\t",
             "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tfst0\tpsz0,25\tron1\tcon1\t"
             "bcl16777215\tpcl0\tcol0\t" +
                 lobExtra});
    }
    // A report on a list, a label sheet and a card layout, each printed on
    // "pdf"; their names.
    QStringList writeReportsOfEveryKind()
    {
        writeListLayout(QStringLiteral("Lista.kvl"), QStringLiteral("cnmClientName=Person\tcwd60\t"));
        const QString text = QStringLiteral("\tfnmDejaVu Sans\tfsz3\tdatClientName[DB]\t");
        vantix::layout::WritePlainLayoutFile(
            folder.filePath(QStringLiteral("Etiketter.kve")),
            {"typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t",
             "typdtx\ttop13\tlft10\twid40\thei5" + text});
        vantix::layout::WritePlainLayoutFile(
            folder.filePath(QStringLiteral("Kort.kvb")),
            {"typcsz\twid86\thei54\t", "typdtx\ttop5\tlft5\twid60\thei8" + text});
        QStringList reports;
        for (const char *layout : {"Lista.kvl", "Etiketter.kve", "Kort.kvb"}) {
            reports << QFileInfo(QString::fromLatin1(layout)).completeBaseName();
            folder.write(reports.last() + QStringLiteral(".rep"),
                         QByteArray("Fields=ClientName\r\nPrintOut=Method=Printer;Printer=pdf\r\nLayout=") +
                             layout + "\r\n");
        }
        return reports;
    }
    // The invoicing basis of one row through the list layout, on "pdf".
    bool printInvoicingBasis()
    {
        ExportTable table;
        table.labels = QStringList{QStringLiteral("Namn")};
        table.widths = QList<int>{200};
        table.rows = QList<QStringList>{{QStringLiteral("Anna Berg")}};
        return PrintTableThroughList(vantix::printing::OutputPrinter, QStringLiteral("pdf"),
                                     folder.filePath(QStringLiteral("Lista.kvl")),
                                     QStringLiteral("Fakturaunderlag"), table);
    }
    TempDir folder;
    QString pdf;
};

TEST_P(ReportPrintTest, AListReportPrintsItsRowsUnderTheLayoutsColumnTitles)
{
    addSample();
    writeListLayout(QStringLiteral("Lista.kvl"), QStringLiteral("cnmNamn=Person;Group[DB]=Grupp\tcwd60;30\t"));
    folder.write("Lista.rep", "Fields=ClientName;Group\r\nRules=Status:=:1\r\nSorting=[ClientName]\r\n"
                              "PrintOut=Method=Printer;Printer=pdf\r\nLayout=Lista.kvl\r\n");
    RunReport(QStringLiteral("Lista"), vantix::printing::OutputPrinter, true);
    ASSERT_EQ(messages.shown().size(), 1u) << messages.lastText().toStdString();
    EXPECT_EQ(messages.lastText(), QStringLiteral("Rapporten skrevs till %1").arg(pdf)); // said once, naming the file
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Rapport Lista"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Person"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Anna Berg"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Umeå"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Carl_Ek"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("Anna Berg")), text.indexOf(QStringLiteral("Örjan")));
}

TEST_P(ReportPrintTest, AListLayoutWithoutColumnsPrintsTheReportsFieldsUnderTheirLabels)
{
    addSample();
    writeListLayout(QStringLiteral("Rapport.kvl"), {});
    folder.write("Alla.rep", "Fields=Group;ClientName\r\nRules=Status:=:5\r\nPrintOut=Method=Printer;Printer=pdf\r\n"
                             "Layout=Standard\r\n");
    RunReport(QStringLiteral("Alla"), vantix::printing::OutputPrinter, true);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Grupp"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Carl_Ek"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Luleå"))) << text.toStdString();
}

// A report over more cards than one read of rows holds, to a text file
// and on the PDF printer: every card once, in the report's order, "Antal
// poster" the count on its pages, and as many pages as the rows fill.
TEST_P(ReportPrintTest, AReportOverManyReadsWritesEveryCardOnceWithItsCount)
{
    const int cards = 1234;
    fieldNames += QStringLiteral("\tCardNumber=Kortnummer");
    setContext();
    Exec(*c, QStringLiteral("BEGIN"));
    for (int i = 0; i < cards; ++i)
        Exec(*c, QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"CardNumber\", \"Status\") "
                                "VALUES (?, ?, ?, 1)"),
             {i + 1, QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0')),
              QStringLiteral("K%1").arg((i * 7919) % cards, 5, 10, QLatin1Char('0'))});
    Exec(*c, QStringLiteral("COMMIT"));
    vantix::layout::WritePlainLayoutFile(
        folder.filePath(QStringLiteral("Lista.kvl")),
        {"typcsz\twid210\thei297\t",
         "typftx\ttop5\tlft20\twid170\thei8\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"Antal \"!kd\"Antal poster\"!\t",
         "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp8\tfst0\tpsz0,25\tron1\tcon1\trco50\t"
         "bcl16777215\tpcl0\tcol0\tcnmCardNumber=Kort;ClientName=Namn\tcwd40;80\t"});
    folder.write("Lista.rep", "Fields=ClientName\r\nSorting=[CardNumber]\r\nPrintOut=Method=Printer;Printer=pdf\r\n"
                              "Layout=Lista.kvl\r\n");
    folder.write("Fil.rep", "Fields=CardNumber;ClientName\r\nSorting=[CardNumber]\r\nPrintOut=Method=File\r\n");
    const QString text = folder.filePath(QStringLiteral("lista.txt"));
    SetReportFileChooser([&text](const QString &) { return text; });
    RunReport(QStringLiteral("Fil"), vantix::printing::OutputPreview, true);
    SetReportFileChooser({});
    RunReport(QStringLiteral("Lista"), vantix::printing::OutputPrinter, true);

    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), cards + 2); // the labels, the cards, and the empty rest after the last CR LF
    EXPECT_EQ(lines.front(), QByteArray("Kortnummer\tNamn\r"));
    for (int i = 0; i < cards; ++i)
        ASSERT_TRUE(lines[i + 1].startsWith(QStringLiteral("K%1\t").arg(i, 5, 10, QLatin1Char('0')).toLatin1()))
            << i << ": " << lines[i + 1].toStdString();

    const QString printed = PdfText(pdf);
    const int pages = int(printed.count(QLatin1Char('\f')));
    EXPECT_EQ(pages, (cards + 49) / 50) << "50 rows a page";
    EXPECT_EQ(int(printed.count(QStringLiteral("Antal %1").arg(cards))), pages);
    int at = 0;
    for (int i = 0; i < cards; ++i) {
        const QString number = QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
        const int found = int(printed.indexOf(number, at));
        ASSERT_GE(found, at) << number.toStdString();
        EXPECT_EQ(printed.count(number), 1) << number.toStdString();
        at = found;
    }
}

// "Skriv ut" in a report's preview prints what the report's query gives
// then, read again: a card saved meanwhile on another workstation is on
// the paper and in "Antal poster".
TEST_P(ReportPrintTest, APrintChosenInThePreviewReadsTheReportAgain)
{
    addSample();
    vantix::layout::WritePlainLayoutFile(
        folder.filePath(QStringLiteral("Lista.kvl")),
        {"typcsz\twid210\thei297\t",
         "typftx\ttop5\tlft20\twid170\thei8\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"Antal \"!kd\"Antal poster\"!\t",
         "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tfst0\tpsz0,25\tron1\tcon1\t"
         "bcl16777215\tpcl0\tcol0\tcnmClientName=Person\tcwd60\t"});
    folder.write("Lista.rep", "Fields=ClientName\r\nSorting=[ClientName]\r\nPrintOut=Method=Printer;Printer=pdf\r\n"
                              "Layout=Lista.kvl\r\n");
    const std::unique_ptr<vantix::database::DbConnection> other = db.open();
    ASSERT_TRUE(other);
    bool previewed = false;
    vantix::test::OnNextModal([&](QDialog *preview) {
        previewed = true;
        Exec(*other, QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"Status\") VALUES (9, ?, 1)"),
             {QStringLiteral("Nyss Sparad")});
        preview->done(vantix::kPreviewPrint);
    });
    RunReport(QStringLiteral("Lista"), vantix::printing::OutputPreview, true);
    EXPECT_TRUE(previewed);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Nyss Sparad"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Antal 5"))) << text.toStdString();
}

// While a report's preview is on screen the report holds no read of the
// database: another workstation's save goes through at once (on SQLite a
// reader would make it wait for the lock and fail), and on PostgreSQL no
// session sits in an open transaction. The first of a list's several
// pages, and a label sheet.
TEST_P(ReportPrintTest, AReportsPreviewOnScreenLetsAnotherWorkstationSave)
{
    Exec(*c, QStringLiteral("BEGIN"));
    for (int i = 0; i < 120; ++i)
        Exec(*c, QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"Status\") VALUES (?, ?, 1)"),
             {i + 1, QStringLiteral("Person %1").arg(i, 3, 10, QLatin1Char('0'))});
    Exec(*c, QStringLiteral("COMMIT"));
    writeReportsOfEveryKind();
    vantix::layout::WritePlainLayoutFile(
        folder.filePath(QStringLiteral("Lista.kvl")),
        {"typcsz\twid210\thei297\t",
         "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp8\tfst0\tpsz0,25\tron1\tcon1\trco50\t"
         "bcl16777215\tpcl0\tcol0\tcnmClientName=Namn\tcwd80\t"});
    const std::unique_ptr<vantix::database::DbConnection> other = db.open();
    ASSERT_TRUE(other);
    const bool onSqlite = GetParam() == vantix::test::Engine::Sqlite;
    int saved = 0;
    for (const char *report : {"Lista", "Etiketter"}) {
        SCOPED_TRACE(report);
        bool previewed = false;
        bool ok = false;
        vantix::database::LockWaitsMade waits{-1, -1};
        int openTransactions = -1;
        vantix::test::OnNextModal([&](QDialog *preview) {
            previewed = true;
            // The preview stays open while the save runs: a lock it held
            // would be held past the save's wait, which would be refused.
            const vantix::database::LockWaitsMade before = other->lockWaitsMade();
            QSqlQuery save(other->database());
            ok = save.exec(QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"Status\") "
                                          "VALUES (%1, 'Sparad under visning', 1)")
                               .arg(1000 + saved));
            const vantix::database::LockWaitsMade after = other->lockWaitsMade();
            waits = {after.whole - before.whole, after.brief - before.brief};
            if (!onSqlite) {
                QSqlQuery open(other->database());
                if (open.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                             "current_database() AND state LIKE 'idle in transaction%'")) &&
                    open.next())
                    openTransactions = open.value(0).toInt();
            }
            preview->done(vantix::kPreviewClosed);
        });
        RunReport(QString::fromLatin1(report), vantix::printing::OutputPreview, true);
        ASSERT_TRUE(previewed);
        EXPECT_TRUE(ok);
        EXPECT_EQ(waits.whole, 0) << "the save waited for the preview";
        EXPECT_EQ(waits.brief, 0);
        if (!onSqlite) {
            EXPECT_EQ(openTransactions, 0);
        }
        saved += ok;
    }
    EXPECT_EQ(vantix::test::CountRows(*c, QStringLiteral("SELECT \"PersonID\" FROM \"Data\" WHERE \"ClientName\" = "
                                                          "'Sparad under visning'")),
              2);
}

// The invoicing basis on the PDF printer says which file it wrote; a
// second print writes a new file beside the first.
TEST_P(ReportPrintTest, TheInvoicingBasisOnThePdfPrinterSaysWhichFileItWrote)
{
    writeListLayout(QStringLiteral("Faktura.kvl"), {});
    ExportTable table;
    table.labels = QStringList{QStringLiteral("Namn"), QStringLiteral("Kortnr")};
    table.widths = QList<int>{200, 100};
    table.rows = QList<QStringList>{{QStringLiteral("Anna Berg"), QStringLiteral("17")},
                                    {QStringLiteral("Örjan Ek"), QStringLiteral("18")}};
    const QString layoutFile = folder.filePath(QStringLiteral("Faktura.kvl"));
    QStringList files;
    for (int print = 0; print < 2; ++print) {
        ASSERT_TRUE(PrintTableThroughList(vantix::printing::OutputPrinter, QStringLiteral("pdf"), layoutFile,
                                          QStringLiteral("Fakturaunderlag"), table));
        files << vantix::GetPropValue(QStringLiteral("Filename"), vantix::printing::PdfSettings());
        ASSERT_EQ(messages.shown().size(), std::size_t(print + 1));
        EXPECT_EQ(messages.lastText(), QStringLiteral("Fakturaunderlaget skrevs till %1").arg(files.last()));
        EXPECT_TRUE(PdfText(files.last()).contains(QStringLiteral("Örjan Ek"))) << print;
    }
    EXPECT_EQ(files[0], pdf);
    EXPECT_NE(files[1], pdf);
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Anna Berg")));
}

// "Avbryt" in the PDF file dialog ends a report of any kind, and the
// invoicing basis, without a message, as it ends a card's print: the
// dialog was asked once for each, and nothing is written.
TEST_P(ReportPrintTest, CancellingThePdfFileDialogEndsAReportWithoutAMessage)
{
    addSample();
    const QStringList reports = writeReportsOfEveryKind();
    vantix::printing::PdfSettings().clear();
    int asked = 0;
    vantix::printing::SetPdfFileChooser([&asked](const QString &, const QString &) {
        ++asked;
        return QString();
    });
    for (const QString &report : reports) {
        SCOPED_TRACE(report.toStdString());
        const int before = asked;
        RunReport(report, vantix::printing::OutputPrinter, true);
        EXPECT_EQ(asked, before + 1);
        EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    }
    EXPECT_FALSE(printInvoicingBasis());
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// A report of any kind, and the invoicing basis, whose PDF file the disk
// has no room for says once that the file could not be saved, naming the
// file and the full folder, and leaves nothing behind.
TEST_P(ReportPrintTest, APdfFileThatCouldNotBeSavedIsSaidOnce)
{
    const QString full = folder.filePath(QStringLiteral("full"));
    vantix::test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    addSample();
    const QString invoicing = QStringLiteral("Fakturaunderlag");
    const QString lost = QDir(full).filePath(QStringLiteral("rapport.pdf"));
    const QStringList reports = writeReportsOfEveryKind() << invoicing;
    for (const QString &report : reports) {
        SCOPED_TRACE(report.toStdString());
        vantix::printing::PdfSettings() = vantix::SetPropValue("Filename", lost, QString());
        const std::size_t before = messages.shown().size();
        if (report == invoicing)
            EXPECT_FALSE(printInvoicingBasis());
        else
            RunReport(report, vantix::printing::OutputPrinter, true);
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        EXPECT_EQ(said, QStringList{QStringLiteral("PDF-filen %1 kunde inte sparas.\r\nFilen rapport.pdf kunde inte "
                                                   "skrivas: mappen \"%2\" är full.")
                                        .arg(lost, full)});
    }
    EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".filler")});
}

// What a refused report is printed through: a report run on a list, a
// label sheet or a card layout, or the invoicing basis through its list.
enum class Printed { List, Labels, Card, Basis };

// The layout file of each: the basis prints through a list of its own.
QString LayoutName(Printed printed)
{
    switch (printed) {
    case Printed::List:
        return QStringLiteral("Lista.kvl");
    case Printed::Labels:
        return QStringLiteral("Etiketter.kve");
    case Printed::Card:
        return QStringLiteral("Kort.kvb");
    case Printed::Basis:
        break;
    }
    return QStringLiteral("Faktura.kvl");
}

// A sound layout of each kind, with the extra line (if any) as its last
// object and lobExtra on the list object of a list.
QStringList LayoutLines(Printed printed, const QString &extra, const QString &lobExtra)
{
    const QString text = QStringLiteral("\tfnmDejaVu Sans\tfsz3\tdatClientName[DB]\t");
    QStringList lines;
    switch (printed) {
    case Printed::List:
    case Printed::Basis:
        lines =
            QStringList{QStringLiteral("typcsz\twid210\thei297\t"),
                        QStringLiteral("typlob\ttop40\tlft20\twid170\thei200\tfnmDejaVu Sans\tfsp10\tfst0\t"
                                       "psz0,25\tron1\tcon1\tbcl16777215\tpcl0\tcol0\t") +
                            lobExtra};
        break;
    case Printed::Labels:
        lines = QStringList{QStringLiteral("typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t"),
                            QStringLiteral("typdtx\ttop13\tlft10\twid40\thei5") + text};
        break;
    case Printed::Card:
        lines = QStringList{QStringLiteral("typcsz\twid86\thei54\t"),
                            QStringLiteral("typdtx\ttop5\tlft5\twid60\thei8") + text};
        break;
    }
    if (!extra.isEmpty())
        lines << extra;
    return lines;
}

// Why a report could not be printed, and what the user is told of it.
struct Refusal
{
    const char *cause;
    Printed printed;
    enum Layout { Sound, Missing, Cut, Unreadable } layout = Sound;
    QString extra;    // a last object of the layout
    QString lobExtra; // on the list object of a list
    bool engineBusy = false;
    QString told; // %1: the layout file, %2: its name
};

// The name of every refused report: a Code128 barcode of it cannot be
// drawn.
const QString kRefusedReport = QStringLiteral("Übersicht");

// A report of any kind, and the invoicing basis, that could not be printed
// is told once why: by the job that refused it when that job said so, else
// by the report itself, which names its layout.
TEST_P(ReportPrintTest, AReportThatCouldNotBePrintedIsToldOnceWhy)
{
    addSample();
    const QString busy = QStringLiteral("En utskrift pågår redan.");
    const QString cut = QStringLiteral("Layouten är skadad: filen slutar mitt i en post eller en bild. "
                                       "Den kan inte användas.\r\n%1");
    const QString barcode =
        QStringLiteral("typbam\ttop20\tlft10\twid50\thei8\tbtpCode128\tdatRapportnamn[DB]\t");
    const QString notEncoded =
        QStringLiteral("Streckkoden i objekt 2 (Code128) kan inte koda värdet \"%1\".").arg(kRefusedReport);
    const QString damagedList = QStringLiteral(
        "Listlayouten är skadad: en radhöjd, linjebredd, kolumnbredd eller ett radantal i dess "
        "lista ligger utanför det tillåtna.");
    const QString missing = QStringLiteral("Layout %1 missing.");
    const QString notOpened = QStringLiteral("Kunde inte öppna %1");
    const QString reportSays = QStringLiteral("Rapporten kunde inte skrivas ut genom %1.");
    const QString notLoaded = QStringLiteral("Layouten %2 är trasig och går inte att ladda.");
    const auto unreadable = Refusal::Unreadable;
    const QString rowTooHigh = QStringLiteral("rhe99999\t");
    const auto sound = Refusal::Sound;
    const auto gone = Refusal::Missing;
    const Refusal refusals[] = {
        {"another print job running", Printed::List, sound, {}, {}, true, busy},
        {"another print job running", Printed::Labels, sound, {}, {}, true, busy},
        {"another print job running", Printed::Card, sound, {}, {}, true, busy},
        {"another print job running", Printed::Basis, sound, {}, {}, true, busy},
        {"a layout cut short", Printed::List, Refusal::Cut, {}, {}, false, cut},
        {"a layout cut short", Printed::Labels, Refusal::Cut, {}, {}, false, cut},
        {"a layout cut short", Printed::Card, Refusal::Cut, {}, {}, false, cut},
        {"a layout cut short", Printed::Basis, Refusal::Cut, {}, {}, false, cut},
        {"a layout whose read fails", Printed::List, unreadable, {}, {}, false, notLoaded},
        {"a layout whose read fails", Printed::Labels, unreadable, {}, {}, false, notLoaded},
        {"a layout whose read fails", Printed::Card, unreadable, {}, {}, false, notLoaded},
        {"a layout whose read fails", Printed::Basis, unreadable, {}, {}, false, notLoaded},
        {"an object that cannot be drawn", Printed::List, sound, barcode, {}, false, notEncoded},
        {"an object that cannot be drawn", Printed::Labels, sound, barcode, {}, false, notEncoded},
        {"an object that cannot be drawn", Printed::Card, sound, barcode, {}, false, notEncoded},
        {"an object that cannot be drawn", Printed::Basis, sound, barcode, {}, false, notEncoded},
        {"a list row that cannot be drawn", Printed::List, sound, {}, rowTooHigh, false, damagedList},
        {"a list row that cannot be drawn", Printed::Basis, sound, {}, rowTooHigh, false, damagedList},
        {"a layout gone before the print", Printed::List, gone, {}, {}, false, missing},
        {"a layout gone before the print", Printed::Card, gone, {}, {}, false, notOpened},
        {"a layout gone before the print", Printed::Basis, gone, {}, {}, false, missing},
        // The label job refuses a missing sheet without a word: the report
        // says it.
        {"a layout gone before the print", Printed::Labels, gone, {}, {}, false, reportSays},
    };
    ReportQueryRequest request;
    request.fields = QStringList{QStringLiteral("ClientName")};
    const std::optional<ReportDataSet> data = OpenReportQuery(request);
    ASSERT_TRUE(data && data->rowCount() == 4);
    const ReportRowSource rows = [&data](QString *) { return ReportRows::Of(*data); };
    for (const Refusal &refusal : refusals) {
        const QString layoutFile = folder.filePath(LayoutName(refusal.printed));
        SCOPED_TRACE(std::string(refusal.cause) + ", " + LayoutName(refusal.printed).toStdString());
        QFile::remove(layoutFile);
        if (refusal.layout != Refusal::Missing) {
            ASSERT_TRUE(vantix::layout::WritePlainLayoutFile(
                layoutFile, LayoutLines(refusal.printed, refusal.extra, refusal.lobExtra)));
            if (refusal.layout == Refusal::Cut)
                folder.write(LayoutName(refusal.printed),
                             folder.read(LayoutName(refusal.printed)).chopped(2));
            if (refusal.layout == Refusal::Unreadable) {
                if (const QString why = vantix::test::MakeUnreadable(layoutFile); !why.isEmpty())
                    GTEST_SKIP() << why.toStdString();
            }
        }
        folder.write(kRefusedReport + QStringLiteral(".rep"),
                     "Fields=ClientName\r\nPrintOut=Method=Printer;Printer=pdf\r\nLayout=" +
                         LayoutName(refusal.printed).toUtf8() + "\r\n");
        const std::size_t before = messages.shown().size();
        {
            std::optional<vantix::printing::EngineJob> otherJob;
            if (refusal.engineBusy)
                otherJob.emplace();
            const int onPrinter = vantix::printing::OutputPrinter;
            const QString printer = QStringLiteral("pdf");
            if (refusal.printed == Printed::Basis) {
                ExportTable table;
                table.labels = QStringList{QStringLiteral("Namn")};
                table.widths = QList<int>{200};
                table.rows = QList<QStringList>{{QStringLiteral("Anna Berg")}};
                EXPECT_FALSE(PrintTableThroughList(onPrinter, printer, layoutFile, kRefusedReport, table));
            } else if (refusal.layout != Refusal::Missing) {
                RunReport(kRefusedReport, onPrinter, true);
            } else if (refusal.printed == Printed::List) {
                // The report run found its layout, which went before the print.
                EXPECT_FALSE(PrintListReport(onPrinter, printer, layoutFile, kRefusedReport, rows, {}));
            } else if (refusal.printed == Printed::Labels) {
                EXPECT_FALSE(PrintLabelReport(onPrinter, printer, layoutFile, kRefusedReport, rows));
            } else {
                EXPECT_FALSE(PrintCardReport(onPrinter, printer, layoutFile, kRefusedReport, rows));
            }
        }
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        EXPECT_EQ(said,
                  QStringList{QString(refusal.told)
                                  .replace(QStringLiteral("%1"), layoutFile)
                                  .replace(QStringLiteral("%2"), QFileInfo(layoutFile).completeBaseName())});
        EXPECT_FALSE(QFile::exists(pdf));
        vantix::printing::FreeLayoutCache();
    }
}

// A report of any kind, and the invoicing basis, whose job showed a
// message of its own (a logo it could not load) before it refused an object
// it could not draw is told that refusal by the job, once, and nothing more:
// what leaves out the report's own text is the job's word that it told the
// user, not that some message was shown.
TEST_P(ReportPrintTest, AReportWhoseJobWarnedBeforeItsRefusalIsToldTheRefusalOnce)
{
    addSample();
    const QString logo = QStringLiteral("/no/such/logo.png");
    const QString lostLogo =
        QStringLiteral("typfim\ttop12\tlft7\twid10\thei10\tdat") + logo + QLatin1Char('\t');
    const QString barcode =
        QStringLiteral("typbam\ttop24\tlft7\twid50\thei8\tbtpCode128\tdatRapportnamn[DB]\t");
    const QString warned = QStringLiteral("Kunde inte ladda logotypen ") + logo;
    const QString refused =
        QStringLiteral("Streckkoden i objekt 2 (Code128) kan inte koda värdet \"%1\".").arg(kRefusedReport);
    const struct
    {
        Printed printed;
        QStringList told;
    } reports[] = {
        {Printed::List, {warned, refused}},
        {Printed::Labels, {warned, refused}},
        // The card job checks its barcodes before it draws anything.
        {Printed::Card, {refused}},
        {Printed::Basis, {warned, refused}},
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(LayoutName(report.printed).toStdString());
        // The logo and the barcode first after the header, drawn in that order.
        QStringList lines = LayoutLines(report.printed, {}, {});
        lines.insert(1, barcode);
        lines.insert(1, lostLogo);
        const QString layoutFile = folder.filePath(LayoutName(report.printed));
        ASSERT_TRUE(vantix::layout::WritePlainLayoutFile(layoutFile, lines));
        folder.write(kRefusedReport + QStringLiteral(".rep"),
                     "Fields=ClientName\r\nPrintOut=Method=Printer;Printer=pdf\r\nLayout=" +
                         LayoutName(report.printed).toUtf8() + "\r\n");
        const std::size_t before = messages.shown().size();
        if (report.printed == Printed::Basis) {
            ExportTable table;
            table.labels = QStringList{QStringLiteral("Namn")};
            table.widths = QList<int>{200};
            table.rows = QList<QStringList>{{QStringLiteral("Anna Berg")}};
            EXPECT_FALSE(PrintTableThroughList(vantix::printing::OutputPrinter, QStringLiteral("pdf"),
                                               layoutFile, kRefusedReport, table));
        } else {
            RunReport(kRefusedReport, vantix::printing::OutputPrinter, true);
        }
        QStringList said;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            said << messages.shown()[i].text;
        EXPECT_EQ(said, report.told);
        EXPECT_FALSE(QFile::exists(pdf));
        vantix::printing::FreeLayoutCache();
    }
}

INSTANTIATE_ON_ENGINES(ReportPrintTest);

} // namespace
