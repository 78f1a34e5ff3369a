// Two workstations running an update import keyed on the client number on
// one PostgreSQL card database at the same moment, and a card saved beside
// such an import. Each workstation is a process of its own that runs the
// main window's import command as it runs after the wizard (the run of
// EmptySaveAndImport with ImportRowsIntoData on a SQLite source) or saves
// new cards as the card editor does.
//
//   pg_virtualenv -t -v 15 build/benchmarks/bench_keyed_imports [runs] [rows]
//
// Each run (5 unless told), on fresh databases with client numbers
// 0..rows/2-1 on cards already (rows 2,000 unless told):
//   together:  A imports 0..rows-1 and B rows/2..rows*3/2-1 at once; the
//              cards, the distinct client numbers and the numbers on more
//              than one card; an import refused is run again alone;
//   in turn:   A, then B, each alone: the time of the two one after the
//              other, which the whole of "together" is held against (plus
//              one lock wait);
//   saves:     A alone while another workstation saves new cards (a photo
//              and two notes each) until it ends; then the same saves for
//              as long with no import: the slowest and the median save.

#include "app/card_editor/card_form_store.h"
#include "app/commands/import_data_settings.h"
#include "benchmarks/bench_photo.h"
#include "database/bulk_changes/row_import.h"
#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/cards/record_operations.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/projects/settings_store.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// The three connection values a child process gets on its command line and opens the card database
// with.
struct Server
{
    QString setting;
    QString user;
    QString password;
};

// Copies the server's values into the card database and opens it with OpenCardDatabase(false),
// returning whether that succeeded.
bool openCards(database::CardDatabase &card, const Server &server)
{
    card.databaseName = server.setting;
    card.databaseUserId = server.user;
    card.databasePassword = server.password;
    return card.OpenCardDatabase(false);
}

// Flushes after each line, so the parent, reading this process's stdout through a pipe, sees
// "ready" and the results as soon as they are written.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Polls every 200 microseconds with no time limit: the existence of the file is the signal shared
// between processes, so a child whose start file is never touched waits forever.
void waitFor(const QString &file)
{
    while (!QFileInfo::exists(file))
        QThread::usleep(200);
}

// people(nr, first) of a new SQLite file, nr from..to.
bool writeSource(const QString &path, int from, int to)
{
    QString error;
    // The connection spec gets an empty user and password.
    const auto file = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
    if (!file)
        return false;
    QSqlQuery q(file->database());
    // The inserts run inside one transaction opened here and committed at the end; a file that
    // already has a people table makes the CREATE fail and the function return false.
    if (!q.exec(QStringLiteral("CREATE TABLE people (nr INTEGER, first TEXT)")) ||
        !q.exec(QStringLiteral("BEGIN")))
        return false;
    // Both bounds are inclusive: from 0 to 999 writes 1000 rows, each with first "Person <nr>".
    for (int nr = from; nr <= to; ++nr) {
        q.prepare(QStringLiteral("INSERT INTO people VALUES (?, ?)"));
        q.addBindValue(nr);
        q.addBindValue(QStringLiteral("Person %1").arg(nr));
        if (!q.exec())
            return false;
    }
    // The result is whether the COMMIT succeeded.
    return q.exec(QStringLiteral("COMMIT"));
}

