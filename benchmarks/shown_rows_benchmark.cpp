// The rows the main window's card list shows against what the database
// holds, over generated cards on SQLite and, when the PG* variables name a
// cluster, PostgreSQL, in the program's own window started on the demo
// installation whose project names the generated database. Another
// connection stands for another workstation.
//   1. "Om" opened and closed 20 times with the middle row of the list
//      current: the statements the window ran (SQLite: each one run, as its
//      profile callback sees it; PostgreSQL: each query message the client
//      library sent), the rows read, the reads of the count of all cards.
//   2. "Om" closed three times while the other connection holds the
//      database (the list knowing nothing of it before): the whole and the
//      short lock waits, what was told, the time; then the lock goes and
//      nothing is clicked: how long until the card, the person's cards and
//      the count line show the database again.
//   3. Rows 50, 60, 70 and 2,000 of the list deleted by the other
//      connection, the list scrolled to row 2,500 and back: the rows listed,
//      whether the four cards are gone, the count line.
//   4. 10,000 cards deleted, scattered (every third row from the second
//      page on), then the list scrolled from top to bottom, against the same
//      scroll with nothing deleted: rows read, count reads, statements.
//   5. Five cards of the first page deleted (rows 1, 3, 5, 7 and 9), then
//      Down onto the first of them: the rows listed after it, the count line.
// Run by hand:
//   pg_virtualenv -t -v 15 build/benchmarks/bench_shown_rows [cards]
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/main_window/main_window.h"
#include "app/main_window/main_window_ui.h"
#include "benchmarks/card_generator.h"
#include "benchmarks/demo_installation.h"
#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "database/grid_pages/paged_table_model.h"
#include "database/projects/project_settings.h"
#include "demo/demo_project.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "layout/elements/element_controls.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Runs one statement through a QSqlQuery bound to the connection's database. On failure it prints
// the SQL and the driver's error to stderr and returns false, so callers can chain steps with &&
// and stop at the first one that fails.
bool Exec(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "failed: %s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Lets the window paint and run what it queued, without waiting on a timer.
void Settle()
{
    // Four rounds, because handling one batch of posted events can post more. A single pass would
    // leave those queued until the next measurement.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The statements one connection runs. SQLite: its profile callback, which
// SQLite calls once for every statement run, beside the connection's own
// trace; PostgreSQL: the query messages the client library sends, read from
// its trace.
class StatementCount
{
public:
    // Chooses the counting method from the type name of the driver's native handle: Qt's SQLite
    // driver hands out sqlite3*, its PostgreSQL driver PGconn* (whose name can also read
    // pg_conn*). With any other driver every pointer stays null and total() returns 0 throughout.
    explicit StatementCount(database::DbConnection &connection)
    {
        const QVariant handle = connection.database().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            // The QVariant stores the pointer itself, so constData() points at that pointer and is
            // dereferenced once more.
            m_sqlite = *static_cast<sqlite3 *const *>(handle.constData());
            // Passes this as the callback's context, so the object must stay registered only while
            // it lives; the destructor unregisters it.
            sqlite3_profile(m_sqlite, &StatementCount::profiled, this);
        } else if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0) {
            m_pg = *static_cast<PGconn *const *>(handle.constData());
            m_trace = std::tmpfile();
            PQtrace(m_pg, m_trace);
            // Without timestamps, each trace line begins with the message's direction letter and a
            // tab, which total() matches at the start of a line.
            PQsetTraceFlags(m_pg, PQTRACE_SUPPRESS_TIMESTAMPS);
        }
    }
    // Stops the callback and the trace before closing the file, so neither SQLite nor libpq
    // touches this object or the FILE after it is gone.
    ~StatementCount()
    {
        if (m_sqlite)
            sqlite3_profile(m_sqlite, nullptr, nullptr);
        if (m_pg)
            PQuntrace(m_pg);
        if (m_trace)
            std::fclose(m_trace);
    }
    // Not copyable, because the SQLite callback was registered with this object's address.
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;

    // For SQLite the count is kept up to date by the callback. For PostgreSQL only the part of the
    // trace written since the last call is read. A line counts when it starts with "F\t", meaning
    // sent by the client, and contains "\tQuery\t"; only simple-protocol Query messages match.
    qint64 total()
    {
        if (m_trace) {
            std::fflush(m_trace);
            // libpq writes to the same FILE that is read here, and a stream needs a flush and a
            // seek when switching between writing and reading. The seek to the end afterwards lets
            // libpq append again.
            std::fseek(m_trace, m_read, SEEK_SET);
            char line[256];
            // fgets returns at most 255 characters, so a long line arrives in pieces, and only a
            // piece that begins a line is tested. For a 600-character query line read in three
            // chunks, chunks 2 and 3 are skipped because chunk 1 held no newline; query text that
            // happens to contain "\tQuery\t" therefore cannot add a count.
            bool lineStart = true;
            while (std::fgets(line, sizeof line, m_trace)) {
                if (lineStart && std::strncmp(line, "F\t", 2) == 0 && std::strstr(line, "\tQuery\t")) {
                    ++m_count;
                    if (m_keep)
                        m_kept << QString::fromUtf8(line).trimmed().left(160);
                }
                lineStart = std::strchr(line, '\n') != nullptr;
            }
            // Remembers where reading stopped, so each trace line is counted exactly once across
            // calls.
            m_read = std::ftell(m_trace);
            std::fseek(m_trace, 0, SEEK_END);
        }
        return m_count;
    }
    // The statements' texts from now on, kept.
    void keepTexts(bool keep)
    {
        total();
        m_keep = keep;
        m_kept.clear();
    }
    QStringList texts()
    {
        // Reads the trace first, so the texts include every statement sent up to now.
        total();
        return m_kept;
    }

private:
    // SQLite calls this as each statement finishes, with its text and elapsed time; the time is
    // ignored. Texts are collapsed to single spaces and cut to 160 characters.
    static void profiled(void *self, const char *sql, sqlite3_uint64)
    {
        auto *count = static_cast<StatementCount *>(self);
        ++count->m_count;
        if (count->m_keep)
            count->m_kept << QString::fromUtf8(sql).simplified().left(160);
    }

    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
    std::FILE *m_trace = nullptr;
    // Byte offset in the trace file of the first line not yet counted.
    long m_read = 0;
    qint64 m_count = 0;
    bool m_keep = false;
    QStringList m_kept;
};

