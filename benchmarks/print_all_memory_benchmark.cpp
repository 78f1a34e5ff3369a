// The memory of a print-all run as the clerk starts it: "Alla i listan..."
// of N cards in the demo's window on the PDF printer, the print events
// logged and exported, and beside it the PDF writer alone writing as many
// pages of a card's content (a photo of its own, texts), so that what a
// run keeps beyond the writer's own can be read off:
//
//   bench_print_all_memory window N     the run through the window
//   bench_print_all_memory run N        the same run without the list
//                                       showing each card
//   bench_print_all_memory writer N     QPdfWriter alone, N pages
//
// A run prints N different persons, each with a photo of its own (600x800,
// about 98 KB, as a camera's) and a signature; with "wide" after N their
// rows hold about 6 KB in the listed columns; with "demo" it prints the
// demo's few cards again and again instead. The window is shown, on the
// display of QT_QPA_PLATFORM (an X server such as Xvfb by default), so that
// the card view draws the pictures of the card the list follows.
//
// Each prints one line: the pages (or cards printed, events exported, log
// rows), the peak resident memory above the start of the run (VmHWM set
// back to VmRSS just before it) and, for a run, the heap it still holds
// once it has returned, in MB, and the rows the card list holds then (the
// list follows the run's card and keeps its last pages). One process for
// each figure.
#include "tests/common/resource_use.h"
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "app/main_window/main_window.h"
#include "benchmarks/card_generator.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "demo/demo_project.h"
#include "exchange/batch/card_batch.h"
#include "foundation/messages/message_sink.h"
#include "foundation/system/app_folders.h"
#include "platform/memory_reuse.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/common/temp_dir.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>

using namespace vantix;

