/*
 * Runs saved report definitions end to end through RunReportByName, on each database engine, and
 * checks what reaches the output file or the message list. ReportRunTest points the report
 * directory at a temporary folder and clears the remembered export folder. It also installs a file
 * chooser that records each proposed name and answers with `chosen`. TearDown removes both so that
 * this global report state does not carry into other tests. Other tests cover the output kind,
 * layout lookup, key order among equal sort values, column widths parsed from a list object, and a
 * printed report that has no layout.
 */
#include "database/card_list/filter_rule.h"
#include "exchange/reports/report_printing.h"
#include "exchange/reports/report_rows.h"
#include "exchange/reports/report_runner.h"
#include "printing/lists_and_labels/list_geometry.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/report_fixture.h"
#include "tests/exchange/reports/xlsx_reader.h"

#include <QDir>
#include <QFile>

using namespace vantix::exchange;
using vantix::test::Exec;
using vantix::test::PeakFromHere;
using vantix::test::ReportDbTest;
using vantix::test::TempDir;

namespace {

class ReportRunTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        // If the base fixture skipped the engine or failed, the report globals are left alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The trailing slash is kept because the directory is stored as a prefix, as
        // EffectiveReportDirectory also returns it.
        ReportDirectory() = folder.path() + QLatin1Char('/');
        // Cleared so that the first proposal is a bare file name rather than a folder left by an
        // earlier test.
        LastExportFolder().clear();
        // The chooser never opens a dialog. It appends the proposed path to `proposals` and
        // returns `chosen`, which each test sets before running a report.
        SetReportFileChooser([this](const QString &proposed) {
            proposals << proposed;
            return chosen;
        });
    }
    void TearDown() override
    {
        // An empty chooser is installed so that the lambda, which captures this fixture, is not
        // called after the fixture is gone.
        SetReportFileChooser({});
        LastExportFolder().clear();
        ReportDbTest::TearDown();
    }

    // Report definitions are plain key=value lines in a file named after the report with the .rep
    // suffix.
    void writeReport(const QString &name, const QByteArray &text) { folder.write(name + ".rep", text); }

    TempDir folder;
    TempDir output;
    QString chosen;
    QStringList proposals;
};

TEST_P(ReportRunTest, AFileReportWritesItsFieldsRulesAndSortingToAText)
{
    addSample();
    // A tab inside a name would split the output column, so the export is expected to write it as
    // `;`.
    Exec(*c, QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = ? WHERE \"CardID\" = ?"),
         {QStringLiteral("Anna\tBerg"), anna});
    writeReport(QStringLiteral("Aktiva"), "Fields=Group;ClientName\r\n"
                                         "Sorting=[ClientName]\r\n"
                                         "Rules=Status:=:1\r\n"
                                         "PrintOut=Method=File\r\n"
                                         "Layout=Standard\r\n");
    chosen = output.filePath(QStringLiteral("aktiva.txt"));
    RunReportByName(QStringLiteral("Aktiva"), 1);
    EXPECT_EQ(proposals, QStringList{QStringLiteral("Aktiva.txt")});
    // The header uses field titles, not column names. Lines end in CRLF, non-ASCII letters are
    // written as single bytes rather than UTF-8, and only Status 1 cards appear, sorted by name.
    EXPECT_EQ(output.read(QStringLiteral("aktiva.txt")),
              QByteArray("Grupp\tNamn\r\nStab\tAnna;Berg\r\nUme\xe5\t\xd6rjan \xc5str\xf6m\r\n"));
    // A text export remembers its folder, with a trailing slash.
    EXPECT_EQ(LastExportFolder(), output.path() + QLatin1Char('/'));
    // ReportRunning is false once a run is over, so another report can start.
    EXPECT_FALSE(ReportRunning());
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();

    // The folder of a text export is offered next time.
    RunReportByName(QStringLiteral("Aktiva"), 1);
    // The second proposal joins the remembered folder with the report's own name, not with the
    // name chosen last time.
    EXPECT_EQ(proposals.back(), QDir(output.path()).filePath(QStringLiteral("Aktiva.txt")));
}

