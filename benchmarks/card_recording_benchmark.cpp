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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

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

struct Recorded
{
    double ms = 0;
    int written = 0;
    int failed = 0;
    int invoiced = 0;
};

Recorded record(Register &r)
{
    QElapsedTimer t;
    t.start();
    const exchange::InvoiceMarkResult result =
        exchange::MarkAsInvoiced(*r.card.connection(), r.ids, QDate::currentDate());
    Recorded out;
    out.ms = t.nsecsElapsed() / 1e6;
    out.written = result.written;
    out.failed = result.failed;
    out.invoiced = invoicedRows(*r.card.connection());
    return out;
}

void print(int cards, const Recorded &done)
{
    std::printf("%d cards: %.0f ms, %.3f ms a card; written %d, failed %d, rows invoiced %d\n", cards, done.ms,
                done.ms / cards, done.written, done.failed, done.invoiced);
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
