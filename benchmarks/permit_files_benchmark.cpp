// Permit files of awkward shapes, read and cut as the application import
// reads and cuts them; printed as markdown tables:
//
//   QT_QPA_PLATFORM=offscreen build/benchmarks/bench_permit_files
//
// 1. XML files whose first record nests past the limit (257 levels up to
//    1,000,000): refused or not, the time and the peak memory of the
//    refusal, and, through the import run into a new SQLite card database
//    (the file's first application a plain one), the applications stored
//    and whether the file was left byte for byte.
// 2. One record of 4,000 and of 40,000 fields (a text line) or elements
//    (XML) beside a small one: the read, and the cut that takes the small
//    one out (its re-read of the wide one included), each the median of 21
//    runs, the two sizes alternating, each from a trimmed heap and cold
//    caches, in processor time of the thread (which other work on a loaded
//    machine does not stretch as it does the wall time, also shown), and
//    the peak memory of each in a run before; the ratios of 40,000 to
//    4,000 and the cut file's size against the original.
// 3. A text file of 10,000 applications in UTF-8, UTF-8 with its mark and
//    UTF-16 of either byte order with its mark: the read, and the cut that
//    takes every other application out (its re-read of the rest included),
//    measured as in 2, each against UTF-8's (UTF-16 is to stay within 1.2x
//    in time and peak memory).

#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace vantix;
using namespace vantix::exchange;

namespace {

const QString kSemi = QStringLiteral("FieldDelimiter=Semi\tFieldNames=0");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Each timed step starts as an import's read does, once: the heap trimmed
// and the caches holding nothing of the file (64 MB written over them), so
// that a small file does not run from the caches its last run filled.
void startCold()
{
    static std::vector<char> sweep(64 << 20);
    malloc_trim(0);
    static char round = 0;
    std::fill(sweep.begin(), sweep.end(), ++round);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A plain application first, then one whose element nests to the level.
QByteArray nestedFile(int levels)
{
    const int between = std::max(0, levels - 3);
    return "<R>\n  <A><ClientName>Ann</ClientName></A>\n  <A><ClientName>Bo</ClientName>" +
           QByteArray("<D>").repeated(between) + "<ValidTo>inget datum</ValidTo>" +
           QByteArray("</D>").repeated(between) + "</A>\n</R>\n";
}

int storedRows(database::DbConnection &connection)
{
    QSqlQuery query(connection.database());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\""));
    return query.next() ? query.value(0).toInt() : -1;
}

void nesting(const test::TempDir &dir)
{
    test::TestDatabase db(test::Engine::Sqlite);
    ScriptedMessages messages;
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    card.databaseName = db.setting;
    if (!db.skipReason().isEmpty() || !card.OpenCardDatabase(false)) {
        std::printf("no card database: %s\n", qPrintable(db.skipReason()));
        return;
    }
    std::printf("| levels | file | refused | read ms | read peak +KB | run: applications stored | file left as it was |\n"
                "|---:|---:|---|---:|---:|---:|---|\n");
    for (const int levels : {256, 257, 4200, 100000, 1000000}) {
        const QString name = QStringLiteral("deep%1.xml").arg(levels);
        const QString path = dir.filePath(name);
        const QByteArray bytes = nestedFile(levels);
        writeAll(path, bytes);
        qint64 peak = 0;
        QElapsedTimer clock;
        ImportFileRecords read;
        {
            test::PeakFromHere from;
            clock.start();
            read = ParseImportFile(path, kSemi);
            peak = from.growthKb();
        }
        const double readMs = clock.nsecsElapsed() / 1e6;
        const bool refused = read.error.contains(QStringLiteral("nivåer"));
        read = {};
        const int before = storedRows(*card.connection());
        messages.answer(IdNo);
        ImportPermitFileList({name}, dir.path(), kSemi, *card.connection(), NewCardRules{});
        const int stored = storedRows(*card.connection()) - before;
        std::printf("| %d | %.1f KB | %s | %.2f | %lld | %d | %s |\n", levels, bytes.size() / 1024.0,
                    refused ? "yes" : "no", readMs, static_cast<long long>(peak), stored,
                    readAll(path) == bytes ? "yes" : "no");
    }
}

struct Cost
{
    double readMs = 0;
    double cutMs = 0;
    double readWallMs = 0;
    double cutWallMs = 0;
    qint64 readPeakKb = 0;
    qint64 cutPeakKb = 0;
    qsizetype before = 0;
    qsizetype after = 0;
    bool ok = false;
};

QByteArray wideFile(bool xml, int fields)
{
    QByteArray wide;
    for (int i = 1; i <= fields; ++i) {
        const QByteArray n = QByteArray::number(i);
        wide += xml ? "<Field" + n + ">value " + n + "</Field" + n + ">" : "Field" + n + "=value " + n + ";";
    }
    if (xml)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n  <A><ClientName>Ann</ClientName></A>\n  <A>" + wide +
               "</A>\n</R>\n";
    wide.chop(1);
    return "ClientName=Ann\r\n" + wide + "\r\n";
}

