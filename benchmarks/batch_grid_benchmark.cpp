// The grids that work on many cards at once, over a generated register of
// active cards on SQLite or, when the PG* variables name a cluster,
// PostgreSQL: "Ange som levererade" and "Skriv ut klara för tillverkning"
// opened, every row marked and unmarked and a sort by a column, and the
// report editor opened on "Kortlista" and closed; for each the peak
// resident memory above what the process held before (the kernel's
// high-water mark, set back first) and the time to open (median of RUNS)
// beside the main card list's refresh of the same cards. And three cards
// marked delivered in the delivery dialog over two sizes in one process,
// in turn, the order alternating: the first recording in a dialog just
// opened, and recordings one after the other in one dialog (medians and
// the median of the rounds' ratios), with the number of times each dialog
// read its whole query for them and the sorts of the marks' key index.
// And on PostgreSQL the delivery grid's key read in the order by Kundnamn
// with the order's term as written now and as 1c693f4 wrote it, in turn.
// And the main card list and the delivery grid beside another
// workstation's lock (SQLite: another program's BEGIN EXCLUSIVE with a
// write pending; PostgreSQL: LOCK TABLE ... IN ACCESS EXCLUSIVE MODE from
// another connection), scrolled over 20 pages not read: the reads that
// waited the whole lock wait and those under the short wait, counted, and
// once the lock is gone the retries until the rows shown are read, with no
// scroll.
// Run by hand, one register per process, for two sizes to compare:
//   build/benchmarks/bench_batch_grids sqlite 10000 5 /tmp/batch
//   build/benchmarks/bench_batch_grids sqlite 100000 5 /tmp/batch
//   build/benchmarks/bench_batch_grids sqlite pairs 10000 100000 7
//   build/benchmarks/bench_batch_grids sqlite locked 100000
//   build/benchmarks/bench_batch_grids postgresql terms 100000 9
// and the same under pg_virtualenv -t -v 15 with postgresql;
// benchmarks/grid_bounds.sh runs the bounds of two builds from it.
#include "tests/common/resource_use.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/grid_pages/key_list.h"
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
#include <QProcess>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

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

// Three cards marked delivered in an open delivery dialog: the time, and
// the most sorts of the marks' key index one recording made.
double deliverThree(exchange::DeliveryDialog &dialog, int &mostKeySorts)
{
    const int sortsBefore = dialog.grid().marks().keyIndexSorts();
    QElapsedTimer t;
    t.start();
    dialog.grid().clickRow(0, false, false);
    dialog.grid().clickRow(1, false, true);
    dialog.grid().clickRow(2, false, true);
    dialog.markDelivered();
    paint();
    const double ms = t.nsecsElapsed() / 1e6;
    mostKeySorts = std::max(mostKeySorts, dialog.grid().marks().keyIndexSorts() - sortsBefore);
    return ms;
}

// One step measured on the small (0) and the large (1) register in turn,
// the order alternating from round to round, so that the machine's drift
// falls on both; one round first untimed.
struct Paired
{
    std::vector<double> ms[2];
    std::vector<double> ratios;
};

Paired alternate(int rounds, const std::function<double(int)> &step)
{
    Paired out;
    for (int round = 0; round <= rounds; ++round) {
        double ms[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int which = (round + i) % 2;
            ms[which] = step(which);
        }
        if (round == 0)
            continue;
        out.ms[0].push_back(ms[0]);
        out.ms[1].push_back(ms[1]);
        out.ratios.push_back(ms[1] / ms[0]);
    }
    return out;
}

void printPaired(const char *engine, const char *what, int small, int large, const Paired &p, int keySorts,
                 const QString &more = {})
{
    std::printf("%-10s %-26s %6d: %7.1f ms  %6d: %7.1f ms  (medians of %d)  ratio %.2f (median of the "
                "rounds' ratios), key index sorts a recording at most %d%s%s\n",
                engine, what, small, median(p.ms[0]), large, median(p.ms[1]), int(p.ratios.size()),
                median(p.ratios), keySorts, more.isEmpty() ? "" : ", ", qPrintable(more));
    std::fflush(stdout);
}

