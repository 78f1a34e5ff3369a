// The application import of a file of applications into a new SQLite card
// database, as the program runs it; printed one line a run:
//
//   bench_permit_import measure utf8|utf16|xml N
//     one run: its processor time (user + system), wall time and the
//     process's peak resident memory. benchmarks/permit_bounds.sh runs it
//     against another build.
//   bench_permit_import killed sqlite N SEED
//     a table of runs killed (SIGKILL) at 20 instants drawn from SEED and
//     once at each step of the run, each then run again: the cards stored,
//     any stored twice, and where the file went.
//   bench_permit_import together sqlite|postgresql N ROUNDS SEED [accounts]
//     a table of two runs started at once over one file of N applications
//     (two workstations), ROUNDS rounds both to their end and ROUNDS rounds
//     with one killed at an instant drawn from SEED (each run in turn):
//     the cards stored, any stored twice, where the file went and the
//     records left. With "accounts" (run as root) the second run is another
//     system account's (nobody), the import folder open to both.
//   bench_permit_import folders sqlite|postgresql N ROUNDS SEED
//     two import folders (two workstations' project folders) over one
//     database, each with its own file of N applications, a run in each
//     started at once, the first killed at an instant drawn from SEED, then
//     run again to its end: the cards stored, any stored twice, both files
//     in "Done" and the records left, ROUNDS rounds.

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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#ifndef BENCH_PERMIT_BASE
#include "exchange/permit_import/permit_run_steps.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>

using namespace vantix;
using namespace vantix::exchange;

namespace {

QString parseSettings(const QString &importDir, bool xml)
{
    PermitImportSettings s;
    s.directory = importDir;
    s.fieldDelimiter = QStringLiteral("Semi");
    s.fileType = xml ? QStringLiteral("xml") : QStringLiteral("text");
    return GetImportParseSettings(s, QStringLiteral("Demo"));
}

// n applications, each a new person, in the format.
QByteArray applications(const QString &format, int n)
{
    const bool xml = format == QLatin1String("xml");
    QString text = xml ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ansokningar>\n") : QString();
    for (int i = 1; i <= n; ++i) {
        const QString name = QStringLiteral("Sökande %1 Ågren").arg(i);
        const QString street = QStringLiteral("Storgatan %1").arg(i % 97 + 1);
        const QString group = QStringLiteral("Avd %1").arg(i % 13);
        if (xml)
            text += QStringLiteral("  <Ansokan><ClientName>%1</ClientName><StreetAddress>%2</StreetAddress>"
                                   "<PostalAddress>903 %3 Umeå</PostalAddress><Field1>%4</Field1></Ansokan>\n")
                        .arg(name, street)
                        .arg(i % 90 + 10)
                        .arg(group);
        else
            text += QStringLiteral("ClientName=%1;StreetAddress=%2;PostalAddress=903 %3 Umeå;Field1=%4\r\n")
                        .arg(name, street)
                        .arg(i % 90 + 10)
                        .arg(group);
    }
    if (xml)
        text += QStringLiteral("</Ansokningar>\n");
    if (format != QLatin1String("utf16"))
        return text.toUtf8();
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

int storedCards(database::DbConnection &c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\"")) && q.next() ? q.value(0).toInt() : -1;
}

bool openCards(database::CardDatabase &card, const test::TestDatabase &db)
{
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    if (!db.skipReason().isEmpty() || !card.OpenCardDatabase(false)) {
        std::fprintf(stderr, "no card database: %s\n", qPrintable(db.skipReason()));
        return false;
    }
    return true;
}

int measure(const QString &format, int n)
{
    test::TempDir project;
    const QString importDir = project.path() + QStringLiteral("/Import/");
    QDir().mkpath(importDir);
    test::TestDatabase db(test::Engine::Sqlite);
    ScriptedMessages messages;
    ScopedFormat dates{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    if (!openCards(card, db))
        return 1;
    const bool xml = format == QLatin1String("xml");
    const QString name = xml ? QStringLiteral("apps.xml") : QStringLiteral("apps.txt");
    QFile file(importDir + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(applications(format, n)) < 0)
        return 1;
    file.close();
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = test::ProcessCpuMs();
    ImportPermitFileList({name}, importDir, parseSettings(importDir, xml), *card.connection(), NewCardRules{});
    const qint64 cpuMs = test::ProcessCpuMs() - cpu;
    const qint64 wallMs = wall.elapsed();
    std::printf("format=%s n=%d stored=%d cpu_ms=%lld wall_ms=%lld peak_kb=%lld done=%d\n", qPrintable(format), n,
                storedCards(*card.connection()), static_cast<long long>(cpuMs), static_cast<long long>(wallMs),
                static_cast<long long>(test::PeakResidentKb()),
                QFileInfo::exists(importDir + QStringLiteral("Done/") + name) ? 1 : 0);
    return 0;
}

#ifndef BENCH_PERMIT_BASE

int storedTwice(database::DbConnection &c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM (SELECT \"ClientName\" FROM \"Data\" GROUP BY \"ClientName\" "
                                 "HAVING COUNT(*) > 1) t")) &&
                   q.next()
               ? q.value(0).toInt()
               : -1;
}