// One workstation's keyed import of the source, once the start file is
// there. Writes "ready", then "done <ms> <imported> <failed> <refused>" and
// a line "told: ..." for each message.
int runImport(const Server &server, const QString &workstation, const QString &sourcePath,
              const QString &start)
{
    // Collects the messages shown during the run instead of showing them; they are read afterwards
    // for the "told" lines and for the text of an open failure.
    ScriptedMessages messages;
    database::CardDatabase card;
    if (!openCards(card, server)) {
        say(QStringLiteral("open failed: ") + messages.lastText());
        return 1;
    }
    // This one connection serves both the workstation's settings store and the import.
    database::DbConnection &c = *card.connection();
    QString error;
    const auto source =
        database::DbConnection::Open(database::BuildConnectionSpec(sourcePath, {}, {}), &error);
    if (!source) {
        say(QStringLiteral("source failed: ") + error);
        return 1;
    }
    // A forward-only query in nr order, handed to ImportRowsIntoData as the rows to import.
    QSqlQuery rows(source->database());
    rows.setForwardOnly(true);
    // The source is queried before "ready" is written, so opening it falls outside the timed part.
    if (!rows.exec(QStringLiteral("SELECT nr, first FROM people ORDER BY nr"))) {
        say(QStringLiteral("source query failed"));
        return 1;
    }
    // The store is keyed by this workstation's name, which tells A, B and WS-0 apart on the shared
    // database.
    database::SettingsStore store(c, workstation);
    // The parent's startChild reads output until this line, so every connection is open before the
    // start file is touched.
    say(QStringLiteral("ready"));
    waitFor(start);
    // The timer starts only once the start file exists, so it covers EmptySaveAndImport and the
    // import it calls.
    QElapsedTimer timer;
    timer.start();
    database::ImportResult result;
    // Refused before the import began, it is not called.
    bool ran = false;
    // The import runs as the callback given to EmptySaveAndImport, keyed on ClientNumber; setting
    // ran inside it is how a refusal before the start is told apart from an import that ran.
    app::EmptySaveAndImport(
        store, QStringLiteral("Table=people\r\n"), false, QStringLiteral("ClientNumber"), {}, [&] {
            ran = true;
            // The mapping is TAB-separated: ClientNumber takes the source's nr and Field1 its
            // first, and the rows are matched on ClientNumber.
            result = database::ImportRowsIntoData(QStringLiteral("ClientNumber={nr}\tField1={first}"), rows,
                                                  QStringLiteral("ClientNumber"), {}, c,
                                                  database::DirectImportServices(c, true));
            return result;
        });
    const qint64 ms = timer.elapsed();
    for (const auto &shown : messages.shown()) {
        QString text = shown.text;
        say(QStringLiteral("told: ") + text.replace(QLatin1String("\r\n"), QLatin1String(" | ")));
    }
    // The last field is 1 when the callback never ran or the result says the import did not start.
    say(QStringLiteral("done %1 %2 %3 %4")
            .arg(ms)
            .arg(result.imported)
            .arg(result.failed)
            .arg(!ran || result.notStarted ? 1 : 0));
    return 0;
}

// New cards saved as the card editor saves them, from the start file until
// the stop file is there. Writes "ready", then "save <ms>" per save and
// "failed: ..." per failure.
int runSaves(const Server &server, const QString &start, const QString &stop)
{
    // Collects the messages shown during the saves instead of showing them, for the text of an
    // open failure.
    ScriptedMessages messages;
    database::CardDatabase card;
    if (!openCards(card, server)) {
        say(QStringLiteral("open failed: ") + messages.lastText());
        return 1;
    }
    database::DbConnection &c = *card.connection();
    // The options hold the picture's address, so the picture must live for as long as the loop
    // runs.
    const QImage picture = bench::BenchmarkPhoto();
    app::CardSaveOptions options;
    options.photo = &picture;
    // One row buffer, opened empty, is used for every save.
    database::RowBuffer row(c);
    row.openEmpty();
    say(QStringLiteral("ready"));
    waitFor(start);
    // The stop file is checked before each save, so the save in progress when it appears still
    // finishes; i numbers the notes and Field1.
    for (int i = 0; !QFileInfo::exists(stop); ++i) {
        app::CardForm form;
        form.statusIndex = 1;
        form.layout = QStringLiteral("Kort");
        form.validFrom = QStringLiteral("2025-03-07");
        form.validTo = QStringLiteral("2028-03-07");
        form.permitInputs = {{QStringLiteral("Field1"), QStringLiteral("Sparad %1").arg(i)},
                             {QStringLiteral("Field2"), QStringLiteral("Berg")}};
        form.personNote = QStringLiteral("Personens anteckning %1").arg(i);
        form.cardNote = QStringLiteral("Kortets anteckning %1").arg(i);
        // Each card takes the next card number from the database, and the counter number is set to
        // the same value and marked taken.
        form.cardNumber = database::NextCardNumber(c, false);
        form.counterNumber = form.cardNumber;
        form.counterNumberTaken = true;
        QElapsedTimer timer;
        // Only SaveCardForm is timed, not building the form or taking the card number.
        timer.start();
        const app::CardSaveResult result = app::SaveCardForm(form, row, options);
        const qint64 ms = timer.elapsed();
        // Only a Saved outcome counts as a save; any other outcome prints its message with line
        // breaks turned into " | ".
        if (result.outcome == app::CardSaveResult::Saved)
            say(QStringLiteral("save %1").arg(ms));
        else
            say(QStringLiteral("failed: ") +
                QString(result.message).replace(QLatin1String("\r\n"), QLatin1String(" | ")));
        // About as often as a busy desk saves, without filling the server's log.
        QThread::msleep(20);
    }
    return 0;
}

