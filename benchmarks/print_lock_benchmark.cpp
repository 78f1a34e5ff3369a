// A card printed with the demo's print button on its PDF printer while
// another workstation holds the SQLite file's write lock (BEGIN IMMEDIATE
// on a connection of its own), the event log on: the time of each print,
// from the click to the buttons back, against the bound of one lock time
// plus one second, with what was stored (the print date, the "Log" rows)
// and what the user was told.
// Run by hand: build/benchmarks/bench_print_lock [prints]
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "app/main_window/main_window_ui.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "demo/demo_project.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "printing/printers/pdf_output.h"
#include "tests/common/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace vantix;

namespace {

// Runs the statement on the given connection without preparing it. On failure it writes the
// statement and the driver's error to stderr and returns false, so callers can stop with exit code
// 1.
bool Exec(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Returns the first column of the first row as text. A failed query or no row gives "?", so the
// table still prints a cell instead of stopping.
QString Value(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("?");
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Defaults to 5 prints. A count of zero, a negative count or a non-numeric one (atoi gives 0)
    // becomes 1.
    const int prints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ScriptedMessages messages;
    test::TempDir dir;
    qputenv(kProgramFolderEnv, dir.path().toLocal8Bit());
    QString error;
    if (!demo::CreateDemoProgramFolder(dir.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return 1;
    }
    // Every proposed PDF name is put in the temporary folder, so no file dialog blocks the timed
    // click.
    printing::SetPdfFileChooser(
        [&dir](const QString &proposed, const QString &) { return dir.filePath(proposed); });
    auto window = std::make_unique<app::MainWindow>();
    if (!window->start()) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    window->settings().project.common.CheckIfReady = false;
    window->settings().project.common.LogEventsEnabled = true;
    database::DbConnection &project = *window->cards().connection();
    // The card selected when the window starts is the one printed each time. Without one the run
    // ends with 1.
    const QString card = window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toString();
    // A second connection to the same database file stands for the other workstation.
    auto other = database::DbConnection::Open(
        database::BuildConnectionSpec(project.database().databaseName(), {}, {}), &error);
    if (!other || card.isEmpty()) {
        std::fprintf(stderr, "no second connection or no card: %s\n", qPrintable(error));
        return 1;
    }
    // One lock wait plus one second. For example, a lock time of 5000 ms gives a bound of 6000 ms.
    const int bound = database::kLockWaitMilliseconds + 1000;
    std::printf("lock time %d ms, bound %d ms, card %s\n\n", database::kLockWaitMilliseconds, bound,
                qPrintable(card));
    std::printf("| print | ms | within bound | Printed after | Log rows after | messages |\n");
    std::printf("|---|---|---|---|---|---|\n");
    int within = 0;
    for (int i = 1; i <= prints; ++i) {
        // Clearing the print date and the log before each print makes the "after" columns show
        // only what this print stored.
        if (!Exec(project,
                  QStringLiteral("UPDATE \"Data\" SET \"Printed\" = NULL WHERE \"CardID\" = %1").arg(card)) ||
            !Exec(project, QStringLiteral("DELETE FROM \"Log\"")))
            return 1;
        // Only messages shown from this index on belong to this print.
        const std::size_t before = messages.shown().size();
        // Takes the write lock before the click and holds it until the ROLLBACK below, so the
        // print meets a locked file.
        if (!Exec(*other, QStringLiteral("BEGIN IMMEDIATE")))
            return 1;
        QElapsedTimer clock;
        clock.start();
        window->ui.btPrint->click();
        const qint64 ms = clock.elapsed();
        // Releases the lock for the next round. A failure is only reported on stderr.
        Exec(*other, QStringLiteral("ROLLBACK"));
        QStringList said;
        for (std::size_t m = before; m < messages.shown().size(); ++m)
            said << messages.shown()[m].text.section(QLatin1Char('\r'), 0, 0).left(57).trimmed();
        within += ms <= bound;
        std::printf(
            "| %d | %lld | %s | %s | %s | %s |\n", i, ms, ms <= bound ? "yes" : "no",
            qPrintable(Value(project, QStringLiteral("SELECT COALESCE(CAST(\"Printed\" AS TEXT), 'NULL') "
                                                     "FROM \"Data\" WHERE \"CardID\" = %1")
                                          .arg(card))),
            qPrintable(Value(project, QStringLiteral("SELECT COUNT(*) FROM \"Log\""))),
            qPrintable(said.join(QStringLiteral(" / "))));
    }
    std::printf("\n%d of %d prints within one lock time + 1 s\n", within, prints);
    other.reset();
    window.reset();
    // Exit 0 only if every print kept within the bound, 2 otherwise. Setup failures above return
    // 1.
    return within == prints ? 0 : 2;
}
