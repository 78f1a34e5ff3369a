// Import sources whose size on disk says little about what reading them
// costs: wide or ragged text files, sheets stating far-off cells, dBASE
// fields of no width. Each is read at a cost that follows what it holds, or
// refused before the work with a message.
#include "database/connection/db_connection.h"
#include "exchange/import_sources/dbase_source.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/text_source.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xlsx_builder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ReadStoredTable;
using vantix::test::ResourceUse;
using vantix::test::StoredTable;
using vantix::test::TempDir;

namespace {

// The rows of a query, columns "|" apart, NULL as "-".
QStringList queryRowTexts(QSqlQuery &q)
{
    QStringList out;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        out << columns.join('|');
    }
    return out;
}

QStringList storedRowTexts(database::DbConnection &memory, const QString &table)
{
    QSqlQuery q(memory.database());
    if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
        return {q.lastError().text()};
    return queryRowTexts(q);
}

// A dBASE III table of character fields of the given widths (a width of 0
// as a damaged file states it) and records of the given bytes each.
QByteArray dbaseOfWidths(const QList<int> &widths, int records, char fill = 'x')
{
    int recordLength = 1;
    for (const int width : widths)
        recordLength += width;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    qToLittleEndian<quint32>(quint32(records), out.data() + 4);
    qToLittleEndian<quint16>(quint16(32 + 32 * widths.size() + 1), out.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), out.data() + 10);
    for (int f = 0; f < widths.size(); ++f) {
        QByteArray field(32, '\0');
        const QByteArray name = "F" + QByteArray::number(f + 1);
        field.replace(0, name.size(), name);
        field[11] = 'C';
        field[16] = char(widths[f]);
        out += field;
    }
    out += char(0x0D);
    for (int r = 0; r < records; ++r)
        out += ' ' + QByteArray(recordLength - 1, fill);
    return out + char(0x1A);
}

// A sheet's XML of rows, each given as its cells' references and values.
QByteArray sheetOfRows(const QByteArray &rows)
{
    return "<sheetData>" + rows + "</sheetData>";
}

constexpr auto inlineCell = &test::XlsxInlineCell;

} // namespace

// Names were made unique by searching every earlier name for each new one:
// 80,000 columns took half a minute before SQLite refused them anyway.
TEST(SourceColumns, NamesAreMadeUniqueIgnoringCaseInOnePass)
{
    EXPECT_EQ(UniqueColumnNames({"Nr", "", "nr", "F3", "F4", "f2", " Ort ", "ORT"}),
              QStringList({"Nr", "F2", "F3", "F4", "F5", "F6", "Ort", "F8"}));
    EXPECT_EQ(UniqueColumnNames({"F3", "f3_", "", ""}), QStringList({"F3", "f3_", "F3__", "F4"}));

    QStringList many;
    for (int i = 0; i < 40000; ++i)
        many << QStringLiteral("Namn");
    const ResourceUse use;
    const QStringList unique = UniqueColumnNames(many);
    EXPECT_LT(use.cpuMs(), 1000);
    ASSERT_EQ(unique.size(), many.size());
    EXPECT_EQ(unique.first(), "Namn");
    EXPECT_EQ(unique.last(), "F40000");
}

// The limit is the one the import's table meets: SQLite takes a table of
// that many columns and refuses one more.
TEST(SourceColumns, TheLimitIsTheOneTheImportTableMeets)
{
    const int limit = ImportColumnLimit();
    ASSERT_GT(limit, 0);
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    for (const int columns : {limit, limit + 1}) {
        QStringList names;
        for (int i = 0; i < columns; ++i)
            names << QStringLiteral("K%1").arg(i + 1);
        QSqlQuery q(memory->database());
        EXPECT_EQ(q.exec(QStringLiteral("CREATE TABLE t%1 (%2)").arg(columns).arg(names.join(", "))),
                  columns == limit)
            << columns;
        EXPECT_EQ(SourceColumnsFit("Bred", columns, &error), columns == limit) << columns;
        SourceTableStore store(*memory);
        ASSERT_TRUE(store.begin("Bred", names, &error)) << error.toStdString();
        EXPECT_EQ(store.finish(columns, &error), columns == limit) << columns;
    }
    EXPECT_TRUE(error.contains("Bred") && error.contains(QString::number(limit + 1)) &&
                error.contains(QString::number(limit)))
        << error.toStdString();
}

