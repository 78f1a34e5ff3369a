// An update import keyed on the client number, on a PostgreSQL card
// database of ten cards (K01-K10), whose card is deleted while the import
// waits on it. Each workstation is a process of its own that runs the main
// window's import command as it runs after the wizard (EmptySaveAndImport
// with ImportRowsIntoData on a SQLite source of ten rows); the card is
// deleted as the card list deletes it (DeleteCardRecord).
//
//   pg_virtualenv -t -v 15 build/benchmarks/bench_card_gone_imports [runs]
//
// Each run (5 unless told), on a fresh database:
//   alone:        another workstation holds card K05; the import A (values
//                 "A Knn") updates K01-K04 and waits on K05; that one deletes
//                 the card and lets go;
//   beside Töm:   a "Töm databas" import C of the same ten keys (values
//                 "C Knn") has emptied the cards and stored its own, not yet
//                 committed, when A starts; A waits for C; C commits;
//   Töm after:    as alone, and C starts while A waits on K05, then waits
//                 for A; K05 is deleted, A ends, then C.
// Each row: what A and C told and counted imported, which of them stored
// last, the cards holding its rows (the name in Field1 and as the person's
// note), the cards, the client numbers on more than one card, and notes of
// a card or person that no card has. Within: the last one's count equals
// the cards holding its rows, each number on one card, no such note.

#include "app/card_list/card_delete.h"
#include "app/commands/import_data_settings.h"
#include "database/bulk_changes/row_import.h"
#include "database/card_database.h"
#include "database/cards/notes.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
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

#include <cstdio>
#include <memory>
#include <optional>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

constexpr int kCards = 10;

QString clientNumber(int n)
{
    return QStringLiteral("K%1").arg(n, 2, 10, QLatin1Char('0'));
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void waitFor(const QString &file)
{
    while (!QFileInfo::exists(file))
        QThread::usleep(200);
}

void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

qint64 backendPid(database::DbConnection &c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toLongLong() : -1;
}

// True once the backend pid holds a lock another backend waits for (or,
// with waiting, waits for one itself); false when not within ten seconds.
bool blocks(database::DbConnection &watch, qint64 pid, bool waiting = false)
{
    const QString sql = waiting ? QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND "
                                                 "cardinality(pg_blocking_pids(pid)) > 0")
                                : QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE ? = "
                                                 "ANY(pg_blocking_pids(pid))");
    for (int tries = 0; tries < 5000; ++tries) {
        QSqlQuery q(watch.database());
        q.prepare(sql);
        q.addBindValue(pid);
        if (q.exec() && q.next() && q.value(0).toInt() > 0)
            return true;
        QThread::msleep(2);
    }
    return false;
}

bool openCards(database::CardDatabase &card, const QStringList &server)
{
    card.databaseName = server.value(0);
    card.databaseUserId = server.value(1);
    card.databasePassword = server.value(2);
    return card.OpenCardDatabase(false);
}

// people(nr, first) of a new SQLite file: K01-K10 named "<mark> Knn".
bool writeSource(const QString &path, const QString &mark)
{
    QString error;
    const auto file = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
    if (!file)
        return false;
    QSqlQuery q(file->database());
    if (!q.exec(QStringLiteral("CREATE TABLE people (nr TEXT, first TEXT)")))
        return false;
    for (int n = 1; n <= kCards; ++n) {
        q.prepare(QStringLiteral("INSERT INTO people VALUES (?, ?)"));
        q.addBindValue(clientNumber(n));
        q.addBindValue(mark + QLatin1Char(' ') + clientNumber(n));
        if (!q.exec())
            return false;
    }
    return true;
}

