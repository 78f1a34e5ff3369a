// Times the card list's searches on a generated database of 100,000
// persons and 125,000 cards (with photo thumbnails), on SQLite and, when
// the PG* variables name a cluster, on PostgreSQL; then runs the same
// statements in the engines' own shells (sqlite3, psql) for comparison, and
// the card list refreshed and read at its last row for the same searches.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_database

#include "benchmarks/card_generator.h"
#include "benchmarks/read_every_row.h"
#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/images/person_images.h"
#include "database/card_list/search_index.h"
#include "database/connection/transaction_scope.h"
#include "layout/images/image_save.h"
#include "tests/database/card_list/scanned_search.h"
#include "tests/database/test_databases.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// One engine's prepared state. Each Setup is owned through a unique_ptr in main, so the connection
// and CardDatabase pointers captured by the registered benchmarks stay valid when the vector
// grows.
struct Setup
{
    Engine engine;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<CardDatabase> card;
    QString shellCopy; // SQLite: a copy the plain sqlite3 shell can read
};

// A named statement timed through the program's own connection; when inShell is false, the
// comparison table prints dashes for the shell columns instead of running it in sqlite3 or psql.
struct Statement
{
    std::string name;
    SqlFragment sql;
    bool inShell = true; // the shell copy has no search index
};

// The search texts timed with the index and with today's scan.
const char *kSearchTexts[] = {"anna berg", "an", "a", "2", "ann%"};

// Built from the card database's current columns and archive group, so main calls it once per
// engine for registration and again for the comparison table. With the five search texts SQLite
// gets 5 × 3 + 3 = 18 statements and PostgreSQL 5 × 2 + 3 = 13.
std::vector<Statement> statements(CardDatabase &card)
{
    const SqlNames names = card.dataNames();
    const QStringList visible = card.VisibleCardColumns();
    const SqlFragment group = BuildGroupCondition(names, 0, {}, card.archiveGroup);
    // A card list query for the given filter controls and view, narrowed by the archive group
    // condition.
    auto list = [&](std::vector<FilterControl> filters, int view) {
        return card.CardQuerySql(BuildCardFilter(names, visible, filters, group, view));
    };
    const SqlFragment distinct{
        QStringLiteral("SELECT DISTINCT \"Group\" FROM \"Data\" ORDER BY \"Group\""), {}, {}};
    // The sqlite3 shell lacks the program's nordic_search().
    const bool sqlite = card.connection()->dialect().kind() == DialectKind::Sqlite;
    std::vector<Statement> result;
    for (const char *text : kSearchTexts) {
        const std::string quoted = std::string("'") + text + "'";
        // The indexed search goes through a filter control with an empty field name, the same
        // control shape the list benchmarks use for their searches.
        result.push_back({"search " + quoted + " (index)", list({{"", text}}, ViewAll), false});
        // The scan builds the search condition directly, without the filter controls; on
        // PostgreSQL psql can run it, on SQLite it stays out of the shell.
        result.push_back({"search " + quoted + " (scan)",
                          card.CardQuerySql(JoinConditions({BuildSearchFilter(names, visible, text), group},
                                                           QStringLiteral("and"))),
                          !sqlite});
        // SQLite only: a third variant from the test helper ScannedSearch, which the plain sqlite3
        // shell can run.
        if (sqlite)
            result.push_back({"search " + quoted + " (scan, like per column)",
                              card.CardQuerySql(JoinConditions(
                                  {vantix::test::ScannedSearch(names, visible, text), group}, QStringLiteral("and"))),
                              true});
    }
    // These three keep the default inShell, so every engine's shell runs them too.
    result.push_back({"card number lookup", list({{"CardNumber", "\"0098765\""}}, ViewAll)});
    result.push_back({"view 5 (active and valid)", list({}, ViewActiveValid)});
    result.push_back({"distinct Group", distinct});
    return result;
}

// The statement with its values written in, as typed into a shell.
QString literalSql(const SqlFragment &sql)
{
    QString out;
    int value = 0;
    // Each ? is replaced, in order, by the next bound value: integers as they are, dates as quoted
    // ISO text, anything else quoted with its single quotes doubled. For example "a = ? AND b = ?"
    // with {5, "O'Neil"} becomes "a = 5 AND b = 'O''Neil'"; a ? past the last value is copied
    // unchanged.
    for (const QChar ch : sql.text) {
        if (ch != '?' || value >= sql.values.size()) {
            out += ch;
            continue;
        }
        const QVariant v = sql.values[value++];
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            out += v.toString();
        else if (v.typeId() == QMetaType::QDate)
            out += '\'' + v.toDate().toString(Qt::ISODate) + '\'';
        else
            out += '\'' + v.toString().replace('\'', "''") + '\'';
    }
    return out;
}

