// A row chosen in the main window's card list while another workstation
// holds the database with a write pending (SQLite: BEGIN EXCLUSIVE;
// PostgreSQL: LOCK TABLE "Data", "Images", "Notes" IN ACCESS EXCLUSIVE
// MODE), over 100,000 generated cards on SQLite and, when the PG* variables
// name a cluster, PostgreSQL. The window is the program's own, started on
// the demo installation whose project names the generated database, and
// each row change is a key press or a click on the list. For each: the row
// it ends on (read or not), whether the list knew the lock before it, the
// time, the lock waits the connection made (whole and short, as it counts
// them), what was told and what the card panel says. Rows chosen beside a
// first lock, beside a second one after the first went (the pages held let
// go first, so that a page never read is met with nothing known), and after
// a search the lock refused. After each lock goes nothing is clicked: how
// long until the card panel, the person's cards and the count line show
// the database again, the retries that took and the reads of the count of
// all cards made meanwhile. Last, beside the lock, a change of user ("Logga
// ut" and a login of a user whose type has a rule) and the rights dialog's
// OK changing that rule while the user is logged in: each should make at
// most one whole wait before the box that tells the lock.
// Run by hand:
//   pg_virtualenv -t -v 15 build/benchmarks/bench_row_change_beside_lock [cards]
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/main_window/main_window.h"
#include "app/main_window/main_window_ui.h"
#include "app/rights/rights.h"
#include "app/rights/rights_dialog.h"
#include "app/users/login_dialog.h"
#include "app/users/login_state.h"
#include "app/users/user_file.h"
#include "benchmarks/card_generator.h"
#include "benchmarks/demo_installation.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/paged_table_model.h"
#include "database/projects/project_settings.h"
#include "demo/demo_project.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "layout/elements/element_controls.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

