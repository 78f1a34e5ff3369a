// The invoicing basis over a generated register of active cards, on SQLite
// or, when the PG* variables name a cluster, on PostgreSQL: the dialog
// opened with "Nya" (every row marked), "Markera ingen", "Markera alla"
// and a click on a row, each through the grid's repaint and run several
// times (median, least, most), with the process's peak memory above what
// it held before the dialog opened; then every row exported to a text
// file through the printer "PrintFile", whose bytes are written to the
// file named by the fourth argument, to compare with another build's.
// The same source builds against a build without the paged grid; the
// grid's cell reads are counted where the grid has its own model.
// Run by hand, one size and engine a process:
//   pg_virtualenv -t -v 15 build/benchmarks/bench_invoicing postgresql 100000 5 /tmp/export.txt
// or the steps' times on two sizes at once, paired:
//   build/benchmarks/bench_invoicing sqlite pairs 10000 100000 15
// or the dialog's opening alone (made, the basis opened, shown and first
// painted), once at one size, to count under callgrind against another
// build's (the same source built in its tree):
//   valgrind --tool=callgrind --toggle-collect='*OpenTheBasis*' build/benchmarks/bench_invoicing sqlite open 10000
// The program's styles are installed and its freed memory kept as
// app/main.cpp does (the row style where the build has it).
#include "tests/common/resource_use.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "exchange/reports/report_runner.h"
#include "foundation/controls/window_fit.h"
#include "platform/memory_reuse.h"
#include "tests/database/test_databases.h"

#if __has_include("exchange/invoicing/invoice_row_model.h")
#include "exchange/invoicing/invoice_row_model.h"
#define BENCH_INVOICING_COUNTS 1
#endif

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// What app/main.cpp installs, where this build has it: a build without one
// of them finds it here and installs nothing in its place.
namespace vantix_bench_absent {
inline void InstallRoomAboveCapitalsInRows() {}
inline void InstallWholeLetterFont() {}
} // namespace vantix_bench_absent
namespace vantix {
using namespace ::vantix_bench_absent;
}

using namespace vantix::exchange;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

struct Timing
{
    double median = 0, least = 0, most = 0;
};

Timing timeRuns(int runs, const std::function<void()> &prepare, const std::function<void()> &step)
{
    // One run untimed first, so that no step pays for the first paint.
    prepare();
    step();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return {n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.front(), ms.back()};
}

// The grid painted as the window would paint it now: the pending events,
// the repaint among them.
void paintGrid(QTableView *grid)
{
    Q_UNUSED(grid);
    QApplication::processEvents();
}

// The dialog made, its basis opened, shown and painted first. Never
// inlined, so that callgrind counts it alone.
[[gnu::noinline]] std::unique_ptr<InvoicingDialog> OpenTheBasis(vantix::database::CardDatabase &card)
{
    auto dialog = std::make_unique<InvoicingDialog>(card);
    dialog->openBasis();
    dialog->show();
    paintGrid(dialog->DBGrid1);
    return dialog;
}

qint64 cellReads(QTableView *grid)
{
#ifdef BENCH_INVOICING_COUNTS
    if (const auto *model = qobject_cast<const InvoiceRowModel *>(grid->model()))
        return model->cellReads();
#else
    Q_UNUSED(grid);
#endif
    return -1;
}

