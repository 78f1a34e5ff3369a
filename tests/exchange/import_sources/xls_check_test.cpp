#include "database/connection/db_connection.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/xls_check.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

using namespace vantix::exchange;
using vantix::test::ReadStoredTables;
using vantix::test::ResourceUse;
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

// A record's body: little-endian 16-bit fields, then bytes as they stand.
QByteArray fields(std::initializer_list<quint16> values, const QByteArray &tail = {})
{
    QByteArray b;
    for (const quint16 v : values) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    return b + tail;
}

// An Excel 4 file of one sheet of rows x columns and the records given.
QByteArray excel4Workbook(quint16 rows, quint16 columns, const QByteArray &records)
{
    auto record = [](quint16 type, const QByteArray &body) {
        return fields({type, quint16(body.size())}, body);
    };
    return record(0x0409, fields({0x0400, 0x0010, 0})) + record(0x0200, fields({0, rows, 0, columns})) +
           records + record(0x000A, {});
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
        // A formula's text of 60,000 characters, 8 of them in its STRING
        // and CONTINUE records.
        {"formula-text-cut-short-of-its-continue-record.xls", damaged},
        // Sheets wider than an .xls sheet can be (256 columns), which the
        // library makes as wide, and then the table: by the DIMENSIONS, and
        // in an Excel 4 file by numbers in columns 1 and 42,246.
        {"sheet-of-65535-columns.xls", damaged},
        {"excel4-cells-in-columns-1-and-42246.xls", damaged},
        // Eight sheets whose DIMENSIONS state 65,536 x 256 cells each.
        {"eight-sheets-stating-65536-by-256-cells.xls",
         "dess blad anger 134217728 celler, långt fler än bladens poster på 0 byte kan rymma."},
        // 32 sheets without a sub-stream: for each the library makes room
        // again for the last sheet selected, of 16,384 x 256 cells.
        {"thirty-two-sheets-without-dimensions-each-remaking-the-last.xls",
         "dess blad anger 138412032 celler"},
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

// A date cell reads up to the last day Excel shows, 31 December 9999; one
// past it reads as its number, the other cells as they are. Eight date
// cells of 2,147,483,647 days, which the library would count one by one
// (seconds a cell), read as quickly: in an Excel 97 and an Excel 4 file,
// and in a sheet without DIMENSIONS, whose cells the library reads once
// every style is known, the numbers' style made a date's by a style record
// after them.
TEST(XlsCheck, ADateCellPastTheLastDayExcelShowsReadsAsItsNumber)
{
    TempDir dir;
    const QString path = dir.write(
        "dates.xls",
        vantix::test::BuildXlsWorkbook({{"Blad1",
                                         {XlsCell{0, 0, 2958465.0, true}, XlsCell{0, 1, 2958466.0, true},
                                          XlsCell{0, 2, QString("Nr")}, XlsCell{0, 3, 45292.0, true}}}}));
    QString error;
    const std::vector<StoredTable> tables = readWorkbook(path, false, &error);
    ASSERT_EQ(tables.size(), 1u) << error.toStdString();
    EXPECT_EQ(tables[0].rows,
              std::vector<QVariantList>({{"9999-12-31", qint64(2958466), "Nr", "2024-01-01"}}));

    for (const char *file :
         {"eight-date-cells-of-2147483647-days.xls", "excel4-eight-date-cells-of-2147483647-days.xls",
          "far-off-numbers-dated-by-a-later-style-in-a-sheet-without-dimensions.xls"}) {
        SCOPED_TRACE(file);
        const QString far = dir.write(QString::fromLatin1(file), corpusFile(QString::fromLatin1(file)));
        const ResourceUse use;
        const std::vector<StoredTable> read = readWorkbook(far, false, &error);
        EXPECT_LT(use.cpuMs(), 1000);
        ASSERT_EQ(read.size(), 1u) << error.toStdString();
        QStringList values;
        for (const QVariantList &row : read[0].rows)
            for (const QVariant &value : row)
                values << value.toString();
        EXPECT_EQ(values, QStringList(8, "2147483647"));
    }
}

// The library counts a date's days one by one from 1900: a column of 31
// December 9999 (cards valid until further notice) cost it 2 ms a cell,
// 16,000 cells 35 s. Such columns of dates, dates and times, and times now
// read in the time of a column of numbers, in either date system and in an
// Excel 4 file, whose formats are its own records.
TEST(XlsCheck, DateColumnsOfTheLastDayReadInTheTimeOfNumbers)
{
    const int rows = 8000;
    auto excel97 = [](bool date1904) {
        const double last = date1904 ? 2957003 : 2958465;
        std::vector<XlsCell> cells;
        for (int r = 0; r < rows; ++r) {
            cells.push_back(XlsCell{r, 0, last, true});
            cells.push_back(XlsCell{r, 1, last + 0.75, true, 22});
            cells.push_back(XlsCell{r, 2, 0.75, true, 20});
            cells.push_back(XlsCell{r, 3, double(r)});
        }
        return vantix::test::BuildXlsWorkbook({{"Blad1", cells}}, false, 1, date1904);
    };
    // Windows-1252 texts; formats 0 and 1, a style of each.
    QByteArray excel4 = fields({0x0042, 2, 0x04E4});
    for (const QByteArray &code : {QByteArray("General"), QByteArray("yyyy-mm-dd")})
        excel4 += fields({0x041E, quint16(3 + code.size()), 0}, char(code.size()) + code);
    for (const quint16 format : {0, 1})
        excel4 += fields({0x0443, 12, quint16(format << 8)}, QByteArray(10, '\0'));
    double last = 2958465;
    for (int r = 0; r < rows; ++r)
        excel4 +=
            fields({0x0203, 14, quint16(r), 0, 1}, QByteArray(reinterpret_cast<const char *>(&last), 8)) +
            fields({0x027E, 10, quint16(r), 1, 0}, fields({quint16(r << 2 | 2), quint16(r >> 14)}));
    const struct
    {
        const char *what;
        QByteArray file;
        QVariantList row; // of each row r, r in place of -1
    } cases[] = {
        {"1900", excel97(false), {"9999-12-31", "9999-12-31 18:00:00", "18:00:00", qint64(-1)}},
        {"1904", excel97(true), {"9999-12-31", "9999-12-31 18:00:00", "18:00:00", qint64(-1)}},
        {"Excel 4", excel4Workbook(rows, 2, excel4), {"9999-12-31", qint64(-1)}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("valid.xls", c.file);
        QString error;
        const ResourceUse use;
        const std::vector<StoredTable> tables = readWorkbook(path, false, &error);
        EXPECT_LT(use.cpuMs(), 5000);
        ASSERT_EQ(tables.size(), 1u) << error.toStdString();
        ASSERT_EQ(tables[0].rows.size(), std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            QVariantList expected = c.row;
            expected.last() = qint64(r);
            ASSERT_EQ(tables[0].rows[std::size_t(r)], expected) << r;
        }
    }
}

// A date reads as the library wrote it, by the calendar's own leap years,
// in either date system and whether a date, a date and time, or a time;
// a number before the first day or past the last that the sheet shows
// reads as a number.
TEST(XlsCheck, DateCellsReadAsTheLibraryWroteThemByTheCalendarsLeapYears)
{
    const struct
    {
        bool date1904;
        quint16 format;
        double serial;
        const char *text;
    } cases[] = {
        {false, 14, 1, "1900-01-01"},
        {false, 14, 59, "1900-02-28"},
        {false, 14, 60, "1900-02-29"}, // Excel's, whose 1900 was a leap year
        {false, 14, 61, "1900-03-01"},
        {false, 14, 45292, "2024-01-01"},
        {false, 22, 45292.75, "2024-01-01 18:00:00"},
        {false, 22, 45292, "2024-01-01 00:00:00"},
        {false, 20, 45292.25, "06:00:00"},
        {false, 20, 0.5, "12:00:00"},
        {false, 14, 73109, "2100-02-28"},
        {false, 14, 73110, "2100-03-01"}, // not a 29 February, as 2100 is no leap year
        {false, 14, 146098, "2299-12-31"},
        {true, 14, 1, "1904-01-02"},
        {true, 14, 43830, "2024-01-01"},
        {true, 22, 43830.5, "2024-01-01 12:00:00"},
        {true, 14, 71647, "2100-02-28"},
        {true, 14, 71648, "2100-03-01"},
        // Before the first day a date is its number; a time keeps its time.
        {false, 14, 0, "0"},
        {false, 14, -1, "-1"},
        {false, 22, 0.5, "0.5"},
        {false, 20, 0, "00:00:00"},
        {true, 14, 0, "1904-01-01"},
        {true, 22, 0.5, "1904-01-01 12:00:00"},
        {true, 14, -1, "-1"},
        {true, 20, 0.75, "18:00:00"},
        // Past 31 December 9999 so is a date, a date and time, and a time.
        {false, 22, 2958465.5, "9999-12-31 12:00:00"},
        {false, 14, 2958466, "2958466"},
        {false, 20, 2958466.5, "2958466.5"},
        {true, 14, 2957003, "9999-12-31"},
        {true, 22, 2957004.25, "2957004.25"},
    };
    // A cell stated again reads as its last record says (in 1900).
    const struct
    {
        XlsCell first;
        XlsCell second;
        const char *text;
    } restated[] = {
        {{0, 0, 45292.0, true}, {0, 0, 45292.0}, "45292"},
        {{0, 0, 45292.0}, {0, 0, 45292.0, true}, "2024-01-01"},
        {{0, 0, 45292.0, true}, {0, 0, QString("x")}, "x"},
    };
    TempDir dir;
    for (const bool date1904 : {false, true}) {
        std::vector<XlsCell> cells;
        QStringList expected;
        for (const auto &c : cases)
            if (c.date1904 == date1904) {
                cells.push_back(XlsCell{int(expected.size()), 0, c.serial, true, c.format});
                expected << QString::fromLatin1(c.text);
            }
        for (const auto &r : restated) {
            if (date1904)
                continue;
            for (XlsCell cell : {r.first, r.second}) {
                cell.row = int(expected.size());
                cells.push_back(cell);
            }
            expected << QString::fromLatin1(r.text);
        }
        const QString path =
            dir.write("dates.xls", vantix::test::BuildXlsWorkbook({{"Blad1", cells}}, false, 1, date1904));
        QString error;
        const std::vector<StoredTable> tables = readWorkbook(path, false, &error);
        ASSERT_EQ(tables.size(), 1u) << error.toStdString();
        EXPECT_EQ(tables[0].texts(), expected) << date1904;
    }
}

// A workbook of dates whose copy for the library cannot be written (the
// temporary folder is a file, or is missing) is refused naming the folder,
// not read without it, and nothing is written anywhere else.
TEST(XlsCheck, AWorkbookOfDatesWhoseCopyCannotBeWrittenIsRefusedNamingTheFolder)
{
    TempDir dir;
    const QString path =
        dir.write("dates.xls", vantix::test::BuildXlsWorkbook({{"Blad1", {XlsCell{0, 0, 45292.0, true}}}}));
    const QByteArray temp = qgetenv("TMPDIR");
    const QString notAFolder = dir.write("file", "x");
    const QString missing = dir.filePath("saknas");
    const QStringList working =
        QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &folder : {notAFolder, missing}) {
        qputenv("TMPDIR", QFile::encodeName(folder));
        QString error;
        const std::vector<StoredTable> tables = readWorkbook(path, false, &error);
        if (temp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temp);
        EXPECT_TRUE(tables.empty());
        EXPECT_EQ(error, QStringLiteral("Arbetsboken %1 kan inte läsas: en kopia av den kan inte skrivas: "
                                        "den tillfälliga mappen %2 finns inte.")
                             .arg(path, folder));
    }
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), working);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"dates.xls", "file"}));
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

