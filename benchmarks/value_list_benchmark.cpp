// A value list (the filter drop-down's, "Ersätt...", the group lists) over a
// column of distinct values: GetDistinctValues of the card numbers against
// the time its own SELECT DISTINCT takes to be read alone in the same
// process, at 10,000 and 100,000 cards, on SQLite or, when the PG*
// variables name a cluster, on PostgreSQL. Pairs in alternating order; the
// medians, the median of the pairs' ratios, the page faults each made, and
// the time a value at the larger size against the smaller. Freed memory is
// kept as the program keeps it.
// Run by hand, one engine a process, the sizes last (10000 100000 when
// none are given):
//   build/benchmarks/bench_value_list sqlite 7
//   pg_virtualenv -t -v 15 build/benchmarks/bench_value_list postgresql 7
// On a loaded machine the instructions settle it: one pair at one size
// under callgrind, the two calls' inclusive counts side by side:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/benchmarks/bench_value_list sqlite 1 100000
//   callgrind_annotate --inclusive=yes cg.out | grep -E 'GetDistinctValues|ReadAlone'
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/key_list.h"
#include "database/sql/sql_query.h"
#include "platform/memory_reuse.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Size
{
    int cards = 0;
    int values = 0;
    double listMs = 0;  // median of GetDistinctValues
    double readMs = 0;  // median of the statement read alone
    double ratio = 0;   // median of the pairs' ratios
};

// The statement GetDistinctValues runs for an ordered list without a
// condition, read row by row, each value taken. Never inlined, so that
// callgrind counts it apart.
[[gnu::noinline]] int ReadAlone(vantix::database::CardDatabase &card, const QString &column)
{
    auto &c = *card.connection();
    vantix::database::SelectQuery query;
    query.distinct = true;
    query.columns = *c.quotedColumn(QStringLiteral("Data"), column);
    query.from = *c.quotedTable(QStringLiteral("Data"));
    query.orderDistinctBy(card.dataNames().sortColumn(column).value_or(query.columns));
    QSqlQuery q(c.database());
    if (!vantix::database::RunForward(q, query.render(c.dialect()))) {
        std::fprintf(stderr, "query: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    int rows = 0;
    while (q.next())
        rows += q.value(0).isValid() ? 1 : 0;
    return rows;
}

bool Measure(Engine engine, int cards, int pairs, Size &size)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
        return false;
    }
    vantix::database::CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    vantix::bench::CardSetOptions options;
    options.persons = cards;
    options.cards = cards;
    QString error;
    if (!card.OpenCardDatabase(false) || !vantix::bench::GenerateCards(*card.connection(), options, &error)) {
        std::fprintf(stderr, "%s: generating failed: %s\n", name, qPrintable(error));
        return false;
    }
    card.showAllRecords = true;
    if (!card.OpenCardDatabase(true)) {
        std::fprintf(stderr, "%s: open failed\n", name);
        return false;
    }
    QSqlQuery(card.connection()->database()).exec(QStringLiteral("ANALYZE"));
    const QString column = QStringLiteral("CardNumber");
    // Once each untimed: the pages in the engine's cache for both.
    size.values = int(card.GetDistinctValues(column, {}, true).values.size());
    const int read = ReadAlone(card, column);
    if (read != size.values)
        std::fprintf(stderr, "%s: %d values listed, %d rows read\n", name, size.values, read);
    std::vector<double> list, alone, ratios;
    std::vector<double> faults[2];
    for (int pair = 0; pair < pairs; ++pair) {
        double listMs = 0, aloneMs = 0;
        long listFaults = 0, aloneFaults = 0;
        const auto timeList = [&] {
            rusage r0, r1;
            getrusage(RUSAGE_SELF, &r0);
            QElapsedTimer t;
            t.start();
            const auto values = card.GetDistinctValues(column, {}, true);
            listMs = t.nsecsElapsed() / 1e6;
            getrusage(RUSAGE_SELF, &r1);
            listFaults = r1.ru_minflt - r0.ru_minflt;
            if (!values.read)
                std::fprintf(stderr, "%s: %s\n", name, qPrintable(values.reason));
        };
        const auto timeAlone = [&] {
            rusage r0, r1;
            getrusage(RUSAGE_SELF, &r0);
            QElapsedTimer t;
            t.start();
            ReadAlone(card, column);
            aloneMs = t.nsecsElapsed() / 1e6;
            getrusage(RUSAGE_SELF, &r1);
            aloneFaults = r1.ru_minflt - r0.ru_minflt;
        };
        if (pair % 2 == 0) {
            timeList();
            timeAlone();
        } else {
            timeAlone();
            timeList();
        }
        list.push_back(listMs);
        alone.push_back(aloneMs);
        faults[0].push_back(listFaults);
        faults[1].push_back(aloneFaults);
        ratios.push_back(listMs / std::max(aloneMs, 1e-6));
    }
    size.cards = cards;
    size.listMs = Median(list);
    size.readMs = Median(alone);
    size.ratio = Median(ratios);
    std::printf("%s %d cards, %d values: list %.1f ms, its statement read alone %.1f ms, median ratio of %d pairs "
                "%.2f (pairs %.2f-%.2f); page faults %.0f and %.0f\n",
                name, cards, size.values, size.listMs, size.readMs, pairs, size.ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                Median(faults[0]), Median(faults[1]));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program keeps freed memory: without it every list of 100,000
    // values faults its pages in again.
    vantix::platform::KeepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Engine engine = argc > 1 && qstrcmp(argv[1], "postgresql") == 0 ? Engine::PostgreSql : Engine::Sqlite;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {10000, 100000};
    std::vector<Size> measured(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        if (!Measure(engine, sizes[i], pairs, measured[i]))
            return 1;
    if (measured.size() < 2)
        return 0;
    const Size &small = measured.front();
    const Size &large = measured.back();
    const double perSmall = small.listMs / std::max(1, small.values);
    const double perLarge = large.listMs / std::max(1, large.values);
    std::printf("a value at %d: %.3f us, at %d: %.3f us, ratio %.2f\n", large.values, perLarge * 1000, small.values,
                perSmall * 1000, perLarge / std::max(perSmall, 1e-9));
    return 0;
}
