// The program's start: from the process start to the main window shown
// with its card list filled, on 100,000 generated persons (125,000 cards)
// in SQLite and, under pg_virtualenv, PostgreSQL. Each engine's program
// folder is the demo installation whose project names the generated
// database; the program runs offscreen with --exit-when-shown, its trace
// file on, so the time of each start-up step is printed too.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_startup [runs]
//
// Against another build: build/benchmarks/bench_startup demo OTHER_PROGRAM
// [pairs] [instructions] starts this build's program and the other one
// (another build's app/vantix) on the demo installation, each in a folder
// of its own, in pairs whose order takes turns, and prints the median of
// the pairs' ratios of the wall time to the window shown. With a number of
// instructions runs, each program also runs that many times under
// valgrind's callgrind, whose count of the instructions it ran no load on
// the machine changes; their medians and the ratio are printed.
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

Run StartProgram(const QString &folder, const QString &executable = QStringLiteral(VANTIX_PROGRAM))
{
    QFile::resize(QDir(folder).filePath(QStringLiteral("log.txt")), 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(executable,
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

// The instructions the program ran from its start to its exit once its
// window showed, as callgrind counts them; -1 when it failed.
qint64 CountInstructions(const QString &folder, const QString &executable)
{
    QProcess valgrind;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    valgrind.setProcessEnvironment(env);
    valgrind.start(QStringLiteral("valgrind"),
                   {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null"), executable,
                    QStringLiteral("--program-folder=") + folder, QStringLiteral("--exit-when-shown")});
    if (!valgrind.waitForFinished(1800000) || valgrind.exitCode() != 0) {
        std::fprintf(stderr, "callgrind failed: %s\n", valgrind.readAllStandardError().constData());
        return -1;
    }
    const QString log = QString::fromLocal8Bit(valgrind.readAllStandardError());
    return QRegularExpression(QStringLiteral("Collected : (\\d+)")).match(log).captured(1).toLongLong();
}

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// This build's program against another's on the demo installation.
int CompareOnTheDemo(const QString &other, int pairs, int instructionRuns)
{
    const QString programs[2] = {QStringLiteral(VANTIX_PROGRAM), other};
    vantix::test::TempDir folders[2];
    for (const vantix::test::TempDir &folder : folders) {
        QString error;
        if (!vantix::demo::CreateDemoProgramFolder(folder.path(), &error)) {
            std::fprintf(stderr, "demo: %s\n", qPrintable(error));
            return 1;
        }
    }
    for (int which = 0; which < 2; ++which)
        if (StartProgram(folders[which].path(), programs[which]).ms < 0) // warms the file cache
            return 1;
    std::vector<double> ratios;
    std::vector<qint64> times[2];
    for (int pair = 0; pair < pairs; ++pair) {
        qint64 ms[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (pair + turn) % 2;
            const Run run = StartProgram(folders[which].path(), programs[which]);
            if (run.ms < 0 || run.listed <= 0)
                return 1;
            ms[which] = run.ms;
            times[which].push_back(run.ms);
        }
        ratios.push_back(double(ms[0]) / double(ms[1]));
        std::printf("pair %d: this %lld ms, other %lld ms, %.3fx\n", pair + 1, ms[0], ms[1], ratios.back());
    }
    std::printf("start to window shown on the demo, %d pairs: this build median %lld ms, the other %lld ms; "
                "median of the pairs' ratios %.3fx\n",
                pairs, Median(times[0]), Median(times[1]), Median(ratios));
    if (instructionRuns <= 0)
        return 0;
    std::vector<qint64> counted[2];
    for (int run = 0; run < instructionRuns; ++run)
        for (int which = 0; which < 2; ++which) {
            const qint64 instructions = CountInstructions(folders[which].path(), programs[which]);
            if (instructions <= 0)
                return 1;
            counted[which].push_back(instructions);
            std::printf("callgrind run %d, %s: %lld instructions\n", run + 1, which == 0 ? "this" : "other",
                        instructions);
        }
    std::printf("instructions from the start to the window shown and the exit, median of %d: this build %lld, "
                "the other %lld, %.4fx\n",
                instructionRuns, Median(counted[0]), Median(counted[1]),
                double(Median(counted[0])) / double(Median(counted[1])));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "demo")
        return CompareOnTheDemo(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::max(1, atoi(argv[3])) : 11,
                                argc > 4 ? atoi(argv[4]) : 0);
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
