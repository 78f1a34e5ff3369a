// "Ange som fakturerade" over a generated register of active cards on
// SQLite, the file in the temporary folder (give TMPDIR a folder on an
// ordinary disk): every card of the view "Nya" marked as invoiced, timed,
// and the cards then invoiced counted in the file. With "writer", a second
// process (another workstation) saves a card every second through its own
// connection while the recording runs: its saves refused for the lock, and
// the longest a save took. The same source builds against an older build,
// to compare one card's time. Run by hand:
//   TMPDIR=/work/tmp build/benchmarks/bench_card_recording 10000 100000
//   TMPDIR=/work/tmp build/benchmarks/bench_card_recording writer 10000
// or both sizes in turn, in one process, paired:
//   TMPDIR=/work/tmp build/benchmarks/bench_card_recording pairs 10000 100000 3
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "exchange/invoicing/invoicing.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// A register of its own with every card active and not invoiced.
struct Register
{
    TestDatabase db{Engine::Sqlite};
    database::CardDatabase card;
    QList<qint64> ids;
};

std::unique_ptr<Register> makeRegister(int cards)
{
    auto r = std::make_unique<Register>();
    if (!r->db.skipReason().isEmpty())
        return nullptr;
    r->card.databaseName = r->db.setting;
    bench::CardSetOptions options;
    options.persons = cards;
    options.cards = cards;
    options.activeCards = true;
    QString error;
    if (!r->card.OpenCardDatabase(false) || !bench::GenerateCards(*r->card.connection(), options, &error)) {
        std::fprintf(stderr, "generating failed: %s\n", qPrintable(error));
        return nullptr;
    }
    r->card.showAllRecords = true;
    if (!r->card.OpenCardDatabase(true))
        return nullptr;
    QSqlQuery q(r->card.connection()->database());
    q.exec(QStringLiteral("ANALYZE"));
    // The view "Nya": active, not invoiced, in CardID order.
    q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" WHERE \"Status\" = 1 AND \"Invoiced\" IS NULL "
                          "ORDER BY \"CardID\""));
    while (q.next())
        r->ids << q.value(0).toLongLong();
    return r;
}

int invoicedRows(database::DbConnection &c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\" WHERE \"Invoiced\" IS NOT NULL")) && q.next()
               ? q.value(0).toInt()
               : -1;
}

// The process's processor time (user and system), in milliseconds.
double cpuMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

struct Recorded
{
    double ms = 0;
    double cpu = 0;
    int written = 0;
    int failed = 0;
    int invoiced = 0;
};

Recorded record(Register &r)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer t;
    t.start();
    const exchange::InvoiceMarkResult result =
        exchange::MarkAsInvoiced(*r.card.connection(), r.ids, QDate::currentDate());
    Recorded out;
    out.ms = t.nsecsElapsed() / 1e6;
    out.cpu = cpuMs() - cpuBefore;
    out.written = result.written;
    out.failed = result.failed;
    out.invoiced = invoicedRows(*r.card.connection());
    return out;
}

void print(int cards, const Recorded &done)
{
    std::printf("%d cards: %.0f ms, %.3f ms a card (processor %.0f ms); written %d, failed %d, "
                "rows invoiced %d\n",
                cards, done.ms, done.ms / cards, done.cpu, done.written, done.failed, done.invoiced);
}