// Every reader asks before it builds a row or names a column: a source
// wider than the import can store is refused at once, with both numbers.
TEST(SourceColumns, ASourceWiderThanTheImportCanStoreIsRefusedBeforeAnyWork)
{
    TempDir dir;
    const int limit = ImportColumnLimit();
    QByteArray sheetRows;
    for (int r = 1; r <= 1000; ++r)
        sheetRows += "<row>" + inlineCell("A" + QByteArray::number(r), "a") +
                     inlineCell("XFD" + QByteArray::number(r), "b") + "</row>";
    ASSERT_TRUE(test::WriteXlsxSheet(dir.filePath("Bred.xlsx"), sheetOfRows(sheetRows)));
    QList<int> dbaseWidths;
    for (int f = 0; f < 2046; ++f)
        dbaseWidths << 1;
    const struct
    {
        QString path;
        int columns;
    } cases[] = {
        {dir.write("Tabbar.txt", QByteArray(80000, '\t') + "\r\n"), 80001},
        {dir.filePath("Bred.xlsx"), 16384},
        {dir.write("Bred.dbf", dbaseOfWidths(dbaseWidths, 1)), 2046},
    };
    for (const auto &c : cases) {
        const std::string name = c.path.toStdString();
        for (const bool header : {true, false}) {
            const ResourceUse use;
            SourceError error;
            const QString options = header ? "FieldNamesIncluded=1\tDelimiter=Tab" : "FieldNamesIncluded=0";
            EXPECT_FALSE(ImportSource::Connect(c.path, {}, {}, options, &error)) << name;
            EXPECT_LT(use.cpuMs(), 1000) << name;
            EXPECT_LT(use.peakGrowthMb(), 50) << name;
            EXPECT_TRUE(error.text.contains(QFileInfo(c.path).fileName()) &&
                        error.text.contains(QString::number(c.columns)) &&
                        error.text.contains(QStringLiteral("högst %1").arg(limit)))
                << name << ": " << error.text.toStdString();
        }
    }
}

// Each row was stored as wide as the widest: a first line of 1,999 tabs and
// 200,000 lines of "x" (402 KB) took two minutes and 1.3 GB. A row now
// costs what it holds, and the rows come back in the file's order.
TEST(SourceRows, ATextFileOfOneWideLineAndManyShortOnesReadsInBoundedTimeAndMemory)
{
    TempDir dir;
    QByteArray bytes = QByteArray(1999, '\t') + "\n";
    bytes.reserve(bytes.size() + 400000);
    for (int i = 0; i < 200000; ++i)
        bytes += "x\n";
    ASSERT_EQ(bytes.size(), 402000);
    const QString path = dir.write("Bred.txt", bytes);
    for (const bool header : {true, false}) {
        SourceError error;
        const ResourceUse use;
        auto source = ImportSource::Connect(
            path, {}, {}, QStringLiteral("FieldNamesIncluded=%1\tDelimiter=Tab").arg(header ? 1 : 0), &error);
        // About half a second here, two minutes before.
        EXPECT_LT(use.cpuMs(), vantix::test::BlowUpCpuMs(500)) << header;
        EXPECT_LT(use.peakGrowthMb(), 300) << header;
        ASSERT_TRUE(source) << error.text.toStdString();
        ASSERT_TRUE(source->openQuery("SELECT COUNT(*), COUNT(F1), COUNT(F2000) FROM [Bred.txt]", &error))
            << error.text.toStdString();
        QSqlQuery *count = source->query();
        ASSERT_TRUE(count->next());
        EXPECT_EQ(count->value(0).toInt(), header ? 200000 : 200001);
        EXPECT_EQ(count->value(1).toInt(), 200000);
        EXPECT_EQ(count->value(2).toInt(), 0);
        ASSERT_TRUE(source->openQuery("SELECT * FROM [Bred.txt] LIMIT 2", &error))
            << error.text.toStdString();
        QSqlQuery &q = *source->query();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.record().count(), 2000);
        // Without a header the wide line comes first, as in the file.
        EXPECT_EQ(q.value(0).isNull(), !header);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "x");
        EXPECT_TRUE(q.value(1999).isNull());
    }
}