int measure(Engine engine, int cards, int runs, const QString &exportFile)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
        return 1;
    }
    vantix::database::CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    vantix::bench::CardSetOptions options;
    options.persons = cards;
    options.cards = cards;
    options.activeCards = true;
    QString error;
    if (!card.OpenCardDatabase(false) || !vantix::bench::GenerateCards(*card.connection(), options, &error)) {
        std::fprintf(stderr, "%s: generating failed: %s\n", name, qPrintable(error));
        return 1;
    }
    card.showAllRecords = true;
    if (!card.OpenCardDatabase(true)) {
        std::fprintf(stderr, "%s: open failed\n", name);
        return 1;
    }
    QSqlQuery(card.connection()->database()).exec(QStringLiteral("ANALYZE"));
    card.cardList().clear();
    SetInvoicingContext(&card, QString());

    const long before = vantix::test::ProcStatusKb("VmRSS");
    vantix::test::ResetPeakMemory();
    QElapsedTimer opening;
    opening.start();
    auto dialog = OpenTheBasis(card);
    const double openMs = opening.nsecsElapsed() / 1e6;
    QTableView *grid = dialog->DBGrid1;
    std::printf("%s %d cards: opened in %.1f ms, %s\n", name, cards, openMs,
                qPrintable(dialog->lvDS1->text()));

    const Timing none = timeRuns(
        runs,
        [&] {
            dialog->btMarkAll->click();
            paintGrid(grid);
        },
        [&] {
            dialog->btMarkNone->click();
            paintGrid(grid);
        });
    const Timing all = timeRuns(
        runs,
        [&] {
            dialog->btMarkNone->click();
            paintGrid(grid);
        },
        [&] {
            dialog->btMarkAll->click();
            paintGrid(grid);
        });
    // A plain click on a row while every row is marked: every mark changes.
    int row = 0;
    qint64 reads = 0;
    const Timing click = timeRuns(
        runs,
        [&] {
            dialog->btMarkAll->click();
            paintGrid(grid);
            row = (row + 3) % 10;
            reads = cellReads(grid);
        },
        [&] {
            const QPoint at(grid->columnViewportPosition(grid->horizontalHeader()->logicalIndexAt(5)) + 5,
                            grid->rowViewportPosition(row) + 3);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            paintGrid(grid);
        });
    const qint64 clickReads = cellReads(grid) < 0 ? -1 : cellReads(grid) - reads;
    // The cells a screen shows: its rows, the last one partly, by the
    // columns in view.
    int shownColumns = 0;
    const int lastColumn = grid->columnAt(grid->viewport()->width() - 1);
    for (int c = grid->columnAt(0);
         c >= 0 && c <= (lastColumn < 0 ? grid->model()->columnCount() - 1 : lastColumn); ++c)
        shownColumns += grid->isColumnHidden(c) ? 0 : 1;
    const int lastRow = grid->rowAt(grid->viewport()->height() - 1);
    const int screenRows = (lastRow < 0 ? grid->model()->rowCount() - 1 : lastRow) - grid->rowAt(0) + 1;
    dialog->btMarkAll->click();
    dialog->btMarkNone->click();
    paintGrid(grid);
    const long peak = vantix::test::ProcStatusKb("VmHWM");

    std::printf("%s %d cards: Markera ingen %.1f ms (%.1f-%.1f), Markera alla %.1f ms (%.1f-%.1f), "
                "row click %.1f ms (%.1f-%.1f)\n",
                name, cards, none.median, none.least, none.most, all.median, all.least, all.most,
                click.median, click.least, click.most);
    std::printf("%s %d cards: cell reads of the last click %lld, a screen %d rows x %d columns = %d cells\n",
                name, cards, static_cast<long long>(clickReads), screenRows, shownColumns,
                screenRows * shownColumns);
    std::printf("%s %d cards: peak growth %.1f MB (open, marks, clicks)\n", name, cards,
                (peak - before) / 1024.0);

    if (!exportFile.isEmpty()) {
        vantix::test::ResetPeakMemory();
        const long exportBefore = vantix::test::ProcStatusKb("VmRSS");
        CurrentInvoiceSettings().printerSettings = QStringLiteral("Printer=PrintFile\tFixedLayout=Rapport");
        SetReportFileChooser([&](const QString &) { return exportFile; });
        dialog->btMarkAll->click();
        QElapsedTimer t;
        t.start();
        const bool written = dialog->printBasis(false);
        std::printf("%s %d cards: export of every row %s in %.1f ms, peak growth %.1f MB\n", name, cards,
                    written ? "written" : "FAILED", t.nsecsElapsed() / 1e6,
                    (vantix::test::ProcStatusKb("VmHWM") - exportBefore) / 1024.0);
        SetReportFileChooser({});
    }
    dialog.reset();
    return 0;
}

// A register of its own, its dialog open with every row marked.
struct OpenBasis
{
    explicit OpenBasis(Engine engine)
        : db(engine)
    {}
    TestDatabase db;
    vantix::database::CardDatabase card;
    std::unique_ptr<InvoicingDialog> dialog;
};

// The register made and opened, the dialog not yet made.
std::unique_ptr<OpenBasis> makeRegister(Engine engine, int cards)
{
    auto basis = std::make_unique<OpenBasis>(engine);
    if (!basis->db.skipReason().isEmpty())
        return nullptr;
    vantix::database::CardDatabase &card = basis->card;
    card.databaseName = basis->db.setting;
    card.databaseUserId = basis->db.user;
    card.databasePassword = basis->db.password;
    vantix::bench::CardSetOptions options;
    options.persons = cards;
    options.cards = cards;
    options.activeCards = true;
    if (!card.OpenCardDatabase(false) || !vantix::bench::GenerateCards(*card.connection(), options))
        return nullptr;
    card.showAllRecords = true;
    if (!card.OpenCardDatabase(true))
        return nullptr;
    QSqlQuery(card.connection()->database()).exec(QStringLiteral("ANALYZE"));
    card.cardList().clear();
    return basis;
}

std::unique_ptr<OpenBasis> openBasis(Engine engine, int cards)
{
    auto basis = makeRegister(engine, cards);
    if (basis)
        basis->dialog = OpenTheBasis(basis->card);
    return basis;
}

