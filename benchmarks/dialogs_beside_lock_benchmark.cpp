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
// Then the same register in the main window (the demo project pointed at
// it, the window shown), each command chosen as a user chooses it while
// the other workstation holds the database ("Data", "Images" and "Log" on
// PostgreSQL): the commands that open nothing when their cards cannot be
// read, and each dialog again right after a search the lock refused (the
// search's own waits on a row of their own). A message box stands a
// quarter of a second, the window running behind it; that time is not
// counted. Every row should make at most 1 full lock wait; the table and
// its last line say which do not.
// Run by hand:
//   build/benchmarks/bench_dialogs_beside_lock sqlite 100000
// and the same under pg_virtualenv -t -v 15 with postgresql.
#include "app/card_list/card_list_panel.h"
#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/main_window/main_window.h"
#include "app/main_window/main_window_ui.h"
#include "benchmarks/card_generator.h"
#include "capture/adjust/adjust_controls.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "database/projects/settings_store.h"
#include "demo/demo_project.h"
#include "exchange/batch/card_batch.h"
#include "exchange/batch/card_print_hook.h"
#include "exchange/batch/delivery_dialog.h"
#include "exchange/batch/print_all_dialog.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/invoicing/invoicing.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "foundation/messages/message_sink.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/printers/printer_selection.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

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

// Another workstation holding the card tables and the log with a write
// pending.
std::unique_ptr<database::DbConnection> Hold(TestDatabase &db, bool pg)
{
    auto other = db.open();
    if (!other)
        return other;
    if (pg) {
        exec(*other, QStringLiteral("BEGIN"));
        exec(*other, QStringLiteral("LOCK TABLE \"Data\", \"Images\", \"Log\" IN ACCESS EXCLUSIVE MODE"));
    } else {
        exec(*other, QStringLiteral("BEGIN EXCLUSIVE"));
    }
    exec(*other, QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"CardID\" = 1"));
    return other;
}