namespace {

// The resident memory now, with the peak set back to it.
long ResetPeakKb()
{
    malloc_trim(0);
    if (!test::ResetPeakMemory())
        return -1;
    return test::ProcStatusKb("VmRSS");
}

double PeakAboveMb(long startKb)
{
    return startKb < 0 ? -1 : (test::ProcStatusKb("VmHWM") - startKb) / 1024.0;
}

bool Exec(database::DbConnection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

int Count(database::DbConnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// A card's content drawn with QPainter only: a photo of its own (as each
// person has), a signature, texts.
void DrawCardPage(QPainter &painter, int card, int dpi)
{
    const auto px = [dpi](double mm) { return int(mm * dpi / 25.4); };
    QImage photo(600, 800, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(card * 37 % 360, 120, 200));
    QImage signature(400, 120, QImage::Format_RGB32);
    signature.fill(QColor::fromHsv(card * 53 % 360, 60, 230));
    painter.drawImage(QRect(px(3), px(5), px(25), px(32)), photo);
    painter.drawImage(QRect(px(3), px(40), px(25), px(8)), signature);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(px(3.5));
    painter.setFont(font);
    for (int line = 0; line < 4; ++line)
        painter.drawText(QPoint(px(32), px(8 + 6 * line)), QStringLiteral("Person %1 rad %2").arg(card).arg(line));
}

int WriterAlone(int pages, const QString &file)
{
    const long startKb = ResetPeakKb();
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(86, 54), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            DrawCardPage(painter, page, 300);
        }
    }
    std::printf("writer pages=%d peak_above_start_mb=%.1f pdf_mb=%.1f\n", pages, PeakAboveMb(startKb),
                QFileInfo(file).size() / 1048576.0);
    return 0;
}

int ThroughTheWindow(int cards, test::TempDir &dir, bool listShowsCards, bool differentPersons, bool wideRows)
{
    ScriptedMessages messages;
    qputenv(kProgramFolderEnv, dir.path().toLocal8Bit());
    QString error;
    if (!demo::CreateDemoProgramFolder(dir.path(), &error)) {
        std::fprintf(stderr, "demo: %s\n", qPrintable(error));
        return 1;
    }
    dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\n"
                                "E={Event}\r\nC={CardID}\r\n");
    printing::SetPdfFileChooser([&dir](const QString &proposed, const QString &) { return dir.filePath(proposed); });
    auto window = std::make_unique<app::MainWindow>();
    if (!window->start()) {
        std::fprintf(stderr, "the window did not start: %s\n", qPrintable(messages.lastText()));
        return 1;
    }
    window->settings().project.common.CheckIfReady = false;
    window->settings().project.common.LogEventsEnabled = true;
    database::DbConnection &db = *window->cards().connection();
    if (differentPersons) {
        // N persons in place of the demo's, each with a card and a photo of
        // its own, every card ready for production.
        if (!Exec(db, QStringLiteral("DELETE FROM \"Data\"")) || !Exec(db, QStringLiteral("DELETE FROM \"Images\"")))
            return 1;
        bench::CardSetOptions options;
        options.persons = cards;
        options.cards = cards;
        options.layout = QLatin1String(demo::kDemoLayout);
        options.fullPhotos = true;
        options.ownPhotos = true;
        options.largePhotos = true;
        options.signatures = true;
        options.wideRowBytes = wideRows ? 6 * 1024 : 0;
        options.activeCards = true;
        QString why;
        if (!bench::GenerateCards(db, options, &why)) {
            std::fprintf(stderr, "the cards: %s\n", qPrintable(why));
            return 1;
        }
    }
    {
        // Without different persons: the demo's cards again and again.
        database::TransactionScope tx(db);
        const int demoCards = Count(db, QStringLiteral("SELECT COUNT(*) FROM \"Data\""));
        for (int added = demoCards; added < cards;) {
            const int batch = std::min(demoCards, cards - added);
            if (!Exec(db, QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"Group\", \"Layout\", \"CardNumber\", "
                                         "\"ValidFrom\", \"ValidTo\", \"ClientName\", \"Field1\") SELECT "
                                         "\"PersonID\", \"Group\", \"Layout\", \"CardNumber\" || '-' || ?, "
                                         "\"ValidFrom\", \"ValidTo\", \"ClientName\", \"Field1\" FROM \"Data\" "
                                         "ORDER BY \"CardID\" LIMIT ?"),
                      {added, batch}))
                return 1;
            added += batch;
        }
        if (!Exec(db, QStringLiteral("UPDATE \"Data\" SET \"Status\" = 2, \"Printed\" = NULL")) ||
            !Exec(db, QStringLiteral("DELETE FROM \"Log\"")) || !tx.commit())
            return 1;
    }
    window->cards().RefreshCardList();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    QTest::qWait(200);
    printing::PrintButtonLists().PrintButtonPrinters = QString::fromLatin1(printing::kPdfPrinterName) + '\t';
    printing::PrintButtonLists().PrintButtonCopyPrinters.clear();
    window->printCommands().RebuildPrintButtons();
    window->printCommands().setPrintButtonUnderMouse(0);
    window->printCommands().pmPrintCopyPopup();

    QList<qint64> ids;
    if (!listShowsCards) {
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\""));
        while (q.next())
            ids << q.value(0).toLongLong();
    }
    const long startKb = ResetPeakKb();
    const std::size_t heapBefore = mallinfo2().uordblks;
    if (listShowsCards)
        test::kRunCommands[0].start(*window, cards);
    else
        exchange::PrintCards(db, ids, 0);
    const double peak = PeakAboveMb(startKb);
    const struct mallinfo2 heap = mallinfo2();
    const double heapGrowth = (double(heap.uordblks) - double(heapBefore)) / 1048576.0;
    // What the allocator holds free for reuse (in its arenas) once the run
    // has returned, and the resident memory then above the start.
    const double heapFree = double(heap.fordblks) / 1048576.0;
    const double residentEnd = startKb < 0 ? -1 : (test::ProcStatusKb("VmRSS") - startKb) / 1024.0;
    const int printed = Count(db, QStringLiteral("SELECT COUNT(*) FROM \"Data\" WHERE \"Printed\" IS NOT NULL"));
    const int logged = Count(db, QStringLiteral("SELECT COUNT(*) FROM \"Log\""));
    const int events = int(QString::fromLatin1(dir.read("out/ev.txt")).count(QStringLiteral("\r\n")));
    const int photoKb = Count(db, QStringLiteral("SELECT AVG(LENGTH(\"Photo\")) / 1024 FROM \"Images\""));
    const int signatureKb = Count(db, QStringLiteral("SELECT AVG(LENGTH(\"Signature\")) / 1024 FROM \"Images\""));
    const int rowKb = Count(db, QStringLiteral("SELECT AVG(LENGTH(\"Email\") + LENGTH(\"StreetAddress\") + "
                                               "LENGTH(\"PostalAddress\") + LENGTH(\"ClientName\")) / 1024 FROM \"Data\""));
    QStringList said;
    for (const MessageRequest &m : messages.shown())
        said << m.text.section(QLatin1Char('\n'), 0, 0);
    std::printf("%s%s%s cards=%d printed=%d events=%d log_rows=%d peak_above_start_mb=%.1f resident_end_mb=%.1f heap_kept_mb=%.2f heap_free_held_mb=%.1f "
                "list_rows_held=%d photo_kb=%d signature_kb=%d row_text_kb=%d said=%s\n",
                listShowsCards ? "window" : "run", differentPersons ? "" : " demo", wideRows ? " wide" : "", cards, printed, events, logged,
                peak, residentEnd, heapGrowth, heapFree, window->cards().cardList().heldRows(), photoKb, signatureKb, rowKb, qPrintable(said.join(QStringLiteral(" / "))));
    // With VANTIX_BENCH_HOLD set the process ends here, without freeing
    // anything (not even what static objects hold): a heap profiler's
    // "leaks" are then what the run left held.
    if (qEnvironmentVariableIsSet("VANTIX_BENCH_HOLD")) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    window.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program sets it at its start.
    platform::KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const QString fill = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if ((mode != QLatin1String("window") && mode != QLatin1String("run") && mode != QLatin1String("writer")) ||
        count <= 0 || (!fill.isEmpty() && fill != QLatin1String("demo") && fill != QLatin1String("wide"))) {
        std::fprintf(stderr, "usage: %s window|run|writer COUNT [demo|wide]\n", argv[0]);
        return 2;
    }
    test::TempDir dir;
    return mode == QLatin1String("writer") ? WriterAlone(count, dir.filePath(QStringLiteral("alone.pdf")))
                                           : ThroughTheWindow(count, dir, mode == QLatin1String("window"),
                                                              fill != QLatin1String("demo"),
                                                              fill == QLatin1String("wide"));
}
