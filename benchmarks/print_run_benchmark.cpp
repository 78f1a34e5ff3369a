// The print-all runs of twenty cards through the demo's window and a
// private CUPS scheduler, in the cases that end a run early:
//   1. the button's queue deleted before the sixth card is printed, the one
//      question answered "Nej" and "Ja";
//   3. the button's queue deleted at one moment of a card's print (before
//      its printer is chosen, after, after its job is created), 20 runs
//      each, answered "Nej" and "Ja" in turn;
//   4. the layout's back a file that cannot be loaded, 15 cards on the PDF
//      printer, the check off and on, answered "Nej" and "Ja": the
//      questions, the cards recorded, the file's pages and the back's
//      opens (inotify);
//   2. another workstation holding the SQLite file's write lock (BEGIN
//      IMMEDIATE on a connection of its own) for the whole run, the event
//      log on, on a queue without and with a copy printer and on the PDF
//      printer.
// For each run command ("Alla i listan...", "Klara för tillverkning..."):
// what was said, the jobs each queue took, the cards recorded, the events
// exported and, beside the lock, the time from the first card's print to
// the run's end against one lock time plus one second.
// Run by hand: build/benchmarks/bench_print_runs
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "demo/demo_project.h"
#include "exchange/batch/card_print_hook.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "layout/files/packed_layout_file.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_record_job.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/common/temp_dir.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/hand_over_watch.h"
#include "tests/printing/private_cups.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <sys/inotify.h>
#include <unistd.h>

using namespace vantix;

