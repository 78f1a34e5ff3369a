#include "database/connection/db_connection.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/xls_check.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vantix::exchange;
using vantix::test::ReadStoredTables;
using vantix::test::StoredTable;
using vantix::test::TempDir;
using vantix::test::XlsCell;

namespace {

// The sheets of the workbook as the import stores them; none when refused.
std::vector<StoredTable> readWorkbook(const QString &path, bool header, QString *error)
{
    const auto memory = OpenPrivateStore(error);
    if (!memory || !ReadSpreadsheet(path, header, *memory, error))
        return {};
    return ReadStoredTables(*memory);
}

QByteArray corpusFile(const QString &name)
{
    QFile in(QStringLiteral(VANTIX_SOURCE_DIR "/tests/corpus/import_workbook/") + name);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Workbooks that state more than they hold, each the smallest of its kind:
// the workbook library would read past a buffer, or make room for cells
// (or grow its tables) out of all proportion to the file. They never reach
// it: each is refused with a message that names the file.
TEST(XlsCheck, WorkbooksStatingMoreThanTheyHoldAreRefusedNamingTheFile)
{
    const char *damaged = "den är skadad";
    const struct
    {
        const char *file;
        const char *says;
    } cases[] = {
        // A directory entry whose name is 65,534 bytes long, in a 1 KB file.
        {"directory-name-of-65534-bytes.xls", damaged},
        // A LABEL of 65,535 two-byte characters in a 20-byte record.
        {"label-of-65535-characters-in-20-bytes.xls", damaged},
        // A shared string split after 10 of its 60,000 characters, its rest
        // in a CONTINUE record of 3 bytes.
        {"shared-string-continued-past-its-record.xls", damaged},
        // A workbook of 4,000 bytes read from a mini stream of 64.
        {"workbook-longer-than-its-mini-stream.xls", damaged},
        // 8,201 styles, past the library's table of 8,192, and a cell of the last.
        {"styles-past-the-style-table.xls", damaged},
        // A DIFAT sector listing the allocation table again and naming itself next.
        {"allocation-table-list-looping-on-itself.xls", damaged},
        // A 4 GB workbook stream on one sector that names itself next.
        {"workbook-chain-looping-on-itself.xls", damaged},
        // An Excel 4 file: a LABEL of 65,535 characters in a 9-byte record.
        {"excel4-label-of-65535-characters.xls", damaged},
        // Eight date cells of 2,147,483,647 days, which the library counts
        // one by one: seconds a cell. So in an Excel 4 file, by its own format.
        {"eight-date-cells-of-2147483647-days.xls", damaged},
        {"excel4-eight-date-cells-of-2147483647-days.xls", damaged},
        // Sheets wider than an .xls sheet can be (256 columns), which the
        // library makes as wide, and then the table: by the DIMENSIONS, and
        // in an Excel 4 file by numbers in columns 1 and 42,246.
        {"sheet-of-65535-columns.xls", damaged},
        {"excel4-cells-in-columns-1-and-42246.xls", damaged},
        // Eight sheets whose DIMENSIONS state 65,536 x 256 cells each.
        {"eight-sheets-stating-65536-by-256-cells.xls",
         "dess blad anger 134217728 celler, långt fler än bladens poster på 336 byte kan rymma."},
        // 32 sheets without a sub-stream: for each the library makes room
        // again for the last sheet selected, of 16,384 x 256 cells.
        {"thirty-two-sheets-without-dimensions-each-remaking-the-last.xls", "dess blad anger 138412032 celler"},
        // An Excel 4 file of eight DIMENSIONS, each making its room anew.
        {"excel4-eight-dimensions-of-65535-by-256.xls", "dess blad anger 134215680 celler"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = corpusFile(QString::fromLatin1(c.file));
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = dir.write(QString::fromLatin1(c.file), bytes);
        QString error;
        EXPECT_TRUE(readWorkbook(path, true, &error).empty());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Arbetsboken %1 kan inte läsas: ").arg(path))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
}

// A small workbook kept in the compound file's mini stream, as some writers
// keep one, reads as it does from a stream of its own.
TEST(XlsCheck, ASmallWorkbookInTheMiniStreamStillReads)
{
    const std::vector<vantix::test::XlsSheet> sheets = {
        {"Personer",
         {XlsCell{0, 0, QString("Nr")}, XlsCell{0, 1, QString("Namn")}, XlsCell{0, 2, QString("Född")},
          XlsCell{1, 0, 7.0}, XlsCell{1, 1, QString("Åsa")}, XlsCell{1, 2, 45292.0, true}}},
        {"Blad2", {XlsCell{0, 0, QString("x")}}}};
    TempDir dir;
    for (const bool mini : {false, true}) {
        const QByteArray bytes = vantix::test::BuildXlsWorkbook(sheets, mini);
        const QString path = dir.write(mini ? "mini.xls" : "stream.xls", bytes);
        QString error;
        const std::vector<StoredTable> tables = readWorkbook(path, true, &error);
        ASSERT_EQ(tables.size(), 2u) << mini << ": " << error.toStdString();
        EXPECT_EQ(tables[0].columns, QStringList({"Nr", "Namn", "Född"})) << mini;
        ASSERT_EQ(tables[0].rows.size(), 1u) << mini;
        EXPECT_EQ(tables[0].rows[0], QVariantList({qint64(7), QString("Åsa"), QString("2024-01-01")})) << mini;
        EXPECT_EQ(tables[1].name, "Blad2") << mini;
    }
}

// A date cell reads up to the last day Excel shows, 31 December 9999; a
// serial past it is refused.
TEST(XlsCheck, DateCellsReadUpToTheLastDayExcelShows)
{
    TempDir dir;
    const QString last = dir.write("last.xls", vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, 2958465.0, true}}}}));
    const QString past = dir.write("past.xls", vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, 2958466.0, true}}}}));
    QString error;
    const std::vector<StoredTable> tables = readWorkbook(last, false, &error);
    ASSERT_EQ(tables.size(), 1u) << error.toStdString();
    ASSERT_EQ(tables[0].rows.size(), 1u);
    EXPECT_TRUE(tables[0].rows[0][0].toString().startsWith("99")) << tables[0].rows[0][0].toString().toStdString();
    EXPECT_TRUE(readWorkbook(past, false, &error).empty());
    EXPECT_TRUE(error.contains("past.xls kan inte läsas: den är skadad")) << error.toStdString();
}

