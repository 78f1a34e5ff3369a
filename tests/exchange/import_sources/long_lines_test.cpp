// A text file's line is bounded only by what it holds: a line of long
// fields, or a header of long names, costs about its own text while it is
// stored, and reads back as the file holds it. Each case runs in a process
// of its own, so that the process's peak is the case's; SQLite's own peak
// is measured too.
#include "exchange/import_sources/import_source.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::ResourceUse;
using vantix::test::TempDir;

namespace {

// A line of a text file: its fields by their places.
struct TextLine
{
    int fields;
    std::function<QString(int)> field;
};

// Writes the lines tab-delimited, a field at a time, so that the test holds
// no line whole before the store takes it; empty when it could not.
QString writeTextLines(const TempDir &dir, const QString &name, const std::vector<TextLine> &lines)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    bool written = true;
    for (const TextLine &line : lines) {
        for (int i = 0; i < line.fields; ++i)
            written = written && file.write((i > 0 ? "\t" : "") + line.field(i).toUtf8()) > 0;
        written = written && file.write("\n") == 1;
    }
    return written && file.flush() ? path : QString();
}

// Text as long as length: its place and letters of two, three and four
// UTF-8 bytes, then the filler.
QString placeText(const QString &prefix, int place, int length, QChar filler)
{
    const QString text =
        prefix + QString::number(place) + QStringLiteral("\u00e5\u20ac") + QString::fromUcs4(U"\U0001F600");
    return text + QString(length - text.size(), filler);
}

// What storing a source cost: the process's peak growth and SQLite's own.
struct StoringCost
{
    qint64 processMb = 0;
    qint64 sqliteMb = 0;
};

std::unique_ptr<ImportSource> connectMeasured(const QString &path, StoringCost *cost, SourceError *error)
{
    sqlite3_memory_highwater(1);
    const qint64 before = sqlite3_memory_used();
    const ResourceUse use;
    auto source =
        ImportSource::Connect(path, {}, {}, QStringLiteral("FieldNamesIncluded=1\tDelimiter=Tab"), error);
    cost->processMb = use.peakGrowthMb();
    cost->sqliteMb = (sqlite3_memory_highwater(0) - before) / (1024 * 1024);
    return source;
}

// A line of 2,000 fields of 5,000 characters (10 MB as UTF-8, 20 MB as the
// program holds text) was held as UTF-16 while SQLite made a UTF-8 copy of
// each value at twice its UTF-16 bytes. Now the values go to SQLite as
// UTF-8, each as soon as its UTF-16 goes.
TEST(LongLines, ALineOfLongFieldsCostsAboutItsTextAndReadsBackWhole)
{
    constexpr int kFields = 2000;
    auto value = [](int place) { return placeText({}, place, 5000, QLatin1Char('x')); };
    TempDir dir;
    const QString path = writeTextLines(
        dir, "Lång rad.txt",
        {{kFields, [](int place) { return QStringLiteral("K%1").arg(place); }}, {kFields, value}});
    ASSERT_FALSE(path.isEmpty());
    SourceError error;
    StoringCost cost;
    auto source = connectMeasured(path, &cost, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    std::printf("A line of 2,000 fields of 5,000 characters: the process %lld MB, SQLite %lld MiB\n",
                cost.processMb, cost.sqliteMb);
    EXPECT_LT(cost.sqliteMb, 36);
    EXPECT_LT(cost.processMb, 50);

    ASSERT_TRUE(source->openQuery("SELECT * FROM [Lång rad.txt]", &error)) << error.text.toStdString();
    QSqlQuery &q = *source->query();
    ASSERT_EQ(q.record().count(), kFields);
    ASSERT_TRUE(q.next());
    int equal = 0;
    for (int i = 0; i < kFields; ++i)
        equal += q.value(i).toString() == value(i) ? 1 : 0;
    EXPECT_EQ(equal, kFields);
    EXPECT_FALSE(q.next());
}

// A first line of 500 names of 10,000 characters (5 MB as UTF-8) was copied
// into every statement that made or filled the table, and SQLite parsed a
// definition given as UTF-16. Now the store's statements name the columns
// by their places, and the names are written once, as UTF-8, into the
// finished table's definition.
TEST(LongLines, AHeaderOfLongNamesCostsAboutItsTextAndNamesTheColumns)
{
    constexpr int kNames = 500;
    auto name = [](int place) { return placeText(QStringLiteral("Namn "), place, 10000, QLatin1Char('n')); };
    TempDir dir;
    const QString path = writeTextLines(
        dir, "Långa namn.txt", {{kNames, name}, {kNames, [](int place) { return QString::number(place); }}});
    ASSERT_FALSE(path.isEmpty());
    SourceError error;
    StoringCost cost;
    auto source = connectMeasured(path, &cost, &error);
    ASSERT_TRUE(source) << error.text.toStdString();
    std::printf("A header of 500 names of 10,000 characters: the process %lld MB, SQLite %lld MiB\n",
                cost.processMb, cost.sqliteMb);
    EXPECT_LT(cost.sqliteMb, 36);
    EXPECT_LT(cost.processMb, 50);

    ASSERT_TRUE(source->openQuery("SELECT * FROM [Långa namn.txt]", &error)) << error.text.toStdString();
    QSqlQuery &q = *source->query();
    ASSERT_EQ(q.record().count(), kNames);
    int equal = 0;
    for (int i = 0; i < kNames; ++i)
        equal += q.record().fieldName(i) == name(i) ? 1 : 0;
    EXPECT_EQ(equal, kNames);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(kNames - 1).toString(), QString::number(kNames - 1));
}

} // namespace
