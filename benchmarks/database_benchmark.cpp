// Times the card list's searches on a generated database of 100,000
// persons and 125,000 cards (with photo thumbnails), on SQLite and, when
// the PG* variables name a cluster, on PostgreSQL; then runs the same
// statements in the engines' own shells (sqlite3, psql) for comparison.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_database

#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/card_filters.h"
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

struct Setup
{
    Engine engine;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<CardDatabase> card;
    QString shellCopy; // SQLite: a copy the plain sqlite3 shell can read
};

struct Statement
{
    const char *name;
    SqlFragment sql;
};

std::vector<Statement> statements(CardDatabase &card)
{
    const SqlNames names = card.dataNames();
    const QStringList visible = card.VisibleCardColumns();
    const SqlFragment group = BuildGroupCondition(names, 0, {}, card.archiveGroup);
    auto list = [&](std::vector<FilterControl> filters, int view) {
        return card.CardQuerySql(BuildCardFilter(names, visible, filters, group, view));
    };
    const SqlFragment distinct{
        QStringLiteral("SELECT DISTINCT \"Group\" FROM \"Data\" ORDER BY \"Group\""), {}, {}};
    return {{"search 'anna berg' (starts-with, word-start)", list({{"", "anna berg"}}, ViewAll)},
            {"card number lookup", list({{"CardNumber", "\"0098765\""}}, ViewAll)},
            {"view 5 (active and valid)", list({}, ViewActiveValid)},
            {"distinct Group", distinct}};
}

// Runs a statement and reads every row; returns the rows.
int runAll(DbConnection &c, const SqlFragment &sql)
{
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    q.prepare(sql.text);
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    if (!q.exec()) {
        std::fprintf(stderr, "query: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// The statement with its values written in, as typed into a shell.
QString literalSql(const SqlFragment &sql)
{
    QString out;
    int value = 0;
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
    const QString dbName = s.db->setting.section("PgDatabase=", 1).section(';', 0, 0);
    auto once = [&](const QString &text, QByteArray *output) {
        QProcess p;
        if (!output)
            p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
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
    once(sql, &output);
    *rows = int(output.count('\n'));
    if (output.startsWith("Error"))
        std::printf("  shell said: %s\n", output.constData());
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
    for (const QString &statement : schema.split(";\n"))
        if (statement.contains("CREATE"))
            q.exec(statement);
    q.exec("INSERT INTO shell.\"Data\" SELECT * FROM main.\"Data\"");
    q.exec("INSERT INTO shell.\"Images\" SELECT * FROM main.\"Images\"");
    q.exec("DETACH DATABASE shell");
    QProcess::execute("sqlite3", {copy, "ANALYZE"});
    return copy;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<Setup>> setups;
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql}) {
        auto s = std::make_unique<Setup>();
        s->engine = engine;
        s->db = std::make_unique<TestDatabase>(engine);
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
        if (engine == Engine::Sqlite)
            s->shellCopy = makeShellCopy(*s);
        setups.push_back(std::move(s));
    }
    for (const auto &s : setups) {
        const QString engineName = s->engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
        for (const Statement &st : statements(*s->card)) {
            DbConnection *c = s->card->connection();
            const SqlFragment sql = st.sql;
            benchmark::RegisterBenchmark((engineName + ": " + st.name).toStdString().c_str(),
                                         [c, sql](benchmark::State &state) {
                                             int rows = 0;
                                             for (auto _ : state)
                                                 rows = runAll(*c, sql);
                                             state.counters["rows"] = rows;
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-12s %-46s %9s %9s %7s %8s %8s\n", "engine", "statement", "ours ms", "shell ms", "ratio",
                "rows", "shell");
    for (const auto &s : setups) {
        const QString engineName = s->engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
        for (const Statement &st : statements(*s->card)) {
            double ours = 1e9;
            int rows = 0, shellRows = 0;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                rows = runAll(*s->card->connection(), st.sql);
                ours = std::min(ours, t.nsecsElapsed() / 1e9);
            }
            const double shell = shellSeconds(*s, literalSql(st.sql), &shellRows);
            std::printf("%-12s %-46s %9.2f %9.2f %7.2f %8d %8d\n", qPrintable(engineName), st.name,
                        ours * 1000, shell * 1000, ours / shell, rows, shellRows);
        }
    }
    benchmark::Shutdown();
    return 0;
}