// Three cards marked delivered on a register of each size, in turn (see
// alternate): the first recording in a delivery dialog just opened, a new
// dialog each round; then recording after recording in one dialog each.
// The rows of the generated registers settled first (PostgreSQL's VACUUM
// ANALYZE, which its autovacuum would otherwise run in the middle).
int deliverPairs(Engine engine, int small, int large, int runs)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase dbSmall(engine);
    TestDatabase dbLarge(engine);
    if (!dbSmall.skipReason().isEmpty() || !dbLarge.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(dbSmall.skipReason()));
        return 1;
    }
    database::CardDatabase cards[2];
    if (!openCards(dbSmall, cards[0], small, name) || !openCards(dbLarge, cards[1], large, name))
        return 1;
    if (engine == Engine::PostgreSql)
        for (auto &card : cards)
            QSqlQuery(card.connection()->database()).exec(QStringLiteral("VACUUM ANALYZE \"Data\""));
    ScriptedMessages messages;
    int keySorts = 0;
    const Paired first = alternate(runs, [&](int which) {
        exchange::DeliveryDialog dialog(cards[which]);
        dialog.openCards();
        dialog.show();
        paint();
        return deliverThree(dialog, keySorts);
    });
    printPaired(name, "first in a dialog", small, large, first, keySorts);

    keySorts = 0;
    exchange::DeliveryDialog dialogs[2] = {exchange::DeliveryDialog(cards[0]),
                                           exchange::DeliveryDialog(cards[1])};
    qint64 reads[2];
    for (int which = 0; which < 2; ++which) {
        dialogs[which].openCards();
        dialogs[which].show();
        paint();
        reads[which] = dialogs[which].grid().queryReads();
    }
    // A take-out is removed rows: a reset of either grid's model counted.
    int resets = 0;
    for (auto &dialog : dialogs)
        QObject::connect(&const_cast<database::KeyedPageModel &>(dialog.grid().model()),
                         &QAbstractItemModel::modelAboutToBeReset, [&resets] { ++resets; });
    const Paired again = alternate(runs, [&](int which) { return deliverThree(dialogs[which], keySorts); });
    printPaired(name, "3 cards marked delivered", small, large, again, keySorts,
                QStringLiteral("whole-query reads %1 / %2, model resets %3 (%4 / %5)")
                    .arg(dialogs[0].grid().queryReads() - reads[0])
                    .arg(dialogs[1].grid().queryReads() - reads[1])
                    .arg(resets)
                    .arg(dialogs[0].lvDS1->text(), dialogs[1].lvDS1->text()));
    for (const auto &m : messages.shown())
        std::fprintf(stderr, "said: %s\n", qPrintable(m.text));
    return 0;
}

// The child program that holds a SQLite file: BEGIN EXCLUSIVE with a
// write pending, until a line comes on its standard input.
int holdSqlite(const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    db.setDatabaseName(file);
    QSqlQuery q(db);
    if (!db.open() || !q.exec(QStringLiteral("BEGIN EXCLUSIVE")) ||
        !q.exec(QStringLiteral("CREATE TABLE bench_holder (x INTEGER)")) ||
        !q.exec(QStringLiteral("INSERT INTO bench_holder VALUES (1)"))) {
        std::printf("failed: %s\n", qPrintable(q.lastError().text()));
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
    q.exec(QStringLiteral("ROLLBACK"));
    return 0;
}

// Another workstation holding "Data" until released.
class Holder
{
public:
    Holder(Engine engine, TestDatabase &db, database::DbConnection &connection)
    {
        if (engine == Engine::PostgreSql) {
            m_other = db.open();
            QSqlQuery q(m_other->database());
            if (!q.exec(QStringLiteral("BEGIN")) ||
                !q.exec(QStringLiteral("LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE")))
                std::fprintf(stderr, "the lock was not taken: %s\n", qPrintable(q.lastError().text()));
            return;
        }
        m_child.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("hold"), connection.details().databaseName});
        m_child.waitForReadyRead(30000);
        const QByteArray said = m_child.readAll();
        if (!said.startsWith("holding"))
            std::fprintf(stderr, "the holder said: %s\n", said.constData());
    }
    void release()
    {
        if (m_other) {
            QSqlQuery(m_other->database()).exec(QStringLiteral("ROLLBACK"));
            m_other.reset();
        } else if (m_child.state() != QProcess::NotRunning) {
            m_child.write("\n");
            m_child.closeWriteChannel();
            m_child.waitForFinished(30000);
        }
    }
    ~Holder() { release(); }

