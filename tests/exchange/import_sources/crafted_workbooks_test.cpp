// Workbooks whose size on disk says little about what reading them cost, as
// the wizard opens them: a sheet part unpacked whole and a text run held
// whole, elements nested without end, rows as wide as the sheet, cells of
// the .xls library bought by padding or by records of distinct cells, dates
// it counted day by day. Each
// is read at a cost that follows what it holds, or refused with a message
// that names the file.
#include "exchange/import_sources/import_source.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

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
    const struct
    {
        const char *file;
        const char *refusal; // nullptr: read
        const Read *read = nullptr;
    } cases[] = {
        // 2,000 rows with a cell in column A and one in BXX (the 2,000th):
        // each row was built as a list of 2,000 values (130 MB, 2 s).
        {"cells-in-a-and-bxx-on-2000-rows.xlsx", nullptr, &sparse},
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
            EXPECT_LT(use.elapsedMs(), 3000) << header;
            EXPECT_LT(use.peakGrowthMb(), 100) << header;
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

} // namespace