// A file report of one column over cards full of other fields takes no
// more memory than a page of its rows: the fields it does not show are not
// read, and each row is written as it is read.
TEST_P(ReportRunTest, AFileReportHoldsAPageOfItsOwnColumnNotTheRegister)
{
    // Twenty text columns are filled so that each card carries far more data than the one column
    // the report shows.
    const QStringList filled{"Ref", "Contact", "Email", "Telephone", "Mobile", "AddressRef", "CoAddress",
                             "StreetAddress", "PostalAddress", "Country", "DelAddressRef", "DelCoAddress",
                             "DelStreetAddress", "DelPostalAddress", "DelCountry", "Field2", "Field3", "Field4",
                             "Field5", "ClientNumber"};
    for (const QString &name : filled)
        fieldNames += QLatin1Char('\t') + name + QLatin1Char('=') + name;
    setContext();
    const int cards = 4000;
    QStringList marks;
    for (int i = 0; i < filled.size(); ++i)
        marks << QStringLiteral("?");
    // One placeholder per filled column follows the two fixed ones for PersonID and ClientName.
    const QString insert = QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"%1\") VALUES (?, ?, %2)")
                               .arg(filled.join(QStringLiteral("\", \"")), marks.join(QStringLiteral(", ")));
    // The 4000 inserts run in one transaction, so they are committed once.
    Exec(*c, QStringLiteral("BEGIN"));
    for (int i = 0; i < cards; ++i) {
        // The name is padded to five digits, so card 3999 becomes Person 03999 and the names sort
        // in insertion order.
        QVariantList values{i + 1, QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0'))};
        for (int f = 0; f < filled.size(); ++f)
            values << QStringLiteral("%1 %2 ").arg(i).arg(f).repeated(12).left(100);
        Exec(*c, insert, values);
    }
    Exec(*c, QStringLiteral("COMMIT"));
    writeReport(QStringLiteral("Namn"), "Fields=ClientName\r\nPrintOut=Method=File\r\n");
    chosen = output.filePath(QStringLiteral("namn.txt"));
    // The peak is measured only across the report run, after the inserts.
    const PeakFromHere step;
    RunReportByName(QStringLiteral("Namn"), 1);
    const qint64 growth = step.growthKb();
    // A negative growth means the peak could not be reset on this platform, so the measurement
    // means nothing and the test is skipped.
    if (growth < 0)
        GTEST_SKIP() << "the process's peak memory cannot be reset here";
    const QList<QByteArray> lines = output.read(QStringLiteral("namn.txt")).split('\n');
    // One header line and 4000 card lines, plus the empty piece after the final line break.
    ASSERT_EQ(lines.size(), cards + 2);
    // Index 0 is the header, so index 4000 is the last card. Splitting on '\n' leaves the '\r' of
    // each CRLF.
    EXPECT_EQ(lines[cards], QByteArray("Person 03999\r"));
    // The register's fields take about 40 MB held whole; a page of names far less.
    EXPECT_LT(growth, 12 * 1024) << growth << " KB";
}

TEST_P(ReportRunTest, AFileReportNamedXlsxWritesAWorkbookWithTheSameCells)
{
    addSample();
    writeReport(QStringLiteral("Bok"), "Fields=ClientName;ValidTo\r\nRules=Group:=:Stab+=Lule\xe5\r\n"
                                      "Sorting=[ValidTo]\r\nPrintOut=Method=File\r\n");
    // The extension is given as .Xlsx, and a workbook is still written, so the extension is
    // matched without regard to case.
    chosen = output.filePath(QStringLiteral("bok.Xlsx"));
    RunReportByName(QStringLiteral("Bok"), 1);
    const QList<QStringList> rows = vantix::test::ReadXlsxRows(chosen);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"Namn", "Giltig till"}));
    // Rows follow the ValidTo sorting, with 2024-12-31 before 2025-03-07.
    EXPECT_EQ(rows[1], (QStringList{"Carl_Ek", "2024-12-31"}));
    EXPECT_EQ(rows[2], (QStringList{"Anna Berg", "2025-03-07"}));
    // Unlike a text export, a workbook export leaves the remembered folder empty.
    EXPECT_TRUE(LastExportFolder().isEmpty());
}

TEST_P(ReportRunTest, AReportWithoutFieldsShowsEveryOfferedField)
{
    addSample();
    writeReport(QStringLiteral("Alla"), "Rules=Status:=:10\r\nPrintOut=Method=File\r\n");
    chosen = output.filePath(QStringLiteral("alla.txt"));
    RunReportByName(QStringLiteral("Alla"), 1);
    // With no Fields line, every offered field is shown in its offered order, and empty fields
    // become empty cells between tabs.
    EXPECT_EQ(output.read(QStringLiteral("alla.txt")),
              QByteArray("Namn\tStatus\tGrupp\tGiltig till\tEfternamn\tFakturerad\r\nBo\t10\t\t2026-01-01\t\t\r\n"));
}