// Seconds of the statement in the engine's shell (the best of five, less
// the shell's own start), and the rows it printed.
double shellSeconds(const Setup &s, const QString &sql, int *rows)
{
    // The psql database name is the part of the connection setting after "PgDatabase=" up to the
    // next ';'; the SQLite branch does not use it.
    const QString dbName = s.db->setting.section("PgDatabase=", 1).section(';', 0, 0);
    // One run of the shell; its time includes starting the process, and with no output buffer the
    // shell's stdout goes to the null device.
    auto once = [&](const QString &text, QByteArray *output) {
        QProcess p;
        if (!output)
            p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        // psql gets -X to skip its start file, -q, -A for unaligned output and -t for tuples only,
        // so each row prints as one line and the newline count below is a row count.
        if (s.engine == Engine::Sqlite)
            p.start("sqlite3", {s.shellCopy, QString(text).replace("COLLATE NORDIC", "COLLATE NOCASE")});
        else
            p.start("psql", {"-X", "-q", "-A", "-t", "-d", dbName, "-c", text});
        p.waitForFinished(-1);
        if (output)
            *output = p.readAllStandardOutput() + p.readAllStandardError();
        return t.nsecsElapsed() / 1e9;
    };
    QByteArray output;
    // The first run is untimed: it collects stdout and stderr to count rows and to show an error
    // the shell printed.
    once(sql, &output);
    *rows = int(output.count('\n'));
    if (output.startsWith("Error"))
        std::printf("  shell said: %s\n", output.constData());
    // The best of five runs less the best of five "SELECT 1" runs removes the shell's own start.
    // For example 0.042 s less 0.030 s gives 0.012 s; the floor of one microsecond keeps the ratio
    // in main finite and positive.
    double best = 1e9, base = 1e9;
    for (int i = 0; i < 5; ++i) {
        best = std::min(best, once(sql, nullptr));
        base = std::min(base, once("SELECT 1", nullptr));
    }
    return std::max(best - base, 1e-6);
}

// SQLite: the shell lacks the program's NORDIC collation, so it reads a
// copy whose text columns use NOCASE.
QString makeShellCopy(Setup &s)
{
    // The copy is made through the program's own connection: a new file is attached as "shell",
    // and the schema resource is run with every table and index name moved into it.
    const QString copy = s.db->dir().path() + "/shell.sqlite";
    QFile script(":/vantix/schema/sqlite.sql");
    script.open(QIODevice::ReadOnly);
    QString schema = QString::fromUtf8(script.readAll()).replace("COLLATE NORDIC", "COLLATE NOCASE");
    DbConnection &c = *s.card->connection();
    QSqlQuery q(c.database());
    q.exec(QStringLiteral("ATTACH DATABASE '%1' AS shell").arg(copy));
    schema.replace("CREATE TABLE IF NOT EXISTS \"", "CREATE TABLE IF NOT EXISTS shell.\"");
    schema.replace("CREATE INDEX IF NOT EXISTS \"", "CREATE INDEX IF NOT EXISTS shell.\"");
    schema.replace("CREATE UNIQUE INDEX IF NOT EXISTS \"", "CREATE UNIQUE INDEX IF NOT EXISTS shell.\"");
    // The script is split at ";\n", and only pieces containing CREATE are run.
    for (const QString &statement : schema.split(";\n"))
        if (statement.contains("CREATE"))
            q.exec(statement);
    // SELECT * copies by column position, so the shell tables must list their columns in the same
    // order as main's.
    q.exec("INSERT INTO shell.\"Data\" SELECT * FROM main.\"Data\"");
    q.exec("INSERT INTO shell.\"Images\" SELECT * FROM main.\"Images\"");
    // Detached before sqlite3 opens the file to run ANALYZE, which gives the shell's planner
    // statistics on the copy.
    q.exec("DETACH DATABASE shell");
    QProcess::execute("sqlite3", {copy, "ANALYZE"});
    return copy;
}