// The other workstation: a card saved every second (read, changed, posted in
// a write transaction, as the card editor saves) until its input closes;
// then the saves, those refused and the longest a save took, once the stop
// file is there.
int runWriter(const QString &file, qint64 firstCard, qint64 lastCard, const QString &stopFile)
{
    QString error;
    const auto c = database::DbConnection::Open(database::BuildConnectionSpec(file, {}, {}), &error);
    if (!c) {
        std::fprintf(stderr, "writer: %s\n", qPrintable(error));
        return 1;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> pick(firstCard, lastCard);
    int saves = 0;
    int refused = 0;
    double longest = 0;
    QString firstRefusal;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        {
            database::TransactionScope scope(*c);
            database::RowBuffer card(*c);
            ok = scope.ok() && card.open(pick(random)) && !card.isEmpty() && card.edit() &&
                 card.setValue(QStringLiteral("ClientName"), QStringLiteral("Sparad %1").arg(saves)) &&
                 card.post() && scope.commit();
            if (!ok && firstRefusal.isEmpty())
                firstRefusal = scope.ok() ? database::LastDbErrorTold(*c) : scope.error();
        }
        const double ms = t.nsecsElapsed() / 1e6;
        ++saves;
        refused += ok ? 0 : 1;
        longest = std::max(longest, ms);
        for (int waited = 0; waited < 1000 && !QFile::exists(stopFile); waited += 50)
            QThread::msleep(50);
        if (QFile::exists(stopFile))
            break;
    }
    std::printf("saves %d, refused %d, longest save %.0f ms%s%s\n", saves, refused, longest,
                firstRefusal.isEmpty() ? "" : ": ", qPrintable(firstRefusal));
    return 0;
}

int measureWithWriter(int cards)
{
    const auto r = makeRegister(cards);
    if (!r)
        return 1;
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString stopFile = r->db.dir().filePath(QStringLiteral("stop"));
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("write"), r->db.setting, QString::number(r->ids.first()),
                  QString::number(r->ids.last()), stopFile});
    if (!writer.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the writer did not start\n");
        return 1;
    }
    writer.readLine();
    const Recorded done = record(*r);
    print(cards, done);
    QFile(stopFile).open(QIODevice::WriteOnly);
    writer.waitForFinished(10000);
    std::printf("the other workstation during it: %s", writer.readAllStandardOutput().constData());
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both registers made first, then each recorded in turn, its cards made not
// invoiced again before each round (untimed), so that the machine's drift
// falls on both: the median times and the median of the rounds' ratios.
int measurePairs(int small, int large, int rounds)
{
    const auto a = makeRegister(small);
    const auto b = makeRegister(large);
    if (!a || !b)
        return 1;
    std::vector<double> msA, msB, ratios, cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        double ms[2] = {0, 0};
        double cpu[2] = {0, 0};
        for (int step = 0; step < 2; ++step) {
            // The order alternates from round to round.
            const int which = (round + step) % 2;
            Register &r = which ? *b : *a;
            QSqlQuery(r.card.connection()->database())
                .exec(QStringLiteral("UPDATE \"Data\" SET \"Invoiced\" = NULL"));
            const Recorded done = record(r);
            print(which ? large : small, done);
            ms[which] = done.ms;
            cpu[which] = done.cpu;
        }
        msA.push_back(ms[0]);
        msB.push_back(ms[1]);
        ratios.push_back(ms[1] / ms[0]);
        cpuRatios.push_back(cpu[1] / cpu[0]);
    }
    std::printf("median of %d rounds: %d cards %.0f ms, %d cards %.0f ms, ratio %.2f (processor time %.2f)\n",
                rounds, small, median(msA), large, median(msB), median(ratios), median(cpuRatios));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // "write FILE FIRST LAST STOPFILE": the other workstation's process.
    if (argc > 5 && qstrcmp(argv[1], "write") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]), std::atoll(argv[4]),
                         QString::fromLocal8Bit(argv[5]));
    }
    QApplication app(argc, argv);
    exchange::InvoiceSettingsLoaded() = true;
    // "pairs SMALL LARGE ROUNDS": both sizes in one process, in turn.
    if (argc > 4 && qstrcmp(argv[1], "pairs") == 0)
        return measurePairs(std::max(1, std::atoi(argv[2])), std::max(1, std::atoi(argv[3])),
                            std::max(1, std::atoi(argv[4])));
    if (argc > 2 && qstrcmp(argv[1], "writer") == 0)
        return measureWithWriter(std::max(1, std::atoi(argv[2])));
    // Each size given, a register of its own, in the order given.
    for (int i = 1; i < argc; ++i) {
        const int cards = std::max(1, std::atoi(argv[i]));
        const auto r = makeRegister(cards);
        if (!r)
            return 1;
        print(cards, record(*r));
    }
    return 0;
}