// The times of a file's runs: the read's and the cut's, in processor time
// of the thread and on the wall clock.
struct RunTimes
{
    std::vector<double> reads, cuts, readWalls, cutWalls;
};

// The file read and the records taken cut out of it, as an import does.
// Run 0 measures the peak memory of each step from a trimmed heap; the
// others the time. True when the cut was made.
bool readAndCut(const QString &path, const QList<int> &taken, int run, Cost &cost, RunTimes &times,
                ImportFileRecords &read, QString &error)
{
    if (run == 0) {
        {
            test::PeakFromHere from;
            read = ParseImportFile(path, kSemi);
            cost.readPeakKb = from.growthKb();
        }
        test::PeakFromHere from;
        const bool cut = RemoveImportRecords(path, kSemi, read, taken, &error);
        cost.cutPeakKb = from.growthKb();
        return cut;
    }
    startCold();
    QElapsedTimer clock;
    clock.start();
    double cpu = threadCpuMs();
    read = ParseImportFile(path, kSemi);
    times.reads.push_back(threadCpuMs() - cpu);
    times.readWalls.push_back(clock.nsecsElapsed() / 1e6);
    startCold();
    clock.start();
    cpu = threadCpuMs();
    const bool cut = RemoveImportRecords(path, kSemi, read, taken, &error);
    times.cuts.push_back(threadCpuMs() - cpu);
    times.cutWalls.push_back(clock.nsecsElapsed() / 1e6);
    return cut;
}

// The file's cost after a run: its size and the medians of the runs so far.
void keepCost(Cost &cost, const QString &path, const RunTimes &times)
{
    cost.after = readAll(path).size();
    cost.readMs = times.reads.empty() ? 0 : median(times.reads);
    cost.cutMs = times.cuts.empty() ? 0 : median(times.cuts);
    cost.readWallMs = times.readWalls.empty() ? 0 : median(times.readWalls);
    cost.cutWallMs = times.cutWalls.empty() ? 0 : median(times.cutWalls);
}

// One size of wide file and what its runs measured.
struct Wide
{
    bool xml = false;
    int fields = 0;
    QString path;
    QByteArray bytes;
    Cost cost;
    RunTimes times;
};

Wide wideOf(const test::TempDir &dir, bool xml, int fields)
{
    Wide wide;
    wide.xml = xml;
    wide.fields = fields;
    wide.path = dir.filePath(QStringLiteral("wide%1.%2").arg(fields).arg(xml ? "xml" : "txt"));
    wide.bytes = wideFile(xml, fields);
    wide.cost.before = wide.bytes.size();
    wide.cost.ok = true;
    return wide;
}

void runWide(Wide &wide, int run)
{
    writeAll(wide.path, wide.bytes);
    ImportFileRecords read;
    QString error;
    Cost &cost = wide.cost;
    const bool cut = readAndCut(wide.path, {0}, run, cost, wide.times, read, error);
    // The small record taken out, with the white space before it.
    QByteArray rest = wide.bytes;
    if (wide.xml) {
        const QByteArray small = "\n  <A><ClientName>Ann</ClientName></A>";
        rest.remove(rest.indexOf(small), small.size());
    } else {
        rest.remove(0, rest.indexOf('\n') + 1);
    }
    const bool ok = read.ok() && read.records.size() == 2 &&
                    read.records[1].count(QLatin1Char('\t')) + 1 == wide.fields && cut && readAll(wide.path) == rest;
    if (!ok)
        std::fprintf(stderr, "%s %d: %s %s\n", wide.xml ? "xml" : "text", wide.fields, qPrintable(read.error),
                     qPrintable(error));
    cost.ok = cost.ok && ok;
    keepCost(cost, wide.path, wide.times);
}

void width(const test::TempDir &dir)
{
    std::printf("\n| file | fields | size | read ms (wall) | cut ms (wall) | read peak +KB | cut peak +KB | cut size | "
                "read and cut |\n|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const bool xml : {false, true}) {
        // The sizes alternate, so that both meet the same load of the
        // machine.
        Wide smallFile = wideOf(dir, xml, 4000);
        Wide largeFile = wideOf(dir, xml, 40000);
        for (int run = 0; run <= 21; ++run) {
            runWide(smallFile, run);
            runWide(largeFile, run);
        }
        const Cost &small = smallFile.cost;
        const Cost &large = largeFile.cost;
        for (const auto &[fields, cost] : {std::pair{4000, small}, std::pair{40000, large}})
            std::printf("| %s | %d | %lld | %.1f (%.1f) | %.1f (%.1f) | %lld | %lld | %lld (%.4f of it) | %s |\n",
                        xml ? "XML" : "text", fields, static_cast<long long>(cost.before), cost.readMs,
                        cost.readWallMs, cost.cutMs, cost.cutWallMs, static_cast<long long>(cost.readPeakKb),
                        static_cast<long long>(cost.cutPeakKb), static_cast<long long>(cost.after),
                        double(cost.after) / double(cost.before), cost.ok ? "as expected" : "NOT as expected");
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("| %s 40,000 / 4,000 | | %.2fx | %.2fx (%.2fx) | %.2fx (%.2fx) | %.2fx | %.2fx | | |\n",
                    xml ? "XML" : "text", ratio(double(large.before), double(small.before)),
                    ratio(large.readMs, small.readMs), ratio(large.readWallMs, small.readWallMs),
                    ratio(large.cutMs, small.cutMs), ratio(large.cutWallMs, small.cutWallMs),
                    ratio(double(large.readPeakKb), double(small.readPeakKb)),
                    ratio(double(large.cutPeakKb), double(small.cutPeakKb)));
    }
}

