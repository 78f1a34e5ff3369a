/*
 * Tests report definition files, the status and operator captions, and table export. A .rep file
 * holds key=value lines ended by CR LF. A lower-case key such as fields is read, and writing puts
 * the known keys back in a fixed order, dropping unknown ones. ExportTableToFile chooses
 * tab-separated text or an xlsx workbook by the file's extension, and a test reader checks the
 * workbook's content. The leftovers namespace checks that TableFileWriter removes the scratch
 * folder a killed run left, while sparing folders that are locked, fresh or differently named.
 */
#include "exchange/reports/report_definition.h"
#include "exchange/reports/table_export.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/reports/xlsx_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

using namespace vantix::exchange;
using vantix::database::FilterRule;
using vantix::test::TempDir;

namespace {

TEST(ReportDefinitionFile, ANewReportWritesFieldsPrintOutAndLayoutInThatOrder)
{
    TempDir dir;
    ReportDefinition d;
    d.fields = {QStringLiteral("ClientName"), QStringLiteral("Group")};
    const QString path = dir.filePath(QStringLiteral("Lista.rep"));
    ASSERT_TRUE(WriteReportDefinition(path, d));
    // A definition with only fields gets PrintOut=Method=Printer and Layout=Standard filled in.
    EXPECT_EQ(dir.read(QStringLiteral("Lista.rep")),
              QByteArray("Fields=ClientName;Group\r\nPrintOut=Method=Printer\r\nLayout=Standard\r\n"));
}

TEST(ReportDefinitionFile, EveryKeyRoundTripsAndUnknownKeysAreDropped)
{
    TempDir dir;
    // IncludeOldVisits is not a known key and is gone after the rewrite. The Rules bytes are in a
    // one-byte encoding and read back as Umeå+=Luleå.
    const QString path = dir.write(QStringLiteral("Alla.rep"),
                                   "IncludeOldVisits=1\r\n"
                                   "fields=ClientName;Group\r\n"
                                   "Sorting=[Group];[ClientName]\r\n"
                                   "Rules=Status:=:1;Group:=:Ume\xe5+=Lule\xe5;Time:=:12:30\r\n"
                                   "ColumnWidths=ClientName=200\r\n"
                                   "PrintOut=Method=Printer;Printer=Kontor\r\n"
                                   "Layout=Lista.kvl\r\n"
                                   "CurrentDataset=1\r\n");
    const auto d = ReadReportDefinition(path);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->fields, (QStringList{"ClientName", "Group"}));
    EXPECT_EQ(d->sorting, (QStringList{"[Group]", "[ClientName]"}));
    ASSERT_EQ(d->rules.size(), 3u);
    EXPECT_EQ(d->rules[1], (FilterRule{"Group", "=", QStringLiteral("Umeå+=Luleå")}));
    // Only the first two ":" separate the parts, so a clock time stays whole.
    EXPECT_EQ(d->rules[2].value, QStringLiteral("12:30"));
    EXPECT_EQ(PrintOutPrinter(*d), QStringLiteral("Kontor"));
    // OutputKindOf gives 0 for Method=Printer; the next test adds 1 for File and 255 without a
    // PrintOut key.
    EXPECT_EQ(OutputKindOf(*d), 0);
    EXPECT_TRUE(d->currentDataset);

    ASSERT_TRUE(WriteReportDefinition(path, *d));
    EXPECT_EQ(dir.read(QStringLiteral("Alla.rep")),
              QByteArray("Fields=ClientName;Group\r\n"
                         "Sorting=[Group];[ClientName]\r\n"
                         "Rules=Status:=:1;Group:=:Ume\xe5+=Lule\xe5;Time:=:12:30\r\n"
                         "ColumnWidths=ClientName=200\r\n"
                         "PrintOut=Method=Printer;Printer=Kontor\r\n"
                         "Layout=Lista.kvl\r\n"
                         "CurrentDataset=1\r\n"));
}

TEST(ReportDefinitionFile, OutputKindIsFileForMethodFileInAnyCaseAndNoneWithoutPrintOut)
{
    // The method is matched in any case, so method=FILE counts as File.
    EXPECT_EQ(OutputKindOf(ParseReportDefinition({QStringLiteral("PrintOut=method=FILE")})), 1);
    EXPECT_EQ(OutputKindOf(ParseReportDefinition({QStringLiteral("PrintOut=Method=Printer")})), 0);
    EXPECT_EQ(OutputKindOf(ParseReportDefinition({QStringLiteral("Layout=Standard")})), 255);
}