// Microseconds per row to insert and to update 2,000 cards, each kind in
// one transaction; the cards are deleted again.
std::pair<double, double> writeCost(DbConnection &c)
{
    // Rows are inserted with PersonID 900000 and up and found again by that range for the update
    // and the delete. The timer starts after prepare, so only the executions and the commit are
    // counted.
    constexpr int kRows = 2000;
    QSqlQuery q(c.database());
    QElapsedTimer t;
    {
        TransactionScope tx(c);
        q.prepare("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"Email\", \"ValidTo\") VALUES (?, ?, ?, ?)");
        t.start();
        for (int i = 0; i < kRows; ++i) {
            q.addBindValue(900000 + i);
            q.addBindValue(QStringLiteral("Skriv Test%1").arg(i));
            q.addBindValue(QStringLiteral("skriv.test%1@example.se").arg(i));
            // The date is converted by the dialect so each engine gets it in its own form.
            q.addBindValue(c.dialect().dateValue(QDate(2030, 1, 1)));
            q.exec();
        }
        tx.commit();
    }
    // Per-row microseconds: for example 0.5 s for 2,000 rows is 500,000,000 ns / 1,000 / 2,000 =
    // 250 us.
    const double insert = t.nsecsElapsed() / 1e3 / kRows;
    {
        TransactionScope tx(c);
        q.prepare("UPDATE \"Data\" SET \"ClientName\" = ? WHERE \"PersonID\" = ?");
        t.start();
        for (int i = 0; i < kRows; ++i) {
            q.addBindValue(QStringLiteral("Skriv Ändrad%1").arg(i));
            q.addBindValue(900000 + i);
            q.exec();
        }
        tx.commit();
    }
    const double update = t.nsecsElapsed() / 1e3 / kRows;
    // The delete runs after both timings and is not counted.
    q.exec("DELETE FROM \"Data\" WHERE \"PersonID\" >= 900000");
    return {insert, update};
}