// The cells a workbook may state beyond the floor follow the bytes of the
// records holding its cells, not the size of its file: zeros after the
// workbook bought the library 16 bytes a cell (a sheet of 65,536 x 256
// cells in two cells' records, padded to 2 MB, took 260 MB). A sheet whose
// cells' records take more may state more.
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

// Only the records that hold a sheet's cells buy room, each for the cells
// it states first: every kind of them, whether the library reads the value
// or leaves the cell empty, and no other record. A sheet stating 65,536 x
// 256 cells is refused with the bytes that bought its room, here the 32 of
// its two cells plus those of the records added to it; an Excel 4 sheet
// likewise.
TEST(XlsCheck, OnlyTheRecordsOfCellsNotStatedBeforeBuyRoom)
{
    const QByteArray ab("\0ab", 3); // a text of two 8-bit characters
    const QByteArray zero(8, '\0');
    auto repeated = [](int times, vantix::test::XlsRecord r) { return std::vector(std::size_t(times), r); };
    auto inRows = [](int rows, quint16 type, const QByteArray &after) {
        std::vector<vantix::test::XlsRecord> records;
        for (int r = 1; r <= rows; ++r)
            records.push_back({type, fields({quint16(r), 1, 0}, after)});
        return records;
    };
    QByteArray blanks = fields({1, 0});
    for (int i = 0; i < 100; ++i)
        blanks += fields({0});
    QByteArray laterBlanks = blanks;
    laterBlanks[2] = 50;
    QByteArray rks = fields({1, 0});
    for (int i = 0; i < 10; ++i)
        rks += fields({0, 2, 0});
    const QByteArray formula = fields({1, 1, 0}, zero + fields({0}) + QByteArray(4, '\0') + fields({3}) +
                                                     QByteArray("\x1E\x01\x00", 3));
    const struct
    {
        const char *what;
        std::vector<vantix::test::XlsRecord> records;
        int bytes;
    } cases[] = {
        {"records of a type no writer uses", repeated(100, {0x7777, QByteArray(100, '\0')}), 32},
        {"row records", repeated(100, {0x0208, fields({1, 0, 256, 0xFF, 0, 0, 0x100, 0})}), 32},
        {"the last cell stated again", repeated(100, {0x0203, fields({65535, 255, 0}, zero)}), 32},
        {"numbers", inRows(100, 0x0203, zero), 32 + 100 * 18},
        {"RK numbers", inRows(100, 0x027E, fields({2, 0})), 32 + 100 * 14},
        {"blank cells", inRows(100, 0x0201, {}), 32 + 100 * 10},
        {"a row of 100 blank cells", {{0x00BE, blanks + fields({99})}}, 32 + 210},
        {"a row of 100 blank cells, then 100 from its 51st",
         {{0x00BE, blanks + fields({99})}, {0x00BE, laterBlanks + fields({149})}},
         32 + 210 + 105},
        {"a row of 10 RK numbers", {{0x00BD, rks + fields({9})}}, 32 + 70},
        {"a label, a rich label, a shared string and a boolean",
         {{0x0204, fields({1, 1, 0, 2}, ab)},
          {0x00D6, fields({1, 2, 0, 2}, ab + fields({0}))},
          {0x00FD, fields({1, 3, 0, 0, 0})},
          {0x0205, fields({1, 4, 0}, QByteArray("\1\0", 2))}},
         32 + 15 + 17 + 14 + 12},
        {"a formula, its shared form and its text, the formula again and its text, a text alone",
         {{0x0006, formula},
          {0x04BC, fields({1, 1, 1, 1, 0, 3}, QByteArray("\x1E\x01\x00", 3))},
          {0x0207, fields({2}, ab)},
          {0x0006, formula},
          {0x0207, fields({2}, ab)},
          {0x0207, fields({2}, ab)}},
         32 + 29 + 9},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            dir.write("blad.xls",
                      vantix::test::BuildXlsWorkbook(
                          {{"Blad1", {XlsCell{0, 0, QString("Nr")}, XlsCell{65535, 255, 7.0}}, c.records}}));
        QString error;
        EXPECT_TRUE(readWorkbook(path, false, &error).empty());
        EXPECT_TRUE(error.contains(
            QStringLiteral("dess blad anger 16777216 celler, långt fler än bladens poster på %1 "
                           "byte kan rymma.")
                .arg(c.bytes)))
            << error.toStdString();
    }

    // An Excel 4 file: the sheet states 65,535 x 256 cells.
    auto excel4 = [](const QByteArray &records) { return excel4Workbook(65535, 256, records); };
    QByteArray unknown;
    QByteArray cells;
    for (int r = 1; r <= 100; ++r) {
        unknown += fields({0x7777, 14, quint16(r), 1, 0}, zero);
        cells += fields({0x0203, 14, quint16(r), 0, 0}, zero);
    }
    cells += fields({0x0406, quint16(formula.size())}, formula) + fields({0x0207, 5, 2}, ab);
    const struct
    {
        const char *what;
        QByteArray file;
        int bytes;
    } excel4Cases[] = {
        {"Excel 4: records of a type no writer uses", excel4(unknown), 0},
        {"Excel 4: numbers, a formula and its text", excel4(cells), 100 * 18 + 29 + 9},
    };
    for (const auto &c : excel4Cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_TRUE(readWorkbook(dir.write("excel4.xls", c.file), false, &error).empty());
        EXPECT_TRUE(error.contains(
            QStringLiteral("dess blad anger 16776960 celler, långt fler än bladens poster på %1 "
                           "byte kan rymma.")
                .arg(c.bytes)))
            << error.toStdString();
    }
}