TEST_P(ReportRunTest, MissingReportsNoRecordsAndDroppedFieldsAreTold)
{
    addSample();
    RunReportByName(QStringLiteral("Saknas"), 1);
    // A report with no definition file only shows this message.
    EXPECT_EQ(messages.lastText(), QStringLiteral("Rapporten Saknas saknas."));

    writeReport(QStringLiteral("Tom"), "Fields=ClientName;Borta\r\nRules=Status:=:3\r\nPrintOut=Method=File\r\n");
    RunReportByName(QStringLiteral("Tom"), 1);
    // At least three messages: the missing report from before, the dropped field, and the final
    // one.
    ASSERT_GE(messages.shown().size(), 3u);
    // Index 1 is the dropped field message, because index 0 is the earlier missing report.
    EXPECT_EQ(messages.shown()[1].text,
              QStringLiteral("Fältet Borta saknas bland tillgängliga fält och har tagits bort från rapporten."));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Inget att rapportera."));
    // With no rows nothing is exported, so the file chooser is never asked for a name.
    EXPECT_TRUE(proposals.isEmpty());
    EXPECT_FALSE(ReportRunning());

    writeReport(QStringLiteral("Tva"), "Fields=ClientName;Borta;Saknad\r\nRules=Status:=:3\r\nPrintOut=Method=File\r\n");
    const std::size_t before = messages.shown().size();
    RunReportByName(QStringLiteral("Tva"), 1);
    ASSERT_GE(messages.shown().size(), before + 2);
    // Two dropped fields give one message, with the plural wording and the names joined by a
    // comma.
    EXPECT_EQ(messages.shown()[before].text,
              QStringLiteral("Fälten Borta, Saknad saknas bland tillgängliga fält och har tagits bort från rapporten."));
}

TEST_P(ReportRunTest, AHostileDefinitionFailsWithTheReportMessageAndChangesNothing)
{
    addSample();
    writeReport(QStringLiteral("Elak"), "Fields=ClientName\r\n"
                                       "Rules=Status]) OR 1=1; DELETE FROM \"Data\"; --:=:1\r\n"
                                       "PrintOut=Method=File\r\n");
    // The rule's column name carries a statement, so the run stops with the report error before
    // any file is chosen.
    RunReportByName(QStringLiteral("Elak"), 1);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("Fel i rapporten.")));
    EXPECT_TRUE(proposals.isEmpty());

    writeReport(QStringLiteral("Elak2"), "Fields=ClientName\r\nSorting=[ClientName]; DROP TABLE \"Data\"\r\n"
                                        "PrintOut=Method=File\r\n");
    RunReportByName(QStringLiteral("Elak2"), 1);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("Fel i rapporten.")));
    // Neither definition removed a row or the table: the four sample cards remain.
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\""), 4);
    EXPECT_FALSE(ReportRunning());
}

TEST_P(ReportRunTest, ARestrictedUserGetsOnlyTheirCardsInTheFile)
{
    addSample();
    // The user may only see cards with Status 5, so the file holds a single name even though the
    // report has no rules.
    card.userDbRules = {c->dialect().quoteIdentifier(QStringLiteral("Status")) + QStringLiteral(" = ?"), {5}, {}};
    setContext();
    writeReport(QStringLiteral("Alla"), "Fields=ClientName\r\nPrintOut=Method=File\r\n");
    chosen = output.filePath(QStringLiteral("alla.txt"));
    RunReportByName(QStringLiteral("Alla"), 1);
    EXPECT_EQ(output.read(QStringLiteral("alla.txt")), QByteArray("Namn\r\nCarl_Ek\r\n"));
}

TEST_P(ReportRunTest, AFailedExportIsReportedWithTheFileName)
{
    addSample();
    writeReport(QStringLiteral("Alla"), "Fields=ClientName\r\nPrintOut=Method=File\r\n");
    // The chosen path lies in a subfolder that does not exist, so writing fails, and the message
    // must name the file.
    chosen = output.filePath(QStringLiteral("saknas/alla.txt"));
    RunReportByName(QStringLiteral("Alla"), 1);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("alla.txt"))) << messages.lastText().toStdString();
}

