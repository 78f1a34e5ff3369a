// The program's start: from the process start to the main window shown
// with its card list filled, on 100,000 generated persons (125,000 cards)
// in SQLite and, under pg_virtualenv, PostgreSQL. Each engine's program
// folder is the demo installation whose project names the generated
// database; the program runs offscreen with --exit-when-shown, its trace
// file on, so the time of each start-up step is printed too.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_startup [runs]
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/projects/project_settings.h"
#include "demo/demo_project.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

struct Run
{
    qint64 ms = -1;
    qint64 peakKb = -1;
    int listed = 0;
};

// The demo installation in folder, its project pointed at the database.
bool MakeProgramFolder(const QString &folder, const TestDatabase &db)
{
    QString error;
    if (!vantix::demo::CreateDemoProgramFolder(folder, &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return false;
    }
    const QString project = QDir(folder).filePath(QStringLiteral("Project/Demo/"));
    QFile::remove(project + QStringLiteral("db.sqlite"));
    if (!vantix::database::WriteProjectDatabaseSettings(project, QStringLiteral("Demo"), folder, db.setting, db.user,
                                                        db.password))
        return false;
    QFile trace(QDir(folder).filePath(QStringLiteral("log.txt")));
    return trace.open(QIODevice::WriteOnly);
}

Run StartProgram(const QString &folder)
{
    QFile::resize(QDir(folder).filePath(QStringLiteral("log.txt")), 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(VANTIX_PROGRAM),
                  {QStringLiteral("--program-folder=") + folder, QStringLiteral("--exit-when-shown")});
    if (!program.waitForFinished(600000) || program.exitCode() != 0) {
        std::fprintf(stderr, "the program failed: %s\n", program.readAllStandardError().constData());
        return {};
    }
    Run run;
    run.ms = clock.elapsed();
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.peakKb = QRegularExpression(QStringLiteral("Peak memory: (\\d+)")).match(out).captured(1).toLongLong();
    run.listed = QRegularExpression(QStringLiteral("Cards listed: (\\d+)")).match(out).captured(1).toInt();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql}) {
        const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
        TestDatabase db(engine);
        if (!db.skipReason().isEmpty()) {
            std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
            continue;
        }
        {
            vantix::database::CardDatabase cards;
            cards.databaseName = db.setting;
            cards.databaseUserId = db.user;
            cards.databasePassword = db.password;
            QString error;
            vantix::bench::CardSetOptions options;
            options.layout = QLatin1String(vantix::demo::kDemoLayout);
            if (!cards.OpenCardDatabase(false) || !vantix::bench::GenerateCards(*cards.connection(), options, &error)) {
                std::fprintf(stderr, "%s: generating failed: %s\n", name, qPrintable(error));
                return 1;
            }
        }
        vantix::test::TempDir folder;
        if (!MakeProgramFolder(folder.path(), db))
            return 1;
        StartProgram(folder.path()); // warms the file cache
        std::vector<Run> done;
        for (int i = 0; i < runs; ++i) {
            const Run run = StartProgram(folder.path());
            if (run.ms < 0)
                return 1;
            done.push_back(run);
        }
        std::sort(done.begin(), done.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
        const Run &median = done[done.size() / 2];
        std::printf("%s: start to window shown with its list: median %lld ms (min %lld, max %lld) over %d runs, "
                    "peak memory %lld kB, %d rows listed\n",
                    name, median.ms, done.front().ms, done.back().ms, runs, median.peakKb, median.listed);
        std::printf("%s: the last run's steps (ms since the program began):\n%s\n", name,
                    folder.read(QStringLiteral("log.txt")).constData());
    }
    return 0;
}
