// The store that takes a source's rows as a reader reads them: rows keep
// their places, and a table that is not finished leaves no trace.
#include "database/connection/db_connection.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/text_source.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ReadStoredTable;
using vantix::test::TempDir;

namespace {

SourceCells cells(const std::vector<std::pair<qsizetype, QVariant>> &values)
{
    SourceCells row;
    for (const auto &[column, value] : values) {
        row.columns.push_back(column);
        row.values << value;
    }
    return row;
}

qint64 pragma(database::DbConnection &memory, const QString &sql)
{
    QSqlQuery q(memory.database());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// Rows given at their places come back in the order of the places; a place
// given twice is one row with the values of both, the later one's first.
TEST(SourceStore, RowsComeBackInTheOrderOfTheirPlaces)
{
    QString error;
    const auto memory = OpenMemoryDatabase(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    SourceTableStore store(*memory);
    ASSERT_TRUE(store.begin("Blad", {"A", "B"}, &error)) << error.toStdString();
    ASSERT_TRUE(store.addAt(7, cells({{0, "a7"}, {2, "c7"}}), &error)) << error.toStdString();
    ASSERT_TRUE(store.addAt(3, cells({{1, "b3"}}), &error)) << error.toStdString();
    ASSERT_TRUE(store.addAt(9, cells({{0, "a9"}, {99, "z9"}}), &error)) << error.toStdString();
    ASSERT_TRUE(store.addAt(7, cells({{1, "b7"}, {2, "C7"}}), &error)) << error.toStdString();
    ASSERT_TRUE(store.addAt(5, cells({}), &error)) << error.toStdString();
    ASSERT_TRUE(store.finish(2, &error)) << error.toStdString();
    const auto table = ReadStoredTable(*memory, "Blad");
    ASSERT_EQ(table.columns.size(), 100);
    EXPECT_EQ(table.columns.mid(0, 3), QStringList({"A", "B", "F3"}));
    QStringList firstThree;
    for (const QString &row : table.texts())
        firstThree << row.section('|', 0, 2) + (row.endsWith("|z9") ? "...z9" : "");
    EXPECT_EQ(firstThree, QStringList({"-|b3|-", "-|-|-", "a7|b7|C7", "a9|-|-...z9"}));
    EXPECT_EQ(memory->database().tables(), QStringList({"Blad"}));
}

// Rows as wide as the import can store among narrower ones: the widest
// meet the others with a statement that could not name the row number and
// every column at once.
TEST(SourceStore, RowsAsWideAsTheImportCanStoreMeetNarrowerOnes)
{
    QString error;
    const auto memory = OpenMemoryDatabase(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    const int limit = ImportColumnLimit();
    SourceTableStore store(*memory);
    ASSERT_TRUE(store.begin("Bred", {}, &error)) << error.toStdString();
    ASSERT_TRUE(store.add({"a1"}, &error)) << error.toStdString();
    ASSERT_TRUE(store.add({"b1", "b2", "b3"}, &error)) << error.toStdString();
    ASSERT_TRUE(store.addAt(3, cells({{0, "c1"}, {limit - 1, "cz"}}), &error)) << error.toStdString();
    ASSERT_TRUE(store.add({"d1"}, &error)) << error.toStdString();
    ASSERT_TRUE(store.finish(limit, &error)) << error.toStdString();
    const auto table = ReadStoredTable(*memory, "Bred");
    ASSERT_EQ(table.columns.size(), limit);
    EXPECT_EQ(table.columns.last(), QStringLiteral("F%1").arg(limit));
    QStringList ends;
    for (const QVariantList &row : table.rows)
        ends << row.first().toString() + "|" + row[2].toString() + "|" + row.last().toString();
    EXPECT_EQ(ends, QStringList({"a1||", "b1|b3|", "c1||cz", "d1||"}));
}

// A table that fails midway (here the database is full) is taken back
// whole: neither it nor its parts are left, and a table of its name that
// was there before is as it was.
TEST(SourceStore, AFailureMidwayLeavesTheTableThatWasThereAsItWas)
{
    QString error;
    const auto memory = OpenMemoryDatabase(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    auto store = [&](int rows, qsizetype widest) {
        SourceTableStore table(*memory);
        if (!table.begin("Personer", {"Nr", "Namn"}, &error))
            return false;
        for (int r = 0; r < rows; ++r) {
            QVariantList row;
            for (qsizetype c = 0; c < 1 + r % widest; ++c)
                row << QStringLiteral("%1-%2 %3").arg(r).arg(c).arg(QString(40, 'x'));
            if (!table.add(row, &error))
                return false;
        }
        return table.finish(widest, &error);
    };
    ASSERT_TRUE(store(3, 2)) << error.toStdString();
    const auto before = ReadStoredTable(*memory, "Personer");
    ASSERT_EQ(before.rows.size(), 3u);
    const qint64 pages = pragma(*memory, "PRAGMA page_count");
    ASSERT_GT(pages, 0);
    ASSERT_GE(pragma(*memory, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 40)), pages + 40);

    EXPECT_FALSE(store(5000, 300));
    EXPECT_TRUE(error.contains("Kunde inte läsa in data för Personer")) << error.toStdString();
    EXPECT_EQ(memory->database().tables(), QStringList({"Personer"}));
    const auto after = ReadStoredTable(*memory, "Personer");
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.texts(), before.texts());

    // The database takes the table once it has room.
    pragma(*memory, "PRAGMA max_page_count = 1073741823");
    ASSERT_TRUE(store(5000, 300)) << error.toStdString();
    EXPECT_EQ(ReadStoredTable(*memory, "Personer").rows.size(), 5000u);
    EXPECT_EQ(memory->database().tables(), QStringList({"Personer"}));
}

// A reader that stops before the table is finished leaves nothing.
TEST(SourceStore, ATableNotFinishedLeavesNoTrace)
{
    QString error;
    const auto memory = OpenMemoryDatabase(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    {
        SourceTableStore store(*memory);
        ASSERT_TRUE(store.begin("Blad", {}, &error)) << error.toStdString();
        for (const QVariantList &row :
             {QVariantList{"a"}, QVariantList{"a", "b", "c"}, QVariantList(90, "x")})
            ASSERT_TRUE(store.add(row, &error)) << error.toStdString();
    }
    EXPECT_TRUE(memory->database().tables().isEmpty());

    // A text file whose last line is wider than the import can store: the
    // lines before it were stored, and are taken back.
    TempDir dir;
    const QString path = dir.write("Bred.txt", QByteArray("a\tb\n").repeated(1000) +
                                                   QByteArray(ImportColumnLimit(), '\t') + "\n");
    EXPECT_FALSE(ReadTextSource(path, TextLayoutFromSchema("TabDelimited", "False"), *memory, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Bred.txt har %1 kolumner").arg(ImportColumnLimit() + 1)))
        << error.toStdString();
    EXPECT_TRUE(memory->database().tables().isEmpty());
}

} // namespace
