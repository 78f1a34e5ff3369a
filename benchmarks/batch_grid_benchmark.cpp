// The grids that work on many cards at once, over a generated register of
// active cards on SQLite or, when the PG* variables name a cluster,
// PostgreSQL: "Ange som levererade" and "Skriv ut klara för tillverkning"
// opened, every row marked and unmarked and a sort by a column, and the
// report editor opened on "Kortlista" and closed; for each the peak
// resident memory above what the process held before (the kernel's
// high-water mark, set back first) and the time to open (median of RUNS)
// beside the main card list's refresh of the same cards. Then three cards
// marked delivered in the delivery dialog, RUNS times (median), with the
// number of times the dialog read its whole query for it.
// Run by hand, one register per process, for two sizes to compare:
//   build/benchmarks/bench_batch_grids sqlite 10000 5 /tmp/batch
//   build/benchmarks/bench_batch_grids sqlite 100000 5 /tmp/batch
// and the same under pg_virtualenv -t -v 15 with postgresql.
#include "tests/common/resource_use.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/fields/card_fields.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_batch_grid.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_query.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The median of RUNS timed steps after one untimed.
double timed(int runs, const std::function<void()> &step, const std::function<void()> &after = {})
{
    std::vector<double> ms;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (after)
            after();
        if (i > 0)
            ms.push_back(elapsed);
    }
    return median(ms);
}

void paint()
{
    QApplication::processEvents();
}

bool openCards(TestDatabase &db, database::CardDatabase &card, int cards, const char *engine)
{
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
        return false;
    }
    card.showAllRecords = true;
    // The main card list shows the archive group's cards too: every card.
    card.archiveGroup.clear();
    if (!card.OpenCardDatabase(true)) {
        std::fprintf(stderr, "%s: open failed\n", engine);
        return false;
    }
    card.cardList().clear();
    return true;
}

void row(const char *engine, int cards, const char *what, qint64 peakKb, double openMs, double listMs)
{
    std::printf("%-10s %7d  %-28s peak +%7.1f MB  open %8.1f ms  list refresh %8.1f ms  ratio %.2f\n", engine,
                cards, what, peakKb / 1024.0, openMs, listMs, listMs > 0 ? openMs / listMs : 0.0);
    std::fflush(stdout);
}

void setStatus(database::CardDatabase &card, int status)
{
    QSqlQuery q(card.connection()->database());
    q.prepare(QStringLiteral("UPDATE \"Data\" SET \"Status\" = ?"));
    q.addBindValue(status);
    if (!q.exec())
        std::fprintf(stderr, "the status could not be set\n");
    // The rows rewritten leave their old versions behind on PostgreSQL,
    // which its autovacuum would clear in time.
    if (card.connection()->database().driverName() == QLatin1String("QPSQL"))
        q.exec(QStringLiteral("VACUUM ANALYZE \"Data\""));
}

// A batch dialog opened, every row marked and unmarked, sorted by a column
// and closed: its peak; then the time to open it alone.
template <typename Dialog>
void batchDialog(const char *engine, int cards, int runs, const char *what,
                 const std::function<std::unique_ptr<Dialog>()> &make, double listMs)
{
    qint64 peak = -1;
    {
        test::PeakFromHere from;
        auto dialog = make();
        dialog->openCards();
        dialog->show();
        paint();
        dialog->grid().markAll();
        paint();
        dialog->grid().markNone();
        paint();
        dialog->grid().toggleSort(dialog->grid().columnIndex(QStringLiteral("ClientName")));
        paint();
        if (dialog->grid().rowCount() != cards)
            std::fprintf(stderr, "%s lists %d cards\n", what, dialog->grid().rowCount());
        dialog.reset();
        peak = from.growthKb();
    }
    std::unique_ptr<Dialog> dialog;
    const double openMs = timed(
        runs,
        [&] {
            dialog = make();
            dialog->openCards();
            dialog->show();
            paint();
        },
        [&] { dialog.reset(); });
    row(engine, cards, what, peak, openMs, listMs);
}

void writeReport(const QString &out, database::CardDatabase &card)
{
    const QString folder = QDir(out).filePath(QStringLiteral("reports"));
    QDir().mkpath(folder);
    QFile rep(QDir(folder).filePath(QStringLiteral("Kortlista.rep")));
    if (!rep.open(QIODevice::WriteOnly) ||
        rep.write("Fields=ClientName;CardNumber;Field2;ValidTo\r\nSorting=[CardNumber]\r\n"
                  "ColumnWidths=ClientName=200;CardNumber=100;Field2=120;ValidTo=100\r\n"
                  "PrintOut=Method=File\r\nLayout=Standard\r\n") <= 0)
        std::fprintf(stderr, "the report could not be written\n");
    exchange::ReportDirectory() = folder + QLatin1Char('/');
    database::DbConnection &connection = *card.connection();
    const database::CardColumns columns =
        database::CardColumnsOf(connection.database().record(QStringLiteral("Data")), connection.catalogue());
    exchange::SetReportContext(card.fields().GetFieldLabelList(columns), card.fields().fieldWidths, {}, false, {},
                               3, card, QStringLiteral("Data"));
}