private:
    std::unique_ptr<database::DbConnection> m_other;
    QProcess m_child;
};

// One grid shown, then beside the lock scrolled to 20 pages not read, a
// paint each; then the lock let go and the event loop run (no scroll)
// until the rows shown are read.
void scrollLocked(const char *engine, int cards, const char *what, QTableView &view,
                  const database::PagedTableModel &model, const std::function<std::unique_ptr<Holder>()> &hold)
{
    view.resize(900, 500);
    view.show();
    paint();
    const database::PagedTableModel::PageReads before = model.pageReads();
    const int pageRows = model.pageSize();
    std::vector<double> ms;
    auto holder = hold();
    QElapsedTimer whole;
    whole.start();
    for (int page = 0; page < 20; ++page) {
        // Every third page, so that none is held yet.
        view.verticalScrollBar()->setValue(std::min(model.rowCount() - 1, (3 * page + 2) * pageRows));
        QElapsedTimer t;
        t.start();
        view.viewport()->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    const double scrolledMs = whole.nsecsElapsed() / 1e6;
    const database::PagedTableModel::PageReads held = model.pageReads();
    const int first = view.rowAt(0);
    const int last = view.rowAt(view.viewport()->height() - 1);
    bool unreadShown = false;
    for (int row = first; row >= 0 && row <= last; ++row)
        unreadShown = unreadShown || !model.isRowRead(row);
    holder->release();
    QElapsedTimer t;
    t.start();
    const auto allRead = [&] {
        for (int row = first; row >= 0 && row <= last; ++row)
            if (!model.isRowRead(row))
                return false;
        return true;
    };
    while (!allRead() && t.elapsed() < 60000)
        QTest::qWait(20);
    const double readAgainMs = t.nsecsElapsed() / 1e6;
    std::sort(ms.begin(), ms.end());
    std::printf("%-10s %7d  %-24s 20 pages: whole-wait failures %lld, short-wait reads %lld, scroll %.0f ms "
                "(slowest page %.0f ms, median %.0f ms), rows shown not read %s\n",
                engine, cards, what, static_cast<long long>(held.failedWholeWait - before.failedWholeWait),
                static_cast<long long>(held.shortWait - before.shortWait), scrolledMs, ms.back(), median(ms),
                unreadShown ? "yes" : "no");
    std::printf("%-10s %7d  %-24s lock gone: rows shown read %s after %.0f ms, retries %lld, whole-wait "
                "failures %lld\n",
                engine, cards, what, allRead() ? "yes" : "NO", readAgainMs,
                static_cast<long long>(model.pageReads().retries - held.retries),
                static_cast<long long>(model.pageReads().failedWholeWait - before.failedWholeWait));
    std::fflush(stdout);
}

int locked(Engine engine, int cards)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
        return 1;
    }
    database::CardDatabase card;
    if (!openCards(db, card, cards, name))
        return 1;
    exchange::CardBatch().cards = &card;
    ScriptedMessages messages;
    const auto hold = [&] { return std::make_unique<Holder>(engine, db, *card.connection()); };
    {
        card.RefreshCardList();
        QTableView view;
        view.setModel(&card.cardList());
        scrollLocked(name, cards, "main card list", view, card.cardList(), hold);
    }
    {
        exchange::DeliveryDialog dialog(card);
        dialog.openCards();
        dialog.show();
        paint();
        scrollLocked(name, cards, "Ange som levererade", *dialog.DBGrid1, dialog.grid().model(), hold);
    }
    for (const auto &m : messages.shown())
        std::printf("%-10s told: %s\n", name, qPrintable(QString(m.text).replace(QLatin1String("\r\n"), " / ")));
    return 0;
}

