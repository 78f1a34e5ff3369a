// Memory of the report "Kortlista" (every card: name, card number, field 2
// and validity, by card number, as the demo defines it) written to a text
// file and printed on the PDF printer through the standard layout, and of
// the event log viewer opened and scrolled to its last row, over a
// generated register on SQLite or, when the PG* variables name a cluster,
// PostgreSQL. Each measure is the peak resident memory of the process above
// what it held just before the step (the kernel's high-water mark, reset
// first). The outputs stay in OUTDIR for comparing two builds.
// Run by hand, one register per process:
//   bench_reports sqlite|postgresql CARDS OUTDIR            (the report both ways)
//   bench_reports sqlite|postgresql log ROWS OUTDIR         (the log viewer)
//   bench_reports sqlite|postgresql locked CARDS OUTDIR     (beside a lock)
// under pg_virtualenv -t -v 15 for postgresql. The program uses only calls
// an older build also has, so the same file built in a checkout of that
// build (with its lines of benchmarks/CMakeLists.txt) measures it alike;
// the text files then compare with cmp, the PDF files once their
// CreationDate is blanked. "locked" (newer than the rest) opens the report
// editor on "Kortlista" and clicks OK, and runs the report, while another
// connection holds the card table (SQLite: BEGIN EXCLUSIVE with a write
// pending; PostgreSQL: LOCK TABLE ... IN ACCESS EXCLUSIVE MODE), the context
// set as the main window sets it first; each step's full lock waits are
// counted as its time over the lock wait, with what was told and whether
// the report's file kept its bytes.

#include "tests/common/resource_use.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/fields/card_fields.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/reports/default_report_layout.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/pdf_output.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <malloc.h>

using namespace vantix;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// Starts a new peak at the memory held now; returns that.
long startPeak()
{
    malloc_trim(0);
    if (!test::ResetPeakMemory())
        std::fprintf(stderr, "the peak could not be reset\n");
    return test::ProcStatusKb("VmRSS");
}

void measured(const char *engine, const char *what, long count, long baseKb, qint64 ms)
{
    std::printf("%-10s %-12s %9ld  %8ld KB peak above start  %7lld ms\n", engine, what, count,
                test::ProcStatusKb("VmHWM") - baseKb, static_cast<long long>(ms));
    std::fflush(stdout);
}

bool openCards(TestDatabase &db, database::CardDatabase &card, int cards, const char *engine)
{
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    QString error;
    bench::CardSetOptions options;
    options.persons = cards;
    options.cards = cards;
    if (!card.OpenCardDatabase(false) || !bench::GenerateCards(*card.connection(), options, &error)) {
        std::fprintf(stderr, "%s: generating failed: %s\n", engine, qPrintable(error));
        return false;
    }
    card.showAllRecords = true;
    if (!card.OpenCardDatabase(true)) {
        std::fprintf(stderr, "%s: open failed\n", engine);
        return false;
    }
    card.cardList().clear();
    return true;
}