bool Exec(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "failed: %s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Lets the window paint and tell what it queued, without waiting on a timer.
void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

struct Bench
{
    const char *engine;
    TestDatabase &db;
    app::MainWindow &window;
    ScriptedMessages &messages;
    std::unique_ptr<database::DbConnection> holder;

    database::DbConnection &project() { return *window.cards().connection(); }
    QTableView *grid() { return window.cardList().ui().DBGrid1; }

    bool hold()
    {
        holder = db.open();
        if (!holder)
            return false;
        if (db.engine() == Engine::PostgreSql)
            return Exec(*holder, QStringLiteral("BEGIN")) &&
                   Exec(*holder, QStringLiteral("LOCK TABLE \"Data\", \"Images\", \"Notes\" IN ACCESS EXCLUSIVE MODE")) &&
                   Exec(*holder, QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"CardID\" = 1"));
        return Exec(*holder, QStringLiteral("BEGIN EXCLUSIVE")) &&
               Exec(*holder, QStringLiteral("UPDATE \"Data\" SET \"Group\" = 'held' WHERE \"CardID\" = 1"));
    }
    void release()
    {
        if (holder)
            Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }

    // One key press on the card list, counted.
    void rowChange(const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        counted(name, [&] { QTest::keyClick(grid(), key, modifiers); });
    }
    // A click on the row below the current one.
    void rowClicked(const char *name)
    {
        counted(name, [&] {
            const QModelIndex below = grid()->model()->index(window.cards().currentCardRow() + 1, 2);
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(below).center());
        });
    }
    // "Hämta" clicked on a search of the cards whose client name begins "Bo".
    void searchClicked(const char *name)
    {
        window.cardList().SetFilterColumn(0, QStringLiteral("ClientName"));
        window.cardList().ui().cbFilter[0]->setEditText(QStringLiteral("Bo"));
        counted(name, [&] { QTest::mouseClick(window.cardList().ui().btGet, Qt::LeftButton); });
        std::printf("%-10s | %-30s | the search field shows \"%s\" beside the %d rows listed\n", engine, "",
                    qPrintable(window.cardList().ui().cbFilter[0]->currentText()),
                    window.cards().cardList().rowCount());
    }
    void counted(const char *name, const std::function<void()> &change)
    {
        const auto &list = window.cards().cardList();
        const bool known = list.readsRefused();
        const database::LockWaitsMade before = project().lockWaitsMade();
        const qint64 countsBefore = window.cards().shownReads().countReads();
        const std::size_t told = messages.shown().size();
        QElapsedTimer t;
        t.start();
        change();
        Settle();
        const double ms = t.nsecsElapsed() / 1e6;
        const database::LockWaitsMade after = project().lockWaitsMade();
        const int row = window.cards().currentCardRow();
        QString text = messages.shown().size() > told ? messages.shown()[told].text : QStringLiteral("-");
        text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" / ")).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
        const QString panel = window.cardView().ui().laLayoutNotShown->isVisibleTo(&window)
                                  ? window.cardView().ui().laLayoutNotShown->text().replace(
                                        QStringLiteral("En annan arbetsstation höll uppgifterna låsta i mer än "),
                                        QStringLiteral("...")).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).left(42)
                                  : QStringLiteral("the card");
        std::printf("%-10s | %-30s | %6d %-8s | %-5s | %8.1f | %5lld | %5lld | %6lld | %4d | %-40s | %s\n", engine,
                    name, row, list.isRowRead(row) ? "read" : "not read", known ? "yes" : "no", ms,
                    after.whole - before.whole, after.brief - before.brief,
                    window.cards().shownReads().countReads() - countsBefore, int(messages.shown().size() - told),
                    qPrintable(panel), qPrintable(text.left(70)));
        std::fflush(stdout);
    }

    bool panelShowsCard()
    {
        const app::CardViewUi &view = window.cardView().ui();
        return !view.laLayoutNotShown->isVisibleTo(&window) &&
               (!view.imFoto->picture().isEmpty() || !view.nbLayout->isHidden());
    }
    bool countShown()
    {
        const QTreeWidget *line = window.cardList().ui().lvDS1;
        return line->topLevelItemCount() == 1 &&
               !line->topLevelItem(0)->text(0).contains(database::PagedTableModel::NotReadText());
    }

    bool everythingShown()
    {
        const auto &list = window.cards().cardList();
        return panelShowsCard() && window.cards().personCards().rowCount() > 0 && countShown() &&
               list.isRowRead(window.cards().currentCardRow());
    }

    // The lock goes; nothing is clicked until the window shows the database.
    // The rounds of the list's retry timer are counted as they run.
    void recovery()
    {
        auto &list = window.cards().cardList();
        const database::LockWaitsMade before = project().lockWaitsMade();
        const qint64 countsBefore = window.cards().shownReads().countReads();
        const std::size_t told = messages.shown().size();
        const bool rowWasRead = list.isRowRead(window.cards().currentCardRow());
        int rounds = 0;
        int shownAt = 0;
        const QMetaObject::Connection spy =
            QObject::connect(list.findChild<QTimer *>(), &QTimer::timeout, [&] {
                ++rounds;
                if (!shownAt && everythingShown())
                    shownAt = rounds;
            });
        release();
        QElapsedTimer t;
        t.start();
        while (!shownAt && t.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(spy);
        const database::LockWaitsMade after = project().lockWaitsMade();
        std::printf("%-10s | lock gone, no click (current row %s): card, person's cards and count line ", engine,
                    rowWasRead ? "read" : "not read");
        if (shownAt)
            std::printf("shown by retry %d after %lld ms", shownAt, qint64(t.elapsed()));
        else
            std::printf("NOT shown within %lld ms (%d retries)", qint64(t.elapsed()), rounds);
        std::printf("; waits meanwhile %lld whole %lld short, count reads %lld in %d retries, told %d\n",
                    after.whole - before.whole, after.brief - before.brief,
                    window.cards().shownReads().countReads() - countsBefore, rounds,
                    int(messages.shown().size() - told));
        std::fflush(stdout);
    }
};

// The next modal window answered as the step needs, from the event loop.
void AnswerNextModal(const std::function<bool(QWidget *)> &answer)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && answer(modal))
            poll->deleteLater();
    });
    poll->start();
}

// "Chef" administers; "Sara" is of the type "Stab", which may see its
// group only.
bool WriteUsers()
{
    const QString rights = QStringLiteral("Stab\t\r\nErsätt\t1\r\nSkriva ut kort\t1\r\nAnvändare\t1\r\n"
                                          "AdvRight_Stab=DbRules=Group:=:Stab\r\n");
    app::UserRecords users(2);
    users[0].name = QStringLiteral("Chef");
    users[1].name = QStringLiteral("Sara");
    users[1].type = 1;
    // The window loaded the rights at its start: read again.
    return SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, app::RightsFilePath(), rights) &&
           app::LoadRightsTable() && app::WriteUserFile(app::UserFilePath(), users);
}

