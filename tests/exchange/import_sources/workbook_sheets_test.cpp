// The rows and sheets of .xlsx workbooks as the private store keeps them:
// a cell stated again holds its last value, and a workbook of many sheets
// keeps each under its name at a cost that follows the sheets.
#include "database/connection/db_connection.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "tests/common/corpus_file.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xlsx_builder.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <random>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ReadStoredTable;
using vantix::test::ReadStoredTables;
using vantix::test::ResourceUse;
using vantix::test::TempDir;
using vantix::test::XlsxInlineCell;

namespace {

QByteArray numberCell(const QByteArray &reference, qint64 value)
{
    return "<c r=\"" + reference + "\"><v>" + QByteArray::number(value) + "</v></c>";
}

QByteArray sharedCell(const QByteArray &reference, int index)
{
    return "<c r=\"" + reference + "\" t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
}

// A row's values "|" apart, NULL as "-" and a text past 100 characters as
// its length.
QStringList shownRows(const test::StoredTable &table)
{
    QStringList out;
    for (const QVariantList &row : table.rows) {
        QStringList values;
        for (const QVariant &value : row) {
            const QString text = value.toString();
            values << (value.isNull()      ? QStringLiteral("-")
                       : text.size() > 100 ? QStringLiteral("(%1 characters)").arg(text.size())
                                           : text);
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// A cell stated again replaces the value before it as it comes, whether
// its row comes in order, its columns out of order, or the row again after
// a later one (so that the sheet's cells are gathered); a row holds what it
// shows, so that a text named again and again by one cell costs that text
// once, not more than a row may hold.
TEST(WorkbookRows, ACellStatedAgainHoldsItsLastValueInOrderAndOutOfOrder)
{
    // 1,000,000 letters, named 17 times: 17,000,000 characters stated, more
    // than a row may hold.
    const QByteArray longText = QByteArray("abcdefghij").repeated(100000);
    QByteArray longRow;
    for (int i = 0; i < 17; ++i)
        longRow += sharedCell("A2", 0);
    const struct
    {
        const char *name;
        QByteArray rows;
        QStringList stored;
    } cases[] = {
        {"numbers in order",
         "<row r=\"1\">" + numberCell("A1", 1) + numberCell("A1", 2) + numberCell("B1", 5) +
             numberCell("B1", 6) + "</row>",
         {"2|6"}},
        {"columns out of order",
         "<row r=\"1\">" + XlsxInlineCell("A1", "a") + XlsxInlineCell("C1", "c") + XlsxInlineCell("A1", "x") +
             XlsxInlineCell("B1", "b") + XlsxInlineCell("C1", "z") + XlsxInlineCell("D1", "d") +
             XlsxInlineCell("B1", "y") + "</row>",
         {"x|y|z|d"}},
        {"a row again after a later one",
         "<row r=\"1\">" + numberCell("A1", 1) + "</row><row r=\"2\">" + numberCell("A2", 2) +
             "</row><row r=\"1\">" + numberCell("A1", 9) + numberCell("B1", 8) + numberCell("A1", 7) +
             "</row><row r=\"3\">" + numberCell("A3", 3) + "</row>",
         {"7|8", "2|-", "3|-"}},
        {"rows gathered, each stated in two places",
         "<row r=\"3\">" + numberCell("A3", 3) + "</row><row r=\"2\">" + XlsxInlineCell("A2", "a") +
             "</row><row r=\"1\">" + XlsxInlineCell("A1", "b") + XlsxInlineCell("A1", "c") +
             "</row><row r=\"2\">" + XlsxInlineCell("B2", "d") + XlsxInlineCell("A2", "e") +
             XlsxInlineCell("B2", "f") + "</row>",
         {"c|-", "e|f", "3|-"}},
        {"a long text named again in order",
         "<row r=\"1\">" + XlsxInlineCell("A1", "Text") + "</row><row r=\"2\">" + longRow + "</row>",
         {"Text", "(1000000 characters)"}},
        {"a long text named again out of order",
         "<row r=\"3\">" + numberCell("A3", 3) + "</row><row r=\"1\">" + XlsxInlineCell("A1", "Text") +
             "</row><row r=\"2\">" + longRow + "</row>",
         {"Text", "(1000000 characters)", "3"}},
        // Read again up to row 1, which comes last: its 17,000,000
        // characters count once against the workbook's 32 MiB.
        {"a long text named again before the row that comes out of order",
         "<row r=\"2\">" + longRow + "</row><row r=\"3\">" + numberCell("A3", 3) + "</row><row r=\"1\">" +
             XlsxInlineCell("A1", "Text") + "</row>",
         {"Text", "(1000000 characters)", "3"}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("Rader.xlsx");
        ASSERT_TRUE(
            test::WriteXlsxSheets(path, {{"Blad1", "<sheetData>" + c.rows + "</sheetData>"}}, {longText}));
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        const test::ResourceUse use;
        ASSERT_TRUE(ReadSpreadsheet(path, false, *memory, &error)) << error.toStdString();
        EXPECT_LT(use.cpuMs(), 3000);
        const test::StoredTable table = ReadStoredTable(*memory, "Blad1");
        EXPECT_EQ(shownRows(table), c.stored);
        if (table.rows.size() > 1 && table.rows[1][0].toString().size() > 100) {
            EXPECT_TRUE(table.rows[1][0].toString().toLatin1() == longText);
        }
    }
}

// A row stating its cells more than 64 times as often as a row can hold
// cells (a 3.7 MB workbook stating one cell 9,350,000 times read for 10 s,
// all of it in the XML reader) is refused as damaged once it passes that
// bound, naming the sheet and the row, in order and out of order alike.
TEST(WorkbookRows, ARowStatingCellsPastTheBoundIsRefusedNamingTheRow)
{
    constexpr qint64 kBound = 64 * 16384;
    // At random, so that the part packs as such a file does (about 55 to 1).
    std::mt19937 random(1);
    QByteArray restated;
    restated.reserve((kBound + 1) * 22);
    for (qint64 i = 0; i <= kBound; ++i)
        restated += numberCell("A2", random() % 3);
    const QByteArray header = "<row r=\"1\">" + XlsxInlineCell("A1", "Tal") + "</row>";
    const QByteArray rows[] = {
        header + "<row r=\"2\">" + restated + "</row>",
        header + "<row r=\"3\">" + numberCell("A3", 3) + "</row><row r=\"2\">" + restated + "</row>",
    };
    TempDir dir;
    for (const QByteArray &sheet : rows) {
        const QString path = dir.filePath("Rader.xlsx");
        ASSERT_TRUE(test::WriteXlsxSheets(path, {{"Blad1", "<sheetData>" + sheet + "</sheetData>"}}));
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        const test::ResourceUse use;
        EXPECT_FALSE(ReadSpreadsheet(path, true, *memory, &error));
        // Two seconds on a quiet machine; a row restated 700,000 times gone
        // quadratic takes hours.
        EXPECT_LT(use.cpuMs(), vantix::test::BlowUpCpuMs(2100));
        EXPECT_EQ(error,
                  QStringLiteral("Arbetsboken %1 kan inte läsas: bladet Blad1 är skadat: dess rad 2 anger "
                                 "celler mer än 1048576 gånger, fast en rad rymmer högst 16384 celler.")
                      .arg(path));
    }
}

// Sheet i of the workbook below: under the names K1 ... K20, rows 2 to 4
// holding 100i + 10r + c in column c, row 3 only two values; every 250th
// sheet is larger, 3,000 rows as wide as one and as forty columns.
QByteArray columnName(int column)
{
    QByteArray name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

struct SheetShape
{
    int rows;
    int widest;
};

SheetShape shapeOf(int sheet)
{
    return sheet % 250 == 0 ? SheetShape{3000, 40} : SheetShape{3, 20};
}

int widthOf(int sheet, int row)
{
    const SheetShape shape = shapeOf(sheet);
    if (shape.rows == 3)
        return row == 3 ? 2 : shape.widest;
    return row % 2 == 0 ? 1 : shape.widest;
}

qint64 valueAt(int sheet, int row, int column)
{
    return 100 * qint64(sheet) + 10 * row + column;
}

QByteArray sheetXml(int sheet)
{
    const SheetShape shape = shapeOf(sheet);
    QByteArray xml = "<sheetData><row r=\"1\">";
    for (int c = 1; c <= shape.widest; ++c)
        xml += XlsxInlineCell(columnName(c) + "1", "K" + QByteArray::number(c));
    xml += "</row>";
    for (int r = 2; r < shape.rows + 2; ++r) {
        const QByteArray row = QByteArray::number(r);
        xml += "<row r=\"" + row + "\">";
        for (int c = 1; c <= widthOf(sheet, r); ++c)
            xml += numberCell(columnName(c) + row, valueAt(sheet, r, c));
        xml += "</row>";
    }
    return xml + "</sheetData>";
}

QStringList expectedRows(int sheet)
{
    const SheetShape shape = shapeOf(sheet);
    QStringList rows;
    for (int r = 2; r < shape.rows + 2; ++r) {
        QStringList values;
        for (int c = 1; c <= shape.widest; ++c)
            values << (c <= widthOf(sheet, r) ? QString::number(valueAt(sheet, r, c)) : QStringLiteral("-"));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// A workbook of 1,000 sheets is stored sheet for sheet, each under its
// name with its columns and rows and nothing else left in the store, in
// far less time than when each sheet changed the store's schema on its own
// (SQLite parsing the whole schema again at each change, 25 s and more).
// A sheet named as an earlier one, ignoring case, keeps its rows under its
// name and "_"; one named as the table an earlier sheet waits in before it
// takes its name, or as the store's table of column names, keeps its own
// rows.
TEST(WorkbookSheets, ManySheetsAreEachStoredUnderTheirNamesWithTheirColumnsAndRows)
{
    constexpr int kSheets = 1000;
    std::vector<test::XlsxSheet> sheets;
    std::map<QString, int> shown; // table -> sheet whose rows it holds
    for (int i = 1; i <= kSheets; ++i) {
        QByteArray name = "Blad" + QByteArray::number(i);
        // The store's own table for a sheet "Data" of 20 columns is
        // "Data~5" until the sheets take their names.
        if (i == 10)
            name = "Data";
        else if (i == 11)
            name = "Data~5";
        else if (i == 12)
            name = "column names";
        else if (i == kSheets)
            name = "bLAD1";
        sheets.push_back({name, sheetXml(i)});
        shown[QString::fromLatin1(i == kSheets ? name + "_" : name)] = i;
    }
    TempDir dir;
    const QString path = dir.filePath("Blad.xlsx");
    ASSERT_TRUE(test::WriteXlsxSheets(path, sheets));
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    const ResourceUse use;
    ASSERT_TRUE(ReadSpreadsheet(path, true, *memory, &error)) << error.toStdString();
    // Processor time, which waiting for the disk or a core does not add to.
    EXPECT_LT(use.cpuMs(), vantix::test::BlowUpCpuMs(1500));

    const std::vector<test::StoredTable> tables = ReadStoredTables(*memory);
    QStringList names;
    for (const test::StoredTable &table : tables)
        names << table.name;
    names.sort();
    QStringList wanted;
    for (const auto &[name, sheet] : shown)
        wanted << name;
    wanted.sort();
    EXPECT_EQ(names, wanted);
    for (const test::StoredTable &table : tables) {
        const auto found = shown.find(table.name);
        if (found == shown.end())
            continue;
        SCOPED_TRACE(table.name.toStdString());
        const int sheet = found->second;
        QStringList columns;
        for (int c = 1; c <= shapeOf(sheet).widest; ++c)
            columns << QStringLiteral("K%1").arg(c);
        EXPECT_EQ(table.columns, columns);
        EXPECT_EQ(table.texts(), expectedRows(sheet));
    }
}

// Sheets of one name, or of names that SQLite takes for one (ASCII letters
// without case: "Data" and "DATA", two empty names), were stored each over
// the one before, the last kept and the others gone without a word. Each
// is now read under a name of its own, the first in the workbook keeping
// its name and a later one taking "_" after it until the name is free, as
// no other sheet of the workbook has it.
TEST(WorkbookSheets, SheetsOfOneNameAreEachReadUnderANameOfTheirOwn)
{
    const struct
    {
        QStringList names;
        QStringList given;
    } names[] = {
        {{"Data", "DATA", "", ""}, {"Data", "DATA_", "", "_"}},
        {{"Data", "DATA", "Data_", "data"}, {"Data", "DATA__", "Data_", "data___"}},
        {{"Blad1", "Blad2", "Åsa", "åsa"}, {"Blad1", "Blad2", "Åsa", "åsa"}},
        // Past three twins, a count: the n-th sheet of the name, when free.
        {{"S", "s", "S", "S", "S", "S"}, {"S", "s_", "S__", "S___", "S_5", "S_6"}},
        {{"S", "S_5", "S", "S", "S", "s", "S"}, {"S", "S_5", "S_", "S__", "S___", "s_6", "S_7"}},
    };
    for (const auto &n : names)
        EXPECT_EQ(DistinctTableNames(n.names), n.given) << n.names.join(',').toStdString();

    // Each sheet's row 2 holds its place in the workbook, under "Nr".
    const struct
    {
        const char *file;
        std::map<QString, int> tables;
    } files[] = {
        {"sheets-named-data-data-and-twice-empty.xlsx", {{"Data", 1}, {"DATA_", 2}, {"", 3}, {"_", 4}}},
        {"sheets-named-data-data-and-data.xls", {{"Data", 1}, {"DATA_", 2}, {"data__", 3}}},
    };
    TempDir dir;
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const QString path = dir.write(QString::fromLatin1(f.file),
                                       vantix::test::CorpusFile(QStringLiteral("import_workbook/") + f.file));
        for (const bool header : {true, false}) {
            SourceError error;
            const ResourceUse use;
            const auto source = ImportSource::Connect(
                path, {}, {}, header ? "FieldNamesIncluded=1" : "FieldNamesIncluded=0", &error);
            EXPECT_LT(use.cpuMs(), 2000);
            EXPECT_LT(use.peakGrowthMb(), 50);
            ASSERT_TRUE(source) << error.text.toStdString();
            QStringList listed = source->tableNames();
            listed.sort();
            QStringList wanted;
            for (const auto &[table, place] : f.tables)
                wanted << table;
            EXPECT_EQ(listed, wanted) << header;
            for (const auto &[table, place] : f.tables) {
                ASSERT_TRUE(source->openQuery(QStringLiteral("select * from [%1]").arg(table), &error))
                    << table.toStdString() << ": " << error.text.toStdString();
                QSqlQuery &q = *source->query();
                QStringList rows;
                while (q.next())
                    rows << q.value(0).toString();
                EXPECT_EQ(source->query()->record().fieldName(0), header ? "Nr" : "F1")
                    << table.toStdString();
                EXPECT_EQ(rows, header ? QStringList({QString::number(place)})
                                       : QStringList({"Nr", QString::number(place)}))
                    << table.toStdString();
            }
        }
    }
}

// Thousands of sheets of one name cost what their names hold: each was
// given one "_" more than the one before, and each name tried was compared
// with every name taken (4,096 sheets named "S": 21 to 33 s, their names
// up to 4,096 characters long in the store). A twin is now its name and a
// count. A workbook of 2,048 sheets named "S" reads so, and so does an
// Excel 3 file of 2,048 DIMENSIONS records, of which the library makes
// 2,048 sheets named "Worksheet".
TEST(WorkbookSheets, ThousandsOfSheetsOfOneNameReadUnderCountedNamesQuickly)
{
    const QStringList named(4096, QStringLiteral("S"));
    const ResourceUse naming;
    const QStringList given = DistinctTableNames(named);
    // A few milliseconds; compared name by name, 21 s and more.
    EXPECT_LT(naming.cpuMs(), vantix::test::BlowUpCpuMs(5));
    ASSERT_EQ(given.size(), 4096);
    EXPECT_EQ(given.mid(0, 5), QStringList({"S", "S_", "S__", "S___", "S_5"}));
    EXPECT_EQ(given.back(), "S_4096");

    const struct
    {
        const char *file;
        QString base;
        // About two seconds each on a quiet machine; names grown one "_" a
        // twin show in the longest one, below.
        qint64 cpuMs;
    } files[] = {
        {"2048-sheets-named-s.xlsx", "S", vantix::test::BlowUpCpuMs(2400)},
        {"excel3-2048-dimensions-records.xls", "Worksheet", vantix::test::BlowUpCpuMs(2400)},
    };
    TempDir dir;
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const QString path = dir.write(QString::fromLatin1(f.file),
                                       vantix::test::CorpusFile(QStringLiteral("import_workbook/") + f.file));
        SourceError error;
        const ResourceUse use;
        const auto source = ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=1", &error);
        ASSERT_TRUE(source) << error.text.toStdString();
        const QStringList listed = source->tableNames();
        EXPECT_LT(use.cpuMs(), f.cpuMs);
        EXPECT_LT(use.peakGrowthMb(), 150);
        ASSERT_EQ(listed.size(), 2048);
        qsizetype longest = 0;
        for (const QString &name : listed)
            longest = std::max(longest, name.size());
        EXPECT_EQ(longest, f.base.size() + 5);
        EXPECT_TRUE(listed.contains(f.base + "_2048"));
        EXPECT_TRUE(listed.contains(f.base + "___"));
    }
    // Each sheet of the workbook holds its place under "Nr".
    SourceError error;
    const auto source = ImportSource::Connect(dir.filePath("2048-sheets-named-s.xlsx"), {}, {},
                                              "FieldNamesIncluded=1", &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    for (const auto &[table, place] :
         std::map<QString, int>{{"S", 1}, {"S___", 4}, {"S_5", 5}, {"S_2048", 2048}}) {
        ASSERT_TRUE(source->openQuery(QStringLiteral("select Nr from [%1]").arg(table), &error))
            << error.text.toStdString();
        ASSERT_TRUE(source->query()->next()) << table.toStdString();
        EXPECT_EQ(source->query()->value(0).toInt(), place) << table.toStdString();
    }
}

} // namespace
