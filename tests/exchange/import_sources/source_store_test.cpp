// The store that takes a source's rows as a reader reads them: rows keep
// their order, and a table that is not finished leaves no trace.
#include "database/connection/db_connection.h"
#include "exchange/import_sources/import_source.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "exchange/import_sources/spreadsheet_source.h"
#include "exchange/import_sources/text_source.h"
#include "tests/common/corpus_file.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/import_sources/stored_table.h"
#include "tests/exchange/import_sources/xlsx_builder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <climits>
#include <map>
#include <random>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ReadStoredTable;
using vantix::test::ResourceUse;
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

// Rows as wide as the import can store among narrower ones: the widest
// meet the others with a statement that could not name the row number and
// every column at once. A few rows are held and stored in one table when
// finished; among thousands of narrow ones they go to tables of their
// widths, which meet when the table is finished.
TEST(SourceStore, RowsAsWideAsTheImportCanStoreMeetNarrowerOnes)
{
    for (const int narrow : {0, 5000}) {
        SCOPED_TRACE(narrow);
        QString error;
        const auto memory = OpenPrivateStore(&error);
        ASSERT_TRUE(memory) << error.toStdString();
        const int limit = ImportColumnLimit();
        SourceTableStore store(*memory);
        ASSERT_TRUE(store.begin("Bred", {}, &error)) << error.toStdString();
        ASSERT_TRUE(store.add({"a1"}, &error)) << error.toStdString();
        ASSERT_TRUE(store.add({"b1", "b2", "b3"}, &error)) << error.toStdString();
        ASSERT_TRUE(store.add(cells({{0, "c1"}, {limit - 1, "cz"}}), &error)) << error.toStdString();
        ASSERT_TRUE(store.add({"d1"}, &error)) << error.toStdString();
        for (int r = 0; r < narrow; ++r)
            ASSERT_TRUE(store.add({"e1"}, &error)) << error.toStdString();
        ASSERT_TRUE(store.finish(limit, &error)) << error.toStdString();
        const auto table = ReadStoredTable(*memory, "Bred");
        ASSERT_EQ(table.columns.size(), limit);
        EXPECT_EQ(table.columns.last(), QStringLiteral("F%1").arg(limit));
        QStringList ends;
        for (const QVariantList &row : table.rows)
            ends << row.first().toString() + "|" + row[2].toString() + "|" + row.last().toString();
        EXPECT_EQ(ends.mid(0, 4), QStringList({"a1||", "b1|b3|", "c1||cz", "d1||"}));
        EXPECT_EQ(ends.size(), 4 + narrow);
        EXPECT_EQ(ends.mid(4).count("e1||"), narrow);
        EXPECT_EQ(memory->database().tables(), QStringList({"Bred"}));
    }
}

// Rows of every width, narrow ones mostly and some as wide as the import
// can store, come back in their order with their values in their columns.
TEST(SourceStore, RowsOfEveryWidthComeBackInTheirOrder)
{
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    const int limit = ImportColumnLimit();
    std::vector<std::map<qsizetype, QString>> expected;
    std::mt19937 random(7);
    SourceTableStore store(*memory);
    ASSERT_TRUE(store.begin("Blandat", {"A", "B"}, &error)) << error.toStdString();
    for (int r = 0; r < 400; ++r) {
        const qsizetype width = random() % 4 == 0 ? 1 + random() % limit : 1 + random() % 12;
        std::map<qsizetype, QString> values;
        for (int v = int(random() % 4); v >= 0; --v)
            values[qsizetype(random() % width)] = QStringLiteral("%1:%2").arg(r).arg(v);
        SourceCells row;
        for (const auto &[column, value] : values) {
            row.columns.push_back(column);
            row.values << value;
        }
        expected.push_back(values);
        ASSERT_TRUE(store.add(row, &error)) << r << ": " << error.toStdString();
    }
    ASSERT_TRUE(store.finish(2, &error)) << error.toStdString();
    const auto table = ReadStoredTable(*memory, "Blandat");
    ASSERT_EQ(table.rows.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        std::map<qsizetype, QString> stored;
        for (qsizetype c = 0; c < table.rows[r].size(); ++c)
            if (!table.rows[r][c].isNull())
                stored[c] = table.rows[r][c].toString();
        EXPECT_EQ(stored, expected[r]) << r;
    }
    EXPECT_EQ(memory->database().tables(), QStringList({"Blandat"}));
}

