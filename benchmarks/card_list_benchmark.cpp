// Times the main card list on a generated database of 100,000 persons and
// 125,000 cards, on SQLite and, when the PG* variables name a cluster, on
// PostgreSQL: open the list, scroll, jump to the last row, locate a card,
// sort, search, and read the whole list; after each step the rows the list
// holds and the process's peak memory since the list was opened. Last, for
// comparison, the same list read whole by a plain QSqlQueryModel.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_card_list

#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <cstdio>
#include <functional>
#include <memory>

using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current VmRSS.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Step
{
    const char *name;
    std::function<QString()> run; // returns what it found, for the line
};

void runSteps(const char *engine, CardDatabase &card, const std::vector<Step> &steps, long baseKb)
{
    for (const Step &step : steps) {
        QElapsedTimer t;
        t.start();
        const QString found = step.run();
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("%-11s %-34s %9.1f ms %8d rows held %8ld KB peak above start   %s\n", engine, step.name,
                    ms, card.cardList().heldRows(), statusKb("VmHWM") - baseKb, qPrintable(found));
    }
}

void measure(Engine engine)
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

    CardListModel &list = card.cardList();
    auto rows = [&] { return QStringLiteral("%1 rows").arg(list.rowCount()); };
    auto cardAt = [&](int row) { return list.record(row).value(QStringLiteral("CardID")).toLongLong(); };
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
    qint64 deepCard = 0;
    const std::vector<Step> steps = {
        {"open the list (all cards)",
         [&] {
             card.RefreshCardList();
             return rows();
         }},
        {"scroll 2,000 rows", scroll},
        {"jump to the last row", lastRow},
        {"locate a card deep in the list",
         [&] {
             deepCard = cardAt(list.rowCount() - 3);
             card.setCurrentCardRow(0);
             card.LocateCard(QStringLiteral("CardID"), QString::number(deepCard));
             return QStringLiteral("card %1 at row %2").arg(deepCard).arg(card.currentCardRow() + 1);
         }},
        {"sort by ClientName",
         [&] {
             card.SortCardList(QStringLiteral("ClientName"));
             return QStringLiteral("card %1 now at row %2").arg(deepCard).arg(card.currentCardRow() + 1);
         }},
        {"jump to the last row", lastRow},
        {"sort by ValidTo descending",
         [&] {
             card.SortCardList(QStringLiteral("ValidTo DESC"));
             return QStringLiteral("card %1 now at row %2").arg(deepCard).arg(card.currentCardRow() + 1);
         }},
        {"search \"anna\"",
         [&] {
             card.listControls.filters = {{QString(), QStringLiteral("anna")}};
             card.RefreshCardList();
             return rows();
         }},
        {"jump to the last row", lastRow},
        {"search \"a\"",
         [&] {
             card.listControls.filters = {{QString(), QStringLiteral("a")}};
             card.RefreshCardList();
             return rows();
         }},
        {"jump to the last row", lastRow},
        {"every card, read to the end",
         [&] {
             card.listControls.filters.clear();
             card.fields().sortText.clear();
             card.RefreshCardList();
             qint64 sum = 0;
             for (int row = 0; row < list.rowCount(); ++row)
                 sum += cardAt(row);
             return QStringLiteral("%1 rows, checksum %2").arg(list.rowCount()).arg(sum);
         }},
    };
    const bool peakReset = resetPeak();
    const long baseKb = statusKb(peakReset ? "VmHWM" : "VmRSS");
    if (!peakReset)
        std::fprintf(stderr, "the peak cannot be reset here; figures include earlier peaks\n");
    runSteps(name, card, steps, baseKb);

    // For comparison: the whole list in one QSqlQueryModel, as before.
    card.cardList().clear();
    resetPeak();
    const long before = statusKb("VmHWM");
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
    std::printf("%-11s %-34s %9.1f ms %8d rows held %8ld KB peak above start\n", name,
                "QSqlQueryModel, every row", t.nsecsElapsed() / 1e6, whole.rowCount(),
                statusKb("VmHWM") - before);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql})
        measure(engine);
    return 0;
}
