// The data import, one step per process so that /usr/bin/time -v measures
// the peak memory of that step alone:
//
//   bench_import write DIR [persons]
//       writes the input files into DIR: persons.txt and persons.xlsx
//       (persons x 12 columns, 100,000 unless told, a header line; the
//       workbook with inline strings; both written a piece at a time),
//       sparse.xlsx (20,000 rows, a cell in column A and one in BXX) and
//       sparse-one-column.xlsx (its column A), wide.txt (a copy of
//       tests/corpus/import_text/1999-tabs-then-40000-lines-of-x.txt) and
//       wide-one-column.txt (its rows as one column).
//   bench_import shapes DIR [FILE...]
//       writes the files whose reading the import's bounds name (every
//       one, or those named; "bench_import shapes" lists them).
//   Both write DIR/expected.tsv: each file, how import_bounds.sh runs it
//   and what it should give.
//   bench_import page FILE [scroll] [check]
//       the wizard's page "Ange dataurval" on the file, through the real
//       dialog run unattended without a mapping (it stops on the mapping
//       page); "scroll" then shows the page and scrolls its grid to the
//       last row; "check" prints what it shows: rows, columns and a digest
//       of the first and last rows. Without either it does what the
//       benchmark's earlier builds did, so that their runs pair with it.
//   bench_import import FILE sqlite|postgresql all|first
//       the main window's import of the file into a new card database:
//       the wizard unattended with a mapping of all twelve columns of
//       persons.* ("all") or one formula naming the first column ("first"),
//       then ImportRowsIntoData on its source query. A SQLite source
//       (FILE.sqlite, its table "personer") maps its names, and the run
//       says whether the persons were stored in the source's order.
//       PostgreSQL needs a cluster:
//       pg_virtualenv -t -v 15 build/benchmarks/bench_import ...
//
// It prints what it did and its own timings; run it under /usr/bin/time -v
// for the whole process. benchmarks/import_bounds.sh runs the import's
// bounds on two builds.

#include "benchmarks/import_inputs.h"
#include "benchmarks/import_shapes.h"
#include "database/bulk_changes/row_import.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>

#include <cstdio>

using namespace vantix;
using namespace vantix::bench;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

constexpr int kPersons = 100000;
constexpr int kSparseRows = 20000;
constexpr int kSparseLastColumn = 2000; // BXX

// The card fields the twelve columns go to, with captions that match no
// column (so that a run without a mapping stops on the mapping page).
const char *const kTargets[kPersonColumns] = {"Field1", "Field2",        "ClientNumber", "StreetAddress",
                                              "Field3", "PostalAddress", "Telephone",    "Email",
                                              "Ref",    "ExtPersonID",   "ValidFrom",    "CardNumber"};
const char *const kCaptions[kPersonColumns] = {"Tilltalsnamn", "Släktnamn",  "Kundnummer",  "Gata",
                                               "Fält 3",       "Postort",    "Tel",         "E-post",
                                               "Referens",     "Externt id", "Giltig från", "Kortnr"};

// A SQLite source's table and the name its formula takes.
const QString kSqliteTable = QStringLiteral("personer");
const QString kSqliteName = QStringLiteral("namn");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

bool writeInputs(const QString &dir, int persons)
{
    QDir().mkpath(dir);
    const QDir d(dir);
    QFile::remove(d.filePath(QStringLiteral("expected.tsv")));
    QByteArray sparse = "<row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Nr")) +
                        InlineCell(kSparseLastColumn, 1, QStringLiteral("Sista")) + "</row>";
    QByteArray sparseOne = "<row r=\"1\">" + InlineCell(1, 1, QStringLiteral("Nr")) + "</row>";
    for (int r = 2; r <= kSparseRows + 1; ++r) {
        const QByteArray a =
            "<c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r - 1) + "</v></c>";
        sparse += "<row r=\"" + QByteArray::number(r) + "\">" + a +
                  InlineCell(kSparseLastColumn, r, QStringLiteral("z")) + "</row>";
        sparseOne += "<row r=\"" + QByteArray::number(r) + "\">" + a + "</row>";
    }
    QFile wide(
        QStringLiteral(VANTIX_SOURCE_DIR "/tests/corpus/import_text/1999-tabs-then-40000-lines-of-x.txt"));
    if (!wide.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(wide.fileName()));
        return false;
    }
    const QByteArray wideBytes = wide.readAll();
    // The same rows as one column: the header names it as the wide file's
    // reader names its first column.
    QByteArray wideOne = "F1\n";
    for (const QByteArray &line : wideBytes.split('\n').mid(1))
        if (!line.trimmed().isEmpty())
            wideOne += line.trimmed() + "\n";
    const QString digest = PageDigest(persons, kPersonColumns, Person(1), Person(persons));
    const bool ok =
        WritePieces(d.filePath(QStringLiteral("persons.txt")), PersonLines(persons)) &&
        WriteOneSheetWorkbook(d.filePath(QStringLiteral("persons.xlsx")), PersonSheetRows(persons)) &&
        WriteOneSheetWorkbook(d.filePath(QStringLiteral("sparse.xlsx")),
                              {1, [&](qint64) { return sparse; }}) &&
        WriteOneSheetWorkbook(d.filePath(QStringLiteral("sparse-one-column.xlsx")),
                              {1, [&](qint64) { return sparseOne; }}) &&
        writeFile(d.filePath(QStringLiteral("wide.txt")), wideBytes) &&
        writeFile(d.filePath(QStringLiteral("wide-one-column.txt")), wideOne) &&
        AppendExpectation(dir, QStringLiteral("persons.txt"), QStringLiteral("page"), digest) &&
        AppendExpectation(dir, QStringLiteral("persons.xlsx"), QStringLiteral("page"), digest);
    if (!ok)
        return false;
    for (const QString &name : d.entryList({QStringLiteral("*.txt"), QStringLiteral("*.xlsx")}, QDir::Files))
        std::printf("%-24s %11lld bytes\n", qPrintable(name), QFileInfo(d.filePath(name)).size());
    std::printf("persons.txt: %.1f bytes a row\n",
                double(QFileInfo(d.filePath(QStringLiteral("persons.txt"))).size()) / (persons + 1));
    return true;
}