// The library holds the whole workbook while it is read: every sheet's
// room, 16 bytes a cell, and each text and date it writes out. A sheet
// stating 65,536 x 143 cells, bought by numbers in its first two columns,
// takes it just under 150,994,944 bytes and is read; one column more is
// refused, and so is the same sheet with the dates, texts, sheets or
// allocation table that take the library past it, whatever records hold
// them, or with the formula results the program keeps beside it.
TEST(XlsCheck, TheLibraryMayKeepNoMoreThanItsLimitForTheWholeWorkbook)
{
    auto sheet = [](int columns, bool dates) {
        std::vector<XlsCell> cells;
        for (int r = 0; r < 65536; ++r) {
            cells.push_back(XlsCell{r, 0, double(r)});
            cells.push_back(XlsCell{r, 1, double(45292 + r % 365), dates});
        }
        cells.push_back(XlsCell{65535, columns - 1, 7.0});
        return vantix::test::XlsSheet{"Blad1", cells};
    };
    TempDir dir;
    {
        const QString path = dir.write("under.xls", vantix::test::BuildXlsWorkbook({sheet(143, false)}));
        SourceError error;
        const ResourceUse use;
        const auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=0", &error);
        EXPECT_LT(use.peakGrowthMb(), 200);
        ASSERT_TRUE(source) << error.text.toStdString();
        ASSERT_TRUE(source->openQuery("SELECT COUNT(*), SUM(F2), MAX(F143) FROM [Blad1]", &error))
            << error.text.toStdString();
        QSqlQuery &q = *source->query();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 65536);
        EXPECT_EQ(q.value(1).toLongLong(), 2980167582LL);
        EXPECT_EQ(q.value(2).toInt(), 7);
    }

    vantix::test::XlsSheet labels = sheet(143, false);
    for (int r = 0; r < 250; ++r)
        labels.records.push_back({0x0204, fields({quint16(r), 2, 0, 1000}, '\0' + QByteArray(1000, 'x'))});
    // The program keeps a formula's text result itself, 2 bytes a character.
    vantix::test::XlsSheet results = sheet(143, false);
    for (int r = 0; r < 500; ++r)
        results.cells.push_back(
            XlsCell{r, 4, QString(1000, QLatin1Char('x')), false, 14, vantix::test::XlsFormula::Single});
    vantix::test::XlsSheet strings = sheet(143, false);
    for (int r = 0; r < 2000; ++r)
        strings.cells.push_back(XlsCell{r, 3, QString(100, QLatin1Char('x'))});
    std::vector<vantix::test::XlsSheet> named = {sheet(143, false)};
    for (int i = 0; i < 700; ++i)
        named.push_back({QStringLiteral("%1").arg(i, 255, 10, QLatin1Char('0')), {XlsCell{0, 0, 1.0}}});
    QByteArray excel4Labels = fields({0x0042, 2, 0x04E4}); // texts in Windows-1252
    for (int r = 0; r < 65535; ++r)
        excel4Labels += fields({0x0203, 14, quint16(r), 0, 0}, QByteArray(8, '\0')) +
                        fields({0x0203, 14, quint16(r), 1, 0}, QByteArray(8, '\0'));
    for (int r = 0; r < 250; ++r)
        excel4Labels += fields({0x0204, 2008, quint16(r), 2, 0, 2000}, QByteArray(2000, 'x'));
    const struct
    {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"one column more", vantix::test::BuildXlsWorkbook({sheet(144, false)})},
        {"its second column of dates, whose text the library writes out",
         vantix::test::BuildXlsWorkbook({sheet(143, true)})},
        {"250 text cells of 1,000 characters outside the shared strings",
         vantix::test::BuildXlsWorkbook({labels})},
        {"2,000 shared strings of 100 characters", vantix::test::BuildXlsWorkbook({strings})},
        {"500 formulas whose results are texts of 1,000 characters",
         vantix::test::BuildXlsWorkbook({results})},
        {"700 more sheets named with 255 characters", vantix::test::BuildXlsWorkbook(named)},
        {"an allocation table of 320 sectors, which the library lists entry by entry",
         vantix::test::BuildXlsWorkbook({sheet(143, false)}, false, 320)},
        // 65,535 x 143 cells, bought by numbers in two columns.
        {"Excel 4: 250 text cells of 2,000 characters", excel4Workbook(65535, 143, excel4Labels)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("over.xls", c.file);
        QString error;
        const ResourceUse use;
        EXPECT_TRUE(readWorkbook(path, false, &error).empty());
        EXPECT_LT(use.cpuMs(), 3000);
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("Arbetsboken %1 kan inte läsas: dess celler och texter skulle ta ").arg(path)))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(
            QString::fromUtf8("byte minne att läsa, mer än de 150994944 som en arbetsbok får ta.")))
            << error.toStdString();
    }
}

} // namespace