// The applications of a permit text file, with Swedish letters in each.
QString applications(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("ClientName=Åsa Öberg %1;Field1=Avd %2;Field2=Storgatan %2;Field3=Umeå;"
                               "Field4=Ärende %1\r\n")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(i % 50);
    return text;
}

// The lines of the text with the odd ones (the 2nd, the 4th ...) kept.
QString everyOtherLine(const QString &text)
{
    QString kept;
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); i += 2)
        kept += lines[i] + QStringLiteral("\r\n");
    return kept;
}

struct Encoded
{
    const char *name;
    QByteArray (*encode)(const QString &text);
};

QByteArray utf16Bytes(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    bytes.reserve(2 + 2 * text.size());
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// One encoding's file and what its runs measured.
struct EncodedRuns
{
    const char *name = "";
    QString path;
    QByteArray bytes;
    QByteArray rest; // the file after the cut
    Cost cost;
    RunTimes times;
};

void runEncoded(EncodedRuns &file, const QList<int> &taken, int applications, int run)
{
    writeAll(file.path, file.bytes);
    ImportFileRecords read;
    QString error;
    Cost &cost = file.cost;
    const bool cut = readAndCut(file.path, taken, run, cost, file.times, read, error);
    const bool ok = read.ok() && read.records.size() == applications &&
                    read.records.first().startsWith(QStringLiteral("ClientName=Åsa Öberg 00001\t")) && cut &&
                    readAll(file.path) == file.rest;
    if (!ok)
        std::fprintf(stderr, "%s: %s %s\n", file.name, qPrintable(read.error), qPrintable(error));
    cost.ok = cost.ok && ok;
    keepCost(cost, file.path, file.times);
}

void encodings(const test::TempDir &dir)
{
    constexpr int kApplications = 10000;
    const QString text = applications(kApplications);
    const QString rest = everyOtherLine(text);
    QList<int> taken;
    for (int i = 0; i < kApplications; i += 2)
        taken << i;
    const Encoded kinds[] = {
        {"UTF-8", [](const QString &t) { return t.toUtf8(); }},
        {"UTF-8 with its mark", [](const QString &t) { return "\xEF\xBB\xBF" + t.toUtf8(); }},
        {"UTF-16 LE", [](const QString &t) { return utf16Bytes(t, false); }},
        {"UTF-16 BE", [](const QString &t) { return utf16Bytes(t, true); }},
    };
    std::vector<EncodedRuns> files;
    for (const Encoded &kind : kinds) {
        EncodedRuns file;
        file.name = kind.name;
        file.path = dir.filePath(QStringLiteral("apps%1.txt").arg(files.size()));
        file.bytes = kind.encode(text);
        file.rest = kind.encode(rest);
        file.cost.before = file.bytes.size();
        file.cost.ok = true;
        files.push_back(std::move(file));
    }
    // The encodings alternate, so that each meets the same load.
    for (int run = 0; run <= 21; ++run)
        for (EncodedRuns &file : files)
            runEncoded(file, taken, kApplications, run);
    std::printf("\n| 10,000 applications | size | read ms (wall) | cut ms (wall) | read peak +KB | cut peak +KB | "
                "read / UTF-8 | cut / UTF-8 | read peak / UTF-8 | cut peak / UTF-8 | read and cut |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    const Cost &base = files.front().cost;
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    for (const EncodedRuns &file : files) {
        const Cost &cost = file.cost;
        std::printf("| %s | %lld | %.1f (%.1f) | %.1f (%.1f) | %lld | %lld | %.2fx | %.2fx | %.2fx | %.2fx | %s |\n",
                    file.name, static_cast<long long>(cost.before), cost.readMs, cost.readWallMs, cost.cutMs,
                    cost.cutWallMs, static_cast<long long>(cost.readPeakKb), static_cast<long long>(cost.cutPeakKb),
                    ratio(cost.readMs, base.readMs), ratio(cost.cutMs, base.cutMs),
                    ratio(double(cost.readPeakKb), double(base.readPeakKb)),
                    ratio(double(cost.cutPeakKb), double(base.cutPeakKb)),
                    cost.ok ? "as expected" : "NOT as expected");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::TempDir dir;
    nesting(dir);
    width(dir);
    encodings(dir);
    return 0;
}