// The sheets may state up to 4,194,304 cells (64 MB of the library's) in any
// file, more only in proportion to their records: a sparse sheet up to that
// still reads, one column more is refused.
TEST(XlsCheck, ASparseSheetReadsUpToTheCellsAnyFileMayState)
{
    TempDir dir;
    const QString fits = dir.write("fits.xls", vantix::test::BuildXlsWorkbook(
                                                   {{"Blad1", {XlsCell{0, 0, QString("Nr")}, XlsCell{65535, 63, 7.0}}}}));
    const QString over = dir.write("over.xls", vantix::test::BuildXlsWorkbook(
                                                   {{"Blad1", {XlsCell{0, 0, QString("Nr")}, XlsCell{65535, 64, 7.0}}}}));
    QString error;
    const std::vector<StoredTable> tables = readWorkbook(fits, false, &error);
    ASSERT_EQ(tables.size(), 1u) << error.toStdString();
    EXPECT_EQ(tables[0].columns.size(), 64);
    ASSERT_EQ(tables[0].rows.size(), 2u);
    EXPECT_EQ(tables[0].rows[0][0], QVariant("Nr"));
    EXPECT_EQ(tables[0].rows[1][63], QVariant(qint64(7)));

    EXPECT_TRUE(readWorkbook(over, false, &error).empty());
    EXPECT_TRUE(error.contains(QStringLiteral("over.xls kan inte läsas: dess blad anger 4259840 celler"))) << error.toStdString();
}

// The cells a workbook may state beyond the floor follow the bytes of its
// sheets' records, not the size of its file: zeros after the workbook
// bought the library 16 bytes a cell (a sheet of 65,536 x 256 cells in
// 74 bytes of records, padded to 2 MB, took 260 MB). A sheet whose records
// take more may state more.
TEST(XlsCheck, PaddingBuysNoCellsRecordsDo)
{
    TempDir dir;
    QByteArray stating =
        vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, QString("Nr")}, XlsCell{65535, 255, 7.0}}}});
    stating += QByteArray((2 << 20) - stating.size(), '\0');
    std::vector<XlsCell> numbers;
    for (int r = 0; r < 40000; ++r)
        numbers.push_back(XlsCell{r, 0, double(r)});
    numbers.push_back(XlsCell{39999, 140, 1.0});
    const QByteArray recorded = vantix::test::BuildXlsWorkbook({{"Blad1", numbers}});
    EXPECT_GT(qint64(40000) * 141, XlsCellBudget(0));

    QString error;
    EXPECT_TRUE(readWorkbook(dir.write("utfylld.xls", stating), false, &error).empty());
    EXPECT_TRUE(error.contains("utfylld.xls kan inte läsas: dess blad anger 16777216 celler")) << error.toStdString();

    const std::vector<StoredTable> tables = readWorkbook(dir.write("poster.xls", recorded), false, &error);
    ASSERT_EQ(tables.size(), 1u) << error.toStdString();
    EXPECT_EQ(tables[0].columns.size(), 141);
    ASSERT_EQ(tables[0].rows.size(), 40000u);
    EXPECT_EQ(tables[0].rows[39999][140], QVariant(qint64(1)));
}

} // namespace