// Rows of any width keep their values, their places and their order; so
// they do when the source uses every name SQLite has for the row number.
TEST(SourceRows, RowsOfEveryWidthKeepTheirValuesAndOrder)
{
    const std::vector<QVariantList> rows = {
        {"a1", "a2", "a3"}, {"b1"},       {"c1", "c2", "c3", "c4", "c5", "c6", "c7"}, {},
        {QVariant(), "e2"}, {"f1", "f2"},
    };
    const QStringList expected = {"a1|a2|a3|-|-|-|-|-", "b1|-|-|-|-|-|-|-", "c1|c2|c3|c4|c5|c6|c7|-",
                                  "-|-|-|-|-|-|-|-",    "-|e2|-|-|-|-|-|-", "f1|f2|-|-|-|-|-|-"};
    for (const QStringList &columns : {QStringList{"A", "B", "C", "D", "E", "F", "G", "H"},
                                       QStringList{"rowid", "B", "OID", "D", "_rowid_", "F", "G", "H"}}) {
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        auto store = [&](const std::vector<QVariantList> &stored) {
            SourceTableStore table(*memory);
            if (!table.begin("Blandat", columns, &error))
                return false;
            for (const QVariantList &row : stored)
                if (!table.add(row, &error))
                    return false;
            return table.finish(columns.size(), &error);
        };
        ASSERT_TRUE(store(rows)) << error.toStdString();
        EXPECT_EQ(storedRowTexts(*memory, "Blandat"), expected) << columns.join(',').toStdString();
        EXPECT_EQ(memory->database().record("Blandat").count(), 8);
        // Stored again under the same name, the table is replaced.
        ASSERT_TRUE(store({{"g1"}})) << error.toStdString();
        EXPECT_EQ(storedRowTexts(*memory, "Blandat"), QStringList({"g1|-|-|-|-|-|-|-"}));
    }
}