void runReports(database::CardDatabase &card, const char *engine, int cards, const QString &out)
{
    const QString folder = QDir(out).filePath(QStringLiteral("reports"));
    QDir().mkpath(folder);
    exchange::WriteDefaultReportLayout(out);
    QFile::remove(QDir(folder).filePath(QStringLiteral("Rapport.kvl")));
    QFile::copy(QDir(out).filePath(QStringLiteral("SYS/Rapport.kvl")), QDir(folder).filePath(QStringLiteral("Rapport.kvl")));
    const QByteArray fields = "Fields=ClientName;CardNumber;Field2;ValidTo\r\nSorting=[CardNumber]\r\n"
                              "ColumnWidths=ClientName=200;CardNumber=100;Field2=120;ValidTo=100\r\n";
    for (const auto &[name, printOut] :
         {std::pair{"Kortlista", "Method=File"}, std::pair{"KortlistaPdf", "Method=Printer;Printer=pdf"}}) {
        QFile rep(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".rep")));
        if (!rep.open(QIODevice::WriteOnly) ||
            rep.write(fields + "PrintOut=" + printOut + "\r\nLayout=Standard\r\n") <= 0)
            std::fprintf(stderr, "the report could not be written\n");
    }
    exchange::ReportDirectory() = folder + QLatin1Char('/');
    // The main window's context: every visible column with its label.
    database::DbConnection &connection = *card.connection();
    const database::CardColumns columns =
        database::CardColumnsOf(connection.database().record(QStringLiteral("Data")), connection.catalogue());
    exchange::SetReportContext(card.fields().GetFieldLabelList(columns), card.fields().fieldWidths, {}, false, {},
                               3, card, QStringLiteral("Data"));
    ScriptedMessages messages;

    const QString text = QDir(out).filePath(QStringLiteral("kortlista-%1-%2.txt").arg(QLatin1String(engine)).arg(cards));
    exchange::SetReportFileChooser([text](const QString &) { return text; });
    long base = startPeak();
    QElapsedTimer t;
    t.start();
    exchange::RunReport(QStringLiteral("Kortlista"), 1, true);
    measured(engine, "text file", cards, base, t.elapsed());

    const QString pdf = QDir(out).filePath(QStringLiteral("kortlista-%1-%2.pdf").arg(QLatin1String(engine)).arg(cards));
    QFile::remove(pdf);
    printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
    printing::SetPdfFileChooser([pdf](const QString &, const QString &) { return pdf; });
    base = startPeak();
    t.restart();
    exchange::RunReport(QStringLiteral("KortlistaPdf"), printing::OutputPrinter, true);
    measured(engine, "PDF", cards, base, t.elapsed());
    for (const auto &m : messages.shown())
        std::fprintf(stderr, "said: %s\n", qPrintable(m.text));
}

void runLog(database::CardDatabase &card, const char *engine, int rows)
{
    database::DbConnection &connection = *card.connection();
    QSqlDatabase db = connection.database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"Log\" (\"CardID\", \"Event\", \"LogDate\", \"LogUser\") VALUES (?, ?, ?, ?)"));
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        insert.addBindValue(1 + i % 1000);
        insert.addBindValue(1 + i % 6);
        insert.addBindValue(start.addSecs(i));
        insert.addBindValue(QStringLiteral("user%1").arg(i % 7));
        if (!insert.exec()) {
            std::fprintf(stderr, "log insert failed\n");
            return;
        }
    }
    db.commit();
    const long base = startPeak();
    QElapsedTimer t;
    t.start();
    {
        exchange::EventLogDialog dialog;
        if (!dialog.load(connection)) {
            std::fprintf(stderr, "the log could not be opened\n");
            return;
        }
        dialog.show();
        QApplication::processEvents();
        dialog.grid()->scrollToBottom();
        QApplication::processEvents();
        measured(engine, "log viewer", rows, base, t.elapsed());
    }
}