TEST(ReportCaptions, StatusNamesAndOperatorCaptionsTurnBothWays)
{
    EXPECT_EQ(StatusCodeToName(QStringLiteral("5")), QStringLiteral("Ansökan"));
    EXPECT_EQ(StatusNameToCode(QStringLiteral("Ansökan")), QStringLiteral("5"));
    // Unknown codes and names pass through unchanged in both directions.
    EXPECT_EQ(StatusCodeToName(QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_EQ(StatusNameToCode(QStringLiteral("Okänd")), QStringLiteral("Okänd"));
    EXPECT_EQ(StatusNames().size(), 7);
    EXPECT_EQ(OperatorCaption(QStringLiteral(">=")), QStringLiteral(">= (större eller lika med)"));
    // An operator without a caption, such as =>, is returned as it is. Turning a caption back
    // takes its leading operator, so <=x gives <=.
    EXPECT_EQ(OperatorCaption(QStringLiteral("=>")), QStringLiteral("=>"));
    EXPECT_EQ(OperatorOfCaption(QStringLiteral("<> (skilt från)")), QStringLiteral("<>"));
    EXPECT_EQ(OperatorOfCaption(QStringLiteral("=")), QStringLiteral("="));
    EXPECT_EQ(OperatorOfCaption(QStringLiteral("<=x")), QStringLiteral("<="));
}

ExportTable sampleTable()
{
    ExportTable t;
    t.labels = {QStringLiteral("Namn"), QStringLiteral("Grupp"), QStringLiteral("Ort")};
    t.widths = {140, 70, 0};
    // The second row has a tab inside a value and a euro sign, and Ort has width 0. Together these
    // test separator handling and a character outside Latin-1.
    t.rows = {{QStringLiteral("Örjan"), QString(), QStringLiteral("Umeå")},
              {QStringLiteral("A\tB"), QStringLiteral("Stab"), QStringLiteral("€")}};
    return t;
}

TEST(TableExport, TextKeepsEmptyValuesInPlaceAndWritesTabsAsSemicolons)
{
    TempDir dir;
    QString name = dir.filePath(QStringLiteral("ut.txt"));
    ASSERT_TRUE(ExportTableToFile(name, sampleTable()));
    // A tab inside a value becomes a semicolon so the column count holds. The empty Grupp leaves
    // two adjacent tabs, and text goes out in a one-byte encoding.
    EXPECT_EQ(dir.read(QStringLiteral("ut.txt")),
              QByteArray("Namn\tGrupp\tOrt\r\n\xd6rjan\t\tUme\xe5\r\nA;B\tStab\t\x80\r\n"));
}

TEST(TableExport, AWorkbookHasSheetDataABoldHeaderAndTheCellTexts)
{
    TempDir dir;
    QString name = dir.filePath(QStringLiteral("ut.XLSX"));
    ASSERT_TRUE(ExportTableToFile(name, sampleTable()));
    // The extension is matched in any case: ut.XLSX gives a workbook whose sheet is named Data.
    EXPECT_EQ(vantix::test::ReadXlsxSheetName(name), QStringLiteral("Data"));
    const QList<QStringList> rows = vantix::test::ReadXlsxRows(name);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"Namn", "Grupp", "Ort"}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Örjan"), QString(), QStringLiteral("Umeå")}));
    EXPECT_EQ(rows[2], (QStringList{"A;B", "Stab", QStringLiteral("€")}));
    // The header's bold style shows as a <b/> element in xl/styles.xml.
    EXPECT_TRUE(vantix::test::ReadZipPart(name, QStringLiteral("xl/styles.xml")).contains("<b/>"));
}

TEST(TableExport, ATypedXlsNameIsWrittenAsXlsxWithAMessage)
{
    TempDir dir;
    vantix::ScriptedMessages messages;
    QString name = dir.filePath(QStringLiteral("ut.XLS"));
    ASSERT_TRUE(ExportTableToFile(name, sampleTable()));
    // The name argument is updated in place to the .xlsx path. One message names that file, and no
    // .XLS file is left.
    EXPECT_EQ(name, dir.filePath(QStringLiteral("ut.XLSX")));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("ut.XLSX")));
    EXPECT_EQ(vantix::test::ReadXlsxRows(name).size(), 3);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ut.XLS"))));
}

// The save dialog asked about the typed ".xls" only: the ".xlsx" it becomes
// is asked about before it replaces an earlier file, which "Nej" keeps.
TEST(TableExport, ATypedXlsNameIsAskedAboutBeforeItReplacesAnXlsx)
{
    struct Case
    {
        int answer;
        bool replaced;
    };
    // No keeps the earlier workbook byte for byte and the call returns false; Yes replaces it.
    // Either way one question is asked and only one file remains in the folder, so no scratch file
    // stays behind.
    for (const Case c : {Case{vantix::IdNo, false}, Case{vantix::IdYes, true}}) {
        SCOPED_TRACE(c.answer);
        TempDir dir;
        const QByteArray earlier("an earlier workbook");
        dir.write(QStringLiteral("ut.xlsx"), earlier);
        vantix::ScriptedMessages messages({c.answer});
        QString name = dir.filePath(QStringLiteral("ut.xls"));
        EXPECT_EQ(ExportTableToFile(name, sampleTable()), c.replaced);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown().back().icon(), int(vantix::MbIconQuestion));
        EXPECT_TRUE(messages.lastText().contains(QStringLiteral("ut.xlsx finns redan.")))
            << messages.lastText().toStdString();
        if (c.replaced)
            EXPECT_EQ(vantix::test::ReadXlsxRows(dir.filePath(QStringLiteral("ut.xlsx"))).size(), 3);
        else
            EXPECT_EQ(dir.read(QStringLiteral("ut.xlsx")), earlier);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }
}

