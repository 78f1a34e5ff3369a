// Commands of the main window refused while another workstation holds the
// database so that it cannot even be read (SQLite: BEGIN EXCLUSIVE with a
// write pending; PostgreSQL: LOCK TABLE "Data", "Images" IN ACCESS
// EXCLUSIVE MODE), over a generated register of active cards: the
// invoicing basis's view changed from "Nya" to a date, "Packa & reparera"
// (SQLite only), Bild > Justera and "Synkronisera kunder...". For each: the
// time until the command returned, the full lock waits it made (that time
// in whole lock waits, rounded), the messages told, and whether what the
// window showed stayed (the invoicing grid's rows and count line, the card
// list's rows, the panel's photo).
// Run by hand:
//   build/benchmarks/bench_refused_commands sqlite 100000
// and the same under pg_virtualenv -t -v 15 with postgresql.
#include "app/card_view/card_view_panel.h"
#include "app/main_window/main_window.h"
#include "app/commands/option_command_group.h"
#include "app/main_window/main_window_ui.h"
#include "benchmarks/card_generator.h"
#include "capture/adjust/adjust_controls.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "database/card_database.h"
#include "database/card_list/card_list_model.h"
#include "database/cards/person_matching.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "demo/demo_project.h"
#include "exchange/invoicing/invoicing.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "layout/elements/element_controls.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Runs one statement without binding; on failure prints the statement and the driver's error on
// stderr and returns false. Most callers below ignore the result, so a failed lock or update shows
// only in that stderr line.
bool exec(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "failed: %s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// One command under test: its label in the table, whether it is skipped on PostgreSQL, and the
// action that triggers it.
struct Command
{
    const char *name;
    bool sqliteOnly;
    std::function<void()> run;
    // What the window shows, before and after: the same text means it stayed.
    std::function<QString()> shown;
};

} // namespace

