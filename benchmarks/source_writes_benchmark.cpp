// Queries that would change the database an import reads from, each run as
// the wizard's page 1 runs it and as the import's run runs it, on a fresh
// source of each engine, printed as a markdown table:
//
//   pg_virtualenv -t -v 15 build/benchmarks/bench_source_writes
//
// For each case (one query, or queries run one after another on one
// connection): what page 1 and the run said of each query, the time both
// took, whether the source stayed as it was (SQLite: the file's bytes;
// PostgreSQL: the tables, the rows of t, the sequence s and a new
// session's default_transaction_read_only) and whether a file was made
// beside it; then what the checks cost a statement that reads. Without
// PGHOST only SQLite runs.

#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_pages.h"
#include "exchange/import_sources/import_source.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

QString run(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    QStringList rows;
    if (!q.exec(sql))
        return QStringLiteral("(failed)");
    while (q.next())
        rows << q.value(0).toString();
    return rows.join(QLatin1Char(','));
}

// What a query could have changed.
QString sourceState(const TestDatabase &source)
{
    if (source.engine() == Engine::Sqlite) {
        QFile file(source.setting);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("(unreadable)");
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    const auto c = source.open();
    if (!c)
        return QStringLiteral("(no connection)");
    return run(*c, QStringLiteral("SELECT a FROM t ORDER BY a")) + QLatin1Char('|') +
           run(*c, QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace "
                                  "ORDER BY 1")) +
           QLatin1Char('|') + run(*c, QStringLiteral("SELECT last_value || '/' || is_called FROM s")) +
           QLatin1Char('|') + run(*c, QStringLiteral("SHOW default_transaction_read_only"));
}

QStringList filesBeside(const TestDatabase &source)
{
    return QDir(source.dir().path()).entryList(QDir::Files | QDir::Hidden);
}

// The first line of what the import said, or "runs".
QString told(bool ran, const exchange::SourceError &error)
{
    if (ran)
        return QStringLiteral("runs");
    const QString first = error.text.section(QStringLiteral("\r\n"), 0, 0);
    return error.fromDriver ? QStringLiteral("driver: %1 (%2)").arg(first).arg(error.number) : first;
}

QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void runEngine(Engine engine)
{
    TestDatabase source(engine);
    if (!source.skipReason().isEmpty()) {
        std::printf("\n%s skipped: %s\n", engine == Engine::Sqlite ? "SQLite" : "PostgreSQL",
                    qPrintable(source.skipReason()));
        return;
    }
    {
        const auto writer = source.open();
        if (!writer)
            return;
        QSqlQuery q(writer->database());
        q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        q.exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
        if (engine == Engine::PostgreSql)
            q.exec(QStringLiteral("CREATE SEQUENCE s"));
    }
    const QString folder = source.dir().path();
    const QList<QStringList> cases =
        engine == Engine::PostgreSql
            ? QList<QStringList>{{"SELECT 1; DROP TABLE t"},
                                 {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"},
                                 {"SELECT nextval('s')"},
                                 {"SET default_transaction_read_only = off", "DROP TABLE t"},
                                 {"SELECT set_config('default_transaction_read_only', 'off', false)",
                                  "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"},
                                 {"SELECT 1; COMMIT; DROP TABLE t"},
                                 {"SELECT a FROM t"}}
            : QList<QStringList>{{"DROP TABLE t"},
                                 {"VACUUM INTO '" + folder + "/x.sqlite'"},
                                 {"ATTACH '" + folder + "/y.sqlite' AS y"},
                                 {"PRAGMA user_version=5"},
                                 {"SELECT a FROM t"}};
    std::printf("\n%s\n\n| queries | page 1 | the run | ms | source unchanged | no file made |\n"
                "|---|---|---|---|---|---|\n",
                engine == Engine::Sqlite ? "SQLite" : "PostgreSQL 15");
    for (const QStringList &queries : cases) {
        const QString before = sourceState(source);
        const QStringList filesBefore = filesBeside(source);
        QStringList page1, theRun;
        QElapsedTimer clock;
        clock.start();
        exchange::SourceError error;
        // Page 1 and the run each on a connection of their own, as the
        // wizard connects again for the run's page.
        const auto page =
            exchange::ImportSource::Connect(source.setting, source.user, source.password, {}, &error);
        const auto importRun =
            exchange::ImportSource::Connect(source.setting, source.user, source.password, {}, &error);
        if (!page || !importRun) {
            std::printf("| %s | cannot connect: %s |\n", qPrintable(cell(queries.join(" ; then "))),
                        qPrintable(error.text));
            continue;
        }
        for (const QString &query : queries) {
            error = exchange::SourceError();
            const bool described = page->describeQuery(query, &error);
            page1 << told(described, error);
            error = exchange::SourceError();
            const bool ran = importRun->openQuery(query, &error);
            theRun << told(ran, error);
        }
        const qint64 ms = clock.elapsed();
        page->closeQuery();
        importRun->closeQuery();
        std::printf("| %s | %s | %s | %lld | %s | %s |\n",
                    qPrintable(cell(queries.join(QStringLiteral(" ; then ")))),
                    qPrintable(cell(page1.join(QStringLiteral(" ; ")))),
                    qPrintable(cell(theRun.join(QStringLiteral(" ; ")))), static_cast<long long>(ms),
                    sourceState(source) == before ? "yes" : "**NO**",
                    filesBeside(source) == filesBefore ? "yes" : "**NO**");
    }
}

// What the checks cost a statement that reads: a short query run 500 times
// through the import's run and as the driver runs it, on one read-only
// connection.
void timeStatements(Engine engine)
{
    TestDatabase source(engine);
    if (!source.skipReason().isEmpty())
        return;
    {
        const auto writer = source.open();
        QSqlQuery q(writer->database());
        q.exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        q.exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
    }
    database::ConnectionSpec opening =
        database::BuildConnectionSpec(source.setting, source.user, source.password);
    opening.readOnly = true;
    QString why;
    const auto c = database::DbConnection::Open(opening, &why);
    if (!c)
        return;
    const QString sql = QStringLiteral("SELECT a FROM t WHERE a > 1 ORDER BY a");
    constexpr int kRuns = 500;
    auto timed = [&](bool checked) {
        QElapsedTimer clock;
        clock.start();
        int rows = 0;
        for (int i = 0; i < kRuns; ++i) {
            QSqlQuery q(c->database());
            q.setForwardOnly(true);
            if (checked ? database::RunOnSource(q, *c, sql) : q.exec(sql))
                while (q.next())
                    ++rows;
            q.finish();
            if (checked)
                database::EndSourceRun(*c);
        }
        return rows == 2 * kRuns ? double(clock.nsecsElapsed()) / kRuns / 1000.0 : -1.0;
    };
    timed(true); // warm
    const double plain = timed(false), checked = timed(true);
    std::printf("\n%s, one short read statement: %.0f us as the driver runs it, %.0f us through the import's "
                "checks (%d runs each)\n",
                engine == Engine::Sqlite ? "SQLite" : "PostgreSQL 15", plain, checked, kRuns);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    runEngine(Engine::Sqlite);
    runEngine(Engine::PostgreSql);
    timeStatements(Engine::Sqlite);
    timeStatements(Engine::PostgreSql);
    return 0;
}