// One workstation's import of the source (keyed on the client number unless
// the key is "-", emptying the cards first when emptyFirst is "1") once the
// start file is there. Writes "ready <backend pid>", with a hold file
// "holding" once its rows are written and then waits for that file before
// its commit; then "done <ms> <imported> <failed> <refused>" and a line
// "told: ..." for each message.
int runImport(const QStringList &args)
{
    const QStringList server = args.mid(0, 3);
    const QString workstation = args.value(3);
    const QString sourcePath = args.value(4);
    const QString key = args.value(5) == QLatin1String("-") ? QString() : args.value(5);
    const bool emptyFirst = args.value(6) == QLatin1String("1");
    const QString start = args.value(7);
    const QString hold = args.value(8) == QLatin1String("-") ? QString() : args.value(8);
    ScriptedMessages messages;
    database::CardDatabase card;
    if (!openCards(card, server)) {
        say(QStringLiteral("open failed: ") + messages.lastText());
        return 1;
    }
    database::DbConnection &c = *card.connection();
    QString error;
    const auto source =
        database::DbConnection::Open(database::BuildConnectionSpec(sourcePath, {}, {}), &error);
    QSqlQuery rows(source ? source->database() : QSqlDatabase());
    rows.setForwardOnly(true);
    if (!source || !rows.exec(QStringLiteral("SELECT nr, first FROM people ORDER BY nr"))) {
        say(QStringLiteral("source failed: ") + error);
        return 1;
    }
    database::SettingsStore store(c, workstation);
    say(QStringLiteral("ready %1").arg(backendPid(c)));
    waitFor(start);
    QElapsedTimer timer;
    timer.start();
    database::ImportResult result;
    bool ran = false;
    app::EmptySaveAndImport(store, QStringLiteral("Table=people\r\n"), emptyFirst, key, {}, [&] {
        ran = true;
        result = database::ImportRowsIntoData(
            QStringLiteral("ClientNumber={nr}\tField1={first}\tNotesPerson={first}"), rows, key,
            key.isEmpty() ? QString() : QStringLiteral("Field1\tNotesPerson"), c,
            database::DirectImportServices(c, true), kCards);
        if (!hold.isEmpty()) {
            say(QStringLiteral("holding"));
            waitFor(hold);
        }
        return result;
    });
    const qint64 ms = timer.elapsed();
    for (const auto &shown : messages.shown()) {
        QString text = shown.text;
        say(QStringLiteral("told: ") + text.replace(QLatin1String("\r\n"), QLatin1String(" | ")));
    }
    say(QStringLiteral("done %1 %2 %3 %4")
            .arg(ms)
            .arg(result.imported)
            .arg(result.failed)
            .arg(!ran || result.notStarted ? 1 : 0));
    return 0;
}

// ---- The parent ----

struct Child
{
    std::unique_ptr<QProcess> process;
    QByteArray out;
};

// Reads the child's output until it holds the line's beginning.
bool readUntil(Child &child, const QByteArray &line)
{
    while (!child.out.contains(line) && child.process->state() == QProcess::Running &&
           child.process->waitForReadyRead(60000))
        child.out += child.process->readAllStandardOutput();
    return child.out.contains(line);
}

qint64 readyPid(const Child &child)
{
    for (const QByteArray &line : child.out.split('\n'))
        if (line.startsWith("ready "))
            return line.mid(6).toLongLong();
    return -1;
}

struct Outcome
{
    qint64 ms = -1;
    int imported = -1;
    QStringList told;
};

Outcome finish(Child &child)
{
    child.process->waitForFinished(-1);
    child.out += child.process->readAllStandardOutput();
    Outcome outcome;
    for (const QByteArray &line : child.out.split('\n')) {
        if (line.startsWith("told: "))
            outcome.told << QString::fromUtf8(line.mid(6));
        if (line.startsWith("done ")) {
            const QList<QByteArray> parts = line.split(' ');
            outcome.ms = parts.value(1).toLongLong();
            outcome.imported = parts.value(2).toInt();
        }
    }
    if (outcome.ms < 0)
        outcome.told << QString::fromUtf8(child.out).trimmed();
    return outcome;
}

struct Tally
{
    int holding = 0; // cards with the import's row: its name in Field1 and as the person's note
    int cards = 0;
    int twice = 0;   // client numbers on more than one card
    int orphans = 0; // notes of a card or person that no card has
};