// A step posted to the event loop, as a click or a menu choice arrives;
// its time in milliseconds.
double FromEventLoop(QWidget *context, const std::function<void()> &step)
{
    bool done = false;
    QElapsedTimer t;
    QTimer::singleShot(0, context, [&] {
        t.start();
        step();
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return t.nsecsElapsed() / 1e6;
}

QAction *MenuItem(QMenu *menu, const char *name)
{
    for (QAction *item : menu->actions())
        if (item->objectName() == QLatin1String(name) || item->text() == QString::fromUtf8(name))
            return item;
    return nullptr;
}

struct WindowCommand
{
    const char *name;
    std::function<void()> run;
    bool afterRefusedSearch; // run again right after a search the lock refused
    bool sqliteOnly;
};

// The commands of the main window over the register, beside the lock.
int RunWindowCommands(TestDatabase &db, database::DbConnection &c, bool pg, const char *engine,
                      ScriptedMessages &messages, int &dialogsShown)
{
    test::TempDir program;
    test::ProgramFolderGuard folder(program.path());
    QString error;
    if (!demo::CreateDemoProgramFolder(program.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return 1;
    }
    program.write(QStringLiteral("Project/Demo/settings.ini"),
                  ("[Database]\r\nName=" + db.setting + "\r\nUserID=" + db.user + "\r\n").toUtf8());
    // A print button on the PDF printer, as the demo has; a photo for the
    // first card's person to adjust.
    database::SettingsStore store(c);
    store.SetSetting(QStringLiteral("Printbuttons"), QStringLiteral("Names"),
                     printing::EncodePrintButtonList(QStringLiteral("Skriv ut kort")));
    store.SetSetting(QStringLiteral("Printbuttons"), QStringLiteral("Printers"),
                     printing::EncodePrintButtonList(printing::kPdfPrinterName));
    exec(c, QStringLiteral("UPDATE \"Data\" SET \"CardNumber\" = '0042' WHERE \"CardID\" <= 2"));
    auto window = std::make_unique<app::MainWindow>();
    if (!window->start(QStringLiteral("Project=Demo"))) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    window->resize(1280, 900);
    window->show();
    QApplication::processEvents();
    database::DbConnection &project = *window->cards().connection();
    const qint64 person = window->mainListRecord().value(QStringLiteral("PersonID")).toLongLong();
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(qRgb(90, 120, 150));
    database::SavePersonImages(project, person, &photo, nullptr);
    const int wait = project.lockWait();

    // A message box stands until it is answered, the window painting and
    // its timers running behind it: a quarter of a second a box here.
    std::vector<MessageRequest> boxes;
    SetMessageHandler([&boxes](const MessageRequest &request) {
        boxes.push_back(request);
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 250)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return CautiousAnswer(request.flags);
    });

    app::MainWindowUi &ui = window->ui;
    QToolButton *get = window->cardList().ui().btGet;
    const auto reportItem = [&ui]() { return MenuItem(ui.pmReport, "Kortlista"); };
    const QList<WindowCommand> commands{
        {"Klara för tillverkning...",
         [&ui] {
             emit ui.pmPrintCopy->aboutToShow();
             MenuItem(ui.pmPrintCopy, "miPrintAllReadyForPrint")->trigger();
         },
         true, false},
        {"Alla i listan... (3 cards)",
         [&ui] {
             emit ui.pmPrintCopy->aboutToShow();
             MenuItem(ui.pmPrintCopy, "miPrintAll")->trigger();
         },
         false, false},
        {"Ange som levererade", [&ui] { ui.btDelivery->click(); }, true, false},
        {"Ange markerad post som levererad idag",
         [&ui] { MenuItem(ui.pmDeliver, "miDeliveredNow")->trigger(); }, false, false},
        {"Fakturera", [&ui] { ui.btInvoice->click(); }, true, false},
        {"Logg", [&ui] { ui.miViewLog->trigger(); }, true, false},
        {"Rapporter...", [&ui] { ui.miReports->trigger(); }, true, false},
        {"Kortlista (report)", [reportItem] { reportItem()->trigger(); }, false, false},
        {"Ta bort kortdubletter", [&ui] { ui.miDeleteCardDoubles->trigger(); }, false, false},
        {"Skriv ut", [&ui] { ui.btPrint->click(); }, false, false},
        {"Packa & reparera", [&ui] { ui.miPackDB->trigger(); }, false, true},
        {"Justera", [&window] { window->cardView().ui().btAdjustImage->click(); }, false, false},
    };
    // The capture dialog of "Justera" answers with a little more light and
    // OK, the count of "Alla i listan..." with 3; any other dialog that
    // shows is counted and closed.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&dialogsShown] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *capture = qobject_cast<capture::TdlgCapture *>(modal)) {
            capture->panels()->stepStandard(3, false);
            capture->btOk->click();
        } else if (auto *count = qobject_cast<exchange::PrintAllMaxDialog *>(modal)) {
            count->seMax->setValue(3);
            count->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            ++dialogsShown;
            dialog->reject();
        }
    });
    answer.start();

    std::printf("\n%-10s main window, %d cards listed, lock wait %d ms\n", engine,
                window->cards().cardList().rowCount(), wait);
    std::printf("%-10s %-46s %9s %11s %5s %7s  %s\n", "engine", "command", "ms", "full waits", "told", "dialogs",
                "first told");
    int over = 0;
    const auto row = [&](const QString &name, double ms, std::size_t told, int shownBefore) {
        // The boxes' own time is the user's, not a wait.
        ms -= 250.0 * double(boxes.size() - told);
        const int waits = int(std::lround(ms / wait));
        over += waits > 1;
        const QString text = boxes.size() > told ? boxes[told].text : QStringLiteral("(nothing)");
        std::printf("%-10s %-46s %9.1f %11d %5d %7d  \"%s\"\n", engine, qPrintable(name), ms, waits,
                    int(boxes.size() - told), dialogsShown - shownBefore,
                    qPrintable(QString(text).replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" / "))
                                   .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                   .left(90)));
        std::fflush(stdout);
    };
    for (const bool afterSearch : {false, true}) {
        for (const WindowCommand &command : commands) {
            if ((command.sqliteOnly && pg) || (afterSearch && !command.afterRefusedSearch))
                continue;
            // The window as after a search that read, then the lock.
            FromEventLoop(window.get(), [get] { get->click(); });
            auto other = Hold(db, pg);
            if (!other)
                return 1;
            if (afterSearch) {
                const std::size_t told = boxes.size();
                const int shownBefore = dialogsShown;
                row(QStringLiteral("Hämta, refused"), FromEventLoop(window.get(), [get] { get->click(); }), told,
                    shownBefore);
                // The user reads the message and goes to the menu; the
                // list's retry of what it could not read comes meanwhile.
                QElapsedTimer idle;
                idle.start();
                while (idle.elapsed() < wait + 1000)
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            const std::size_t told = boxes.size();
            const int shownBefore = dialogsShown;
            const double ms = FromEventLoop(window.get(), command.run);
            exec(*other, QStringLiteral("ROLLBACK"));
            other.reset();
            row(QString::fromUtf8(command.name) + (afterSearch ? QStringLiteral(", after it") : QString()), ms, told,
                shownBefore);
        }
    }
    std::printf("%-10s %d row(s) over 1 full wait\n", engine, over);
    window.reset();
    return 0;
}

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
    watch.stop();
    return RunWindowCommands(db, c, pg, engine, messages, dialogsShown);
}