// A sheet's positions were taken as stated, up to column ZZZZ (475,254
// columns) and row 2,147,483,647, and counted on past them: every row was
// as wide as the span (1.5 GB from 852 bytes), and a count past the
// largest int wrapped and reordered the rows. Past column XFD or row
// 1,048,576 a sheet is damaged now, stated or counted on.
TEST(SheetPositions, APositionPastTheSheetsLimitsIsRefusedAsDamaged)
{
    const struct
    {
        QByteArray rows;
        QStringList read; // empty: refused as damaged
        const char *name;
    } cases[] = {
        {"<row>" + inlineCell("A1", "a") + inlineCell("ZZZZ1", "b") + "</row>", {}, "a cell at column ZZZZ"},
        {"<row>" + inlineCell("XFE1", "b") + "</row>", {}, "a cell one column past XFD"},
        {"<row>" + inlineCell("AAAAA1", "b") + "</row>", {}, "a cell reference of five letters"},
        {"<row>" + inlineCell("XFD1", "a") + inlineCell({}, "b") + "</row>",
         {},
         "a cell counted on past XFD"},
        {"<row r=\"2147483647\">" + inlineCell({}, "a") + "</row><row>" + inlineCell({}, "b") + "</row>",
         {},
         "a row at the largest int and one counted on"},
        {"<row r=\"99999999999999999999999\">" + inlineCell({}, "a") + "</row>",
         {},
         "a row number no int holds"},
        {"<row r=\"1048577\">" + inlineCell({}, "a") + "</row>", {}, "a row one past the last"},
        {"<row r=\"1048576\">" + inlineCell({}, "a") + "</row><row>" + inlineCell({}, "b") + "</row>",
         {},
         "a row counted on past the last"},
        {"<row>" + inlineCell("A1048577", "a") + "</row>", {}, "a cell reference one row past the last"},
        {"<row r=\"1048576\">" + inlineCell("XFD1048576", "z") + "</row>", {"z"}, "the last cell of a sheet"},
        {"<row r=\"3\">" + inlineCell("C3", "a") + inlineCell({}, "b") + "</row><row>" + inlineCell({}, "c") +
             "</row>",
         {"-|-|a|b", "c|-|-|-"},
         "rows and cells counted on inside the sheet"},
    };
    TempDir dir;
    const QString path = dir.filePath("Blad.xlsx");
    for (const auto &c : cases) {
        ASSERT_TRUE(test::WriteXlsxSheet(path, sheetOfRows(c.rows))) << c.name;
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        const ResourceUse use;
        const bool read = ReadSpreadsheet(path, false, *memory, &error);
        EXPECT_LT(use.cpuMs(), 1000) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 50) << c.name;
        EXPECT_EQ(read, !c.read.isEmpty()) << c.name << ": " << error.toStdString();
        if (read == c.read.isEmpty())
            continue;
        if (!read) {
            EXPECT_TRUE(error.contains(path) && error.contains("Blad1") && error.contains("skadat"))
                << c.name << ": " << error.toStdString();
            EXPECT_TRUE(memory->database().tables().isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(memory->database().tables(), QStringList({"Blad1"})) << c.name;
        EXPECT_EQ(storedRowTexts(*memory, "Blad1"), c.read) << c.name;
    }
}

// Rows were made as wide as the sheet's span before anything was checked.
// A row now reaches its own last cell, and a sheet as wide as the import
// can store still reads, with its far column in place.
TEST(SheetPositions, ARowIsAsLongAsItsLastCell)
{
    const int limit = ImportColumnLimit();
    QByteArray last;
    for (int n = limit; n > 0; n = (n - 1) / 26)
        last.prepend(char('A' + (n - 1) % 26));
    QByteArray rows = "<row>" + inlineCell("A1", "Nr") + inlineCell(last + "1", "Sist") + "</row>";
    for (int r = 2; r <= 1001; ++r)
        rows += "<row>" + inlineCell("A" + QByteArray::number(r), QByteArray::number(r)) + "</row>";
    TempDir dir;
    const QString path = dir.filePath("Lang.xlsx");
    ASSERT_TRUE(test::WriteXlsxSheet(path, sheetOfRows(rows)));
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    const ResourceUse use;
    ASSERT_TRUE(ReadSpreadsheet(path, true, *memory, &error)) << error.toStdString();
    EXPECT_LT(use.cpuMs(), 2000);
    EXPECT_LT(use.peakGrowthMb(), 50);
    const QSqlRecord columns = memory->database().record("Blad1");
    ASSERT_EQ(columns.count(), limit);
    EXPECT_EQ(columns.fieldName(0), "Nr");
    EXPECT_EQ(columns.fieldName(limit - 1), "Sist");
    QSqlQuery q(memory->database());
    ASSERT_TRUE(q.exec("SELECT COUNT(*), MIN(Nr), MAX(CAST(Nr AS INTEGER)), COUNT(Sist) FROM Blad1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1000);
    EXPECT_EQ(q.value(2).toInt(), 1001);
    EXPECT_EQ(q.value(3).toInt(), 0);
}

// Fields of no width made each record one byte long, so the check of the
// record count passed while each record became a row of every field (84 KB
// took 1.3 GB and imported). A dBASE field is a byte wide at least.
TEST(DBaseFields, AFieldOfNoWidthIsRefusedAsDamaged)
{
    QList<int> noWidths;
    for (int f = 0; f < 2000; ++f)
        noWidths << 0;
    const struct
    {
        QByteArray bytes;
        bool read;
        const char *name;
    } cases[] = {
        {dbaseOfWidths({0}, 1), false, "one field of no width"},
        {dbaseOfWidths({3, 0, 2}, 2), false, "a field of no width between sound ones"},
        {dbaseOfWidths(noWidths, 20000), false, "2000 fields of no width in 20000 records of one byte"},
        {dbaseOfWidths({1, 3, 2}, 2), true, "fields one byte wide and more"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        const QString path = dir.write("Tom.dbf", c.bytes);
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        const ResourceUse use;
        const bool read = ReadDBaseTable(path, *memory, &error);
        const StoredTable table = ReadStoredTable(*memory, "Tom");
        EXPECT_LT(use.cpuMs(), 1000) << c.name;
        EXPECT_LT(use.peakGrowthMb(), 50) << c.name;
        EXPECT_EQ(read, c.read) << c.name << ": " << error.toStdString();
        if (read != c.read)
            continue;
        if (!read) {
            EXPECT_TRUE(error.contains(path) && error.contains("skadad") && error.contains("0 byte"))
                << c.name << ": " << error.toStdString();
            EXPECT_FALSE(table.exists) << c.name;
            continue;
        }
        EXPECT_EQ(table.columns, QStringList({"F1", "F2", "F3"}));
        ASSERT_EQ(table.rows.size(), 2u);
        EXPECT_EQ(table.rows[1], QVariantList({"x", "xxx", "xx"}));
    }
}
