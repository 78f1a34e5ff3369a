// Two workstations saving new persons at the same moment on one card
// database: each workstation is a process of its own with its own
// connection, and saves as the card editor does (the card number shown
// from the counter, then OK), a photo and two notes with every card.
// Prints saves per second, the failures with their messages, and whether
// the card numbers and PersonIDs came out unique and without holes.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_concurrent_saves [saves] [workstations]
// (without the PG* variables it runs on a SQLite file).

#include "benchmarks/bench_photo.h"
#include "app/card_editor/card_form_store.h"
#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/cards/record_operations.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// One workstation: waits for the start file, then saves. Prints one line
// per failed save and a last line "done <saved> <failed> <ms>".
int runWorkstation(const QString &setting, const QString &user, const QString &password, const QString &startFile,
                   int index, int saves)
{
    ScriptedMessages messages;
    database::CardDatabase card;
    card.databaseName = setting;
    card.databaseUserId = user;
    card.databasePassword = password;
    if (!card.OpenCardDatabase(false)) {
        // The open failure is reported with the last text collected by `messages`.
        std::printf("open failed: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    database::DbConnection &c = *card.connection();
    const QImage picture = bench::BenchmarkPhoto();
    app::CardSaveOptions options;
    options.photo = &picture;
    database::RowBuffer row(c);
    row.openEmpty();
    // "ready" is flushed so the parent's read loop sees it at once. The process then polls for the
    // start file every 200 microseconds, and all workstations are released together when the
    // parent creates it.
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(startFile))
        QThread::usleep(200);
    int saved = 0, failed = 0;
    QElapsedTimer timer;
    // The timer starts only after the start file appears, so the time in the "done" line leaves
    // out opening the database and waiting.
    timer.start();
    for (int i = 0; i < saves; ++i) {
        app::CardForm form;
        form.statusIndex = 1;
        form.layout = QStringLiteral("Kort");
        form.validFrom = QStringLiteral("2025-03-07");
        form.validTo = QStringLiteral("2028-03-07");
        form.permitInputs = {{QStringLiteral("Field1"), QStringLiteral("Person %1-%2").arg(index).arg(i)},
                             {QStringLiteral("Field2"), QStringLiteral("Berg")}};
        form.personNote = QStringLiteral("Personens anteckning %1-%2").arg(index).arg(i);
        form.cardNote = QStringLiteral("Kortets anteckning %1-%2").arg(index).arg(i);
        // As the editor opens a new card: the counter's next number shown.
        form.cardNumber = database::NextCardNumber(c, false);
        form.counterNumber = form.cardNumber;
        form.counterNumberTaken = true;
        const app::CardSaveResult result = app::SaveCardForm(form, row, options);
        if (result.outcome == app::CardSaveResult::Saved) {
            ++saved;
            continue;
        }
        ++failed;
        QString message = result.message;
        // Line breaks are flattened so that each failure stays one "failed: " line for the parent,
        // which splits the output on '\n'. "\r\n" becomes " | " first; any remaining '\n' then
        // becomes a space.
        message.replace(QLatin1String("\r\n"), QLatin1String(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("failed: %s\n", qPrintable(message));
    }
    // The parent reads only the saved and failed fields of this line, not the milliseconds.
    std::printf("done %d %d %lld\n", saved, failed, static_cast<long long>(timer.elapsed()));
    return 0;
}

// count is the number of rows, distinct the number of different values, and holes the number of
// missing values between the lowest and the highest.
struct Tally
{
    int count = 0;
    int distinct = 0;
    qint64 holes = 0;
};

// Each value is read as text and then converted, and a value that does not convert counts as 0.
// For example, 5, 6, 6, 9 gives count 4, distinct 3 and holes 2 (the range 5..9 has 5 slots). A
// failed query gives a Tally of zeros.
Tally numbersIn(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    Tally t;
    if (!q.exec(sql))
        return t;
    QSet<qint64> seen;
    qint64 low = 0, high = 0;
    while (q.next()) {
        const qint64 n = q.value(0).toString().toLongLong();
        if (t.count == 0 || n < low)
            low = n;
        if (t.count == 0 || n > high)
            high = n;
        ++t.count;
        seen.insert(n);
    }
    t.distinct = int(seen.size());
    t.holes = t.count > 0 ? (high - low + 1) - t.distinct : 0;
    return t;
}

// The parent process: it prepares the database and starts `workstations` copies of `program`, each
// waiting for ready in turn. It then releases them all with the start file, gathers their output
// lines and checks the resulting numbers on a connection of its own.
void run(Engine engine, int saves, int workstations, const QString &program)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::printf("%s: skipped (%s)\n", name, qPrintable(db.skipReason()));
        return;
    }
    {
        // The schema first, so the workstations open a database that exists.
        database::CardDatabase card;
        card.databaseName = db.setting;
        card.databaseUserId = db.user;
        card.databasePassword = db.password;
        if (!card.OpenCardDatabase(false)) {
            std::printf("%s: the database could not be opened\n", name);
            return;
        }
    }
    const QString startFile = db.dir().path() + QStringLiteral("/start");
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < workstations; ++i) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each child receives the connection settings, the start file, its index and its save
        // count, in the order that main reads them for "--workstation".
        child->start(program, {QStringLiteral("--workstation"), db.setting, db.user, db.password, startFile,
                               QString::number(i), QString::number(saves)});
        if (!child->waitForStarted()) {
            std::printf("%s: workstation %d did not start\n", name, i);
            return;
        }
        QByteArray out;
        // The loop stops on "ready", when the child stops running, or when 30 seconds pass without
        // output. The bytes read here are consumed, so the later readAllStandardOutput no longer
        // holds the "ready" line.
        while (!out.contains("ready\n") && child->state() == QProcess::Running && child->waitForReadyRead(30000))
            out += child->readAllStandardOutput();
        if (!out.contains("ready\n")) {
            std::printf("%s: workstation %d: %s\n", name, i, out.constData());
            return;
        }
        children.push_back(std::move(child));
    }
    QElapsedTimer wall;
    QFile start(startFile);
    start.open(QIODevice::WriteOnly);
    start.close();
    // The wall timer starts after the start file is created. It therefore ends up covering the
    // workstations' saves plus the parent's wait for the last child.
    wall.start();
    int saved = 0, failed = 0;
    QMap<QString, int> reasons;
    for (auto &child : children) {
        // The children are waited for in launch order with no timeout, and each one's output is
        // read only after it has exited.
        child->waitForFinished(-1);
        const QList<QByteArray> lines = child->readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("failed: "))
                ++reasons[QString::fromUtf8(line.mid(8))];
            if (line.startsWith("done ")) {
                const QList<QByteArray> parts = line.split(' ');
                // A missing field yields an empty value, which converts to 0.
                saved += parts.value(1).toInt();
                failed += parts.value(2).toInt();
            }
        }
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const auto check = db.open();
    const Tally cards = numbersIn(*check, QStringLiteral("SELECT \"CardNumber\" FROM \"Data\""));
    const Tally persons = numbersIn(*check, QStringLiteral("SELECT \"PersonID\" FROM \"Data\""));
    // Saves per second is saved divided by wall seconds: for example, 400 saved in 8 s prints
    // 50.0.
    std::printf("%s: %d workstations x %d new persons: %d saved, %d failed in %.2f s, %.1f saves/s\n", name,
                workstations, saves, saved, failed, seconds, double(saved) / seconds);
    // For PersonIDs only the distinct count and the holes are printed, not the row count.
    std::printf("  card numbers: %d cards, %d distinct, %lld holes; PersonIDs: %d distinct, %lld holes\n",
                cards.count, cards.distinct, static_cast<long long>(cards.holes), persons.distinct,
                static_cast<long long>(persons.holes));
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        std::printf("  %d x \"%s\"\n", it.value(), qPrintable(it.key()));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.value(1) == QLatin1String("--workstation")) {
        // Each workstation sets the Swedish format settings and a fixed date and time for its
        // whole run. The parent process does not set them.
        ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
        return runWorkstation(args.value(2), args.value(3), args.value(4), args.value(5), args.value(6).toInt(),
                              args.value(7).toInt());
    }
    const int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // The workstation count is raised to at least 2, and the defaults are 200 saves and 2
    // workstations.
    const int workstations = argc > 2 ? std::max(2, std::atoi(argv[2])) : 2;
    // PostgreSQL is used only when PGHOST is non-empty. The program's own path is passed so that
    // every workstation runs this same binary with "--workstation".
    run(qEnvironmentVariableIsEmpty("PGHOST") ? Engine::Sqlite : Engine::PostgreSql, saves, workstations,
        application.applicationFilePath());
    return 0;
}