// State of one engine's run: the test database, the window, the message sink, the statement
// counter on the window's own connection, and a second connection that holds a lock. The
// references point at objects in RunEngine that outlive the Bench.
struct Bench
{
    const char *engine;
    TestDatabase &db;
    app::MainWindow &window;
    ScriptedMessages &messages;
    std::unique_ptr<StatementCount> statements;
    // Set between hold() and release(); its transaction stays open all that time.
    std::unique_ptr<database::DbConnection> holder;

    database::DbConnection &project() { return *window.cards().connection(); }
    QTableView *grid() { return window.cardList().ui().DBGrid1; }
    database::CardListModel &list() { return window.cards().cardList(); }

    // Opens a second connection and leaves a transaction open that has written to the row with
    // CardID 1. For PostgreSQL, an ACCESS EXCLUSIVE lock on the three tables also blocks plain
    // SELECTs, which a row write alone would let through. For SQLite, BEGIN EXCLUSIVE takes the
    // lock at BEGIN rather than at the first write. Returns false at the first failed step.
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
        // ROLLBACK discards the UPDATE, so the data is the same as before the hold; dropping the
        // connection then ends its session.
        if (holder)
            Exec(*holder, QStringLiteral("ROLLBACK"));
        holder.reset();
    }
    // Deletes through a separate connection in autocommit, so the deletion is committed when the
    // call returns and the window's connection is given no notice of it. The connection closes
    // when the function returns.
    bool deleteCards(const QList<qint64> &cards)
    {
        auto other = db.open();
        if (!other)
            return false;
        QStringList keys;
        for (const qint64 card : cards)
            keys << QString::number(card);
        return Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" IN (%1)").arg(keys.join(u',')));
    }
    // Counts through a fresh connection, which sees only committed data; returns -1 if the query
    // fails.
    qint64 cardsInDatabase()
    {
        auto other = db.open();
        QSqlQuery q(other->database());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\"")) && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Returns the text of the single top-level item in the count tree, or an empty string when the
    // tree does not hold exactly one item.
    QString countLine()
    {
        const QTreeWidget *line = window.cardList().ui().lvDS1;
        return line->topLevelItemCount() == 1 ? line->topLevelItem(0)->text(0) : QString();
    }
    // A card counts as shown when the "layout not shown" label is hidden and either the photo
    // holds a picture or the layout page is visible.
    bool panelShowsCard()
    {
        const app::CardViewUi &view = window.cardView().ui();
        return !view.laLayoutNotShown->isVisibleTo(&window) &&
               (!view.imFoto->picture().isEmpty() || !view.nbLayout->isHidden());
    }
    // Used after the lock is released to tell whether the window has recovered. The current card
    // is drawn, the person's cards are listed, the count line no longer carries the not-read text,
    // and the current row's data has been read.
    bool everythingShown()
    {
        return panelShowsCard() && window.cards().personCards().rowCount() > 0 &&
               !countLine().contains(database::PagedTableModel::NotReadText()) &&
               list().isRowRead(window.cards().currentCardRow());
    }
    // A new search from the top, the first row current.
    void search()
    {
        window.cardList().btGetClick();
        Settle();
        // Sets the current index before scrolling to the top, so the first row is both current and
        // in view.
        grid()->setCurrentIndex(list().index(0, 2));
        grid()->verticalScrollBar()->setValue(0);
        Settle();
    }
    // Waits up to 10 s, handling events for up to 20 ms at a time, for the list to drop the keys
    // it found gone. It returns either way, so a timeout shows up as keys left over in part 4's
    // printout.
    void waitForGoneRowsOut()
    {
        QElapsedTimer waited;
        waited.start();
        while (!list().goneKeys().isEmpty() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }

    // Differences over one measured step: statements sent, rows read, count reads, whole and short
    // lock waits, messages shown, milliseconds, and the first new message's text.
    struct Figures
    {
        qint64 statements = 0;
        qint64 rows = 0;
        qint64 counts = 0;
        qint64 whole = 0;
        qint64 brief = 0;
        int told = 0;
        double ms = 0;
        QString firstTold;
    };
    // Takes each counter before and after the step and subtracts. The time is read straight after
    // the step and before total() parses the trace, so that parsing is not counted in ms.
    Figures measure(const std::function<void()> &step)
    {
        const qint64 statementsBefore = statements->total();
        const qint64 rowsBefore = list().rowsRead();
        const qint64 countsBefore = window.cards().shownReads().countReads();
        const database::LockWaitsMade waitsBefore = project().lockWaitsMade();
        const std::size_t told = messages.shown().size();
        QElapsedTimer t;
        t.start();
        step();
        Figures f;
        f.ms = t.nsecsElapsed() / 1e6;
        const database::LockWaitsMade waitsAfter = project().lockWaitsMade();
        f.statements = statements->total() - statementsBefore;
        f.rows = list().rowsRead() - rowsBefore;
        f.counts = window.cards().shownReads().countReads() - countsBefore;
        f.whole = waitsAfter.whole - waitsBefore.whole;
        f.brief = waitsAfter.brief - waitsBefore.brief;
        f.told = int(messages.shown().size() - told);
        // Index told is the number of messages shown before the step, so this is the first message
        // shown during it; CR-LF becomes a space and the text is cut to 90 characters.
        if (f.told > 0)
            f.firstTold = QString(messages.shown()[told].text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).left(90);
        return f;
    }

    // "Om" chosen from the menu and closed with its OK, as a user does.
    void aboutOpenedAndClosed()
    {
        auto *poll = new QTimer;
        poll->setInterval(2);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            QWidget *modal = QApplication::activeModalWidget();
            // Any other modal widget is left alone, and polling continues until the About dialog
            // is the active one.
            if (!modal || modal->objectName() != QLatin1String("dlgImAbout"))
                return;
            if (auto *ok = modal->findChild<QPushButton *>(QStringLiteral("btOK")))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                static_cast<QDialog *>(modal)->reject();
            poll->deleteLater();
        });
        poll->start();
        window.ui.miAbout->trigger();
        Settle();
    }
};