TEST_P(ReportRunTest, OutputKindAndTheProjectFolderFallback)
{
    writeReport(QStringLiteral("Fil"), "PrintOut=Method=file\r\n");
    writeReport(QStringLiteral("Skrivare"), "PrintOut=Method=Printer;Printer=X\r\n");
    writeReport(QStringLiteral("Inget"), "Layout=Standard\r\n");
    // The report name and the method are matched without regard to case. File gives 1 and Printer
    // gives 0.
    EXPECT_EQ(GetReportOutputKind(QStringLiteral("fil")), 1);
    EXPECT_EQ(GetReportOutputKind(QStringLiteral("Skrivare")), 0);
    // 255 covers both a definition without a PrintOut line and a report that has no definition.
    EXPECT_EQ(GetReportOutputKind(QStringLiteral("Inget")), 255);
    EXPECT_EQ(GetReportOutputKind(QStringLiteral("Borta")), 255);

    ReportDirectory().clear();
    ReportProjectFolder() = output.path();
    // With no report directory set, the project folder's Report subfolder is used, with a trailing
    // slash.
    EXPECT_EQ(EffectiveReportDirectory(), QDir(output.path()).filePath(QStringLiteral("Report")) + '/');
    // The fallback is stored back into ReportDirectory, so later calls read it directly.
    EXPECT_EQ(ReportDirectory(), EffectiveReportDirectory());
}

TEST_P(ReportRunTest, LayoutsResolveFromTheDefinitionTheReportNameOrTheStandard)
{
    folder.write(QStringLiteral("Rapport.kvl"), "x");
    folder.write(QStringLiteral("Lista.kvl"), "x");
    folder.write(QStringLiteral("Etiketter.KVE"), "x");
    folder.write(QStringLiteral("Kort.kvb"), "x");
    const QString dir = folder.path();
    // Standard always selects Rapport.kvl, even when a layout named after the report exists.
    EXPECT_TRUE(ResolveReportLayout(dir, "Etiketter", "Standard").endsWith("Rapport.kvl"));
    EXPECT_TRUE(ResolveReportLayout(dir, "Etiketter", "Lista.kvl").endsWith("Lista.kvl"));
    // An empty layout falls back to a file named after the report, whatever its extension and
    // case.
    EXPECT_TRUE(ResolveReportLayout(dir, "Etiketter", "").endsWith("Etiketter.KVE"));
    // A named layout that does not exist also falls back to the report's own layout file.
    EXPECT_TRUE(ResolveReportLayout(dir, "Kort", "Borta.kvl").endsWith("Kort.kvb"));
    // With the fourth argument true, an empty layout gives Rapport.kvl although Kort.kvb exists.
    EXPECT_TRUE(ResolveReportLayout(dir, "Kort", "", true).endsWith("Rapport.kvl"));
    QFile::remove(folder.filePath(QStringLiteral("Rapport.kvl")));
    // Without Rapport.kvl and without a file named after the report, the result is an empty
    // string.
    EXPECT_EQ(ResolveReportLayout(dir, "Ny", ""), QString());
}

// Cards of one group come in key order, read after read and in the file,
// whatever order the engine finds them in: PostgreSQL keeps an updated row
// at the end of its table, and SQLite scans in the order of an index on the
// persons, which runs against the keys here.
TEST_P(ReportRunTest, RowsOfEqualSortValuesComeInKeyOrder)
{
    QStringList byKey;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("Kort %1").arg(i + 1);
        // PersonID runs from 6 down to 1 while the keys rise, so any order taken from PersonID is
        // the reverse of key order.
        addCard({{"PersonID", 6 - i}, {"ClientName", name}, {"Status", 1}, {"Group", "Stab"}});
        byKey << name;
    }
    // Rewriting half of the rows lets an engine that moves updated rows return them out of key
    // order.
    Exec(*c, QStringLiteral("UPDATE \"Data\" SET \"Status\" = 1 WHERE \"PersonID\" >= 4"));
    // An index on what the rule below compares, so that SQLite reads the
    // rows in its order.
    Exec(*c, QStringLiteral("CREATE INDEX \"DataPerson\" ON \"Data\" ((upper(CAST(\"PersonID\" AS TEXT))))"));

    ReportQueryRequest request;
    request.fields = QStringList{QStringLiteral("ClientName")};
    // The rule compares PersonID, so an engine can answer it through the index created above.
    request.rules = vantix::database::ReadFilterRules(QStringLiteral("PersonID:>:0"), QLatin1Char(';'));
    request.sorting = QStringList{QStringLiteral("[Group]")};
    // Two reads show that the order holds on every read, not just by chance on the first.
    for (int read = 0; read < 2; ++read) {
        QString error;
        // ReportRows is opened directly, outside a report run, with the request's own fields as
        // the columns to read.
        const std::unique_ptr<ReportRows> rows = ReportRows::Open(request, request.fields, &error);
        ASSERT_TRUE(rows) << error.toStdString();
        QStringList names;
        while (rows->next())
            names << rows->text(QStringLiteral("ClientName"));
        EXPECT_EQ(names, byKey) << "read " << read;
    }

    writeReport(QStringLiteral("Grupp"), "Fields=ClientName\r\nSorting=[Group]\r\nRules=PersonID:>:0\r\n"
                                        "PrintOut=Method=File\r\nLayout=Standard\r\n");
    chosen = output.filePath(QStringLiteral("grupp.txt"));
    RunReportByName(QStringLiteral("Grupp"), 1);
    EXPECT_EQ(output.read(QStringLiteral("grupp.txt")),
              "Namn\r\n" + byKey.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

// Instantiates every ReportRunTest case once for each database engine.
INSTANTIATE_ON_ENGINES(ReportRunTest);

} // namespace

