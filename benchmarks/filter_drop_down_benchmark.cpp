// The card list's filter drop-down over a column of distinct values (the
// card numbers of a generated register, 100,000 by default), in the main
// window started on the demo installation whose project names that register,
// on SQLite or, when the PG* variables name a cluster, on PostgreSQL. A drop
// down is F4 on the field bound to the column, until its list has shown and
// painted, then Escape. The program's styles are installed and its freed
// memory kept as app/main.cpp does (the row style where this build has it).
//   pairs N: N pairs in one process, each a drop-down with the program's
//     row style and one with the plain style beneath it, in turns: the
//     medians and the median of the pairs' ratios.
//   peak: one drop-down with the program's styles: its time and how far it
//     raised the process's peak resident memory. The same source builds
//     against an older tree, to set its peak beside this one's.
// On a loaded machine the instructions settle the pairs: run a few pairs
// under callgrind and set the two functions' inclusive counts side by side
// (the untimed first drop-down is counted apart, in DropDownFirst):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/benchmarks/bench_filter_drop_down sqlite pairs 2
//   callgrind_annotate --inclusive=yes cg.out | grep DropDownWith
// Run by hand, one engine a process:
//   build/benchmarks/bench_filter_drop_down sqlite pairs 7 [cards]
//   pg_virtualenv -t -v 15 build/benchmarks/bench_filter_drop_down postgresql peak [cards]
#include "app/card_list/card_list_panel.h"
#include "app/main_window/main_window.h"
#include "benchmarks/card_generator.h"
#include "benchmarks/demo_installation.h"
#include "database/card_database.h"
#include "database/projects/project_settings.h"
#include "demo/demo_project.h"
#include "foundation/controls/window_fit.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "platform/memory_reuse.h"
#include "tests/common/resource_use.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The program's styles, as app/main.cpp installs them at its start.
void InstallProgramStyles()
{
    vantix::InstallDialogTitleFit();
    vantix::InstallWholeLetterFont();
    vantix::InstallRoomAboveCapitalsInRows();
}

// F4 on the field until its list has shown and painted; the time in ms, or
// -1 when the list did not show.
double DropDown(QComboBox *combo, int expected)
{
    QElapsedTimer t;
    t.start();
    QTest::keyClick(combo, Qt::Key_F4);
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    const bool shown = combo->view()->isVisible();
    if (!shown || combo->count() < expected)
        std::fprintf(stderr, "the list %s with %d items\n", shown ? "shown" : "NOT shown", combo->count());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    combo->hidePopup();
    Settle();
    return shown ? ms : -1;
}

// Never inlined nor folded into one, so that callgrind counts each apart.
[[gnu::noipa]] double DropDownWithRowStyle(QComboBox *combo, int expected)
{
    return DropDown(combo, expected);
}
[[gnu::noipa]] double DropDownWithoutRowStyle(QComboBox *combo, int expected)
{
    return DropDown(combo, expected);
}
[[gnu::noipa]] double DropDownFirst(QComboBox *combo, int expected)
{
    return DropDown(combo, expected);
}

bool Run(Engine engine, bool pairs, int runs, int cards)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
        return false;
    }
    test::TempDir folder;
    if (!bench::MakeDemoInstallationOn(db, cards, folder, name))
        return false;

    const QString plainStyle = QApplication::style()->name();
    const QStyle *before = QApplication::style();
    const QFont fontBefore = QApplication::font();
    InstallProgramStyles();
    std::printf("%s: the style beneath %s, the row style %s, the font's hinting %s\n", name,
                qPrintable(plainStyle), QApplication::style() != before ? "installed" : "absent in this build",
                QApplication::font().hintingPreference() != fontBefore.hintingPreference() ? "changed" : "kept");

    ScriptedMessages messages;
    app::MainWindow window;
    if (!window.start(QStringLiteral("Project=Demo"))) {
        std::fprintf(stderr, "%s: the window did not start: %s\n", name, qPrintable(messages.lastText()));
        return false;
    }
    window.resize(1280, 900);
    window.show();
    window.cardList().btGetClick();
    Settle();
    window.cardList().SetFilterColumn(0, QStringLiteral("CardNumber"));
    QComboBox *combo = window.cardList().ui().cbFilter[0];
    // The values and the two items above them, "" and "(Tomt)".
    const int expected = cards + 2;

    if (!pairs) {
        test::PeakFromHere peak;
        const double ms = DropDownWithRowStyle(combo, expected);
        std::printf("%s %d values: the drop-down %.1f ms, %d items, peak growth %.1f MB (resident before %.1f MB)\n",
                    name, cards, ms, combo->count(), peak.growthKb() / 1024.0,
                    test::ProcStatusKb("VmRSS") / 1024.0);
        return ms >= 0;
    }
    // One untimed first: the pages in the engine's cache, the list made.
    DropDownFirst(combo, expected);
    std::vector<double> with, without, ratios;
    for (int pair = 0; pair < runs; ++pair) {
        double ms[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            // Alternating which comes first, so that the machine's drift
            // falls on both.
            const bool rowStyle = (turn == 0) == (pair % 2 == 0);
            if (rowStyle)
                InstallProgramStyles();
            else
                QApplication::setStyle(QStyleFactory::create(plainStyle));
            Settle();
            ms[rowStyle ? 0 : 1] =
                rowStyle ? DropDownWithRowStyle(combo, expected) : DropDownWithoutRowStyle(combo, expected);
        }
        with.push_back(ms[0]);
        without.push_back(ms[1]);
        ratios.push_back(ms[0] / std::max(ms[1], 1e-6));
    }
    std::printf("%s %d values: with the row style %.1f ms, without %.1f ms, median ratio of %d pairs %.3f "
                "(pairs %.3f-%.3f)\n",
                name, cards, Median(with), Median(without), runs, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Freed memory kept as the program keeps it.
    vantix::platform::KeepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // sqlite|postgresql, pairs N or peak, and the number of cards.
    const Engine engine = argc > 1 && qstrcmp(argv[1], "postgresql") == 0 ? Engine::PostgreSql : Engine::Sqlite;
    const bool pairs = !(argc > 2 && qstrcmp(argv[2], "peak") == 0);
    int next = 3;
    int runs = 5;
    if (pairs && argc > 3)
        runs = std::max(1, std::atoi(argv[next++]));
    const int cards = argc > next ? std::max(10, std::atoi(argv[next])) : 100000;
    return Run(engine, pairs, runs, cards) ? 0 : 1;
}