// The middle row is made current and centred. The first close is measured on its own, with its
// statement texts kept, and the other 19 separately; the printed totals are the two added
// together. For example, with 100,000 rows listed, middle is 50,000.
void AboutClosedTwentyTimes(Bench &bench)
{
    bench.search();
    const int middle = bench.list().rowCount() / 2;
    bench.grid()->setCurrentIndex(bench.list().index(middle, 2));
    bench.grid()->scrollTo(bench.list().index(middle, 2), QAbstractItemView::PositionAtCenter);
    Settle();
    bench.statements->keepTexts(true);
    const Bench::Figures first = bench.measure([&] { bench.aboutOpenedAndClosed(); });
    const QStringList texts = bench.statements->texts();
    bench.statements->keepTexts(false);
    const Bench::Figures rest = bench.measure([&] {
        for (int i = 1; i < 20; ++i)
            bench.aboutOpenedAndClosed();
    });
    std::printf("%-10s | \"Om\" closed 20 times at row %d of %d: %lld statements, %lld rows read, %lld count reads, "
                "%.0f ms (the first close: %lld statements, %lld rows, %lld count reads)\n",
                bench.engine, middle, bench.list().rowCount(), first.statements + rest.statements,
                first.rows + rest.rows, first.counts + rest.counts, first.ms + rest.ms, first.statements, first.rows,
                first.counts);
    // Prints the first close's statements only, since texts were kept just around that close.
    if (qEnvironmentVariableIsSet("SHOW_STATEMENTS"))
        for (const QString &text : texts)
            std::printf("%-10s |     %s\n", bench.engine, qPrintable(text));
    std::fflush(stdout);
}