namespace {

// Workbooks of many small sheets, each "Nr" over one number: the sheets
// take their names together, so that 1,000 of them read in about the time
// of their rows; past 4,096 sheets the workbook is refused naming the file,
// at once (4,097 sheets naming themselves one by one took 29 s here, 1,000
// about 1.7 s). Bounded on processor time: each read takes under 0.2 s on a
// quiet machine, and beside a busy one the first took 8 s of wall time.
TEST(XlsSheets, ManySheetsReadUnderTheirNamesAndTooManyAreRefused)
{
    auto workbook = [](int count) {
        std::vector<vantix::test::XlsSheet> sheets;
        for (int i = 1; i <= count; ++i)
            sheets.push_back(
                {QStringLiteral("Blad%1").arg(i), {XlsCell{0, 0, QString("Nr")}, XlsCell{1, 0, double(i)}}});
        return vantix::test::BuildXlsWorkbook(sheets);
    };
    TempDir dir;
    const QString many = dir.write("many.xls", workbook(1000));
    QString error;
    qint64 cpuBefore = vantix::test::ProcessCpuMs();
    const std::vector<StoredTable> tables = readWorkbook(many, true, &error);
    EXPECT_LT(vantix::test::ProcessCpuMs() - cpuBefore, vantix::test::BlowUpCpuMs(100));
    ASSERT_EQ(tables.size(), 1000u) << error.toStdString();
    for (const StoredTable &table : tables) {
        const int sheet = table.name.mid(4).toInt();
        ASSERT_GE(sheet, 1) << table.name.toStdString();
        EXPECT_EQ(table.columns, QStringList({"Nr"})) << table.name.toStdString();
        EXPECT_EQ(table.texts(), QStringList({QString::number(sheet)})) << table.name.toStdString();
    }

    const QString tooMany = dir.write("too-many.xls", workbook(4097));
    cpuBefore = vantix::test::ProcessCpuMs();
    EXPECT_TRUE(readWorkbook(tooMany, true, &error).empty());
    EXPECT_LT(vantix::test::ProcessCpuMs() - cpuBefore, vantix::test::BlowUpCpuMs(100));
    EXPECT_EQ(error,
              QStringLiteral("Arbetsboken %1 är för stor för att importeras: den har fler än 4096 blad.")
                  .arg(tooMany));
}

// A sheet refused while the sheets are stored takes the sheets before it
// with it, and a table of the private database that was there stays as it
// was, whichever sheet is refused.
TEST(XlsSheets, ASheetRefusedWhileStoredLeavesTheStoreAsItWas)
{
    struct Case
    {
        QStringList sheets;
        const char *name;
    };
    const std::vector<Case> cases = {
        {{"sqlite_x", "Blad1", "Blad2"}, "the first sheet refused"},
        {{"Blad1", "Blad2", "sqlite_x"}, "the last sheet refused"},
        {{"Blad1", "sqlite_x", "Blad3"}, "a sheet between refused"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        std::vector<vantix::test::XlsSheet> sheets;
        for (const QString &name : c.sheets)
            sheets.push_back({name, {XlsCell{0, 0, QString("Nr")}, XlsCell{1, 0, 7.0}}});
        const QString path = dir.write("refused.xls", vantix::test::BuildXlsWorkbook(sheets));
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        QSqlQuery q(memory->database());
        ASSERT_TRUE(q.exec("CREATE TABLE Blad1 (Namn)")) << c.name;
        ASSERT_TRUE(q.exec("INSERT INTO Blad1 VALUES ('Bo')")) << c.name;
        q = QSqlQuery();
        EXPECT_FALSE(ReadSpreadsheet(path, true, *memory, &error)) << c.name;
        EXPECT_TRUE(error.contains("sqlite_x") && error.contains("\"sqlite_\""))
            << c.name << ": " << error.toStdString();
        const std::vector<StoredTable> tables = vantix::test::ReadStoredTables(*memory);
        ASSERT_EQ(tables.size(), 1u) << c.name;
        EXPECT_EQ(tables[0].name, "Blad1") << c.name;
        EXPECT_EQ(tables[0].columns, QStringList({"Namn"})) << c.name;
        EXPECT_EQ(tables[0].texts(), QStringList({"Bo"})) << c.name;

        // The store takes a workbook after one refused.
        const vantix::test::XlsSheet &kept = sheets[0].name == "sqlite_x" ? sheets[1] : sheets[0];
        const QString good = dir.write("good.xls", vantix::test::BuildXlsWorkbook({kept}));
        ASSERT_TRUE(ReadSpreadsheet(good, true, *memory, &error)) << c.name << ": " << error.toStdString();
        const StoredTable read = vantix::test::ReadStoredTable(*memory, kept.name);
        EXPECT_EQ(read.columns, QStringList({"Nr"})) << c.name;
        EXPECT_EQ(read.texts(), QStringList({"7"})) << c.name;
    }
}

} // namespace