void reportEditor(database::CardDatabase &card, const char *engine, int cards, int runs, const QString &out,
                  double listMs)
{
    writeReport(out, card);
    const auto open = [] {
        auto editor = std::make_unique<exchange::ReportEditorDialog>();
        editor->load(QStringLiteral("Kortlista"), {});
        editor->refreshPreview();
        editor->show();
        paint();
        return editor;
    };
    qint64 peak = -1;
    long afterKb = -1;
    {
        test::PeakFromHere from;
        const long beforeKb = test::ProcStatusKb("VmRSS");
        auto editor = open();
        if (editor->DBGrid1->model()->rowCount() != cards)
            std::fprintf(stderr, "the preview shows %d rows\n", editor->DBGrid1->model()->rowCount());
        editor->DBGrid1->scrollToBottom();
        paint();
        editor.reset();
        peak = from.growthKb();
        malloc_trim(0);
        afterKb = test::ProcStatusKb("VmRSS") - beforeKb;
    }
    std::unique_ptr<exchange::ReportEditorDialog> editor;
    const double openMs = timed(runs, [&] { editor = open(); }, [&] { editor.reset(); });
    row(engine, cards, "report editor (Kortlista)", peak, openMs, listMs);
    std::printf("%-10s %7d  %-28s held after closing %+.1f MB\n", engine, cards, "report editor (Kortlista)",
                afterKb / 1024.0);
}

// Three cards marked delivered in an open delivery dialog, RUNS times.
void deliverThree(database::CardDatabase &card, const char *engine, int cards, int runs)
{
    exchange::DeliveryDialog dialog(card);
    dialog.openCards();
    dialog.show();
    paint();
    const qint64 readsBefore = dialog.grid().queryReads();
    const double ms = timed(runs, [&] {
        dialog.grid().clickRow(0, false, false);
        dialog.grid().clickRow(1, false, true);
        dialog.grid().clickRow(2, false, true);
        dialog.markDelivered();
        paint();
    });
    std::printf("%-10s %7d  %-28s %8.1f ms (median of %d), whole-query reads %lld, %s\n", engine, cards,
                "3 cards marked delivered", ms, runs,
                static_cast<long long>(dialog.grid().queryReads() - readsBefore), qPrintable(dialog.lvDS1->text()));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "bench_batch_grids sqlite|postgresql CARDS RUNS OUTDIR\n");
        return 2;
    }
    const bool pg = args[1] == QLatin1String("postgresql");
    const char *engine = pg ? "PostgreSQL" : "SQLite";
    const int cards = std::max(1, args[2].toInt());
    const int runs = std::max(1, args[3].toInt());
    TestDatabase db(pg ? Engine::PostgreSql : Engine::Sqlite);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", engine, qPrintable(db.skipReason()));
        return 1;
    }
    database::CardDatabase card;
    if (!openCards(db, card, cards, engine))
        return 1;
    exchange::CardBatch().cards = &card;
    ScriptedMessages messages;

    // The main card list's refresh of every card: the mark to compare with.
    int listed = 0;
    const double listMs = timed(
        runs,
        [&] {
            card.RefreshCardList();
            listed = card.cardList().rowCount();
        },
        [&] { card.cardList().clear(); });
    std::printf("%-10s %7d  main card list refresh        %8.1f ms (median of %d), %d cards listed\n", engine, cards,
                listMs, runs, listed);

    batchDialog<exchange::DeliveryDialog>(
        engine, cards, runs, "Ange som levererade",
        [&] { return std::make_unique<exchange::DeliveryDialog>(card); }, listMs);
    setStatus(card, 2);
    batchDialog<exchange::PrintAllDialog>(
        engine, cards, runs, "Klara för tillverkning",
        [&] { return std::make_unique<exchange::PrintAllDialog>(card, 0); }, listMs);
    setStatus(card, 1);
    reportEditor(card, engine, cards, runs, args[4], listMs);
    deliverThree(card, engine, cards, runs);
    for (const auto &m : messages.shown())
        std::fprintf(stderr, "said: %s\n", qPrintable(m.text));
    return 0;
}