// With the lock held, "Om" is closed three times. Before each close, readsRefused() records
// whether the list already knew of the lock; the first close starts with the list unaware. The
// "untold" figure repeats the whole waits when no message was shown and is 0 otherwise.
void AboutClosedBesideLock(Bench &bench)
{
    bench.search();
    const int middle = bench.list().rowCount() / 2;
    bench.grid()->setCurrentIndex(bench.list().index(middle, 2));
    Settle();
    if (!bench.hold())
        return;
    for (int i = 1; i <= 3; ++i) {
        const bool known = bench.list().readsRefused();
        const Bench::Figures f = bench.measure([&] { bench.aboutOpenedAndClosed(); });
        std::printf("%-10s | \"Om\" closed beside the lock (%d, the list %s it): %.0f ms, whole waits %lld "
                    "(untold %lld), short waits %lld, statements %lld, told %d%s%s\n",
                    bench.engine, i, known ? "knew" : "did not know", f.ms, f.whole, f.told > 0 ? 0 : f.whole,
                    f.brief, f.statements, f.told, f.told ? ": " : "", qPrintable(f.firstTold));
    }
    // The lock goes; nothing is clicked until the window shows the database.
    QElapsedTimer t;
    // The measure spans the release and the wait, but t starts after release(), so the printed
    // time runs from the lock's end until everything is shown. After a 30 s cap the line reports
    // NOT shown.
    const Bench::Figures f = bench.measure([&] {
        bench.release();
        t.start();
        while ((bench.list().readsRefused() || !bench.everythingShown()) && t.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    std::printf("%-10s | lock gone, nothing clicked: the card, person's cards and count line %s after %lld ms; "
                "whole waits %lld, short %lld, told %d\n",
                bench.engine, !bench.list().readsRefused() && bench.everythingShown() ? "shown" : "NOT shown", qint64(t.elapsed()), f.whole, f.brief,
                f.told);
    std::fflush(stdout);
}

// Card IDs are taken at rows 50, 60, 70 and 2000 before the deletion, so the check afterwards
// looks for those cards wherever they have moved. The list scrolls down a page at a time to value
// 2500, settling at each step as a user would see each page, then back up page by page to exactly
// 0. At both ends it waits for gone rows to leave.
void ScrollThereAndBack(Bench &bench)
{
    bench.search();
    auto &list = bench.list();
    const int listed = list.rowCount();
    const QList<qint64> gone{list.cardIdAt(50), list.cardIdAt(60), list.cardIdAt(70), list.cardIdAt(2000)};
    if (!bench.deleteCards(gone))
        return;
    QScrollBar *bar = bench.grid()->verticalScrollBar();
    const Bench::Figures f = bench.measure([&] {
        for (int value = 0; value < 2500; value += bar->pageStep()) {
            bar->setValue(value);
            Settle();
        }
        bar->setValue(2500);
        Settle();
        bench.waitForGoneRowsOut();
        for (int value = bar->value(); value > 0; value -= bar->pageStep()) {
            bar->setValue(value);
            Settle();
        }
        bar->setValue(0);
        Settle();
        bench.waitForGoneRowsOut();
    });
    int stillListed = 0;
    // rowOfCard is -1 for a card no longer listed; the bool adds 1 for each card still there.
    for (const qint64 card : gone)
        stillListed += list.rowOfCard(card) >= 0;
    // What a row of a card still listed shows in its CardID column.
    const int keyColumn = list.fieldColumn(QStringLiteral("CardID"));
    QStringList shownAt;
    for (const qint64 card : gone)
        if (const int row = list.rowOfCard(card); row >= 0)
            shownAt << QStringLiteral("%1 at row %2 shows %3").arg(card).arg(row).arg(list.index(row, keyColumn).data().toString());
    std::printf("%-10s | rows 50, 60, 70, 2000 deleted, scrolled to 2500 and back: %d rows listed of %d before, "
                "%d of the 4 still listed (%s), count line \"%s\", database %lld; "
                "%lld rows read, %lld count reads, %lld statements\n",
                bench.engine, list.rowCount(), listed, stillListed, qPrintable(shownAt.join(QStringLiteral(", "))),
                qPrintable(bench.countLine()), bench.cardsInDatabase(), f.rows, f.counts, f.statements);
    std::fflush(stdout);
}

// The same scroll is run twice, each after a fresh search: first with nothing deleted as the
// baseline, then after the scattered deletion. Each page gets a single processEvents rather than
// Settle. The cap of 1,000,000 steps ends the loop if the bar never reaches its maximum.
void ScatteredDeletionsThenAScroll(Bench &bench)
{
    QScrollBar *bar = bench.grid()->verticalScrollBar();
    const auto scroll = [&](const std::function<void()> &beforeScroll) {
        bench.search();
        beforeScroll();
        return bench.measure([&] {
            for (int step = 0; bar->value() < bar->maximum() && step < 1000000; ++step) {
                bar->setValue(bar->value() + bar->pageStep());
                QApplication::processEvents();
            }
            Settle();
            bench.waitForGoneRowsOut();
        });
    };
    const Bench::Figures nothing = scroll([] {});
    int listed = 0;
    const Bench::Figures deleted = scroll([&] {
        auto &list = bench.list();
        listed = list.rowCount();
        QList<qint64> scattered;
        // Starts on the second page, past the rows the search has already read, and takes every
        // third row until there are 10,000 or the list ends. With 3,000 rows and 100 rows a page,
        // that is rows 101, 104 … 2999, which is 967 cards.
        for (int row = list.pageSize() + 1; row < listed && scattered.size() < 10000; row += 3)
            scattered << list.cardIdAt(row);
        // The result is ignored; a failed deletion shows in the printout as the database count
        // staying the same.
        bench.deleteCards(scattered);
    });
    std::printf("%-10s | a scroll over %d rows, nothing deleted: %lld rows read, %lld count reads, %lld statements, "
                "%.0f ms\n",
                bench.engine, listed, nothing.rows, nothing.counts, nothing.statements, nothing.ms);
    // The ratio prints 0 when the baseline read no rows, instead of dividing by zero.
    std::printf("%-10s | 10,000 deleted, scattered, then the scroll: %lld rows read (%.2fx), %lld count reads, %lld "
                "statements, %.0f ms; %d rows listed after it, %lld gone left, count line \"%s\", database %lld\n",
                bench.engine, deleted.rows, nothing.rows ? double(deleted.rows) / double(nothing.rows) : 0.0,
                deleted.counts, deleted.statements, deleted.ms, bench.list().rowCount(),
                qint64(bench.list().goneKeys().size()), qPrintable(bench.countLine()), bench.cardsInDatabase());
    std::fflush(stdout);
}

// After search() row 0 is current, so Down moves onto row 1, the first deleted card. The first
// page was already read before the deletion, so its deleted rows are still listed. The grid is
// given focus so the key reaches it as a user's would.
void RowChangeOntoADeletedCard(Bench &bench)
{
    bench.search();
    auto &list = bench.list();
    const int listed = list.rowCount();
    QList<qint64> gone;
    for (int row = 1; row <= 9; row += 2)
        gone << list.cardIdAt(row);
    if (!bench.deleteCards(gone))
        return;
    bench.grid()->setFocus();
    const Bench::Figures f = bench.measure([&] {
        QTest::keyClick(bench.grid(), Qt::Key_Down);
        Settle();
        bench.waitForGoneRowsOut();
    });
    int stillListed = 0;
    for (const qint64 card : gone)
        stillListed += list.rowOfCard(card) >= 0;
    std::printf("%-10s | rows 1, 3, 5, 7, 9 deleted, Down onto row 1: %d rows listed of %d, %d of the 5 still listed, count "
                "line \"%s\", database %lld; %lld statements, %lld count reads\n",
                bench.engine, list.rowCount(), listed, stillListed, qPrintable(bench.countLine()),
                bench.cardsInDatabase(), f.statements, f.counts);
    std::fflush(stdout);
}

// Returns true when the engine is skipped, so main moves on to the next engine. It returns false
// only when the demo installation cannot be made or the window does not start, which ends main.
// The statement counter is attached after start(), so startup statements are not counted. The
// parts always run in the order written here, each beginning with its own search.
bool RunEngine(Engine engine, int cards, const QStringList &parts)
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
    // The statement counter and the holding connection start empty.
    Bench bench{name, db, window, messages, {}, {}};
    bench.statements = std::make_unique<StatementCount>(bench.project());
    bench.search();
    bench.grid()->setFocus();
    std::printf("%-10s | %d cards listed, %d rows a page, lock wait %d ms, short wait %d ms\n", name,
                bench.list().rowCount(), bench.list().pageSize(), bench.project().lockWait(),
                database::kShortLockWaitMilliseconds);
    // With no part names given every part runs; otherwise only the parts whose names match
    // exactly.
    const auto wants = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    if (wants("about"))
        AboutClosedTwentyTimes(bench);
    if (wants("lock"))
        AboutClosedBesideLock(bench);
    if (wants("back"))
        ScrollThereAndBack(bench);
    if (wants("rowchange"))
        RowChangeOntoADeletedCard(bench);
    if (wants("scattered"))
        ScatteredDeletionsThenAScroll(bench);
    // Ends tracing while the window's connection is still open.
    bench.statements.reset();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 3,000 cards, so that row 2000 exists and the list can scroll to 2500. A non-numeric
    // argument makes atoi return 0, which also gives 3,000.
    const int cards = argc > 1 ? std::max(3000, atoi(argv[1])) : 100000;
    // The parts to run (about, lock, back, rowchange, scattered); all when none.
    QStringList parts;
    for (int i = 2; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    // SQLite first, then PostgreSQL; the first engine that fails ends the program with status 1.
    for (const Engine engine : {Engine::Sqlite, Engine::PostgreSql})
        if (!RunEngine(engine, cards, parts))
            return 1;
    return 0;
}