// A sheet whose rows come in any order, some stated more than once, comes
// back in the order of its rows, each row with the values of every place it
// was stated (the later one's where both have one).
TEST(SourceStore, SheetRowsInAnyOrderComeBackInTheSheetsOrder)
{
    std::mt19937 random(11);
    std::map<int, std::map<int, QByteArray>> expected;
    int firstColumn = INT_MAX;
    QByteArray rows;
    for (int element = 0; element < 300; ++element) {
        const int row = 1 + int(random() % 60);
        rows += "<row r=\"" + QByteArray::number(row) + "\">";
        for (int c = int(random() % 3); c >= 0; --c) {
            const int column = 1 + int(random() % 30);
            const QByteArray text = QByteArray::number(element) + ":" + QByteArray::number(c);
            rows += test::XlsxInlineCell(QByteArray(1, char('A' + column % 26)).prepend(column >= 26 ? "A" : "") +
                                             QByteArray::number(row),
                                         text);
            expected[row][column] = text;
            firstColumn = std::min(firstColumn, column);
        }
        rows += "</row>";
    }
    TempDir dir;
    const QString path = dir.filePath("Oordning.xlsx");
    ASSERT_TRUE(test::WriteXlsxSheet(path, "<sheetData>" + rows + "</sheetData>"));
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    ASSERT_TRUE(ReadSpreadsheet(path, false, *memory, &error)) << error.toStdString();
    const auto table = ReadStoredTable(*memory, "Blad1");
    ASSERT_EQ(table.rows.size(), expected.size());
    auto stored = table.rows.begin();
    for (const auto &[row, values] : expected) {
        std::map<int, QByteArray> got;
        for (qsizetype c = 0; c < stored->size(); ++c)
            if (!(*stored)[c].isNull())
                got[int(c) + firstColumn] = (*stored)[c].toString().toUtf8();
        EXPECT_EQ(got, values) << row;
        ++stored;
    }
    EXPECT_EQ(memory->database().tables(), QStringList({"Blad1"}));
}

// A table that fails midway (here the database is full) is taken back
// whole: neither it nor its parts are left, and a table of its name that
// was there before is as it was.
TEST(SourceStore, AFailureMidwayLeavesTheTableThatWasThereAsItWas)
{
    QString error;
    const auto memory = OpenPrivateStore(&error);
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
    const auto memory = OpenPrivateStore(&error);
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

// A name that SQLite cannot keep, in the first columns or past the width of
// every row (where the table is widened at the end), refuses the file before
// the source is connected, in the program's words naming the file and the
// column. Names it keeps are stored as they are, and every query runs.
TEST(SourceStore, NamesTheStoreCannotKeepRefuseTheFileBeforeItIsConnected)
{
    const QByteArray pastTheRows = vantix::test::CorpusFile(
        QStringLiteral("import_text/nul-in-a-header-name-past-the-first-rows-width.txt"));
    ASSERT_FALSE(pastTheRows.isEmpty());
    static constexpr char inTheRows[] = "Nr\tNa\0mn\tOrt\r\n1\tBo\tUmeå\r\n2\tAli\tLund\r\n";
    struct Case
    {
        const char *file;
        QByteArray bytes;
        QStringList told; // empty: the file is read
    };
    const std::vector<Case> cases = {
        {"Personer.txt", pastTheRows, {"Personer.txt", "kolumn 4", "\"E\uFFFDpost\"", "U+0000"}},
        {"Personer.txt",
         QByteArray(inTheRows, sizeof inTheRows - 1),
         {"Personer.txt", "kolumn 2", "\"Na\uFFFDmn\"", "U+0000"}},
        {"sqlite_personer.txt", "Nr\tNamn\r\n1\tBo\r\n", {"sqlite_personer.txt", "\"sqlite_\""}},
        {"Personer.txt", "Nr\tOrt [x]\tNamn \xF0\x9F\x98\x80\tsqlite_x\r\n1\tUmeå\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const QString path = dir.write(QString::fromLatin1(c.file), c.bytes);
        SourceError error;
        const auto source =
            ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=1\tDelimiter=Tab", &error);
        if (!c.told.isEmpty()) {
            EXPECT_FALSE(source);
            for (const QString &part : c.told)
                EXPECT_TRUE(error.text.contains(part)) << error.text.toStdString();
            for (const char *databaseText : {"token", "malformed", "reserved", "statement"})
                EXPECT_FALSE(error.text.contains(databaseText)) << error.text.toStdString();
            continue;
        }
        ASSERT_TRUE(source) << error.text.toStdString();
        ASSERT_TRUE(source->openQuery(QStringLiteral("select * from [%1]").arg(c.file), &error))
            << error.text.toStdString();
        QStringList columns;
        for (int i = 0; i < source->query()->record().count(); ++i)
            columns << source->query()->record().fieldName(i);
        EXPECT_EQ(columns, QStringList({"Nr", "Ort [x]", QStringLiteral("Namn \U0001F600"), "sqlite_x"}));
        EXPECT_EQ(source->rowCount(), 1);
        ASSERT_TRUE(source->openQuery(
            QStringLiteral("select \"Ort [x]\", \"Namn \U0001F600\", \"sqlite_x\" from \"%1\"").arg(c.file),
            &error))
            << error.text.toStdString();
        ASSERT_TRUE(source->query()->next());
        EXPECT_EQ(source->query()->value(0).toString(), "Umeå");
        EXPECT_TRUE(source->query()->value(1).isNull());
    }
}

// A name the store cannot keep is told by its first 100 characters and
// "…", looked through once: a header of 160,000 NULs took 15 seconds to be
// refused (each NUL looked for from the name's start again), and the
// message quoted every one of them.
TEST(SourceStore, ALongNameItCannotKeepIsToldAtOnceByItsBeginning)
{
    const QString dots = QString(QChar(0x2026));
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"160,000 NULs", "Nr\t" + QByteArray(160000, '\0') + "\r\n1\tx\r\n",
         "\"" + QString(100, QChar::ReplacementCharacter) + dots + "\""},
        {"100,000 letters, then a NUL", "Nr\t" + QByteArray(100000, 'a') + '\0' + "\r\n1\tx\r\n",
         "\"" + QString(100, QLatin1Char('a')) + dots + "\""},
        {"100 characters ending in a NUL", "Nr\t" + QByteArray(99, 'a') + '\0' + "\r\n1\tx\r\n",
         "\"" + QString(99, QLatin1Char('a')) + QChar::ReplacementCharacter + "\""},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("Personer.txt", c.bytes);
        SourceError error;
        const ResourceUse use;
        EXPECT_FALSE(ImportSource::Connect(path, {}, {}, "FieldNamesIncluded=1\tDelimiter=Tab", &error));
        // Processor time: the wait for a core on a loaded machine is not the read's.
        EXPECT_LT(use.cpuMs(), 2000);
        EXPECT_EQ(error.text, QStringLiteral("Personer.txt kan inte importeras: namnet på dess kolumn 2 (%1) "
                                             "innehåller ett tecken som inte kan lagras (U+0000).")
                                  .arg(c.shown));
    }
}