namespace {

TEST(ReportListColumns, EntriesGiveSourceTitleAndQuarterMillimetres)
{
    const QList<ReportListColumn> columns =
        ListObjectColumns(QStringLiteral("typ6\tcnmEfternamn=Surname;Group[DB]=Grupp[DB]x;ClientName\t"
                                         "cwd30;12,5;20.25"));
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].source, "Efternamn");
    EXPECT_EQ(columns[0].title, "Surname");
    EXPECT_EQ(columns[0].width, 120);
    EXPECT_EQ(columns[1].source, "Group");
    EXPECT_EQ(columns[1].title, "Grupp");
    EXPECT_EQ(columns[1].width, 50);
    EXPECT_EQ(columns[2].title, "ClientName");
    EXPECT_EQ(columns[2].width, 81);
}

// A width no int holds was wrapped or rounded into some width; it now
// stays past the list's bound, so the list job refuses it as damaged.
TEST(ReportListColumns, WidthsNoIntHoldsStayPastTheListsBound)
{
    const QList<ReportListColumn> columns =
        ListObjectColumns(QStringLiteral("typlob\tcnmA;B;C;D;E;F\tcwd1e300;inf;nan;-1e10;-2;10000\t"));
    ASSERT_EQ(columns.size(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(vantix::printing::ListLengthInRange(QString::number(columns[i].width), 4))
            << i << ": " << columns[i].width;
    EXPECT_EQ(columns[5].width, 40000);
    EXPECT_TRUE(vantix::printing::ListLengthInRange(QString::number(columns[5].width), 4));
}

// Widths written "Infinity", "INF" or "NaN" were read as 0: a column of no
// width, printed without a word. However infinity or NaN is written, the
// width stays past the list's bound, and the list job refuses it.
TEST(ReportListColumns, WidthsWrittenAsInfinityOrNanStayPastTheListsBound)
{
    const QStringList written = {"inf", "nan", "Infinity", "-Infinity", "INF", "NaN", " +inf "};
    // The last width, 12,5, shows that parsing carries on after the infinite and NaN entries and
    // still gives 50.
    const QList<ReportListColumn> columns = ListObjectColumns(
        QStringLiteral("typlob\tcnmA;B;C;D;E;F;G;H\tcwd%1;12,5\t").arg(written.join(';')));
    ASSERT_EQ(columns.size(), written.size() + 1);
    for (int i = 0; i < written.size(); ++i)
        EXPECT_FALSE(vantix::printing::ListLengthInRange(QString::number(columns[i].width), 4))
            << written[i].toStdString() << ": " << columns[i].width;
    EXPECT_EQ(columns.last().width, 50);
}

class ReportPrintRunTest : public ReportDbTest
{
protected:
    TempDir folder;
};

TEST_P(ReportPrintRunTest, APrintedReportWithoutAnyLayoutStopsWithLayoutMissing)
{
    addSample();
    ReportDirectory() = folder.path() + QLatin1Char('/');
    // A printed report asks for Standard, and the folder has no Rapport.kvl, so the run stops
    // before printing.
    folder.write("Lista.rep", "Fields=ClientName\r\nPrintOut=Method=Printer\r\nLayout=Standard\r\n");
    RunReportByName(QStringLiteral("Lista"), 1);
    // The run ends with this message, and ReportRunning is false again afterwards.
    EXPECT_EQ(messages.lastText(), QStringLiteral("Layout saknas."));
    EXPECT_FALSE(ReportRunning());
}

// Instantiates the printed report case once for each database engine.
INSTANTIATE_ON_ENGINES(ReportPrintRunTest);

} // namespace