// ---- The parent ----

struct Child
{
    // The QProcess is held by pointer so that a Child can be returned and moved, since the process
    // object itself cannot be copied.
    std::unique_ptr<QProcess> process;
    // Everything the child has written to stdout so far.
    QByteArray out;
};

Child startChild(const QString &program, const QStringList &args)
{
    Child child;
    child.process = std::make_unique<QProcess>();
    // The child's stderr goes straight to this process's stderr; only stdout is read.
    child.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.process->start(program, args);
    child.process->waitForStarted();
    // Reading stops at "ready\n", when the child stops running, or after 60 seconds with no
    // output; the Child is returned in every case, so a child that failed still carries what it
    // printed.
    while (!child.out.contains("ready\n") && child.process->state() == QProcess::Running &&
           child.process->waitForReadyRead(60000))
        child.out += child.process->readAllStandardOutput();
    return child;
}

void finish(Child &child)
{
    // Waits with no time limit, then takes whatever stdout is left.
    child.process->waitForFinished(-1);
    child.out += child.process->readAllStandardOutput();
}

struct ImportOutcome
{
    // -1 means no "done" line was read.
    qint64 ms = -1;
    int imported = 0;
    bool refused = false;
    QStringList told;
};

// Parses the child's lines: "done 812 1000 0 0" gives ms 812, imported 1000 and refused false; the
// fourth field, the failed count, is not read.
ImportOutcome importOutcome(const Child &child)
{
    ImportOutcome outcome;
    for (const QByteArray &line : child.out.split('\n')) {
        if (line.startsWith("told: "))
            outcome.told << QString::fromUtf8(line.mid(6));
        if (line.startsWith("done ")) {
            const QList<QByteArray> parts = line.split(' ');
            outcome.ms = parts.value(1).toLongLong();
            outcome.imported = parts.value(2).toInt();
            outcome.refused = parts.value(4) == "1";
        }
    }
    // With no "done" line, the child's whole output goes into told, so the table shows why it
    // ended.
    if (outcome.ms < 0)
        outcome.told << QString::fromUtf8(child.out);
    return outcome;
}

struct Tally
{
    int cards = 0;
    int keys = 0;
    int twice = 0; // client numbers on more than one card
};

// Counts the cards, the distinct client numbers and the numbers carried by more than one card; a
// query that fails leaves its counts at 0.
Tally tally(const TestDatabase &db)
{
    Tally t;
    const auto c = db.open();
    QSqlQuery q(c->database());
    if (q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"ClientNumber\") FROM \"Data\"")) &&
        q.next()) {
        t.cards = q.value(0).toInt();
        t.keys = q.value(1).toInt();
    }
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM \"Data\" GROUP BY \"ClientNumber\" "
                              "HAVING COUNT(*) > 1) AS x")) &&
        q.next())
        t.twice = q.value(0).toInt();
    return t;
}

class Bench
{
public:
    Bench(QString program, int rows)
        : m_program(std::move(program))
        , m_rows(rows)
    {}

    bool prepare()
    {
        // Three sources: with rows 2000, "before" holds 0..999, "a" 0..1999 and "b" 1000..2999, so
        // A and B overlap on 1000..1999 and together cover 3000 numbers.
        return writeSource(file("before"), 0, m_rows / 2 - 1) && writeSource(file("a"), 0, m_rows - 1) &&
               writeSource(file("b"), m_rows / 2, m_rows * 3 / 2 - 1);
    }

    // A fresh card database with client numbers 0..rows/2-1 on cards.
    std::unique_ptr<TestDatabase> freshDatabase()
    {
        // Without a PostgreSQL server the skip reason is set and no database is returned.
        auto db = std::make_unique<TestDatabase>(Engine::PostgreSql);
        if (!db->skipReason().isEmpty())
            return nullptr;
        {
            // The card database is opened and closed here, in its own scope, before the seeding
            // import child connects.
            ScriptedMessages messages;
            database::CardDatabase card;
            if (!openCards(card, server(*db)))
                return nullptr;
        }
        // Seeded through a WS-0 import of "before"; any count other than rows/2 imported means no
        // database.
        const ImportOutcome before = runAlone(*db, QStringLiteral("WS-0"), file("before"));
        if (before.imported != m_rows / 2)
            return nullptr;
        return db;
    }