namespace {

const QString kCardQueue = QStringLiteral("RunCards");
const QString kCopyQueue = QStringLiteral("RunCopies");
const QString kSpareQueue = QStringLiteral("RunSpare");
constexpr int kCards = 20;

// Runs one statement on the given connection and returns whether it succeeded. On failure it
// prints the statement and the driver's error to stderr, so the caller only has to stop.
bool Exec(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Counts the job IDs of one queue that lpstat lists, completed ones included through "-W all". IDs
// have the form "<queue>-<number>", so every count is cumulative over the scheduler's life, and
// callers subtract a count taken before the run.
int Jobs(const QString &queue)
{
    return int(printing::testing::RunTool("lpstat", {"-W", "all", "-o", queue}).count(queue + "-"));
}

// A message as a table cell: its first line, short.
QString Cell(const QString &text)
{
    // Keeps only the text before the first CR or LF, so a message of several lines fills one table
    // cell.
    QString line = text.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
    // A line longer than 90 characters keeps 87 of them plus "...", so a 120-character message
    // becomes exactly 90 characters.
    if (line.size() > 90)
        line = line.left(87) + QStringLiteral("...");
    // A '|' inside a message would split the Markdown table's column, so it becomes '/'.
    return line.replace(QLatin1Char('|'), QLatin1Char('/'));
}

// Wraps the main window's card printing: it counts and times each card a run prints and can act
// just before a chosen card, while the run command itself drives the printing.
class Bench
{
public:
    Bench(app::MainWindow &window, ScriptedMessages &messages, test::TempDir &dir)
        : m_window(window)
        , m_messages(messages)
        , m_dir(dir)
    {
        // The hook replaces the card record printer for as long as the Bench exists, and the
        // destructor puts back an empty one. Every card of every run in this program passes
        // through it.
        exchange::SetCardRecordPrinter([this](int printMode, int buttonIndex, database::RowBuffer &record,
                                              int copyMode, const QImage &signature, const QImage &photo) {
            // `started` is the 1-based number of the card about to print. It is reset only in
            // run(), so beforeCard receives card 1, 2, ... of the current run.
            ++started;
            if (started == 1)
                firstCard.start();
            // Called before the real print, so a test can delete the card's queue while the card's
            // printer is still unchosen.
            if (beforeCard)
                beforeCard(started);
            const printing::CardPrintResult result =
                printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
            // Restarted after every card, so when the run ends it measures the time since the last
            // card's print returned.
            lastCard.start();
            return result;
        });
    }
    ~Bench() { exchange::SetCardRecordPrinter({}); }

    database::DbConnection &db() { return *m_window.cards().connection(); }
    // Button 0 gets one printer as a tab-terminated list. Its copy printers are either empty or
    // one "Printer=<name>" entry with the item marker. The buttons must be rebuilt from these
    // lists before button 0 can be made the one under the mouse.
    void useButton(const QString &printer, const QString &copyPrinter)
    {
        printing::PrintButtonLists().PrintButtonPrinters = printer + QLatin1Char('\t');
        printing::PrintButtonLists().PrintButtonCopyPrinters =
            copyPrinter.isEmpty() ? QString()
                                  : QStringLiteral("Printer=%1%2\t").arg(copyPrinter).arg(printing::kItemTabMarker);
        m_window.printCommands().RebuildPrintButtons();
        m_window.printCommands().setPrintButtonUnderMouse(0);
        m_window.printCommands().pmPrintCopyPopup();
    }
    // Twenty cards made ready, nothing exported or logged.
    bool prepare()
    {
        // `ready` keeps the card IDs made ready, for recorded() and for BesideTheLock's search of
        // card numbers.
        ready = test::ReadyFirstCards(m_window, kCards);
        // Removing the export file makes events() count only the lines this run writes.
        QFile::remove(m_dir.filePath("out/ev.txt"));
        // True only when exactly kCards cards were made ready and the Log table could be emptied.
        return ready.size() == kCards && Exec(db(), QStringLiteral("DELETE FROM \"Log\""));
    }
    // The run on the prepared cards: what it said.
    QStringList run(const test::RunCommand &command)
    {
        started = 0;
        // Messages already shown are skipped, so the result holds only what this run said.
        const std::size_t before = m_messages.shown().size();
        QElapsedTimer whole;
        whole.start();
        // `whole` times this call alone, so wholeMs is the run's length only to the extent that
        // the command finishes its run before it returns.
        command.start(m_window, kCards);
        wholeMs = whole.elapsed();
        // Stays -1 when no card reached the hook, because the timer was invalidated after the
        // previous run and never started.
        fromFirstCardMs = firstCard.isValid() ? firstCard.elapsed() : -1;
        afterLastCardMs = lastCard.isValid() ? lastCard.elapsed() : -1;
        // Invalidated so that a run which prints nothing cannot report the previous run's times.
        // firstCard restarts only on card 1.
        firstCard.invalidate();
        lastCard.invalidate();
        QStringList said;
        for (std::size_t i = before; i < m_messages.shown().size(); ++i)
            said << m_messages.shown()[i].text;
        return said;
    }
    int recorded() { return test::CardsMarkedPrinted(m_window, ready); }
    int events() const
    {
        // Counts CRLF line ends in the exported event file, one per exported event line.
        return int(QString::fromLatin1(m_dir.read("out/ev.txt")).count(QStringLiteral("\r\n")));
    }

    QStringList ready;
    int started = 0;
    qint64 wholeMs = 0;
    qint64 fromFirstCardMs = 0;
    qint64 afterLastCardMs = 0;
    QElapsedTimer firstCard;
    QElapsedTimer lastCard;
    // Empty unless a test sets it. Each test that sets it clears it to nullptr before returning,
    // so the next test starts without it.
    std::function<void(int card)> beforeCard;

private:
    app::MainWindow &m_window;
    ScriptedMessages &m_messages;
    test::TempDir &m_dir;
};

// Adds a queue whose output goes to "<queue>.pdf" in the scheduler's output path. An empty reason
// means success; otherwise the reason is printed and false returned.
bool AddQueue(printing::testing::PrivateCups &cups, const QString &queue)
{
    const QString why = cups.addQueue(queue, cups.outputPath(queue + ".pdf"));
    if (!why.isEmpty())
        std::fprintf(stderr, "lpadmin: %s\n", qPrintable(why));
    return why.isEmpty();
}

// 1. The queue deleted before the sixth card.
bool MissingQueue(Bench &bench, ScriptedMessages &messages, printing::testing::PrivateCups &cups)
{
    std::printf("## The button's queue deleted before the sixth card of twenty\n\n");
    std::printf("| answer | command | questions | other messages | cards started | jobs before the deletion | "
                "printer named | its jobs | cards recorded | events |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    // Matched with QStringList::filter, a substring test, so the question counts even inside a
    // longer message.
    const QString question = QStringLiteral("Kunde inte hitta skrivare %1.").arg(kCardQueue);
    int jobsBefore = 0;
    // Just before card 6, the card queue's cumulative job count is kept and the queue is removed
    // with "lpadmin -x". Cards 1 to 5 have printed by then.
    bench.beforeCard = [&](int card) {
        if (card != 6)
            return;
        jobsBefore = Jobs(kCardQueue);
        printing::testing::RunTool("/usr/sbin/lpadmin", {"-x", kCardQueue});
    };
    bench.useButton(kCardQueue, {});
    // Two answers times every run command, each run on freshly prepared cards.
    for (const int answer : {IdNo, IdYes}) {
        for (const test::RunCommand &command : test::kRunCommands) {
            // The previous run deleted the queue, so each run adds it back first. The three counts
            // are then taken as this run's baseline.
            if (!AddQueue(cups, kCardQueue))
                return false;
            const int cardJobs = Jobs(kCardQueue);
            const int copies = Jobs(kCopyQueue);
            const int spare = Jobs(kSpareQueue);
            if (!bench.prepare())
                return false;
            messages.answer(answer);
            const QStringList said = bench.run(command);
            const QStringList asked = said.filter(question);
            QString named = QStringLiteral("-");
            // With exactly one question, the printer it names is the text after "på skrivare "
            // minus the final character. A question ending "... på skrivare RunSpare." gives
            // "RunSpare".
            if (asked.size() == 1)
                named = asked[0].section(QStringLiteral("på skrivare "), 1).chopped(1);
            // Only the copy and spare queues are counted; any other name, or "-", gives 0.
            const int namedJobs = named == kCopyQueue ? Jobs(kCopyQueue) - copies
                                  : named == kSpareQueue ? Jobs(kSpareQueue) - spare
                                                         : 0;
            QStringList others = said;
            // removeOne drops one copy per question, so a repeated question not counted in `asked`
            // would still show among the others.
            for (const QString &q : asked)
                others.removeOne(q);
            QStringList cells;
            for (const QString &o : others)
                cells << Cell(o);
            // jobsBefore - cardJobs is the number of documents the card queue took during this run
            // before its deletion.
            std::printf("| %s | %s | %lld | %s | %d | %d | %s | %d | %d | %d |\n",
                        answer == IdYes ? "Ja" : "Nej", command.name, qlonglong(asked.size()),
                        cells.isEmpty() ? "-" : qPrintable(cells.join(QStringLiteral(" / "))), bench.started,
                        jobsBefore - cardJobs, qPrintable(named), namedJobs, bench.recorded(), bench.events());
        }
    }
    bench.beforeCard = nullptr;
    std::printf("\n");
    // Leaves the card queue in place for the next test.
    return AddQueue(cups, kCardQueue);
}

// 3. The button's queue deleted at one moment of a card's print, the card
// moving along the run from run to run, answered "Nej" and "Ja" in turn.
bool QueueGoneMidCard(Bench &bench, ScriptedMessages &messages, printing::testing::PrivateCups &cups)
{
    constexpr int kRunsEach = 20;
    std::printf("## The button's queue deleted at a moment of a card's print, %d runs of %d cards each "
                "(\"Alla i listan...\", the default printer %s)\n\n",
                kRunsEach, kCards, qPrintable(kSpareQueue));
    std::printf(
        "| moment | runs | runs with one question | runs with other messages | documents on another queue "
        "after \"Nej\" | documents on the copy queue | cards recorded not in their queue | "
        "cards recorded | cards in their queues |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    // Makes RunSpare the scheduler's default printer with "lpadmin -d". The spare queue's new jobs
    // are counted as the documents that went to another queue.
    printing::testing::RunTool("/usr/sbin/lpadmin", {"-d", kSpareQueue});
    bench.useButton(kCardQueue, {});
    const QString question = QStringLiteral("Kunde inte hitta skrivare %1.").arg(kCardQueue);
    enum class Moment { BeforeChosen, AfterChosen, AfterJobCreated };
    for (const Moment moment : {Moment::BeforeChosen, Moment::AfterChosen, Moment::AfterJobCreated}) {
        int oneQuestion = 0, otherMessages = 0, elsewhere = 0, onCopies = 0, strays = 0, recordedAll = 0,
            inQueues = 0;
        for (int run = 0; run < kRunsEach; ++run) {
            // Because 7 and 20 share no factor, the 20 runs hit each card from 1 to 20 once. Runs
            // 0, 1, 2 and 3 give cards 1, 8, 15 and 2.
            const int at = 1 + (run * 7) % kCards; // the card whose print loses its queue
            // Even runs answer "Nej" and odd runs "Ja", so each moment gets 10 of each.
            const int answer = run % 2 == 0 ? IdNo : IdYes;
            if (!AddQueue(cups, kCardQueue) || !bench.prepare())
                return false;
            const int cardJobs = Jobs(kCardQueue);
            const int spare = Jobs(kSpareQueue);
            const int copies = Jobs(kCopyQueue);
            // Stays -1 when the queue was never deleted in this run, which lowers inQueue by one.
            int given = -1; // the card queue's documents before it went, the one in flight left out
            bool deleted = false;
            const auto remove = [&](bool jobInFlight) {
                deleted = true;
                // After JobCreated, lpstat already lists the job being handed over, and that job
                // is not counted among the documents given.
                given = Jobs(kCardQueue) - cardJobs - (jobInFlight ? 1 : 0);
                printing::testing::RunTool("/usr/sbin/lpadmin", {"-x", kCardQueue});
            };
            bench.beforeCard = [&](int card) {
                if (card == at && moment == Moment::BeforeChosen)
                    remove(false);
            };
            // The watch sees every hand-over step. It acts at most once per run (`deleted`), only
            // on card `at`, and only while the card queue is the selected printer.
            const printing::testing::ScopedHandOverWatch watch([&](printing::HandOverStep step, int, bool &) {
                if (deleted || bench.started != at || printing::SelectedPrinterName() != kCardQueue)
                    return;
                // AfterChosen deletes at PrinterChosen, and AfterJobCreated deletes at JobCreated
                // with the job counted as in flight.
                if ((moment == Moment::AfterChosen && step == printing::HandOverStep::PrinterChosen) ||
                    (moment == Moment::AfterJobCreated && step == printing::HandOverStep::JobCreated))
                    remove(step == printing::HandOverStep::JobCreated);
            });
            messages.answer(answer);
            const QStringList said = bench.run(test::kRunCommands[0]);
            const int spareJobs = Jobs(kSpareQueue) - spare;
            const int recorded = bench.recorded();
            // The documents that reached a queue for this run: the card queue's before its
            // deletion, plus the spare queue's after "Ja".
            const int inQueue = given + (answer == IdYes ? spareJobs : 0);
            oneQuestion += said.filter(question).size() == 1 ? 1 : 0;
            // Counts a run once if it showed any message besides the question.
            otherMessages += said.size() > said.filter(question).size() ? 1 : 0;
            elsewhere += answer == IdNo ? spareJobs : 0;
            onCopies += Jobs(kCopyQueue) - copies;
            // Cards recorded beyond the documents that reached a queue, added only when positive.
            strays += qMax(0, recorded - inQueue);
            recordedAll += recorded;
            inQueues += inQueue;
        }
        const char *name = moment == Moment::BeforeChosen  ? "before the printer is chosen"
                           : moment == Moment::AfterChosen ? "after it is chosen, before its printer object"
                                                           : "after the job is created";
        std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d |\n", name, kRunsEach, oneQuestion,
                    otherMessages, elsewhere, onCopies, strays, recordedAll, inQueues);
    }
    bench.beforeCard = nullptr;
    std::printf("\n");
    return AddQueue(cups, kCardQueue);
}

// 4. The card layout's back made a file that cannot be loaded, runs of
// fifteen cards on the PDF printer with the check off and on.
bool UnloadableBack(Bench &bench, ScriptedMessages &messages, app::MainWindow &window, test::TempDir &dir)
{
    constexpr int kBackCards = 15;
    // Takes the first Kort.kvb found anywhere below the program folder; without one the test
    // fails.
    QDirIterator found(dir.path(), {QStringLiteral("Kort.kvb")}, QDir::Files, QDirIterator::Subdirectories);
    if (!found.hasNext())
        return false;
    const QString front = found.next();
    QStringList lines;
    if (!layout::LoadLayoutText(front, lines) || lines.isEmpty())
        return false;
    // A copy of the unchanged layout, written back at the end.
    const QStringList whole = lines;
    // Adds to the layout's first line the properties naming the back file "KortBak" and its page
    // mode, as the fixture in printing_benchmark.cpp does with "bakBack".
    lines[0] += QStringLiteral("bakKortBak\tmalBacksideNewPage\t");
    // The back file sits beside the front layout and gets the .kvc extension.
    const QString back = QFileInfo(front).dir().filePath(QStringLiteral("KortBak.kvc"));
    QFile file(back);
    // The changed front is saved and the back is written with fixed bytes. Any failure ends the
    // test.
    if (!layout::SaveLayoutFile(front, lines, {}) || !file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray("21\t\t0\t\xFEtypcsz\twid86\thei54\t\r\n")) <= 0)
        return false;
    file.close();
    std::printf(
        "## A back that cannot be loaded, runs of %d cards on the PDF printer (\"Alla i listan...\")\n\n",
        kBackCards);
    std::printf("| check | answer | questions | other messages | cards recorded | pages in the file | "
                "opens of the back's file |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    bench.useButton(QLatin1String(printing::kPdfPrinterName), {});
    const QString pdf = dir.filePath(QStringLiteral("Back.pdf"));
    // Every PDF run of this test writes to the same Back.pdf, so its page count belongs to one run
    // after the removal below.
    printing::SetPdfFileChooser([&pdf](const QString &, const QString &) { return pdf; });
    for (const bool check : {false, true}) {
        for (const int answer : {IdNo, IdYes}) {
            window.settings().project.common.CheckIfReady = check;
            // Cards are made ready again for each of the four runs, because the previous run may
            // have recorded them.
            bench.ready = test::ReadyFirstCards(window, kBackCards);
            QFile::remove(pdf);
            // A non-blocking inotify watch for IN_OPEN on the back file, set up before the run, so
            // every open the run makes is queued until it is read afterwards.
            const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ::inotify_add_watch(fd, QFile::encodeName(back).constData(), IN_OPEN);
            messages.answer(answer);
            const std::size_t before = messages.shown().size();
            // Makes row 0 the list's current row before the run starts.
            window.cardList().ui().DBGrid1->setCurrentIndex(
                window.cardList().ui().DBGrid1->model()->index(0, 1));
            test::kRunCommands[0].start(window, kBackCards);
            int opens = 0;
            alignas(inotify_event) char buffer[4096];
            // Drains the queued events. Once the queue is empty, the non-blocking read returns -1
            // and the loop ends. Each event is its header plus `len` name bytes, and each counts
            // as one open.
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                for (ssize_t at = 0; at < n; ++opens)
                    at += ssize_t(sizeof(inotify_event)) +
                          ssize_t(reinterpret_cast<inotify_event *>(buffer + at)->len);
            ::close(fd);
            QStringList said;
            for (std::size_t i = before; i < messages.shown().size(); ++i)
                said << messages.shown()[i].text;
            // Messages containing "Baksidan" count as questions about the back, and all others as
            // other messages.
            const int questions = int(said.filter(QStringLiteral("Baksidan")).size());
            std::printf("| %s | %s | %d | %d | %d | %d | %d |\n", check ? "on" : "off",
                        answer == IdYes ? "Ja" : "Nej", questions, int(said.size()) - questions,
                        bench.recorded(), QFile::exists(pdf) ? printing::testing::PdfPageCount(pdf) : 0,
                        opens);
        }
    }
    // Puts back the check setting and the PDF chooser that main set, then restores the front
    // layout.
    window.settings().project.common.CheckIfReady = false;
    printing::SetPdfFileChooser(
        [&dir](const QString &proposed, const QString &) { return dir.filePath(proposed); });
    std::printf("\n(\"Ja\" answered, the PDF file tells where it went: one other message.)\n\n");
    return layout::SaveLayoutFile(front, whole, {});
}

// 2. Another workstation's write lock held for the whole run.
bool BesideTheLock(Bench &bench, const QString &printer, const QString &copyPrinter)
{
    QString error;
    // A second connection of its own to the window's database file, standing in for another
    // workstation.
    auto other = database::DbConnection::Open(
        database::BuildConnectionSpec(bench.db().database().databaseName(), {}, {}), &error);
    if (!other) {
        std::fprintf(stderr, "no second connection: %s\n", qPrintable(error));
        return false;
    }
    bench.useButton(printer, copyPrinter);
    // One lock wait plus one second; the run's measured time is compared against it.
    const int bound = database::kLockWaitMilliseconds + 1000;
    for (const test::RunCommand &command : test::kRunCommands) {
        // Baseline counts before the run; the PDF printer and an empty copy printer have no queue
        // to count.
        const int cardJobs = printer == kCardQueue ? Jobs(kCardQueue) : 0;
        const int copyJobs = copyPrinter.isEmpty() ? 0 : Jobs(copyPrinter);
        // BEGIN IMMEDIATE takes SQLite's write lock on the other connection. It is taken after
        // prepare(), which itself writes to the database.
        if (!bench.prepare() || !Exec(*other, QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        const QStringList said = bench.run(command);
        // Releases the lock only after the run ended, so the whole run ran beside it. Its result
        // is not checked.
        Exec(*other, QStringLiteral("ROLLBACK"));
        const QStringList notRecorded = said.filter(QStringLiteral("kunde inte sparas"));
        // Counts the messages that contain the database's lock-wait text.
        const int waitsTold = int(said.filter(database::LockWaitText()).size());
        // The ready cards the message names by their numbers.
        int named = 0;
        for (const QString &card : bench.ready) {
            QSqlQuery q(bench.db().database());
            q.prepare(QStringLiteral("SELECT \"CardNumber\" FROM \"Data\" WHERE \"CardID\" = ?"));
            q.addBindValue(card);
            // A card counts as named when its card number appears in the first not-recorded
            // message with a space or comma before it and a space, comma or period after it. So
            // number 1003 matches " 1003," but not inside "11003".
            if (q.exec() && q.next() && !notRecorded.isEmpty() &&
                notRecorded[0].contains(QRegularExpression(QStringLiteral("[ ,]%1[ ,.]")
                                                               .arg(QRegularExpression::escape(q.value(0).toString())))))
                ++named;
        }
        const QString where = printer != kCardQueue   ? QStringLiteral("PDF printer")
                              : copyPrinter.isEmpty() ? QStringLiteral("queue")
                                                      : QStringLiteral("queue, copy printer");
        // On a queue the run ends after its first card; the PDF run's cards
        // are recorded after its last one is drawn.
        const qint64 measured = printer == kCardQueue ? bench.fromFirstCardMs : bench.afterLastCardMs;
        // A PDF run writes one file, so there is no card job count to show.
        std::printf("| %s | %s | %lld | %d | %s | %d | %lld | %lld | %lld | %d | %s | %d | %s | %d | %d | %d |\n",
                    qPrintable(where), command.name, qlonglong(said.size()), int(notRecorded.size()),
                    notRecorded.isEmpty() ? "-" : qPrintable(Cell(notRecorded[0])), named, bench.wholeMs,
                    bench.fromFirstCardMs, bench.afterLastCardMs, bound, measured <= bound ? "yes" : "**no**",
                    waitsTold,
                    printer == kCardQueue ? qPrintable(QString::number(Jobs(kCardQueue) - cardJobs))
                                          : "(one file)",
                    copyPrinter.isEmpty() ? 0 : Jobs(copyPrinter) - copyJobs, bench.recorded(), bench.events());
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the window run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScriptedMessages messages;
    test::TempDir dir;
    printing::testing::PrivateCups cups;
    // The private scheduler must run before any queue can be added; an empty reason means it
    // started.
    if (const QString why = cups.start(); !why.isEmpty()) {
        std::fprintf(stderr, "the scheduler did not start: %s\n", qPrintable(why));
        return 1;
    }
    for (const QString &queue : {kCardQueue, kCopyQueue, kSpareQueue})
        if (!AddQueue(cups, queue))
            return 1;
    // The program folder variable must point at the temporary folder before the demo folder is
    // made and the window starts.
    qputenv(kProgramFolderEnv, dir.path().toLocal8Bit());
    QString error;
    if (!demo::CreateDemoProgramFolder(dir.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return 1;
    }
    // An event export that writes out\ev.txt, the file prepare() removes and events() reads, with
    // the event and the card ID on separate lines.
    dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\n"
                                "E={Event}\r\nC={CardID}\r\n");
    // PDF files land in the temporary folder under the name the program proposes.
    printing::SetPdfFileChooser(
        [&dir](const QString &proposed, const QString &) { return dir.filePath(proposed); });
    auto window = std::make_unique<app::MainWindow>();
    if (!window->start()) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    // The check is off and event logging on for every test; UnloadableBack changes the check and
    // resets it.
    window->settings().project.common.CheckIfReady = false;
    window->settings().project.common.LogEventsEnabled = true;
    {
        Bench bench(*window, messages, dir);
        // Cards enough for a run of twenty: the demo's first ones again.
        if (!Exec(bench.db(), QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"Status\", \"Group\", \"Layout\", "
                                             "\"CardNumber\", \"ValidFrom\", \"ValidTo\", \"ClientName\", "
                                             "\"Field1\") SELECT \"PersonID\", \"Status\", \"Group\", \"Layout\", "
                                             "\"CardNumber\" || '-2', \"ValidFrom\", \"ValidTo\", \"ClientName\", "
                                             "\"Field1\" FROM \"Data\" ORDER BY \"CardID\" LIMIT 10")))
            return 1;
        // Reloads the card list so the window sees the copied rows.
        window->cards().RefreshCardList();
        std::printf("# Print runs of %d cards that end early\n\n", kCards);
        // The tests run in this order and the first failure ends the program. Each test leaves the
        // card queue, hooks and settings as the next one needs them.
        if (!MissingQueue(bench, messages, cups) || !QueueGoneMidCard(bench, messages, cups) ||
            !UnloadableBack(bench, messages, *window, dir))
            return 1;
        std::printf("## Another workstation's write lock held for the whole run (SQLite, event log on, lock time "
                    "%d ms)\n\n",
                    database::kLockWaitMilliseconds);
        std::printf("| printer | command | messages | not-recorded messages | it says | cards it names | run ms | "
                    "ms from the first card's print | ms after the last card's print | bound ms | within (queue: "
                    "from the first card; PDF: after the last) | lock texts | card jobs | copy jobs | "
                    "cards recorded | events exported |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        // The lock test on the card queue alone, on the card queue with the copy queue, and on the
        // PDF printer.
        if (!BesideTheLock(bench, kCardQueue, {}) || !BesideTheLock(bench, kCardQueue, kCopyQueue) ||
            !BesideTheLock(bench, QLatin1String(printing::kPdfPrinterName), {}))
            return 1;
        std::printf("\n(The ready-for-production run asks about the status of the cards it recorded, none "
                    "here; on the PDF printer the run also tells where its file went.)\n");
    }
    window.reset();
    return 0;
}