QString destinations()
{
    QStringList items;
    for (int c = 0; c < kPersonColumns; ++c)
        items << QString::fromLatin1(kTargets[c]) + QLatin1Char('=') + QString::fromUtf8(kCaptions[c]);
    return items.join(QLatin1Char('\t'));
}

bool isSqlite(const QString &file)
{
    return file.endsWith(QLatin1String(".sqlite"));
}

QString sourceSettings(const QString &file)
{
    QString s = QStringLiteral("Database=") + QFileInfo(file).absoluteFilePath() + QStringLiteral("\r\n");
    if (file.endsWith(QLatin1String(".txt")))
        s += QStringLiteral("DataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=Tab\r\n");
    else if (isSqlite(file))
        s += QStringLiteral("Table=") + kSqliteTable + QStringLiteral("\r\n");
    else
        s += QStringLiteral("DataType=Excell\r\nFieldNamesIncluded=1\r\n");
    return s;
}

void printMessages(const ScriptedMessages &messages)
{
    for (const MessageRequest &m : messages.shown())
        std::printf("message: %s\n",
                    qPrintable(QString(m.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

QStringList shownRow(const QAbstractItemModel &model, int row)
{
    QStringList values;
    for (int c = 0; c < model.columnCount(); ++c)
        values << model.index(row, c).data().toString();
    return values;
}

int page(const QString &file, bool scroll, bool check)
{
    ScriptedMessages messages;
    exchange::ImportWizard().settingsText = sourceSettings(file);
    QElapsedTimer timer;
    timer.start();
    const bool finished = exchange::ImportDataWizard(destinations(), {}, false, {}, true);
    exchange::ImportDataWizardDialog *form = exchange::ImportDataWizardForm();
    const qint64 opened = timer.elapsed();
    std::printf("page 1: %lld ms; wizard %s on page %d; status \"%s\"\n", opened,
                finished ? "finished" : "stopped", form ? form->page() : -1,
                form ? qPrintable(form->statusBar()->text()) : "");
    printMessages(messages);
    if (!form || finished || form->page() != exchange::ImportDataWizardDialog::PageFieldMatching) {
        std::printf("refused\n");
        // The wizard's window must go while the application still runs.
        exchange::FreeImportDataWizard();
        return 1;
    }
    const QAbstractItemModel *shown = form->grid()->model();
    if (check && shown && shown->rowCount() > 0) {
        const int last = shown->rowCount() - 1;
        std::printf("%s\n", qPrintable(PageDigest(last + 1, shown->columnCount(), shownRow(*shown, 0),
                                                  shownRow(*shown, last))));
        QStringList first;
        for (const QString &value : shownRow(*shown, 0).mid(0, 4))
            first << value.left(20);
        std::printf("first row: %s\n", qPrintable(first.join(QLatin1Char('|'))));
    }
    if (scroll) {
        timer.restart();
        form->previous();
        form->show();
        QApplication::processEvents();
        QTableView *grid = form->grid();
        grid->scrollToBottom();
        grid->viewport()->grab();
        const QAbstractItemModel *model = grid->model();
        const int last = model->rowCount() - 1;
        std::printf("scrolled to row %d in %lld ms: first value \"%s\"\n", last + 1, timer.elapsed(),
                    qPrintable(model->index(last, 0).data().toString().left(40)));
    }
    exchange::FreeImportDataWizard();
    return 0;
}

// Whether the stored persons' names follow the source table's own order.
void printOrder(const QString &file, database::DbConnection &cards)
{
    QString error;
    auto source = database::DbConnection::Open(database::BuildConnectionSpec(file, {}, {}), &error);
    QStringList read;
    QStringList stored;
    if (source) {
        QSqlQuery q(source->database());
        if (q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(kSqliteName, kSqliteTable)))
            while (q.next())
                read << q.value(0).toString();
    }
    QSqlQuery q(cards.database());
    if (q.exec(QStringLiteral("SELECT \"Field1\" FROM \"Data\" ORDER BY \"PersonID\"")))
        while (q.next())
            stored << q.value(0).toString();
    std::printf("stored first: %s\n", qPrintable(stored.mid(0, 5).join(QStringLiteral(", "))));
    std::printf("source first: %s\n", qPrintable(read.mid(0, 5).join(QStringLiteral(", "))));
    std::printf("%s\n", !read.isEmpty() && stored == read ? "stored in the source's order"
                                                          : "NOT stored in the source's order");
}

int import(const QString &file, Engine engine, bool all)
{
    ScriptedMessages messages;
    TestDatabase cards(engine);
    if (!cards.skipReason().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(cards.skipReason()));
        return 1;
    }
    auto target = cards.open();
    QString error;
    if (!target || !database::EnsureCardSchema(*target, &error)) {
        std::fprintf(stderr, "no card database: %s\n", qPrintable(error));
        return 1;
    }
    const QString base = QFileInfo(file).fileName();
    QString definitions;
    if (isSqlite(file)) {
        definitions = QStringLiteral("Field1={") + kSqliteName + QLatin1Char('}');
    } else if (all) {
        QStringList items;
        const QStringList columns = PersonColumns();
        for (int c = 0; c < kPersonColumns; ++c)
            items << QString::fromLatin1(kTargets[c]) + QStringLiteral("={") + columns[c] + QLatin1Char('}');
        definitions = items.join(QLatin1Char('\t'));
    } else {
        const QString first = base.startsWith(QLatin1String("persons"))  ? QStringLiteral("Fornamn")
                              : base.startsWith(QLatin1String("sparse")) ? QStringLiteral("Nr")
                                                                         : QStringLiteral("F1");
        definitions = QStringLiteral("Field1={") + first + QLatin1Char('}');
    }
    exchange::ImportWizard().settingsText =
        sourceSettings(file) + QStringLiteral("FieldDefinitions=") + definitions + QStringLiteral("\r\n");
    QElapsedTimer timer;
    timer.start();
    const bool finished = exchange::ImportDataWizard(destinations(), {}, false, {}, true);
    const qint64 wizard = timer.elapsed();
    if (!finished || !exchange::ImportWizard().sourceQuery) {
        std::fprintf(stderr, "the wizard did not finish: %s\n", qPrintable(messages.lastText()));
        printMessages(messages);
        std::printf("refused\n");
        exchange::FreeImportDataWizard();
        return 1;
    }
    timer.restart();
    const database::ImportResult result = database::ImportRowsIntoData(
        exchange::ImportWizard().fieldDefinitions, *exchange::ImportWizard().sourceQuery, {}, {}, *target,
        database::DirectImportServices(*target));
    std::printf("%s into %s (%s): wizard %lld ms, import %lld ms, %d rows imported, %d failed\n",
                qPrintable(base), engine == Engine::Sqlite ? "SQLite" : "PostgreSQL",
                all ? "all columns" : "first column", wizard, timer.elapsed(), result.imported,
                result.failed);
    printMessages(messages);
    exchange::FreeImportDataWizard();
    if (isSqlite(file))
        printOrder(file, *target);
    return result.imported > 0 && result.failed == 0 ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr,
                 "bench_import write DIR [persons] | shapes DIR [FILE...] | page FILE [scroll] [check] |\n"
                 "             import FILE sqlite|postgresql all|first\n"
                 "the shapes:\n  %s\n",
                 qPrintable(ImportShapeNames().join(QStringLiteral("\n  "))));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if ((args.size() == 2 || args.size() == 3) && args[0] == QLatin1String("write")) {
        bool number = true;
        const int persons = args.size() == 3 ? args[2].toInt(&number) : kPersons;
        return number && persons > 0 ? (writeInputs(args[1], persons) ? 0 : 1) : usage();
    }
    if (args.size() >= 2 && args[0] == QLatin1String("shapes"))
        return WriteImportShapes(args[1], args.mid(2)) ? 0 : 1;
    if (args.size() >= 2 && args[0] == QLatin1String("page")) {
        const QStringList options = args.mid(2);
        const bool scroll = options.contains(QLatin1String("scroll"));
        const bool check = options.contains(QLatin1String("check"));
        if (options.size() == int(scroll) + int(check))
            return page(args[1], scroll, check);
        return usage();
    }
    if (args.size() == 4 && args[0] == QLatin1String("import") &&
        (args[2] == QLatin1String("sqlite") || args[2] == QLatin1String("postgresql")))
        return import(args[1], args[2] == QLatin1String("sqlite") ? Engine::Sqlite : Engine::PostgreSql,
                      args[3] == QLatin1String("all"));
    return usage();
}