    ImportOutcome runAlone(const TestDatabase &db, const QString &workstation, const QString &source)
    {
        // Each run takes a new start file, so a file touched for an earlier child cannot start
        // this one at once.
        const QString start = startFile();
        Child child = importer(db, workstation, source, start);
        touch(start);
        finish(child);
        return importOutcome(child);
    }

    // Both children have written "ready" before the shared start file is touched, so they begin
    // the import from the same moment.
    void together(int run, qint64 inTurnMs)
    {
        const auto db = freshDatabase();
        if (!db) {
            std::printf("run %d: no database\n", run);
            return;
        }
        const QString start = startFile();
        Child a = importer(*db, QStringLiteral("WS-A"), file("a"), start);
        Child b = importer(*db, QStringLiteral("WS-B"), file("b"), start);
        QElapsedTimer wall;
        touch(start);
        wall.start();
        finish(a);
        finish(b);
        // The wall time runs from the touch until both children have ended, and includes their
        // exit.
        qint64 wholeMs = wall.elapsed();
        const ImportOutcome oa = importOutcome(a);
        const ImportOutcome ob = importOutcome(b);
        const Tally first = tally(*db);
        QString again = QStringLiteral("-");
        Tally after = first;
        // Each refused import is run again alone on the same database; its time is added to the
        // whole, the tally is taken again, and the text shows the last rerun.
        for (const auto &[name, outcome, source] :
             {std::tuple{"A", oa, file("a")}, std::tuple{"B", ob, file("b")}}) {
            if (!outcome.refused)
                continue;
            QElapsedTimer rerun;
            rerun.start();
            const ImportOutcome o = runAlone(*db, QStringLiteral("WS-") + QLatin1String(name), source);
            wholeMs += rerun.elapsed();
            after = tally(*db);
            again = QStringLiteral("%1 again: %2 imported in %3 ms")
                        .arg(QLatin1String(name))
                        .arg(o.imported)
                        .arg(o.ms);
        }
        // The last column, the bound, is the in-turn time plus one lock wait.
        std::printf("| %d | %lld / %d%s | %lld / %d%s | %d cards, %d numbers, %d twice | %s | %d cards, %d "
                    "numbers, %d twice | %lld | %lld | %lld |\n",
                    run, static_cast<long long>(oa.ms), oa.imported, oa.refused ? " refused" : "",
                    static_cast<long long>(ob.ms), ob.imported, ob.refused ? " refused" : "", first.cards,
                    first.keys, first.twice, qPrintable(again), after.cards, after.keys, after.twice,
                    static_cast<long long>(wholeMs), static_cast<long long>(inTurnMs),
                    static_cast<long long>(inTurnMs + database::kLockWaitMilliseconds));
        for (const ImportOutcome *o : {&oa, &ob})
            for (const QString &line : o->told)
                std::printf("    told: %s\n", qPrintable(line));
        std::fflush(stdout);
    }

    // A then B, each alone; the sum of their wall times.
    qint64 inTurn()
    {
        const auto db = freshDatabase();
        if (!db)
            return -1;
        QElapsedTimer wall;
        wall.start();
        runAlone(*db, QStringLiteral("WS-A"), file("a"));
        runAlone(*db, QStringLiteral("WS-B"), file("b"));
        return wall.elapsed();
    }