const char *const kStepNames[] = {"ApplicationBegun", "ApplicationWritten", "ApplicationCommitted",
                                  "CutWritten",       "FileCut",            "FileMoved"};

// The run of a child: killed by itself at the step's nth time (step -1:
// never); after lockAfter applications another connection takes the
// file's write lock, so that the run stops and cuts the file.
int child(char **argv)
{
    const QString setting = QString::fromLocal8Bit(argv[2]);
    const QString importDir = QString::fromLocal8Bit(argv[3]);
    const int killStep = std::atoi(argv[4]);
    const int killAt = std::atoi(argv[5]);
    const int lockAfter = std::atoi(argv[6]);
    ScriptedMessages messages;
    ScopedFormat dates{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    card.databaseName = setting;
    if (argv[7]) {
        card.databaseUserId = QString::fromLocal8Bit(argv[7]);
        card.databasePassword = QString::fromLocal8Bit(argv[8]);
    }
    if (!card.OpenCardDatabase(false))
        return 2;
    std::unique_ptr<database::DbConnection> other;
    std::optional<database::ShortLockWait> wait;
    std::map<PermitRunStep, int> reached;
    PermitRunSteps() = [&](PermitRunStep step) {
        const int count = ++reached[step];
        if (int(step) == killStep && count == killAt)
            ::kill(::getpid(), SIGKILL);
        if (step == PermitRunStep::ApplicationCommitted && count == lockAfter) {
            QString error;
            other = database::DbConnection::Open(card.connection()->details(), &error);
            if (other)
                QSqlQuery(other->database()).exec(QStringLiteral("BEGIN IMMEDIATE"));
            wait.emplace(*card.connection(), 200);
        }
    };
    std::printf("started\n");
    std::fflush(stdout);
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir, false), *card.connection(),
                         NewCardRules{});
    return 0;
}

struct Trial
{
    QString kill;   // what ended the first run
    int storedAtKill = 0;
    bool fileWasCut = false;
    int stored = 0;
    int twice = 0;
    bool done = false;
    qint64 runMs = 0;
};

// One file of n applications in a new database, a run killed at the step
// (or after delayMs, or not at all), then a run to its end.
Trial trial(int n, int step, int at, int lockAfter, qint64 delayMs)
{
    Trial result;
    test::TempDir project;
    const QString importDir = project.path() + QStringLiteral("/Import/");
    QDir().mkpath(importDir);
    test::TestDatabase db(test::Engine::Sqlite);
    const QByteArray bytes = applications(QStringLiteral("utf8"), n);
    {
        QFile file(importDir + QStringLiteral("apps.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("child"), db.setting, importDir, QString::number(step), QString::number(at),
               QString::number(lockAfter)});
    run.waitForStarted();
    clock.start();
    if (delayMs >= 0) {
        QThread::msleep(static_cast<unsigned long>(delayMs));
        ::kill(pid_t(run.processId()), SIGKILL);
    }
    run.waitForFinished(-1);
    result.runMs = clock.elapsed();
    result.kill = run.exitStatus() == QProcess::CrashExit ? QStringLiteral("killed") : QStringLiteral("ended");
    ScriptedMessages messages;
    ScopedFormat dates{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    if (!openCards(card, db))
        return result;
    result.storedAtKill = storedCards(*card.connection());
    QFile left(importDir + QStringLiteral("apps.txt"));
    result.fileWasCut = left.exists() && left.size() != bytes.size();
    ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir, false), *card.connection(),
                         NewCardRules{});
    result.stored = storedCards(*card.connection());
    result.twice = storedTwice(*card.connection());
    result.done = !QFileInfo::exists(importDir + QStringLiteral("apps.txt")) &&
                  QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt"));
    return result;
}