// Seeds a database, starts the window, then for each command has a second connection hold the
// database, runs the command from the event loop, times it and releases the hold. Exits 2 on
// missing arguments or when some command took more than one rounded lock wait, 1 when setup fails,
// else 0.
int main(int argc, char **argv)
{
    // Must be set before QApplication is built so that the window and dialogs run without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "bench_refused_commands sqlite|postgresql CARDS\n");
        return 2;
    }
    const bool pg = args[1] == QLatin1String("postgresql");
    const char *engine = pg ? "PostgreSQL" : "SQLite";
    // A missing or non-numeric count reads as 0 and is raised to the minimum of 20.
    const int cards = std::max(20, args[2].toInt());
    TestDatabase db(pg ? Engine::PostgreSql : Engine::Sqlite);
    // A non-empty skip reason means this engine cannot be used here; that ends the run with 1.
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", engine, qPrintable(db.skipReason()));
        return 1;
    }
    // Each command's new messages are counted from the size of shown() taken just before it runs.
    ScriptedMessages messages;
    QString error;
    {
        // Kept in its own block, so the seeding connection object is destroyed before the window
        // opens the database.
        database::CardDatabase seed;
        seed.databaseName = db.setting;
        seed.databaseUserId = db.user;
        seed.databasePassword = db.password;
        bench::CardSetOptions options;
        options.persons = cards;
        options.cards = cards;
        options.activeCards = true;
        options.layout = QLatin1String(demo::kDemoLayout);
        if (!seed.OpenCardDatabase(false) || !bench::GenerateCards(*seed.connection(), options, &error)) {
            std::fprintf(stderr, "%s: generating failed: %s %s\n", engine, qPrintable(error),
                         qPrintable(messages.lastText()));
            return 1;
        }
        // The first ten cards were invoiced on a day: a view after "Nya".
        exec(*seed.connection(), QStringLiteral("UPDATE \"Data\" SET \"Invoiced\" = %1 WHERE \"CardID\" <= 10")
                                     .arg(pg ? QStringLiteral("DATE '2025-03-07'") : QStringLiteral("'2025-03-07'")));
    }
    // The program folder is a temporary directory named through the environment, so the demo
    // project and its settings are written there.
    test::TempDir dir;
    qputenv(kProgramFolderEnv, dir.path().toLocal8Bit());
    if (!demo::CreateDemoProgramFolder(dir.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return 1;
    }
    // Replaces the demo project's settings with a Database section naming the test database and
    // user, with CRLF line ends; a failed open or write ends the run with 1 and no message.
    QFile ini(dir.filePath(QStringLiteral("Project/Demo/settings.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(("[Database]\r\nName=" + db.setting + "\r\nUserID=" + db.user + "\r\n").toUtf8()) < 0)
        return 1;
    ini.close();
    auto window = std::make_unique<app::MainWindow>();
    if (!window->start(QStringLiteral("Project=Demo"))) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    window->resize(1280, 900);
    window->show();
    window->optionCommands().miDataClick(); // "Packa & reparera" offered for the file
    window->btGetClick();
    QApplication::processEvents();
    database::CardDatabase &cardDb = window->cards();
    database::DbConnection &c = *cardDb.connection();
    // The current card's person has a photo to adjust.
    const qint64 person = window->mainListRecord().value(QStringLiteral("PersonID")).toLongLong();
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(qRgb(90, 120, 150));
    database::SavePersonImages(c, person, &photo, nullptr);
    // Loaded again after the photo is saved, so the panel shows it before the first snapshot.
    window->btGetClick();
    QApplication::processEvents();
    layout::ImageControl *panel = window->cardView().ui().imFoto;

    // The invoicing context points at the window's card database and the demo project; it is
    // cleared again just before main returns.
    exchange::SetInvoicingContext(&cardDb, dir.filePath(QStringLiteral("Project/Demo")));
    exchange::InvoiceSettingsLoaded() = true;
    exchange::CurrentInvoiceSettings() = {};
    exchange::CurrentInvoiceSettings().fields = {QStringLiteral("ClientName"), QStringLiteral("Group")};
    exchange::InvoicingDialog invoicing(cardDb);
    if (!invoicing.openBasis()) {
        std::fprintf(stderr, "the invoicing basis did not open: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    invoicing.show();
    QApplication::processEvents();

    // Snapshot used by the commands that touch the card list: its row count and the ClientName of
    // its first row.
    const auto listShown = [&cardDb] {
        const database::CardListModel &list = cardDb.cardList();
        const int column = list.fieldColumn(QStringLiteral("ClientName"));
        return QStringLiteral("%1 rows, first %2").arg(list.rowCount()).arg(list.index(0, column).data().toString());
    };
    const QList<Command> commands{
        {"Fakturera: Nya to a date", false, [&] { QTest::keyClick(invoicing.cbShow, Qt::Key_Down); },
         [&] {
             return QStringLiteral("%1, %2 rows, \"%3\"")
                 .arg(invoicing.cbShow->currentText())
                 .arg(invoicing.data().rowCount())
                 .arg(invoicing.lvDS1->text());
         }},
        {"Packa & reparera", true, [&] { window->ui.miPackDB->trigger(); }, listShown},
        {"Bild > Justera", false,
         [&] {
             // Set up before the click so that the dialog the button opens is answered: anything
             // but the capture dialog is rejected, while the capture dialog gets one adjustment
             // step and OK.
             test::OnNextModal([](QDialog *dialog) {
                 auto *capture = qobject_cast<capture::TdlgCapture *>(dialog);
                 if (!capture) {
                     dialog->reject();
                     return;
                 }
                 capture->panels()->stepStandard(3, false);
                 QTest::mouseClick(capture->btOk, Qt::LeftButton);
             });
             QTest::mouseClick(window->cardView().ui().btAdjustImage, Qt::LeftButton);
         },
         [&] {
             // Snapshot of the photo: its size and its centre pixel in hex, with 0 for the pixel
             // when the image is null.
             const QImage shown = panel->picture().image().convertToFormat(QImage::Format_RGB32);
             return QStringLiteral("photo %1x%2 %3")
                 .arg(shown.width())
                 .arg(shown.height())
                 .arg(shown.isNull() ? 0u : shown.pixel(shown.width() / 2, shown.height() / 2), 0, 16);
         }},
        {"Synkronisera kunder", false,
         [&] { database::SyncUniquePersons(c, QStringLiteral("ClientNumber"), 1, {}); }, listShown},
    };
    std::printf("%-10s %7d cards, lock wait %d ms\n", engine, cards, c.lockWait());
    std::printf("| engine | command | ms | full lock waits | told | window kept what it showed |\n");
    std::printf("|---|---|---|---|---|---|\n");
    // The highest rounded lock-wait count of any one command, checked against the bound of 1 at
    // the end.
    int worst = 0;
    for (const Command &command : commands) {
        if (command.sqliteOnly && pg)
            continue;
        // Taken before the other connection holds the database, so it shows what the window had
        // while the database was free.
        const QString before = command.shown();
        auto other = db.open();
        if (!other)
            return 1;
        // PostgreSQL locks both tables inside a transaction; SQLite takes the whole file with an
        // exclusive transaction. The update then leaves a write pending under that hold.
        if (pg) {
            exec(*other, QStringLiteral("BEGIN"));
            exec(*other, QStringLiteral("LOCK TABLE \"Data\", \"Images\" IN ACCESS EXCLUSIVE MODE"));
        } else {
            exec(*other, QStringLiteral("BEGIN EXCLUSIVE"));
        }
        exec(*other, QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"CardID\" = 1"));
        const std::size_t told = messages.shown().size();
        QElapsedTimer t;
        t.start();
        bool done = false;
        // The command runs from a zero-delay timer while this loop keeps processing events in
        // slices of up to 20 ms until it returns, so the timing starts before the command and the
        // window keeps handling events meanwhile.
        QTimer::singleShot(0, window.get(), [&] {
            command.run();
            done = true;
        });
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        const double ms = t.nsecsElapsed() / 1e6;
        // Rolling back frees the database before the after snapshot, so it is read with the hold
        // gone.
        exec(*other, QStringLiteral("ROLLBACK"));
        other.reset();
        const QString after = command.shown();
        // Elapsed time in whole lock waits, rounded: with a 1000 ms lock wait, 1400 ms gives 1 and
        // passes the bound, 1600 ms gives 2 and fails it.
        const int waits = int(std::lround(ms / c.lockWait()));
        worst = std::max(worst, waits);
        QStringList said;
        // Only the messages told during this command; CRLF pairs are replaced before single CRLFs
        // so each message stays on one table row with " / " between its parts.
        for (std::size_t m = told; m < messages.shown().size(); ++m)
            said << QString(messages.shown()[m].text)
                        .replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" / "))
                        .replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
        std::printf("| %s | %s | %.0f | %d | %d: %s | %s (%s) |\n", engine, command.name, ms, waits,
                    int(messages.shown().size() - told), qPrintable(said.join(QStringLiteral(" | "))),
                    before == after ? "yes" : "no", qPrintable(after));
        // Flushed after each row so earlier rows are already out if a later command hangs.
        std::fflush(stdout);
    }
    std::printf("\nmost full lock waits of one command: %d (bound 1)\n", worst);
    exchange::SetInvoicingContext(nullptr, {});
    return worst <= 1 ? 0 : 2;
}