qint64 indexBytes(DbConnection &c)
{
    QSqlQuery q(c.database());
    // SQLite sums the pages of every object whose name starts with DataSearch through the dbstat
    // table; PostgreSQL asks for the size of the relation "DataSearch" alone. Either gives -1 when
    // no row comes back.
    if (c.dialect().kind() == vantix::database::DialectKind::Sqlite)
        q.exec("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'DataSearch%'");
    else
        q.exec("SELECT pg_relation_size('\"DataSearch\"')");
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The index: its build from scratch, its size, and what it adds to writes.
void measureIndex(Setup &s)
{
    DbConnection &c = *s.card->connection();
    const char *engine = s.engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    // The order matters: write cost with the index, then without it, then a timed build from
    // scratch. The database therefore ends with the index in place for the benchmarks that follow.
    const auto with = writeCost(c);
    DropSearchIndex(c);
    const auto without = writeCost(c);
    QElapsedTimer t;
    t.start();
    const bool built = EnsureSearchIndex(c);
    const double seconds = t.elapsed() / 1000.0;
    // ANALYZE runs after the build time is taken, so the planner sees the new index without its
    // cost being counted.
    QSqlQuery analyse(c.database());
    analyse.exec("ANALYZE");
    std::printf("%s index: built %s in %.1f s, %.1f MB; per row insert %.0f us (without index %.0f us), "
                "update %.0f us (without %.0f us)\n",
                engine, built ? "ok" : "FAILED", seconds, indexBytes(c) / 1048576.0, with.first, without.first,
                with.second, without.second);
}

// The card list as the main window uses it: a refresh (the count and the
// first page) for each search text and some sorts, and the last row
// reached right after it, with nothing held.
void registerListBenchmarks(const std::string &engine, CardDatabase &card)
{
    struct ListCase
    {
        std::string name;
        QString search;
        QString sort;
    };
    std::vector<ListCase> cases;
    for (const char *text : kSearchTexts)
        cases.push_back({std::string("search '") + text + "'", QString::fromUtf8(text), {}});
    for (const char *sort : {"ClientName", "ValidTo DESC"})
        cases.push_back({std::string("sort ") + sort, {}, QString::fromLatin1(sort)});
    cases.push_back({"search 'anna', sort ClientName", QStringLiteral("anna"), QStringLiteral("ClientName")});
    CardDatabase *c = &card;
    for (const ListCase &lc : cases) {
        // Every benchmark shares one CardDatabase, so each one sets the list's search, sort and
        // show-all state itself before timing; lc is captured by value because the cases vector is
        // gone by the time the benchmarks run.
        auto controls = [c, lc] {
            c->showAllRecords = true;
            c->listControls.filters.clear();
            if (!lc.search.isEmpty())
                c->listControls.filters = {{QString(), lc.search}};
            c->fields().sortText = lc.sort;
        };
        benchmark::RegisterBenchmark((engine + ": list refresh, " + lc.name).c_str(),
                                     [c, controls](benchmark::State &state) {
                                         controls();
                                         // Each iteration times a full refresh; the rows counter
                                         // shows the list's count after the last one.
                                         for (auto _ : state)
                                             c->RefreshCardList();
                                         state.counters["rows"] = c->cardList().rowCount();
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((engine + ": list last row, " + lc.name).c_str(),
                                     [c, controls](benchmark::State &state) {
                                         controls();
                                         // One untimed refresh; only the read of the last record
                                         // is timed, and its CardID is reported as a counter.
                                         c->RefreshCardList();
                                         CardListModel &list = c->cardList();
                                         qint64 id = 0;
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             list.setPaging(list.pageSize(), list.maxPages()); // nothing held
                                             state.ResumeTiming();
                                             id = list.record(list.rowCount() - 1).value("CardID").toLongLong();
                                         }
                                         state.counters["card"] = double(id);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

// Both engines are prepared first (generated, index measured, SQLite's shell copy made). Every
// benchmark is then registered and run, and the table comparing each statement with its shell
// follows.
int main(int argc, char **argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<Setup>> setups;
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql}) {
        auto s = std::make_unique<Setup>();
        s->engine = engine;
        s->db = std::make_unique<TestDatabase>(engine);
        // An engine the test database cannot provide is skipped with its reason; a generation
        // failure ends the program with 1.
        if (!s->db->skipReason().isEmpty()) {
            std::fprintf(stderr, "skipped: %s\n", qPrintable(s->db->skipReason()));
            continue;
        }
        s->card = std::make_unique<CardDatabase>();
        s->card->databaseName = s->db->setting;
        s->card->databaseUserId = s->db->user;
        s->card->databasePassword = s->db->password;
        QElapsedTimer t;
        t.start();
        QString error;
        if (!s->card->OpenCardDatabase(false) ||
            !vantix::bench::GenerateCards(*s->card->connection(), vantix::bench::CardSetOptions(), &error)) {
            std::fprintf(stderr, "generating failed: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stderr, "%s: generated in %.1f s\n", engine == Engine::Sqlite ? "SQLite" : "PostgreSQL",
                     t.elapsed() / 1000.0);
        measureIndex(*s);
        if (engine == Engine::Sqlite)
            s->shellCopy = makeShellCopy(*s);
        setups.push_back(std::move(s));
    }
    for (const auto &s : setups) {
        const QString engineName = s->engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
        for (const Statement &st : statements(*s->card)) {
            DbConnection *c = s->card->connection();
            // The fragment is copied into the lambda because the vector from statements() is a
            // temporary.
            const SqlFragment sql = st.sql;
            benchmark::RegisterBenchmark((engineName.toStdString() + ": " + st.name).c_str(),
                                         [c, sql](benchmark::State &state) {
                                             int rows = 0;
                                             for (auto _ : state)
                                                 rows = vantix::bench::ReadEveryRow(*c, sql);
                                             state.counters["rows"] = rows;
                                         })
                ->Unit(benchmark::kMillisecond);
        }
        registerListBenchmarks(engineName.toStdString(), *s->card);
    }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-12s %-46s %9s %9s %7s %8s %8s %7s\n", "engine", "statement", "ours ms", "shell ms",
                "ratio", "rows", "shell", "chars");
    for (const auto &s : setups) {
        const QString engineName = s->engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
        for (const Statement &st : statements(*s->card)) {
            // Each statement's own time is the best of five reads of every row, in seconds.
            double ours = 1e9;
            int rows = 0, shellRows = 0;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                rows = vantix::bench::ReadEveryRow(*s->card->connection(), st.sql);
                ours = std::min(ours, t.nsecsElapsed() / 1e9);
            }
            if (!st.inShell) {
                std::printf("%-12s %-46s %9.2f %9s %7s %8d %8s %7d\n", qPrintable(engineName), st.name.c_str(),
                            ours * 1000, "-", "-", rows, "-", int(st.sql.text.size()));
                continue;
            }
            // The shell runs the statement with its values written in; a ratio above 1 means the
            // program was slower than the shell, and chars is the length of the SQL text with its
            // placeholders.
            const double shell = shellSeconds(*s, literalSql(st.sql), &shellRows);
            std::printf("%-12s %-46s %9.2f %9.2f %7.2f %8d %8d %7d\n", qPrintable(engineName), st.name.c_str(),
                        ours * 1000, shell * 1000, ours / shell, rows, shellRows, int(st.sql.text.size()));
        }
    }
    benchmark::Shutdown();
    return 0;
}