int takenLeft(database::DbConnection &c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM \"PermitImportTaken\"")) && q.next() ? q.value(0).toInt() : -1;
}

struct Together
{
    int stored = 0;
    int twice = 0;
    bool done = false;
    int left = 0;
    int storedByTheTwo = 0;
    bool nextRun = false; // the file was left in the folder for a next run
    qint64 ms = 0;
    QString ends;
};

// Starts a child run over the import folder; as another system account
// (nobody) when asked.
void startChild(QProcess &run, const test::TestDatabase &db, const QString &importDir, bool otherAccount)
{
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (otherAccount)
        run.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(126);
        });
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("child"), db.setting, importDir, QStringLiteral("-1"), QStringLiteral("0"),
               QStringLiteral("0"), db.user, db.password});
}

// The folders and the database file another system account writes.
void openToEveryone(const QStringList &folders, const test::TestDatabase &db)
{
    for (const QString &folder : folders)
        ::chmod(QFile::encodeName(folder).constData(), 0777);
    ::chmod(QFile::encodeName(db.dir().path()).constData(), 0777);
    if (db.engine() == test::Engine::Sqlite)
        ::chmod(QFile::encodeName(db.setting).constData(), 0666);
}

// Two runs started at once over one file in a new database; the one named
// killed after killMs (-1: never).
Together together(test::Engine engine, int n, qint64 killMs, int killedRun, bool accounts)
{
    Together result;
    test::TempDir project;
    const QString importDir = project.path() + QStringLiteral("/Import/");
    QDir().mkpath(importDir);
    test::TestDatabase db(engine);
    {
        QFile file(importDir + QStringLiteral("apps.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(applications(QStringLiteral("utf8"), n));
    }
    {
        // The schema and the table made before the race.
        database::CardDatabase card;
        ScriptedMessages messages;
        if (!openCards(card, db))
            return result;
    }
    if (accounts)
        openToEveryone({project.path(), importDir}, db);
    QProcess runs[2];
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2; ++i)
        startChild(runs[i], db, importDir, accounts && i == 1);
    for (QProcess &run : runs)
        run.waitForStarted();
    if (killMs >= 0) {
        QThread::msleep(static_cast<unsigned long>(killMs));
        ::kill(pid_t(runs[killedRun].processId()), SIGKILL);
    }
    for (QProcess &run : runs) {
        run.waitForFinished(-1);
        result.ends += run.exitStatus() == QProcess::CrashExit ? QStringLiteral(" killed")
                       : run.exitCode() == 0                    ? QStringLiteral(" ended")
                                                                : QStringLiteral(" failed %1").arg(run.exitCode());
    }
    result.ms = clock.elapsed();
    ScriptedMessages messages;
    ScopedFormat dates{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    if (!openCards(card, db))
        return result;
    // A run stopped beside the other's lock leaves the file whole in the
    // folder, as a lock stops any run: the next run imports the rest.
    result.storedByTheTwo = storedCards(*card.connection());
    if (QFileInfo::exists(importDir + QStringLiteral("apps.txt"))) {
        result.nextRun = true;
        ImportPermitFileList({QStringLiteral("apps.txt")}, importDir, parseSettings(importDir, false),
                             *card.connection(), NewCardRules{});
    }
    result.stored = storedCards(*card.connection());
    result.twice = storedTwice(*card.connection());
    result.left = takenLeft(*card.connection());
    result.done = !QFileInfo::exists(importDir + QStringLiteral("apps.txt")) &&
                  QFileInfo::exists(importDir + QStringLiteral("Done/apps.txt"));
    return result;
}

int twoAtOnce(test::Engine engine, int n, int rounds, unsigned seed, bool accounts)
{
    if (accounts && ::geteuid() != 0) {
        std::fprintf(stderr, "another system account needs a run as root\n");
        return 2;
    }
    std::mt19937 random(seed);
    std::printf("| round | runs | stored by the two | left in the folder, then a next run | stored | names stored "
                "twice | file in Done | records left | ms | holds |\n|---|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    qint64 wholeMs = 0;
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool kill = round >= rounds;
        const qint64 at = kill ? std::uniform_int_distribution<qint64>(0, std::max<qint64>(wholeMs, 1))(random) : -1;
        const int killedRun = round % 2;
        const Together t = together(engine, n, at, killedRun, accounts);
        if (!kill)
            wholeMs = std::max(wholeMs, t.ms);
        // The records of a killed run go with the next run that ends alone.
        const bool holds = t.stored == n && t.twice == 0 && t.done && (kill || t.left == 0);
        failures += holds ? 0 : 1;
        const QString killedName = accounts ? (killedRun == 1 ? QStringLiteral("nobody's") : QStringLiteral("root's"))
                                            : QStringLiteral("one");
        std::printf("| %d | %s | %d | %s | %d | %d | %s | %d | %lld | %s |\n", round + 1,
                    kill ? qPrintable(QStringLiteral("%1 killed at %2 ms:%3").arg(killedName).arg(at).arg(t.ends))
                         : qPrintable(QStringLiteral("both to their end:") + t.ends),
                    t.storedByTheTwo, t.nextRun ? "yes" : "no", t.stored, t.twice, t.done ? "yes" : "no", t.left,
                    static_cast<long long>(t.ms),
                    holds ? "yes" : "NO");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

struct Folders
{
    qint64 firstMs = 0; // when the first folder's run ended
    int storedAtKill = 0;
    int stored = 0;
    int twice = 0;
    bool done = false;
    int left = 0;
    QString ends;
};

// Two import folders over one new database, each with its own file: a run
// in each started at once, the first killed after killMs (-1: never), then
// run again.
Folders twoFolders(test::Engine engine, int n, qint64 killMs)
{
    Folders result;
    test::TempDir first;
    test::TempDir second;
    const QStringList dirs{first.path() + QStringLiteral("/Import/"), second.path() + QStringLiteral("/Import/")};
    test::TestDatabase db(engine);
    for (int i = 0; i < 2; ++i) {
        QDir().mkpath(dirs[i]);
        QFile file(dirs[i] + QStringLiteral("apps.txt"));
        file.open(QIODevice::WriteOnly);
        // Each workstation's own applications: their names apart.
        QByteArray bytes = applications(QStringLiteral("utf8"), n);
        bytes.replace("Sökande", i == 0 ? QByteArray("Första") : QByteArray("Andra"));
        file.write(bytes);
    }
    {
        database::CardDatabase card;
        ScriptedMessages messages;
        if (!openCards(card, db))
            return result;
    }
    QProcess runs[2];
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2; ++i)
        startChild(runs[i], db, dirs[i], false);
    for (QProcess &run : runs)
        run.waitForStarted();
    if (killMs >= 0) {
        QThread::msleep(static_cast<unsigned long>(killMs));
        ::kill(pid_t(runs[0].processId()), SIGKILL);
    }
    for (QProcess &run : runs) {
        run.waitForFinished(-1);
        if (&run == &runs[0])
            result.firstMs = clock.elapsed();
        result.ends += run.exitStatus() == QProcess::CrashExit ? QStringLiteral(" killed")
                       : run.exitCode() == 0                    ? QStringLiteral(" ended")
                                                                : QStringLiteral(" failed %1").arg(run.exitCode());
    }
    ScriptedMessages messages;
    ScopedFormat dates{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    if (!openCards(card, db))
        return result;
    result.storedAtKill = storedCards(*card.connection());
    for (const QString &dir : dirs)
        if (QFileInfo::exists(dir + QStringLiteral("apps.txt")))
            ImportPermitFileList({QStringLiteral("apps.txt")}, dir, parseSettings(dir, false), *card.connection(),
                                 NewCardRules{});
    result.stored = storedCards(*card.connection());
    result.twice = storedTwice(*card.connection());
    result.left = takenLeft(*card.connection());
    result.done = true;
    for (const QString &dir : dirs)
        result.done = result.done && !QFileInfo::exists(dir + QStringLiteral("apps.txt")) &&
                      QFileInfo::exists(dir + QStringLiteral("Done/apps.txt"));
    return result;
}

int foldersAtOnce(test::Engine engine, int n, int rounds, unsigned seed)
{
    std::mt19937 random(seed);
    // How long the first folder's run takes beside the other's: the
    // instants are drawn within it.
    const Folders whole = twoFolders(engine, n, -1);
    const qint64 wholeMs = std::max<qint64>(whole.firstMs, 1);
    std::printf("| round | killed at | stored when killed | stored | names stored twice | both files in Done | "
                "records left | holds |\n|---|---|---|---|---|---|---|---|\n");
    int failures = whole.stored == 2 * n && whole.twice == 0 ? 0 : 1;
    for (int round = 0; round < rounds; ++round) {
        const qint64 at = std::uniform_int_distribution<qint64>(0, wholeMs)(random);
        const Folders f = twoFolders(engine, n, at);
        const bool holds = f.stored == 2 * n && f.twice == 0 && f.done && f.left == 0;
        failures += holds ? 0 : 1;
        std::printf("| %d | %lld ms:%s | %d | %d | %d | %s | %d | %s |\n", round + 1, static_cast<long long>(at),
                    qPrintable(f.ends), f.storedAtKill, f.stored, f.twice, f.done ? "yes" : "no", f.left,
                    holds ? "yes" : "NO");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

int killed(int n, unsigned seed)
{
    std::mt19937 random(seed);
    const Trial whole = trial(n, -1, 0, 0, -1);
    std::printf("%d applications; a run not killed: %lld ms, %d stored\n\n", n, static_cast<long long>(whole.runMs),
                whole.stored);
    std::printf("| killed at | stored when killed | file cut | stored after the next run | names stored twice | "
                "file in Done | holds |\n|---|---|---|---|---|---|---|\n");
    int failures = 0;
    const auto row = [&](const QString &what, const Trial &t) {
        const bool holds = t.stored == n && t.twice == 0 && t.done;
        failures += holds ? 0 : 1;
        std::printf("| %s | %d | %s | %d | %d | %s | %s |\n", qPrintable(what), t.storedAtKill,
                    t.fileWasCut ? "yes" : "no", t.stored, t.twice, t.done ? "yes" : "no", holds ? "yes" : "NO");
        std::fflush(stdout);
    };
    std::uniform_int_distribution<qint64> instant(0, std::max<qint64>(whole.runMs, 1));
    for (int i = 0; i < 20; ++i) {
        const qint64 ms = instant(random);
        const Trial t = trial(n, -1, 0, 0, ms);
        row(QStringLiteral("%1 ms (%2)").arg(ms).arg(t.kill), t);
    }
    std::uniform_int_distribution<int> place(1, n);
    for (int step = 0; step < 6; ++step) {
        const bool cut = step == 3 || step == 4;
        const int at = step < 3 ? place(random) : 1;
        const int lockAfter = cut ? place(random) : 0;
        const Trial t = trial(n, step, at, lockAfter, -1);
        row(cut ? QStringLiteral("%1 (stopped by a lock after %2)").arg(QLatin1String(kStepNames[step])).arg(lockAfter)
                : QStringLiteral("%1 #%2").arg(QLatin1String(kStepNames[step])).arg(at),
            t);
    }
    return failures == 0 ? 0 : 1;
}

#endif

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "measure") == 0 && argc == 4)
        return measure(QString::fromLatin1(argv[2]), std::atoi(argv[3]));
#ifndef BENCH_PERMIT_BASE
    if (std::strcmp(mode, "child") == 0 && (argc == 7 || argc == 9))
        return child(argv);
    const test::Engine engine =
        argc > 2 && std::strcmp(argv[2], "postgresql") == 0 ? test::Engine::PostgreSql : test::Engine::Sqlite;
    if (std::strcmp(mode, "together") == 0 && (argc == 6 || (argc == 7 && std::strcmp(argv[6], "accounts") == 0)))
        return twoAtOnce(engine, std::atoi(argv[3]), std::atoi(argv[4]), unsigned(std::strtoul(argv[5], nullptr, 10)),
                         argc == 7);
    if (std::strcmp(mode, "folders") == 0 && argc == 6)
        return foldersAtOnce(engine, std::atoi(argv[3]), std::atoi(argv[4]), unsigned(std::strtoul(argv[5], nullptr, 10)));
    if (std::strcmp(mode, "killed") == 0 && argc == 5 && std::strcmp(argv[2], "sqlite") == 0)
        return killed(std::atoi(argv[3]), unsigned(std::strtoul(argv[4], nullptr, 10)));
#endif
    std::fprintf(stderr, "usage: bench_permit_import measure utf8|utf16|xml N | killed sqlite N SEED | together "
                         "sqlite|postgresql N ROUNDS SEED [accounts] | folders sqlite|postgresql N ROUNDS SEED\n");
    return 2;
}
