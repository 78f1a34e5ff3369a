// Workbooks whose size on disk says little about what reading them cost, as
// the wizard opens them: a sheet part unpacked whole and a text run held
// whole, elements nested without end, rows as wide as the sheet, cells of
// the .xls library bought by padding or by records of distinct cells, dates
// it counted day by day, one part read for many sheets, shared texts
// repeated past what the file is worth. Each is read at a cost that follows
// what it holds, or refused with a message that names the file.
#include "exchange/import_sources/import_source.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/xlsx_builder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ResourceUse;
using vantix::test::TempDir;

namespace {

QByteArray corpusWorkbook(const char *name)
{
    QFile in(QStringLiteral(VANTIX_SOURCE_DIR "/tests/corpus/import_workbook/") + QString::fromLatin1(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

TEST(CraftedWorkbooks, EachIsReadOrRefusedInBoundedTimeAndMemory)
{
    // What a workbook read holds, with its first row as names and without.
    struct Read
    {
        const char *sql[2];
        const char *row[2]; // the query's one row, "|" apart
        int columns;
    };
    const Read sparse = {{"SELECT COUNT(*), COUNT(F2), MIN(F1), MAX(F2000) FROM [Blad1]",
                          "SELECT COUNT(*), COUNT(F2), MIN(a), MAX(b) FROM [Blad1]"},
                         {"2000|0|a|b", "1999|0|a|b"},
                         2000};
    const Read dates = {{"SELECT COUNT(*), COUNT(DISTINCT F1), MAX(F1), MIN(F16) FROM [Blad1]",
                         "SELECT COUNT(*), COUNT(DISTINCT a), MAX(a), MIN(p) FROM [Blad1]"},
                        {"1001|2|a|9999-12-31", "1000|1|9999-12-31|9999-12-31"},
                        16};
    // Under "Tal", row 2 states its cell A2 700,000 times (1 and last 4711);
    // after a later row 3 of 3, it is gathered.
    const Read restated = {
        {"SELECT COUNT(*), GROUP_CONCAT(F1) FROM [Blad1]", "SELECT COUNT(*), GROUP_CONCAT(Tal) FROM [Blad1]"},
        {"2|Tal,4711", "1|4711"},
        1};
    const Read restatedLate = {
        {"SELECT COUNT(*), GROUP_CONCAT(F1) FROM [Blad1]", "SELECT COUNT(*), GROUP_CONCAT(Tal) FROM [Blad1]"},
        {"3|Tal,4711,3", "2|4711,3"},
        1};
    // Under "Text", row 2's cell names a text of 1,000,000 letters 17 times.
    const Read restatedText = {
        {"SELECT COUNT(*), GROUP_CONCAT(LENGTH(F1)), MAX(SUBSTR(F1, 999991)) FROM [Blad1]",
         "SELECT COUNT(*), GROUP_CONCAT(LENGTH(Text)), MAX(SUBSTR(Text, 999991)) FROM [Blad1]"},
        {"2|4,1000000|abcdefghij", "1|1000000|abcdefghij"},
        1};
    const Read restatedTextLate = {
        {"SELECT COUNT(*), GROUP_CONCAT(LENGTH(F1)), MAX(SUBSTR(F1, 999991)) FROM [Blad1]",
         "SELECT COUNT(*), GROUP_CONCAT(LENGTH(Text)), MAX(SUBSTR(Text, 999991)) FROM [Blad1]"},
        {"3|4,1000000,1|abcdefghij", "2|1000000,1|abcdefghij"},
        1};
    // Sheet i's row r holds 100i + 10r + c in column c, 20 columns under
    // the names K1 ... K20, row 3 only two; the store keeps the 500 sheets'
    // tables and no other.
    const Read sheets = {
        {"SELECT COUNT(*), SUM(F20), (SELECT COUNT(*) FROM [Blad500]), (SELECT SUM(F20) FROM "
         "[Blad500]), (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table') FROM [Blad1]",
         "SELECT COUNT(*), SUM(K20), (SELECT COUNT(*) FROM [Blad500]), (SELECT SUM(K20) FROM "
         "[Blad500]), (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table') FROM [Blad1]"},
        {"4|300|4|100100|500", "3|300|3|100100|500"},
        20};
    // 43,000 rows of five values, the row naming them last.
    const Read lateFirstRow = {
        {"SELECT COUNT(*), COUNT(DISTINCT F3), (SELECT F1 FROM [Blad1] LIMIT 1) FROM [Blad1]",
         "SELECT COUNT(*), COUNT(DISTINCT Ort), (SELECT Fornamn FROM [Blad1] LIMIT 1) FROM [Blad1]"},
        {"43001|8|Fornamn", "43000|7|Anna"},
        5};
    const struct
    {
        const char *file;
        const char *refusal; // nullptr: read
        const Read *read = nullptr;
        int peakMb = 100; // the most a read may raise the peak memory
    } cases[] = {
        // A row whose one cell is stated 700,000 times held every statement
        // (43 MB, 190 bytes of memory a byte of file), and gathered out of
        // order still more (120 MB). First, as the peak memory of a case
        // after a larger one does not show.
        {"a-row-restating-a-number-700000-times.xlsx", nullptr, &restated, 25},
        {"a-row-restating-a-number-700000-times-after-a-later-row.xlsx", nullptr, &restatedLate, 25},
        // A text of a million characters named 17 times by one cell: the row
        // counted it each time and was refused as too long.
        {"a-cell-restating-a-text-of-a-million-characters-17-times.xlsx", nullptr, &restatedText},
        {"a-cell-restating-a-text-of-a-million-characters-17-times-after-a-later-row.xlsx", nullptr,
         &restatedTextLate},
        // 500 sheets of 20 columns took 6 s, each changing the store's
        // schema, which SQLite parsed again whole at each change.
        {"500-sheets-of-20-columns.xlsx", nullptr, &sheets},
        // 4,097 empty sheets in 470 KB: 17 s.
        {"4097-empty-sheets.xlsx", "är för stor för att importeras: den har fler än 4096 blad."},
        // A sheet of 16.9 MB in 198 KB whose first row comes last is read
        // again up to that row: it was counted twice against the workbook's
        // 32 MiB and refused.
        {"a-sheet-of-17-mb-whose-first-row-comes-last.xlsx", nullptr, &lateFirstRow},
        // 2,000 rows with a cell in column A and one in BXX (the 2,000th):
        // each row was built as a list of 2,000 values (130 MB, 2 s).
        {"cells-in-a-and-bxx-on-2000-rows.xlsx", nullptr, &sparse},
        // A formula in the last cell of each of ten sheets that state one
        // cell: the reader went through every cell up to it, 16.7 million
        // a sheet, twice (0.5 s a sheet). Outside the size its sheet
        // states, it refuses the workbook as a number there does.
        {"formulas-at-the-last-cell-of-ten-sheets-stating-one-cell.xls",
         "kan inte läsas: bladet Blad1 är skadat: det har en cell utanför de 1 rader och 1 kolumner det "
         "anger."},
        // 16,000 date cells of 31 December 9999 in 108 KB, whose days the
        // library counted one by one from 1900 (35 s).
        {"16000-date-cells-of-31-december-9999.xls", nullptr, &dates},
        // One cell, then 32 MB of spaces in <sheetData>: unpacked whole and
        // held again as one text run (180 MB).
        {"one-cell-then-32-mib-of-spaces.xlsx",
         "är för stor för att importeras: dess del xl/worksheets/sheet1.xml har en text eller tagg på mer än "
         "1048576 byte."},
        // A million elements each inside the one before, in 3.6 KB: the
        // XML reader keeps every open element (180 MB).
        {"elements-nested-a-million-deep.xlsx",
         "kan inte läsas: dess del xl/worksheets/sheet1.xml har element i mer än 1024 nivåer."},
        // 4.7 million empty rows, 120 KB unpacking to 58 MB (2 s, 180 MB).
        {"empty-rows-unpacking-to-58-mib.xlsx",
         "är för stor för att importeras: dess del xl/worksheets/sheet1.xml packas upp till mer än 16777216 "
         "byte."},
        // A sheet stating 65,536 x 256 cells in two cells' records of 32
        // bytes, padded with zeros to 2 MB: the padding bought the library's
        // 260 MB.
        {"sheet-stating-65536-by-256-cells-padded-to-2-mib.xls",
         "kan inte läsas: dess blad anger 16777216 celler, långt fler än bladens poster på 32 byte kan "
         "rymma."},
        // The same sheet with 2 MB of records inside it that hold no cell,
        // of a type no writer uses or of row records, or that state its last
        // cell again and again: each bought the library's 260 MB.
        {"sheet-stating-65536-by-256-cells-padded-with-2-mib-of-unknown-records.xls",
         "kan inte läsas: dess blad anger 16777216 celler, långt fler än bladens poster på 32 byte kan "
         "rymma."},
        {"sheet-stating-65536-by-256-cells-padded-with-2-mib-of-row-records.xls",
         "kan inte läsas: dess blad anger 16777216 celler, långt fler än bladens poster på 32 byte kan "
         "rymma."},
        {"sheet-stating-65536-by-256-cells-restating-one-cell-for-2-mib.xls",
         "kan inte läsas: dess blad anger 16777216 celler, långt fler än bladens poster på 32 byte kan "
         "rymma."},
        // The same sheet whose room is bought by 2 MB of records that each
        // hold a blank cell of its own: the library's 260 MB for this sheet,
        // and 2.1 GB (20 s) for eight of them in 16 MB, as it holds every
        // sheet's room at once.
        {"sheet-stating-65536-by-256-cells-in-209712-distinct-blank-cells.xls",
         "kan inte läsas: dess celler och texter skulle ta 268604584 byte minne att läsa, mer än de "
         "150994944 som en arbetsbok får ta."},
        // Two sheets naming one part (200 such sheets over 1,600 rows took
        // two minutes and 3.7 GB): it was read and stored for each.
        {"two-sheets-on-one-part.xlsx",
         "kan inte läsas: den är skadad: dess blad Blad1 och Blad2 är båda delen xl/worksheets/Sheet1.xml."},
        // A shared text index that is no whole number inside the table of
        // two: the cell was read as empty, and its row, holding no other,
        // was left out.
        {"shared-text-index-past-the-table.xlsx",
         "kan inte läsas: bladet Blad1 är skadat: en cell hänvisar till delad text \"2\", men arbetsboken "
         "har 2 delade texter."},
        {"shared-text-index-negative.xlsx",
         "kan inte läsas: bladet Blad1 är skadat: en cell hänvisar till delad text \"-1\", men arbetsboken "
         "har 2 delade texter."},
        {"shared-text-index-of-1.5.xlsx",
         "kan inte läsas: bladet Blad1 är skadat: en cell hänvisar till delad text \"1.5\", men arbetsboken "
         "har 2 delade texter."},
        {"shared-text-index-of-1e20.xlsx",
         "kan inte läsas: bladet Blad1 är skadat: en cell hänvisar till delad text \"1e20\", men "
         "arbetsboken har 2 delade texter."},
        {"shared-text-index-of-21-digits.xlsx",
         "kan inte läsas: bladet Blad1 är skadat: en cell hänvisar till delad text "
         "\"100000000000000000000\", men arbetsboken har 2 delade texter."},
        // Three sheets of 12 MB each in 70 KB, each part within its own
        // bound: the parts together had none.
        {"three-sheets-of-12-mb-each.xlsx",
         "är för stor för att importeras: dess delar, med de delade texter som dess celler upprepar, "
         "packas upp till mer än 33554432 byte tillsammans."},
        // A text of a million characters named by 34 cells in 2 KB: each
        // cell cost the text again.
        {"a-text-of-a-million-characters-in-34-cells.xlsx",
         "är för stor för att importeras: dess delar, med de delade texter som dess celler upprepar, "
         "packas upp till mer än 33554432 byte tillsammans."},
        // A row is held whole while it is stored: 60 cells naming that text
        // (330 MB), and the first row, which names the columns, stated in
        // six runs of ten (520 MB).
        {"a-row-of-60-cells-naming-a-text-of-a-million-characters.xlsx",
         "är för stor för att importeras: bladet Blad1 har en rad med mer än 16777216 tecken."},
        {"a-first-row-of-60-million-characters-in-six-runs-of-ten-cells.xlsx",
         "är för stor för att importeras: bladet Blad1 har en rad med mer än 16777216 tecken."},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = corpusWorkbook(c.file);
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = dir.write(QString::fromLatin1(c.file), bytes);
        for (const bool header : {true, false}) {
            SourceError error;
            const ResourceUse use;
            auto source = ImportSource::Connect(
                path, {}, {}, header ? "FieldNamesIncluded=1" : "FieldNamesIncluded=0", &error);
            // The slowest takes up to 3 s of processor time on a quiet machine; one
            // gone quadratic in its rows or texts takes hours.
            EXPECT_LT(use.cpuMs(), vantix::test::BlowUpCpuMs(3000)) << header;
            EXPECT_LT(use.peakGrowthMb(), c.peakMb) << header;
            if (c.refusal) {
                EXPECT_FALSE(source) << header;
                EXPECT_TRUE(error.text.contains(path) && error.text.contains(QString::fromUtf8(c.refusal)))
                    << header << ": " << error.text.toStdString();
                continue;
            }
            ASSERT_TRUE(source) << header << ": " << error.text.toStdString();
            // With a header the first row names the columns.
            ASSERT_TRUE(source->openQuery(c.read->sql[header], &error)) << error.text.toStdString();
            QSqlQuery &q = *source->query();
            ASSERT_TRUE(q.next());
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            EXPECT_EQ(row.join('|'), QString::fromLatin1(c.read->row[header])) << header;
            ASSERT_TRUE(source->openQuery("SELECT * FROM [Blad1] LIMIT 1", &error));
            EXPECT_EQ(source->query()->record().count(), c.read->columns) << header;
        }
    }
}

// The tables of a source: each one's columns and rows as the import's SQL
// reads them back.
struct SourceTable
{
    QString name;
    QStringList columns;
    std::vector<QVariantList> rows;
};

std::vector<SourceTable> sourceTables(ImportSource &source)
{
    std::vector<SourceTable> tables;
    for (const QString &name : source.tableNames()) {
        SourceTable table{name, {}, {}};
        SourceError error;
        if (!source.openQuery(QStringLiteral("SELECT * FROM [%1]").arg(name), &error)) {
            ADD_FAILURE() << error.text.toStdString();
            continue;
        }
        QSqlQuery &q = *source.query();
        for (int i = 0; i < q.record().count(); ++i)
            table.columns << q.record().fieldName(i);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            table.rows.push_back(row);
        }
        tables.push_back(table);
    }
    return tables;
}

// A sheet whose rows come out of order is gathered and read in the rows'
// order: the first pass stores the rows as long as they come in order, and
// the cells before the place where they stop are read again. The same rows
// in order read the same, value for value and type for type: rows stated
// in two places (a later cell replacing one before it), the first row that
// names the columns coming last, shared and inline texts (an empty one
// NULL), numbers, truth values and dates.
TEST(CraftedWorkbooks, RowsOutOfOrderReadAsTheSameRowsInOrder)
{
    TempDir dir;
    const QString inOrder = dir.write("rows-in-order.xlsx", corpusWorkbook("rows-in-order.xlsx"));
    const QString outOfOrder = dir.write("rows-out-of-order.xlsx", corpusWorkbook("rows-out-of-order.xlsx"));
    for (const bool header : {true, false}) {
        const QString options = header ? "FieldNamesIncluded=1" : "FieldNamesIncluded=0";
        SourceError error;
        auto expected = ImportSource::Connect(inOrder, {}, {}, options, &error);
        ASSERT_TRUE(expected) << error.text.toStdString();
        auto read = ImportSource::Connect(outOfOrder, {}, {}, options, &error);
        ASSERT_TRUE(read) << error.text.toStdString();
        const std::vector<SourceTable> want = sourceTables(*expected);
        const std::vector<SourceTable> got = sourceTables(*read);
        ASSERT_EQ(want.size(), 2u);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t t = 0; t < want.size(); ++t) {
            SCOPED_TRACE(want[t].name.toStdString() + (header ? " with a header" : " without"));
            EXPECT_EQ(got[t].name, want[t].name);
            EXPECT_EQ(got[t].columns, want[t].columns);
            ASSERT_EQ(got[t].rows.size(), header ? 8u : 9u);
            ASSERT_EQ(got[t].rows.size(), want[t].rows.size());
            for (std::size_t r = 0; r < want[t].rows.size(); ++r)
                for (qsizetype c = 0; c < want[t].rows[r].size(); ++c) {
                    const QVariant &w = want[t].rows[r][c];
                    const QVariant &g = got[t].rows[r].value(c);
                    EXPECT_TRUE(g.typeId() == w.typeId() && g.isNull() == w.isNull() && g == w)
                        << "row " << r << ", column " << c << ": " << g.toString().toStdString() << " for "
                        << w.toString().toStdString();
                }
        }
        // Row 5's later cell in column B.
        EXPECT_EQ(got[0].rows[header ? 3 : 4].value(1).toInt(), 103);
        if (header) {
            EXPECT_EQ(got[1].columns, QStringList({"Namn", "Nr", "Belopp", "Aktiv", "Datum", "Not"}));
        }
    }
}

// The reader gathers rows out of order in a table of its own beside the
// sheet's: a sheet named as that table would be keeps its rows.
TEST(CraftedWorkbooks, ASheetNamedAsTheReadersOwnTableKeepsItsRows)
{
    TempDir dir;
    const QString path = dir.filePath("Celler.xlsx");
    ASSERT_TRUE(test::WriteXlsxSheet(path,
                                     "<sheetData><row r=\"3\">" + test::XlsxInlineCell("A3", "c") +
                                         "</row><row r=\"2\">" + test::XlsxInlineCell("A2", "b") +
                                         "</row></sheetData>",
                                     "cells"));
    SourceError error;
    auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=0", &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    const std::vector<SourceTable> tables = sourceTables(*source);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "cells");
    ASSERT_EQ(tables[0].rows.size(), 2u);
    EXPECT_EQ(tables[0].rows[0], QVariantList({"b"}));
    EXPECT_EQ(tables[0].rows[1], QVariantList({"c"}));
}

// Shared texts past what the reader holds in memory wait in the private
// store: cells naming texts on both sides of that point, in either order,
// read the texts as the file holds them. Text k is "k:", the MD5 of k in
// hex and 1,800 dots.
TEST(CraftedWorkbooks, SharedTextsPastWhatIsHeldInMemoryReadAsWritten)
{
    auto text = [](int k) {
        const QByteArray number = QByteArray::number(k);
        return QString::fromLatin1(number + ':' +
                                   QCryptographicHash::hash(number, QCryptographicHash::Md5).toHex() +
                                   QByteArray(1800, '.'));
    };
    const char *const file = "11000-shared-texts-of-1850-bytes.xlsx";
    TempDir dir;
    const QString path = dir.write(QString::fromLatin1(file), corpusWorkbook(file));
    SourceError error;
    const ResourceUse use;
    auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=0", &error);
    EXPECT_LT(use.cpuMs(), 5000);
    EXPECT_LT(use.peakGrowthMb(), 150);
    ASSERT_TRUE(source) << error.text.toStdString();
    const std::vector<SourceTable> tables = sourceTables(*source);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rows.size(), 150u);
    for (int r = 0; r < 150; ++r) {
        ASSERT_EQ(tables[0].rows[r].size(), 2);
        EXPECT_EQ(tables[0].rows[r][0].toString(), text(r * 73)) << r;
        EXPECT_EQ(tables[0].rows[r][1].toString(), text(10999 - r * 59)) << r;
    }
}

} // namespace