bool execOn(database::DbConnection &connection, const QString &sql)
{
    QSqlQuery q(connection.database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

void runLocked(TestDatabase &db, database::CardDatabase &card, const char *engine, int cards, const QString &out)
{
    const QString folder = QDir(out).filePath(QStringLiteral("locked-reports"));
    QDir().mkpath(folder);
    const QByteArray stored = "Fields=ClientName;CardNumber;Field2;ValidTo\r\nSorting=[CardNumber]\r\n"
                              "ColumnWidths=ClientName=200;CardNumber=100;Field2=120;ValidTo=100\r\n"
                              "PrintOut=Method=File\r\nLayout=Standard\r\n";
    const QString file = QDir(folder).filePath(QStringLiteral("Kortlista.rep"));
    QFile rep(file);
    if (!rep.open(QIODevice::WriteOnly) || rep.write(stored) != stored.size())
        std::fprintf(stderr, "the report could not be written\n");
    rep.close();
    exchange::ReportDirectory() = folder + QLatin1Char('/');
    const QString text = QDir(out).filePath(QStringLiteral("locked-%1.txt").arg(QLatin1String(engine)));
    QFile::remove(text);
    exchange::SetReportFileChooser([text](const QString &) { return text; });

    std::unique_ptr<database::DbConnection> other = db.open();
    const bool pg = card.connection()->dialect().kind() == database::DialectKind::PostgreSql;
    if (!other ||
        !(pg ? execOn(*other, QStringLiteral("BEGIN")) &&
                   execOn(*other, QStringLiteral("LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE"))
             : execOn(*other, QStringLiteral("BEGIN EXCLUSIVE")) &&
                   execOn(*other, QStringLiteral("UPDATE \"Data\" SET \"Field2\" = 'x' WHERE \"CardID\" = 1")))) {
        std::fprintf(stderr, "%s: the lock could not be taken\n", engine);
        return;
    }
    database::DbConnection &connection = *card.connection();
    // The context as the main window sets it before each report command.
    const auto setContext = [&] {
        QString failure;
        const auto record = exchange::ReadReportTableColumns(connection, QStringLiteral("Data"), &failure);
        std::optional<QString> fields;
        if (record)
            fields = card.fields().GetFieldLabelList(database::CardColumnsOf(*record, connection.catalogue()));
        exchange::SetReportContext(fields, card.fields().fieldWidths, {}, false, {}, 3, card, QStringLiteral("Data"),
                                   failure);
    };
    const auto clickOk = [] {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [poll] {
            auto *editor = qobject_cast<exchange::ReportEditorDialog *>(QApplication::activeModalWidget());
            if (!editor || !editor->isVisible()) {
                QTimer::singleShot(5, *poll);
                return;
            }
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
        };
        QTimer::singleShot(0, *poll);
    };
    std::printf("%-10s %-22s %9s %9s %10s  %s\n", "engine", "step", "cards", "ms", "full waits", "file kept");
    const struct
    {
        const char *name;
        std::function<void()> run;
    } steps[] = {
        {"editor opened, OK", [&] {
             setContext();
             clickOk();
             exchange::EditReportDefinition(QStringLiteral("Kortlista"));
         }},
        {"report run", [&] {
             setContext();
             exchange::RunReportByName(QStringLiteral("Kortlista"), 1);
         }},
    };
    for (const auto &step : steps) {
        ScriptedMessages messages;
        QElapsedTimer t;
        t.start();
        step.run();
        const qint64 ms = t.elapsed();
        QFile back(file);
        const bool kept = back.open(QIODevice::ReadOnly) && back.readAll() == stored && !QFile::exists(text);
        std::printf("%-10s %-22s %9d %9lld %10lld  %s\n", engine, step.name, cards, static_cast<long long>(ms),
                    static_cast<long long>(ms / database::kLockWaitMilliseconds), kept ? "yes" : "NO");
        for (const auto &m : messages.shown())
            std::printf("  told: %s\n", qPrintable(QString(m.text).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))));
        std::fflush(stdout);
    }
    execOn(*other, QStringLiteral("ROLLBACK"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "bench_reports sqlite|postgresql CARDS OUTDIR | sqlite|postgresql log ROWS OUTDIR | "
                             "sqlite|postgresql locked CARDS OUTDIR\n");
        return 2;
    }
    const bool pg = args[1] == QLatin1String("postgresql");
    const char *engine = pg ? "PostgreSQL" : "SQLite";
    const bool log = args[2] == QLatin1String("log");
    const bool locked = args[2] == QLatin1String("locked");
    TestDatabase db(pg ? Engine::PostgreSql : Engine::Sqlite);
    if (!db.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s skipped: %s\n", engine, qPrintable(db.skipReason()));
        return 1;
    }
    database::CardDatabase card;
    if (!openCards(db, card, log ? 1000 : locked ? args[3].toInt() : args[2].toInt(), engine))
        return 1;
    if (log)
        runLog(card, engine, args[3].toInt());
    else if (locked && args.size() > 4)
        runLocked(db, card, engine, args[3].toInt(), args[4]);
    else
        runReports(card, engine, args[2].toInt(), args[3]);
    return 0;
}