int count(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// After the import whose names begin with mark.
Tally tally(database::DbConnection &c, const QString &mark)
{
    Tally t;
    t.holding =
        count(c, QStringLiteral("SELECT COUNT(*) FROM \"Data\" d JOIN \"Notes\" n ON n.\"NoteType\" = 1 AND "
                                "n.\"ID\" = d.\"PersonID\" WHERE d.\"Field1\" = '%1 ' || d.\"ClientNumber\" "
                                "AND n.\"Data\" = d.\"Field1\"")
                     .arg(mark));
    t.cards = count(c, QStringLiteral("SELECT COUNT(*) FROM \"Data\""));
    t.twice =
        count(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM \"Data\" GROUP BY \"ClientNumber\" "
                                "HAVING COUNT(*) > 1) AS x"));
    t.orphans =
        count(c, QStringLiteral("SELECT COUNT(*) FROM \"Notes\" n WHERE (n.\"NoteType\" = 1 AND NOT EXISTS "
                                "(SELECT 1 FROM \"Data\" d WHERE d.\"PersonID\" = n.\"ID\")) OR "
                                "(n.\"NoteType\" = 0 AND NOT EXISTS (SELECT 1 FROM \"Data\" d WHERE "
                                "d.\"CardID\" = n.\"ID\"))"));
    return t;
}

enum class Scenario { Alone, BesideEmptying, EmptyingAfter };

class Bench
{
public:
    explicit Bench(QString program)
        : m_program(std::move(program))
    {}

    bool prepare()
    {
        return writeSource(file("a"), QStringLiteral("A")) && writeSource(file("c"), QStringLiteral("C"));
    }

    void run(Scenario scenario, int run)
    {
        TestDatabase db(Engine::PostgreSql);
        std::unique_ptr<database::DbConnection> b;
        // Outside any transaction, whose view of the server's activity would stand still.
        std::unique_ptr<database::DbConnection> watch;
        if (db.skipReason().isEmpty() && seed(db)) {
            b = db.open();
            watch = db.open();
        }
        if (!b || !watch) {
            std::printf("| %d | no database |\n", run);
            return;
        }
        const QString start = startFile();
        std::optional<Child> c;
        QString release;
        std::optional<database::TransactionScope> held;
        bool waited = false;
        if (scenario == Scenario::BesideEmptying) {
            release = startFile();
            const QString cStart = startFile();
            c = importer(db, QStringLiteral("WS-C"), file("c"), false, cStart, release);
            touch(cStart);
            waited = readUntil(*c, "holding\n");
        } else {
            held.emplace(*b);
            QSqlQuery q(b->database());
            q.exec(QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"ClientNumber\" = 'K05' FOR UPDATE"));
        }
        Child a = importer(db, QStringLiteral("WS-A"), file("a"), true, start, QStringLiteral("-"));
        touch(start);
        if (scenario == Scenario::BesideEmptying) {
            waited = waited && blocks(*watch, readyPid(*c));
            touch(release);
        } else {
            waited = blocks(*watch, backendPid(*b));
            if (scenario == Scenario::EmptyingAfter) {
                const QString cStart = startFile();
                c = importer(db, QStringLiteral("WS-C"), file("c"), false, cStart, QStringLiteral("-"));
                touch(cStart);
                waited = waited && blocks(*watch, readyPid(*c), true);
            }
            // As the card list deletes the card of a person who has no other.
            const app::CardDeleteResult deleted = app::DeleteCardRecord(*b, cardFive(*b), 5);
            waited = waited && deleted.ok && held->commit();
            held.reset();
        }
        const Outcome oa = finish(a);
        const Outcome oc = c ? finish(*c) : Outcome{};
        // The one that stored last: C when it began while A waited.
        const bool cLast = scenario == Scenario::EmptyingAfter;
        const Tally t = tally(*b, cLast ? QStringLiteral("C") : QStringLiteral("A"));
        const int lastCount = cLast ? oc.imported : oa.imported;
        const bool within = waited && lastCount == t.holding && t.twice == 0 && t.orphans == 0;
        const auto told = [](const Outcome &o) {
            return QString::number(o.imported) +
                   (o.told.isEmpty() ? QString()
                                     : QStringLiteral(", told: ") + o.told.join(QStringLiteral(" / ")));
        };
        std::printf("| %d | %s | %s | %s | %d | %d | %d | %d | %lld | %s |\n", run, qPrintable(told(oa)),
                    c ? qPrintable(told(oc)) : "-", cLast ? "C" : "A", t.holding, t.cards, t.twice, t.orphans,
                    static_cast<long long>(oa.ms), waited ? (within ? "yes" : "**NO**") : "**did not wait**");
        std::fflush(stdout);
    }