// Names given to the store itself: half of a UTF-16 pair is refused as a
// NUL is, naming the table and the column; a whole pair is kept.
TEST(SourceStore, HalfAPairIsRefusedAndAWholeOneKept)
{
    QString error;
    const auto store = OpenPrivateStore(&error);
    ASSERT_TRUE(store) << error.toStdString();
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    for (const QString &name : {QStringLiteral("A") + high, low + QStringLiteral("B"), low + high}) {
        SourceTableStore table(*store);
        EXPECT_FALSE(table.begin("Blad", {"Nr", name}, &error));
        EXPECT_TRUE(error.contains("Blad kan inte importeras")) << error.toStdString();
        EXPECT_TRUE(error.contains("kolumn 2")) << error.toStdString();
        EXPECT_FALSE(table.isBegun());
    }
    SourceTableStore table(*store);
    ASSERT_TRUE(table.begin("Blad", {"Nr", high + low}, &error)) << error.toStdString();
    ASSERT_TRUE(table.add({"1", "x"}, &error)) << error.toStdString();
    ASSERT_TRUE(table.finish(2, &error)) << error.toStdString();
    const auto stored = ReadStoredTable(*store, "Blad");
    EXPECT_EQ(stored.columns, QStringList({"Nr", high + low}));
    EXPECT_EQ(stored.texts(), QStringList({"1|x"}));
}

} // namespace

// Values are stored as the readers give them, of every kind. Texts went to
// SQLite as UTF-16, which takes a first U+FEFF for a byte-order mark and
// drops it, and a first U+FFFE for the mark of the other byte order, and
// then swaps the bytes of the rest.
TEST(SourceStore, ValuesKeepTheirKindAndEveryCharacter)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        QVariant given;
        QVariant read; // null: NULL
    } cases[] = {
        {QString(QChar(0xFEFF)) + "Anna", QString(QChar(0xFEFF)) + "Anna"},
        // SQLite reads this noncharacter back as U+FFFD.
        {QString(QChar(0xFFFE)) + "Bo", QString(QChar(0xFFFD)) + "Bo"},
        {"Åsa € " + face, "Åsa € " + face},
        {QString(""), QString("")},
        {QString(), QVariant()},
        {QVariant(), QVariant()},
        {7, qint64(7)},
        {qint64(1) << 40, qint64(1) << 40},
        {2.5, 2.5},
        {true, qint64(1)},
        {QByteArray("\0b\xFF", 3), QByteArray("\0b\xFF", 3)},
    };
    QVariantList row;
    for (const auto &c : cases)
        row << c.given;
    QString error;
    const auto memory = OpenPrivateStore(&error);
    ASSERT_TRUE(memory) << error.toStdString();
    SourceTableStore store(*memory);
    ASSERT_TRUE(store.begin("Blad", {}, &error)) << error.toStdString();
    ASSERT_TRUE(store.add(row, &error)) << error.toStdString();
    ASSERT_TRUE(store.finish(row.size(), &error)) << error.toStdString();
    const auto stored = ReadStoredTable(*memory, "Blad");
    ASSERT_EQ(stored.rows.size(), 1u);
    const QVariantList &read = stored.rows.front();
    ASSERT_EQ(read.size(), row.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QVariant &expected = cases[i].read;
        EXPECT_EQ(read[i].isNull(), expected.isNull()) << i;
        if (expected.isNull())
            continue;
        EXPECT_EQ(read[i].typeId(), expected.typeId()) << i;
        EXPECT_EQ(read[i], expected) << i << ": " << read[i].toString().toStdString();
    }
}
