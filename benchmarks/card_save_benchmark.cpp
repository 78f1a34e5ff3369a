// Times the card editor's save of a new card with a 300 x 400 photo and
// two notes (person and card), on SQLite and, when the PG* variables name
// a cluster, on PostgreSQL: the median and the mean of many saves.
// Run by hand: pg_virtualenv -t -v 15 build/benchmarks/bench_card_save [saves]

#include "benchmarks/bench_photo.h"
#include "app/card_editor/card_form_store.h"
#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Builds one card database for the engine, then runs SaveCardForm on a fresh form `saves` times
// through a single RowBuffer and times each call. It returns after printing one line when there is
// a skip reason, when the open fails or at the first failed save. In that last case no summary is
// printed.
void run(Engine engine, int saves)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::printf("%s: skipped (%s)\n", name, qPrintable(db.skipReason()));
        return;
    }
    database::CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    if (!card.OpenCardDatabase(false)) {
        std::printf("%s: the database could not be opened\n", name);
        return;
    }
    // The photo and the options pointing at it are made once and shared by every save, so building
    // the picture is outside the timings.
    const QImage picture = bench::BenchmarkPhoto();
    app::CardSaveOptions options;
    options.photo = &picture;
    database::RowBuffer row(*card.connection());
    // The one row is opened empty a single time and handed to every SaveCardForm call, so each
    // save starts from whatever state the previous save left in it.
    row.openEmpty();
    std::vector<double> ms;
    for (int i = 0; i < saves; ++i) {
        app::CardForm form;
        form.statusIndex = 1;
        form.layout = QStringLiteral("Kort");
        form.validFrom = QStringLiteral("2025-03-07");
        form.validTo = QStringLiteral("2028-03-07");
        form.permitInputs = {{QStringLiteral("Field1"), QStringLiteral("Anna %1").arg(i)},
                             {QStringLiteral("Field2"), QStringLiteral("Berg")}};
        form.personNote = QStringLiteral("Personens anteckning %1").arg(i);
        form.cardNote = QStringLiteral("Kortets anteckning %1").arg(i);
        QElapsedTimer timer;
        // Only the SaveCardForm call is timed, not the building of the form above it.
        timer.start();
        const app::CardSaveResult result = app::SaveCardForm(form, row, options);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A save with any after-save message or warning also counts as failed, even when its
        // outcome is Saved.
        if (result.outcome != app::CardSaveResult::Saved || !result.afterSaveMessages.isEmpty() ||
            !result.afterSaveWarnings.isEmpty()) {
            std::printf("%s: save %d failed: %s\n", name, i, qPrintable(result.message));
            return;
        }
    }
    // The median is sorted[size / 2]. For an even count that is the upper of the two middle
    // values: with 300 saves it is index 150, the 151st fastest.
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    std::printf("%s: %d saves, median %.2f ms, mean %.2f ms, fastest %.2f ms, slowest %.2f ms\n", name, saves,
                sorted[sorted.size() / 2], mean, sorted.front(), sorted.back());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScriptedMessages messages;
    // The count is at least 1, so `sorted` is never empty when front(), back() and the median read
    // it.
    const int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    run(Engine::Sqlite, saves);
    run(Engine::PostgreSql, saves);
    return 0;
}