// The dialog's opening alone, once: its time and how far it raised the
// process's peak resident memory.
int measureOpen(Engine engine, int cards)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    const auto basis = makeRegister(engine, cards);
    if (!basis) {
        std::fprintf(stderr, "%s: the register could not be made\n", name);
        return 1;
    }
    SetInvoicingContext(&basis->card, QString());
    vantix::test::PeakFromHere peak;
    QElapsedTimer t;
    t.start();
    basis->dialog = OpenTheBasis(basis->card);
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%s %d cards: opened in %.1f ms, %s, peak growth %.1f MB\n", name, cards, ms,
                qPrintable(basis->dialog->lvDS1->text()), peak.growthKb() / 1024.0);
    basis->dialog.reset();
    return 0;
}

// Both sizes open in one process, each step timed on the small and the
// large register in turn, so that the machine's drift falls on both: the
// medians and the median of the pairs' ratios.
int measurePairs(Engine engine, int small, int large, int runs)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    const auto a = openBasis(engine, small);
    const auto b = openBasis(engine, large);
    if (!a || !b) {
        std::fprintf(stderr, "%s: the registers could not be made\n", name);
        return 1;
    }
    struct PairStep
    {
        const char *name;
        std::function<void(InvoicingDialog &)> prepare, step;
    };
    int row = 0;
    const std::vector<PairStep> steps{
        {"Markera ingen",
         [](InvoicingDialog &d) {
             d.btMarkAll->click();
             paintGrid(d.DBGrid1);
         },
         [](InvoicingDialog &d) {
             d.btMarkNone->click();
             paintGrid(d.DBGrid1);
         }},
        {"Markera alla",
         [](InvoicingDialog &d) {
             d.btMarkNone->click();
             paintGrid(d.DBGrid1);
         },
         [](InvoicingDialog &d) {
             d.btMarkAll->click();
             paintGrid(d.DBGrid1);
         }},
        {"row click",
         [](InvoicingDialog &d) {
             d.btMarkAll->click();
             paintGrid(d.DBGrid1);
         },
         [&row](InvoicingDialog &d) {
             QTableView *grid = d.DBGrid1;
             row = (row + 3) % 10;
             const QPoint at(grid->columnViewportPosition(grid->horizontalHeader()->logicalIndexAt(5)) + 5,
                             grid->rowViewportPosition(row) + 3);
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             paintGrid(grid);
         }},
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    for (const PairStep &s : steps) {
        std::vector<double> msA, msB, ratios;
        for (int i = 0; i <= runs; ++i) {
            double ms[2] = {0, 0};
            for (int which = 0; which < 2; ++which) {
                InvoicingDialog &d = *(which ? b : a)->dialog;
                s.prepare(d);
                QElapsedTimer t;
                t.start();
                s.step(d);
                ms[which] = t.nsecsElapsed() / 1e6;
            }
            if (i == 0)
                continue; // the first pair warms up
            msA.push_back(ms[0]);
            msB.push_back(ms[1]);
            ratios.push_back(ms[1] / ms[0]);
        }
        std::printf("%s %s: %d cards %.1f ms, %d cards %.1f ms, median ratio of %d pairs %.2f\n", name,
                    s.name, small, median(msA), large, median(msB), runs, median(ratios));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Freed memory kept as the program keeps it.
    vantix::platform::KeepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // sqlite|postgresql, the number of cards, the runs of each step, and
    // the file to export every row to ("" none).
    const bool postgres = argc > 1 && qstrcmp(argv[1], "postgresql") == 0;
    const int cards = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const QString exportFile = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    InvoiceSettingsLoaded() = true;
    const QStyle *before = QApplication::style();
    vantix::InstallDialogTitleFit();
    vantix::InstallWholeLetterFont();
    vantix::InstallRoomAboveCapitalsInRows();
    std::printf("the row style %s\n", QApplication::style() != before ? "installed" : "absent in this build");
    // "sqlite|postgresql open CARDS": the opening alone.
    if (argc > 3 && qstrcmp(argv[2], "open") == 0)
        return measureOpen(postgres ? Engine::PostgreSql : Engine::Sqlite, std::max(1, std::atoi(argv[3])));
    // "sqlite|postgresql pairs SMALL LARGE RUNS": both sizes in one process.
    if (argc > 5 && qstrcmp(argv[2], "pairs") == 0)
        return measurePairs(postgres ? Engine::PostgreSql : Engine::Sqlite, std::max(1, std::atoi(argv[3])),
                            std::max(1, std::atoi(argv[4])), std::max(1, std::atoi(argv[5])));
    return measure(postgres ? Engine::PostgreSql : Engine::Sqlite, cards, runs, exportFile);
}
