// Times the main card list on a generated database of 100,000 persons and
// 125,000 cards, on SQLite and, when the PG* variables name a cluster, on
// PostgreSQL: open the list, scroll, jump to the last row, locate a card,
// sort, search (each search also as its bare statement read whole), the
// last row after every sort and search, and the whole list; each step run
// several times, its median with the least and the most, the rows the list
// holds and the process's peak memory since the list was opened. Last, for
// comparison, the same list read whole by a plain QSqlQueryModel.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_card_list [runs | explain] [sqlite | postgresql]
// (one engine alone gives its peaks in a process the other did not use first)

#include "tests/common/resource_use.h"
#include "benchmarks/card_generator.h"
#include "benchmarks/read_every_row.h"
#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/sql/sql_dialect.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

struct Step
{
    std::string name;
    std::function<QString()> run;       // timed; returns what it found, for the line
    std::function<void()> prepare = {}; // untimed, before every run
    int runs = 0;                       // 0: the program's repeat count
};

// The median, least and most of the runs' milliseconds.
struct Times
{
    double median = 0, least = 0, most = 0;
};

Times summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return {n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.front(), ms.back()};
}

// Every step run `repeats` times; the line gives the median with the
// least and most, the rows the list holds and the peak memory so far.
std::vector<Times> runSteps(const char *engine, CardDatabase &card, const std::vector<Step> &steps,
                            long baseKb, int repeats)
{
    std::vector<Times> result;
    for (const Step &step : steps) {
        std::vector<double> ms;
        QString found;
        for (int i = 0; i < (step.runs > 0 ? step.runs : repeats); ++i) {
            if (step.prepare)
                step.prepare();
            QElapsedTimer t;
            t.start();
            found = step.run();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        const Times times = summarise(ms);
        result.push_back(times);
        std::printf("%-11s %-44s %9.1f ms (%7.1f-%7.1f) %6d rows held %7ld KB peak   %s\n", engine,
                    step.name.c_str(), times.median, times.least, times.most, card.cardList().heldRows(),
                    vantix::test::ProcStatusKb("VmHWM") - baseKb, qPrintable(found));
        std::fflush(stdout);
    }
    return result;
}

// The engine's plan, run, of a statement; PostgreSQL's with times.
void printPlan(DbConnection &c, const char *what, const SqlFragment &sql)
{
    const bool sqlite = c.dialect().kind() == DialectKind::Sqlite;
    QSqlQuery q(c.database());
    bool ran = false;
    if (sqlite) {
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql.text);
        for (const QVariant &v : sql.values)
            q.addBindValue(v);
        ran = q.exec();
    } else {
        // The driver cannot prepare an EXPLAIN: the values written in.
        QString text;
        int value = 0;
        for (const QChar ch : sql.text) {
            if (ch != QLatin1Char('?') || value >= sql.values.size()) {
                text += ch;
                continue;
            }
            const QVariant v = sql.values[value++];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                text += v.toString();
            else
                text += QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                        QLatin1Char('\'');
        }
        ran = q.exec(QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") + text);
    }
    std::printf("-- %s (%d characters)\n", what, int(sql.text.size()));
    if (!ran)
        std::printf("   %s\n", qPrintable(q.lastError().text()));
    while (q.next())
        std::printf("   %s\n", qPrintable(q.value(sqlite ? 3 : 0).toString()));
}

// For each search and sort: the plan of the list's one statement that
// runs the condition and the sort (its keys), and of the last page read as
// the list read it before, in the reversed order.
void explainList(CardDatabase &card, const std::vector<std::pair<QString, QString>> &cases)
{
    DbConnection &c = *card.connection();
    const SqlDialect &d = c.dialect();
    for (const auto &[search, sort] : cases) {
        card.listControls.filters.clear();
        if (!search.isEmpty())
            card.listControls.filters = {{QString(), search}};
        card.fields().sortText = sort;
        const SqlNames names = card.dataNames();
        const SqlFragment group = BuildGroupCondition(names, card.listControls.groupIndex,
                                                      card.listControls.groupText, card.archiveGroup);
        CardListQuery query = card.CardListStatement(
            BuildCardFilter(names, card.VisibleCardColumns(), card.listControls.filters, group, 0));
        std::printf("\n== search \"%s\", sort \"%s\"\n", qPrintable(search), qPrintable(sort));
        const QString where =
            query.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + query.where.text;
        // As the list reads its keys: one text of them where the engine
        // makes it, else a row a key.
        const QString key = query.table + QLatin1Char('.') + query.key;
        const QString list = d.orderedNumberList(key, query.orderBy(d));
        printPlan(c, "the keys in the list's order",
                  {list.isEmpty() ? QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                        .arg(key, query.from, where, query.orderBy(d))
                                  : QStringLiteral("SELECT %1 FROM %2%3").arg(list, query.from, where),
                   query.where.values,
                   {}});
        query.descending = !query.descending;
        printPlan(c, "the last page read from the other end",
                  {QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5")
                       .arg(query.columns, query.from, where, query.orderBy(d), d.pageSuffix(256, 0)),
                   query.where.values,
                   {}});
    }
}

void measure(Engine engine, int repeats, bool explain)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
        return;
    }
    CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    QElapsedTimer t;
    t.start();
    QString error;
    if (!card.OpenCardDatabase(false) ||
        !vantix::bench::GenerateCards(*card.connection(), vantix::bench::CardSetOptions(), &error)) {
        std::fprintf(stderr, "%s: generating failed: %s\n", name, qPrintable(error));
        return;
    }
    std::fprintf(stderr, "%s: generated in %.1f s\n", name, t.elapsed() / 1000.0);
    card.showAllRecords = true;
    // The project's open: search index, field settings and the first list.
    if (!card.OpenCardDatabase(true)) {
        std::fprintf(stderr, "%s: open failed\n", name);
        return;
    }
    QSqlQuery(card.connection()->database()).exec(QStringLiteral("ANALYZE"));
    card.cardList().clear();
    if (explain) {
        explainList(card, {{{}, {}},
                           {{}, QStringLiteral("ClientName")},
                           {{}, QStringLiteral("ValidTo DESC")},
                           {QStringLiteral("anna berg"), {}},
                           {QStringLiteral("anna"), {}},
                           {QStringLiteral("a"), {}},
                           {QStringLiteral("anna"), QStringLiteral("ClientName")},
                           {QStringLiteral("a"), QStringLiteral("ValidTo DESC")}});
        return;
    }

    CardListModel &list = card.cardList();
    auto rows = [&] { return QStringLiteral("%1 rows").arg(list.rowCount()); };
    auto cardAt = [&](int row) { return list.record(row).value(QStringLiteral("CardID")).toLongLong(); };
    // Nothing held: the next read goes to the database.
    auto dropPages = [&] { list.setPaging(list.pageSize(), list.maxPages()); };
    auto lastRow = [&] {
        const int last = list.rowCount() - 1;
        card.setCurrentCardRow(last);
        return QStringLiteral("row %1 is card %2").arg(last + 1).arg(last >= 0 ? cardAt(last) : -1);
    };
    // A grid scrolled by mouse: every row of the first 2,000 read in turn.
    auto scroll = [&] {
        qint64 sum = 0;
        for (int row = 0; row < std::min(2000, list.rowCount()); ++row)
            sum += cardAt(row);
        return QStringLiteral("checksum %1").arg(sum);
    };
    auto setSearch = [&](const QString &text) {
        card.listControls.filters.clear();
        if (!text.isEmpty())
            card.listControls.filters = {{QString(), text}};
    };
    // The list's statement for the controls as they are, read whole.
    auto bare = [&] {
        const SqlNames names = card.dataNames();
        const SqlFragment group = BuildGroupCondition(names, card.listControls.groupIndex,
                                                      card.listControls.groupText, card.archiveGroup);
        const SqlFragment where = BuildCardFilter(names, card.VisibleCardColumns(), card.listControls.filters,
                                                  group, card.listControls.view);
        return QStringLiteral("%1 rows").arg(vantix::bench::ReadEveryRow(*card.connection(), card.CardQuerySql(where)));
    };

    qint64 deepCard = 0;
    std::vector<Step> steps = {
        {"open the list (all cards)",
         [&] {
             card.RefreshCardList();
             return rows();
         },
         [&] {
             setSearch({});
             card.fields().sortText.clear();
         }},
        {"scroll 2,000 rows", scroll, dropPages},
        {"jump to the last row", lastRow, dropPages},
        {"locate a card deep in the list",
         [&] {
             deepCard = cardAt(list.rowCount() - 3);
             card.setCurrentCardRow(0);
             card.LocateCard(QStringLiteral("CardID"), QString::number(deepCard));
             return QStringLiteral("card %1 at row %2").arg(deepCard).arg(card.currentCardRow() + 1);
         }},
    };
    // Each sort (the current card kept), then its last row.
    for (const char *sort : {"ClientName", "ClientName DESC", "ValidTo DESC", "Status"}) {
        const QString sortText = QString::fromLatin1(sort);
        steps.push_back(
            {"sort by " + std::string(sort),
             [&card, &deepCard, sortText] {
                 card.SortCardList(sortText);
                 return QStringLiteral("card %1 now at row %2").arg(deepCard).arg(card.currentCardRow() + 1);
             },
             [&card, &list, &deepCard] {
                 // The deep card current again, as before the first sort.
                 card.fields().sortText.clear();
                 card.RefreshCardList();
                 card.setCurrentCardRow(list.rowOfCard(deepCard));
             }});
        steps.push_back({"  last row after sort " + std::string(sort), lastRow, dropPages});
    }
    // Each search, refreshed in the list and as the bare statement, then
    // its last row; a selective one, broad ones, and broad ones sorted.
    const struct
    {
        const char *text;
        const char *sort;
    } searches[] = {
        {"anna berg", ""}, {"anna", ""}, {"a", ""}, {"anna", "ClientName"}, {"a", "ValidTo DESC"}};
    for (const auto &s : searches) {
        const QString text = QString::fromUtf8(s.text);
        const QString sortText = QString::fromLatin1(s.sort);
        const std::string label = "search \"" + std::string(s.text) + "\"" +
                                  (*s.sort ? " sorted by " + std::string(s.sort) : std::string());
        auto controls = [&card, setSearch, text, sortText] {
            setSearch(text);
            card.fields().sortText = sortText;
        };
        steps.push_back({label,
                         [&] {
                             card.RefreshCardList();
                             return rows();
                         },
                         controls});
        steps.push_back({"  bare statement, every row", bare, controls});
        steps.push_back({"  last row after the search", lastRow, dropPages});
    }
    steps.push_back({"every card, read to the end",
                     [&] {
                         qint64 sum = 0;
                         for (int row = 0; row < list.rowCount(); ++row)
                             sum += cardAt(row);
                         return QStringLiteral("%1 rows, checksum %2").arg(list.rowCount()).arg(sum);
                     },
                     [&] {
                         setSearch({});
                         card.fields().sortText.clear();
                         card.RefreshCardList();
                     },
                     1});
    const bool peakReset = vantix::test::ResetPeakMemory();
    const long baseKb = vantix::test::ProcStatusKb(peakReset ? "VmHWM" : "VmRSS");
    if (!peakReset)
        std::fprintf(stderr, "the peak cannot be reset here; figures include earlier peaks\n");
    const std::vector<Times> times = runSteps(name, card, steps, baseKb, repeats);

    // The searches refreshed in the list against their bare statements.
    for (size_t i = 0; i + 2 < steps.size(); ++i)
        if (steps[i].name.rfind("search ", 0) == 0 && steps[i + 1].name.find("bare") != std::string::npos)
            std::printf("%-11s %-44s list / bare statement %.2f\n", name, steps[i].name.c_str(),
                        times[i].median / times[i + 1].median);

    // For comparison: the whole list in one QSqlQueryModel, as before.
    card.cardList().clear();
    vantix::test::ResetPeakMemory();
    const long before = vantix::test::ProcStatusKb("VmHWM");
    t.restart();
    QSqlQueryModel whole;
    {
        const SqlFragment sql = card.CardQuerySql({});
        QSqlQuery q(card.connection()->database());
        q.prepare(sql.text);
        for (const QVariant &v : sql.values)
            q.addBindValue(v);
        q.exec();
        whole.setQuery(std::move(q));
    }
    while (whole.canFetchMore())
        whole.fetchMore();
    std::printf("%-11s %-44s %9.1f ms %8d rows held %8ld KB peak above start\n", name,
                "QSqlQueryModel, every row", t.nsecsElapsed() / 1e6, whole.rowCount(),
                vantix::test::ProcStatusKb("VmHWM") - before);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The runs of each step: the first argument, else 5; "explain" prints
    // the plans of the list's statements instead. "sqlite" or "postgresql"
    // measures that engine alone.
    const bool explain = argc > 1 && qstrcmp(argv[1], "explain") == 0;
    const int repeats = argc > 1 && !explain ? std::max(1, std::atoi(argv[1])) : 5;
    const char *only = argc > 2 ? argv[2] : "";
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql})
        if (!*only || qstrcmp(only, engine == Engine::Sqlite ? "sqlite" : "postgresql") == 0)
            measure(engine, repeats, explain);
    return 0;
}