void UserChanges(Bench &bench)
{
    app::MainWindow &window = bench.window;
    if (!WriteUsers()) {
        std::fprintf(stderr, "the user files could not be written\n");
        return;
    }
    // "Chef" lists every card, then the lock, then "Sara" logs in.
    const auto logIn = [](const QString &user) {
        AnswerNextModal([user](QWidget *modal) {
            auto *login = qobject_cast<app::LoginDialog *>(modal);
            if (!login)
                return false;
            login->userEdit()->setText(user);
            login->passwordEdit()->setText(QString());
            login->tryLogin();
            return true;
        });
    };
    logIn(QStringLiteral("Chef"));
    window.ui.miLogout->trigger();
    window.cardList().btGetClick();
    Settle();
    if (!bench.hold())
        return;
    logIn(QStringLiteral("Sara"));
    bench.counted("change of user", [&] { window.ui.miLogout->trigger(); });
    bench.release();
    window.cardList().btGetClick();
    Settle();
    // The rule of Sara's type changed while she is logged in.
    if (!bench.hold())
        return;
    AnswerNextModal([](QWidget *modal) {
        auto *rights = qobject_cast<app::RightsDialog *>(modal);
        if (!rights)
            return false;
        rights->session().setSettings(1, QStringLiteral("DbRules=Group:=:Drift"));
        rights->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
        return true;
    });
    bench.counted("rights dialog's OK", [&] { window.ui.miRights->trigger(); });
    bench.release();
    std::printf("%-10s | logged in: %s, rule in force: %s\n", bench.engine, qPrintable(app::LoggedInUser()),
                qPrintable(app::LoggedInUserTypeSettings()));
}

bool RunEngine(Engine engine, int cards)
{
    const char *name = engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
    TestDatabase db(engine);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", name, qPrintable(db.skipReason()));
        return true;
    }
    test::TempDir folder;
    if (!bench::MakeDemoInstallationOn(db, cards, folder, name))
        return false;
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
    Bench bench{name, db, window, messages, {}};
    bench.grid()->setFocus();
    std::printf("%-10s | %d cards listed, lock wait %d ms, short wait %d ms\n", name,
                window.cards().cardList().rowCount(), bench.project().lockWait(),
                database::kShortLockWaitMilliseconds);

    // The lock taken with rows of the first page read: rows chosen beside
    // it, the last row's page never read.
    if (!bench.hold())
        return false;
    bench.rowChange("Down", Qt::Key_Down);
    bench.rowChange("Down", Qt::Key_Down);
    bench.rowChange("Ctrl+End", Qt::Key_End, Qt::ControlModifier);
    bench.rowChange("Up", Qt::Key_Up);
    bench.recovery();

    // A second lock after the recovery, the pages held let go first, so
    // that the last row's page is not read when nothing is known.
    QTest::keyClick(bench.grid(), Qt::Key_Home, Qt::ControlModifier);
    auto &list = window.cards().cardList();
    list.setPaging(list.pageSize(), list.maxPages());
    Settle();
    if (!bench.hold())
        return false;
    bench.rowChange("Ctrl+End (second lock)", Qt::Key_End, Qt::ControlModifier);
    bench.rowChange("Up", Qt::Key_Up);
    bench.rowChange("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier);
    bench.rowChange("Down", Qt::Key_Down);
    bench.recovery();

    // A search refused, then rows chosen beside the list it kept.
    if (!bench.hold())
        return false;
    bench.searchClicked("Hämta, refused");
    bench.grid()->setFocus();
    bench.rowChange("Down", Qt::Key_Down);
    bench.rowClicked("click on the next row");
    bench.recovery();
    bench.release();

    UserChanges(bench);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cards = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;
    std::printf("%-10s | %-30s | %-15s | %-5s | %8s | %5s | %5s | %6s | %4s | %-40s | %s\n", "engine",
                "row change", "row after", "known", "ms", "whole", "short", "counts", "told", "card panel",
                "first message told");
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql})
        if (!RunEngine(engine, cards))
            return 1;
    return 0;
}
