// The dialogs that open on a read of the register, each opened while
// another workstation holds it, over a generated register of active cards
// on SQLite or, when the PG* variables name a cluster, PostgreSQL: "Klara
// för tillverkning...", "Ange som levererade", the invoicing basis (its
// first opening, which reads the settings, and a later one) and the log
// viewer. The other workstation holds the database with a write pending
// (SQLite: BEGIN EXCLUSIVE; PostgreSQL: LOCK TABLE ... IN ACCESS EXCLUSIVE
// MODE on the table the dialog reads). For each: the time until the
// failure was told, the full lock waits it made (that time in whole lock
// waits, rounded), what was told, and whether a dialog showed.
// Run by hand:
//   build/benchmarks/bench_dialogs_beside_lock sqlite 50000
// and the same under pg_virtualenv -t -v 15 with postgresql.
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/invoicing/invoicing.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

bool exec(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "failed: %s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

struct Place
{
    const char *name;
    const char *table;
    std::function<void()> open;
    std::function<void()> before;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "bench_dialogs_beside_lock sqlite|postgresql CARDS\n");
        return 2;
    }
    const bool pg = args[1] == QLatin1String("postgresql");
    const char *engine = pg ? "PostgreSQL" : "SQLite";
    const int cards = std::max(1, args[2].toInt());
    TestDatabase db(pg ? Engine::PostgreSql : Engine::Sqlite);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", engine, qPrintable(db.skipReason()));
        return 1;
    }
    database::CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    QString error;
    bench::CardSetOptions options;
    options.persons = cards;
    options.cards = cards;
    options.activeCards = true;
    if (!card.OpenCardDatabase(false) || !bench::GenerateCards(*card.connection(), options, &error)) {
        std::fprintf(stderr, "%s: generating failed: %s\n", engine, qPrintable(error));
        return 1;
    }
    database::DbConnection &c = *card.connection();
    // Half the cards ready for production, and a log of as many events.
    exec(c, QStringLiteral("UPDATE \"Data\" SET \"Status\" = 2 WHERE \"CardID\" % 2 = 0"));
    exec(c, QStringLiteral("INSERT INTO \"Log\" (\"CardID\", \"Event\", \"LogUser\") SELECT \"CardID\", 3, 'bench' "
                           "FROM \"Data\""));
    test::TempDir project;
    exchange::CardBatch().cards = &card;
    exchange::SetCardRecordPrinter([](int, int, database::RowBuffer &, int, const QImage &, const QImage &) {
        return printing::CardPrintResult{.printed = true};
    });
    exchange::SetInvoicingContext(&card, project.path());
    ScriptedMessages messages;
    int dialogsShown = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&dialogsShown] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++dialogsShown;
            dialog->reject();
        }
    });
    watch.start();

    const QList<Place> places{
        {"Klara för tillverkning", "Data", [] { exchange::PrintAllReadyForProduction(0); }, {}},
        {"Ange som levererade", "Data", [] { exchange::ShowDeliveryDialog(); }, {}},
        {"Fakturera (first opening)", "Data", [] { exchange::ShowInvoicingBasis(); },
         [] { exchange::InvoiceSettingsLoaded() = false; }},
        {"Fakturera (settings read)", "Data", [] { exchange::ShowInvoicingBasis(); },
         [] { exchange::InvoiceSettingsLoaded() = true; }},
        {"Logg", "Log", [&c] { exchange::ShowEventLog(c); }, {}},
    };
    std::printf("%-10s %7d cards, lock wait %d ms\n", engine, cards, c.lockWait());
    for (const Place &place : places) {
        if (place.before)
            place.before();
        auto other = db.open();
        if (!other)
            return 1;
        if (pg) {
            exec(*other, QStringLiteral("BEGIN"));
            exec(*other, QStringLiteral("LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(place.table)));
        } else {
            exec(*other, QStringLiteral("BEGIN EXCLUSIVE"));
        }
        exec(*other, QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"CardID\" = 1"));
        const std::size_t told = messages.shown().size();
        const int shownBefore = dialogsShown;
        QElapsedTimer t;
        t.start();
        place.open();
        const double ms = t.nsecsElapsed() / 1e6;
        exec(*other, QStringLiteral("ROLLBACK"));
        other.reset();
        const int waits = int(std::lround(ms / c.lockWait()));
        const QString text = messages.shown().size() > told ? messages.shown()[told].text : QStringLiteral("(nothing)");
        std::printf("%-10s %-27s %8.1f ms  full lock waits %d  told %d  dialogs shown %d  \"%s\"\n", engine,
                    place.name, ms, waits, int(messages.shown().size() - told), dialogsShown - shownBefore,
                    qPrintable(QString(text).replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" / "))));
        std::fflush(stdout);
    }
    exchange::SetCardRecordPrinter({});
    exchange::SetInvoicingContext(nullptr, {});
    exchange::CardBatch() = {};
    return 0;
}