private:
    // Ten cards K01-K10 of persons 1-10, named "before", each person with a note.
    static bool seed(const TestDatabase &db)
    {
        ScriptedMessages messages;
        database::CardDatabase card;
        if (!openCards(card, {db.setting, db.user, db.password}))
            return false;
        database::DbConnection &c = *card.connection();
        for (int n = 1; n <= kCards; ++n) {
            QSqlQuery q(c.database());
            q.prepare(QStringLiteral(
                "INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\") VALUES (?, ?, 'before')"));
            q.addBindValue(n);
            q.addBindValue(clientNumber(n));
            if (!q.exec() || !database::SetPersonNote(c, n, QStringLiteral("before")))
                return false;
        }
        return true;
    }
    static qint64 cardFive(database::DbConnection &c)
    {
        QSqlQuery q(c.database());
        return q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" WHERE \"ClientNumber\" = 'K05'")) &&
                       q.next()
                   ? q.value(0).toLongLong()
                   : -1;
    }
    QString file(const char *name) const
    {
        return m_dir.filePath(QLatin1String(name) + QStringLiteral(".sqlite"));
    }
    QString startFile() { return m_dir.filePath(QStringLiteral("start-%1").arg(++m_files)); }
    Child importer(const TestDatabase &db, const QString &workstation, const QString &source, bool keyed,
                   const QString &start, const QString &hold)
    {
        Child child;
        child.process = std::make_unique<QProcess>();
        child.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.process->start(m_program,
                             {QStringLiteral("--import"), db.setting, db.user, db.password, workstation,
                              source, keyed ? QStringLiteral("ClientNumber") : QStringLiteral("-"),
                              keyed ? QStringLiteral("0") : QStringLiteral("1"), start, hold});
        child.process->waitForStarted();
        readUntil(child, "ready ");
        readUntil(child, "\n");
        return child;
    }

    QString m_program;
    int m_files = 0;
    test::TempDir m_dir;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    const QStringList args = application.arguments();
    if (args.value(1) == QLatin1String("--import"))
        return runImport(args.mid(2));
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::printf("PostgreSQL only: run under pg_virtualenv -t -v 15\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Bench bench(application.applicationFilePath());
    if (!bench.prepare()) {
        std::printf("the sources could not be written\n");
        return 1;
    }
    const struct
    {
        Scenario scenario;
        const char *title;
    } scenarios[] = {
        {Scenario::Alone, "Alone: card K05 deleted by another workstation while A waits on it"},
        {Scenario::BesideEmptying, "Beside Töm databas: C has emptied the cards and stored its own when A "
                                   "starts; C commits while A waits"},
        {Scenario::EmptyingAfter,
         "Töm databas begun while A waits on K05: C waits for A; K05 deleted, A ends, then C"},
    };
    for (const auto &s : scenarios) {
        std::printf("\n%s\n\n", s.title);
        std::printf(
            "| run | A imported | C imported | last | cards holding its rows | cards | numbers twice | "
            "orphan notes | A ms | within |\n"
            "|---|---|---|---|---|---|---|---|---|---|\n");
        for (int run = 1; run <= runs; ++run)
            bench.run(s.scenario, run);
    }
    return 0;
}