// The delivery grid sorted by Kundnamn on PostgreSQL, and its key read
// run again and again with the order's text term as the grid writes it now
// (the case-free collation, or the folding where the database lacks it),
// as 1c693f4 wrote it (ICU's collation alone, case twins apart) and folded
// with lower(): one process, one register, the three in turn, the order
// rotating from round to round; the medians, the median of the rounds'
// ratios to 1c693f4's term, and whether the grid's term and the folding
// gave the same keys.
int sortTerms(int cards, int rounds)
{
    TestDatabase db(Engine::PostgreSql);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "PostgreSQL skipped: %s\n", qPrintable(db.skipReason()));
        return 1;
    }
    database::CardDatabase card;
    if (!openCards(db, card, cards, "PostgreSQL"))
        return 1;
    database::DbConnection &connection = *card.connection();
    QSqlQuery(connection.database()).exec(QStringLiteral("VACUUM ANALYZE \"Data\""));
    ScriptedMessages messages;
    exchange::DeliveryDialog dialog(card);
    dialog.openCards();
    dialog.grid().toggleSort(dialog.grid().columnIndex(QStringLiteral("ClientName")));
    const database::KeyedQuery now = dialog.grid().model().keyedQuery();
    const QString term = *card.dataNames().sortColumn(QStringLiteral("ClientName"));
    const QString column = connection.dialect().quoteIdentifier(QStringLiteral("ClientName"));
    const QString icu =
        QStringLiteral("%1 COLLATE \"%2\"").arg(column, QLatin1String(database::kPostgreSqlTextCollation));
    const char *names[] = {"the grid's", "1c693f4's", "folded"};
    database::KeyedQuery queries[3] = {now, now, now};
    queries[1].orderBy.replace(term, icu);
    queries[2].orderBy.replace(term, QStringLiteral("lower(%1)").arg(icu));
    std::vector<double> ms[3], ratios[3];
    QList<qint64> keys[3];
    bool failed = false;
    for (int round = 0; round <= rounds; ++round) {
        double took[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const int which = (round + i) % 3;
            keys[which].clear();
            QSqlError error;
            QElapsedTimer t;
            t.start();
            failed = !database::ReadKeyList(connection, queries[which], keys[which], error) || failed;
            took[which] = t.nsecsElapsed() / 1e6;
        }
        if (round == 0)
            continue; // one round warms up
        for (int which = 0; which < 3; ++which) {
            ms[which].push_back(took[which]);
            ratios[which].push_back(took[which] / took[1]);
        }
    }
    std::printf("PostgreSQL %d cards, the delivery grid's key read by Kundnamn, %d rounds%s:\n", cards, rounds,
                failed ? " (A READ FAILED)" : "");
    for (int which = 0; which < 3; ++which)
        std::printf("  %-10s term %-45s %7.1f ms, ratio to 1c693f4's %.2f\n", names[which],
                    qPrintable(which == 0 ? term : which == 1 ? icu : QStringLiteral("lower(%1)").arg(icu)),
                    median(ms[which]), median(ratios[which]));
    std::printf("  the grid's keys %s those of the folded order, %lld keys\n",
                keys[0] == keys[2] ? "are" : "ARE NOT", static_cast<long long>(keys[0].size()));
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("hold"))
        return holdSqlite(args[2]);
    if (args.size() == 5 && args[1] == QLatin1String("postgresql") && args[2] == QLatin1String("terms"))
        return sortTerms(std::max(1, args[3].toInt()), std::max(1, args[4].toInt()));
    if (args.size() == 4 && args[2] == QLatin1String("locked"))
        return locked(args[1] == QLatin1String("postgresql") ? Engine::PostgreSql : Engine::Sqlite,
                      std::max(1, args[3].toInt()));
    if (args.size() < 5) {
        std::fprintf(stderr, "bench_batch_grids sqlite|postgresql CARDS RUNS OUTDIR\n"
                             "bench_batch_grids sqlite|postgresql pairs SMALL LARGE RUNS\n"
                             "bench_batch_grids sqlite|postgresql locked CARDS\n"
                             "bench_batch_grids postgresql terms CARDS ROUNDS\n");
        return 2;
    }
    const bool pg = args[1] == QLatin1String("postgresql");
    const char *engine = pg ? "PostgreSQL" : "SQLite";
    if (args[2] == QLatin1String("pairs") && args.size() > 5)
        return deliverPairs(pg ? Engine::PostgreSql : Engine::Sqlite, std::max(1, args[3].toInt()),
                            std::max(1, args[4].toInt()), std::max(1, args[5].toInt()));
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
    for (const auto &m : messages.shown())
        std::fprintf(stderr, "said: %s\n", qPrintable(m.text));
    return 0;
}