TEST(TableExport, AFailedWriteIsReportedWithTheFileName)
{
    TempDir dir;
    // The missing parent folder saknas makes both the text and the workbook export fail. The
    // message includes that folder name.
    for (const char *file : {"saknas/ut.txt", "saknas/ut.xlsx"}) {
        vantix::ScriptedMessages messages;
        QString name = dir.filePath(QString::fromLatin1(file));
        EXPECT_FALSE(ExportTableToFile(name, sampleTable())) << file;
        ASSERT_EQ(messages.shown().size(), 1u) << file;
        EXPECT_TRUE(messages.lastText().contains(QString::fromLatin1(file).section('/', 0, 0))) << file;
    }
}

} // namespace

namespace leftovers {

// Sets a path's access and modification times to the given number of seconds ago, so age-based
// cleanup can be exercised.
void setAge(const QString &path, int seconds)
{
    const time_t then = std::time(nullptr) - seconds;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// Writes a one-column workbook of the given rows and stops at the first step that fails.
bool writeBook(const QString &path, int rows)
{
    TableFileWriter writer;
    bool ok = writer.open(path, {QStringLiteral("Namn")}, {80});
    for (int row = 0; ok && row < rows; ++row)
        ok = writer.addRow({QStringLiteral("Person %1").arg(row)});
    return ok && writer.finish();
}

// A workbook's scratch folder left by a killed run goes with the next
// workbook written beside it; a running write's (held by its lock however
// long it has been unchanged) and a fresh one stay, as do other names.
TEST(TableExport, TheNextWorkbookRemovesTheScratchFolderAKilledRunLeft)
{
    TempDir dir;
    // Only the unlocked folder two hours old whose name is exactly .xlsx- plus the random part is
    // removed. A held lock, an age of 60 seconds, or an extra suffix keeps the folder.
    const struct
    {
        const char *name;
        QString folder;
        int age;
        bool held;
        bool removed;
    } cases[] = {
        {"killed two hours ago", QStringLiteral(".xlsx-Ab12Cd"), 7200, false, true},
        {"still written, unchanged for two hours", QStringLiteral(".xlsx-Ef34Gh"), 7200, true, false},
        {"made a minute ago", QStringLiteral(".xlsx-Ij56Kl"), 60, false, false},
        {"not the writer's name", QStringLiteral(".xlsx-Ab12Cd-x"), 7200, false, false},
    };
    std::vector<int> holds;
    for (const auto &c : cases) {
        dir.write(c.folder + QStringLiteral("/book.xlsx"), "halv");
        setAge(dir.filePath(c.folder), c.age);
        if (c.held) {
            // The lock is an exclusive flock on the folder itself. It stays open until after the
            // check and is released by the close below.
            const int fd = ::open(QFile::encodeName(dir.filePath(c.folder)).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            holds.push_back(fd);
        }
    }
    ASSERT_TRUE(writeBook(dir.filePath(QStringLiteral("rapport.xlsx")), 5));
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const auto &c : cases)
        EXPECT_EQ(left.contains(c.folder), !c.removed) << c.name;
    EXPECT_TRUE(left.contains(QStringLiteral("rapport.xlsx")));
    for (const int fd : holds)
        ::close(fd);

    // Two workbooks written side by side: the first one's scratch folder,
    // unchanged for long, is its own while it is written.
    TempDir side;
    TableFileWriter first;
    ASSERT_TRUE(first.open(side.filePath(QStringLiteral("först.xlsx")), {QStringLiteral("Namn")}, {80}));
    ASSERT_TRUE(first.addRow({QStringLiteral("Anna")}));
    // The first writer's scratch folder is backdated while the writer is still open. Writing
    // sedan.xlsx beside it must leave that folder alone, since first still has to add a row and
    // finish.
    for (const QString &scratch : QDir(side.path()).entryList({QStringLiteral(".xlsx-*")}, QDir::Dirs | QDir::Hidden))
        setAge(side.filePath(scratch), 7200);
    ASSERT_TRUE(writeBook(side.filePath(QStringLiteral("sedan.xlsx")), 3));
    ASSERT_TRUE(first.addRow({QStringLiteral("Bertil")}));
    EXPECT_TRUE(first.finish()) << first.error().toStdString();
    // Afterwards only the two workbooks remain, so each writer removed its own scratch folder on
    // finish.
    EXPECT_EQ(QDir(side.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("först.xlsx"), QStringLiteral("sedan.xlsx")}));
}

} // namespace leftovers