    // Saves beside A's import (withImport) or alone for aloneMs; the
    // import's time.
    qint64 saves(int run, bool withImport, qint64 aloneMs)
    {
        const auto db = freshDatabase();
        if (!db) {
            std::printf("run %d: no database\n", run);
            return -1;
        }
        const QString start = startFile();
        // The stop signal is simply another fresh numbered file.
        const QString stop = startFile();
        // The saver starts first and waits on the same start file as the importer.
        Child saver = startChild(
            m_program, {QStringLiteral("--saves"), db->setting, db->user, db->password, start, stop});
        std::optional<Child> a;
        if (withImport)
            a = importer(*db, QStringLiteral("WS-A"), file("a"), start);
        touch(start);
        // Without an import the saves run for aloneMs, the import time the call with the import
        // returned.
        qint64 importMs = aloneMs;
        if (a) {
            finish(*a);
            importMs = importOutcome(*a).ms;
        } else {
            QThread::msleep(static_cast<unsigned long>(aloneMs));
        }
        // Touched after the import has ended or the sleep is over; the saver then finishes its
        // current save and exits.
        touch(stop);
        finish(saver);
        std::vector<qint64> times;
        int failed = 0;
        for (const QByteArray &line : saver.out.split('\n')) {
            if (line.startsWith("save "))
                times.push_back(line.mid(5).toLongLong());
            if (line.startsWith("failed: ")) {
                ++failed;
                std::printf("    %s\n", line.constData());
            }
        }
        std::sort(times.begin(), times.end());
        // With an even count this takes the upper middle value: with four times it is the third
        // smallest; with none both values are -1.
        const qint64 median = times.empty() ? -1 : times[times.size() / 2];
        const qint64 slowest = times.empty() ? -1 : times.back();
        std::printf("| %d | %s | %lld | %zu | %d | %lld | %lld |\n", run,
                    withImport ? "beside A's import" : "alone", static_cast<long long>(importMs),
                    times.size(), failed, static_cast<long long>(median), static_cast<long long>(slowest));
        std::fflush(stdout);
        return importMs;
    }

private:
    QString file(const char *name) const
    {
        return m_dir.filePath(QLatin1String(name) + QStringLiteral(".sqlite"));
    }
    // Names run start-1, start-2 and so on in the temporary directory and are never reused within
    // one Bench.
    QString startFile() { return m_dir.filePath(QStringLiteral("start-%1").arg(++m_files)); }
    // Creating the file is the signal; opening it for writing makes an empty file, closed when f
    // goes out of scope.
    static void touch(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    static Server server(const TestDatabase &db) { return {db.setting, db.user, db.password}; }
    Child importer(const TestDatabase &db, const QString &workstation, const QString &source,
                   const QString &start)
    {
        return startChild(m_program, {QStringLiteral("--import"), db.setting, db.user, db.password,
                                      workstation, source, start});
    }

    QString m_program;
    int m_rows;
    int m_files = 0;
    // Holds the three source files and every signal file.
    test::TempDir m_dir;
};

} // namespace

// The same program is the parent and both kinds of child; the first argument chooses the role.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Every role runs with Swedish formats and the moment given here.
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    const QStringList args = application.arguments();
    // Arguments 2 to 4 are the server only for the child roles; the parent never reads server.
    const Server server{args.value(2), args.value(3), args.value(4)};
    if (args.value(1) == QLatin1String("--import"))
        return runImport(server, args.value(5), args.value(6), args.value(7));
    if (args.value(1) == QLatin1String("--saves"))
        return runSaves(server, args.value(5), args.value(6));
    // The parent runs only when PGHOST is set.
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::printf("PostgreSQL only: run under pg_virtualenv -t -v 15\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // At least 2 rows, so that rows/2 is at least 1.
    const int rows = argc > 2 ? std::max(2, std::atoi(argv[2])) : 2000;
    // The children run this same executable.
    Bench bench(application.applicationFilePath(), rows);
    if (!bench.prepare()) {
        std::printf("the sources could not be written\n");
        return 1;
    }
    std::printf("Two keyed imports of %d rows at once (A: 0-%d, B: %d-%d; 0-%d on cards before)\n\n", rows,
                rows - 1, rows / 2, rows * 3 / 2 - 1, rows / 2 - 1);
    std::printf("| run | A ms / imported | B ms / imported | after both | run again | after all | whole ms | "
                "in turn ms | bound ms |\n|---|---|---|---|---|---|---|---|---|\n");
    for (int run = 1; run <= runs; ++run)
        bench.together(run, bench.inTurn());
    std::printf("\nNew cards saved beside a keyed import of %d rows, and alone\n\n", rows);
    std::printf("| run | saves | import ms | saves made | failed | median ms | slowest ms |\n"
                "|---|---|---|---|---|---|---|\n");
    // The inner call, saves beside A's import, runs first and returns the import's time, which the
    // outer call then saves alone for.
    for (int run = 1; run <= runs; ++run)
        bench.saves(run, false, bench.saves(run, true, 0));
    return 0;
}
