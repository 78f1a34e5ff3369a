// A SQLite source of 20,000 rows with one page in the middle of its table
// overwritten, read as the import wizard and the import read it; printed as
// a markdown table:
//
//   QT_QPA_PLATFORM=offscreen build/benchmarks/bench_damaged_source
//
// 1. What a plain read of the file gets before SQLite meets the page.
// 2. Page 1 of the wizard over "select nr, name from t": the row count it
//    shows, what it told and whether "Nästa >" is enabled.
// 3. The import of the query into a new SQLite card database, without and
//    with a key: rows read, rows stored after it, what it told.

#include "database/bulk_changes/row_import.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/import_wizard_dialog.h"
#include "exchange/import_sources/import_source.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdio>

using namespace vantix;

namespace {

constexpr int kRows = 20000;

// The file, and the number of its damaged page.
QString damagedFile(const test::TempDir &dir, qint64 *damaged)
{
    const QString path = dir.filePath("personer.sqlite");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QByteArray made = "CREATE TABLE t (nr INTEGER PRIMARY KEY, name TEXT); WITH RECURSIVE n(i) AS "
                            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            QByteArray::number(kRows) +
                            ") INSERT INTO t SELECT i, printf('Person %05d with a longer name', i) FROM n";
    sqlite3_exec(db, made.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    const qint64 page = 4096;
    *damaged = file.size() / page / 2;
    file.seek(page * *damaged);
    file.write(QByteArray(page, char(0xA5)));
    return path;
}

// Rows a plain read of the table gets, and SQLite's word at its end.
std::pair<int, QString> plainRead(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT nr, name FROM t", -1, &statement, nullptr);
    int rows = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        ++rows;
    const QString said = step == SQLITE_DONE ? QStringLiteral("-") : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return {rows, said};
}

QString oneLine(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-")
                          : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ScriptedMessages messages;
    test::TempDir dir;
    qint64 damaged = 0;
    const QString path = damagedFile(dir, &damaged);
    const auto [plainRows, plainSaid] = plainRead(path);

    std::printf("## SQLite source of %d rows, page %lld overwritten\n\n", kRows, qlonglong(damaged));
    std::printf("| step | rows | ms | next enabled / stored after | told |\n|---|---|---|---|---|\n");
    std::printf("| plain read (sqlite3_step) | %d | - | - | %s |\n", plainRows, qPrintable(plainSaid));

    QElapsedTimer took;
    took.start();
    {
        exchange::ImportDataWizardDialog form;
        form.prepare("ClientNumber=Kundnummer\tField1=Namn", {}, false, {},
                     "Database=" + path +
                         "\r\nTable=t\r\nSQL=select nr, name from t\r\n"
                         "FieldDefinitions=ClientNumber={nr}\tField1={name}\r\n");
        const std::size_t shown = messages.shown().size();
        form.next();
        std::printf("| page 1 | %s | %lld | %s | %s |\n",
                    form.statusBar()->text().isEmpty() ? "-" : qPrintable(form.statusBar()->text()),
                    qlonglong(took.elapsed()), form.nextButton()->isEnabled() ? "yes" : "no",
                    messages.shown().size() > shown ? qPrintable(oneLine(messages.lastText())) : "-");
    }
    exchange::FreeImportDataWizard();

    for (const QString &key : {QString(), QStringLiteral("ClientNumber")}) {
        test::TestDatabase cards(test::Engine::Sqlite);
        const auto target = cards.open();
        QString error;
        if (!target || !database::EnsureCardSchema(*target, &error)) {
            std::printf("| import | no card database: %s |\n", qPrintable(error));
            continue;
        }
        exchange::SourceError sourceError;
        const auto source = exchange::ImportSource::Connect(path, {}, {}, {}, &sourceError);
        if (!source || !source->openQuery(QStringLiteral("select nr, name from t"), &sourceError)) {
            std::printf("| import | not opened: %s |\n", qPrintable(sourceError.text));
            continue;
        }
        const std::size_t shown = messages.shown().size();
        took.restart();
        const database::ImportResult result =
            database::ImportRowsIntoData(QStringLiteral("ClientNumber={nr}\tField1={name}"), *source->query(),
                                         key, {}, *target, database::DirectImportServices(*target), -1, path);
        const qint64 ms = took.elapsed();
        std::printf("| import%s | %d read | %lld | %d stored | %s |\n", key.isEmpty() ? "" : " by key",
                    result.processed, qlonglong(ms),
                    test::CountRows(*target, QStringLiteral("SELECT 1 FROM \"Data\"")),
                    messages.shown().size() > shown ? qPrintable(oneLine(messages.lastText())) : "-");
    }
    return 0;
}
