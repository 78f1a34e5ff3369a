/*
 * Imports three rows with a photo and a person note into an SQLite card database whose file writes
 * go through FullDiskVfs. A first round with limit -1 must import all three; it also records the
 * write offsets that the later rounds then use as caps. Each later round reruns the import under
 * one cap. The round's rows, counted by their suffix, must match what it reported as imported. The
 * total must grow by only that many. Every card must keep its photo and note.
 */
#include "database/tables/card_schema.h"
#include "database/bulk_changes/row_import.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/full_disk_vfs.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>

#include <algorithm>

// An import on a full disk: a row reported imported is stored with its
// picture and note; nothing of a row reported failed stays.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

TEST(ImportOnAFullDisk, EveryRowReportedImportedIsStoredWholeAndNoOtherRow)
{
    test::FullDiskVfs vfs; // before the databases: their connections use it
    TestDatabase target(Engine::Sqlite);
    TestDatabase sourceDb(Engine::Sqlite);
    auto c = target.open();
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    auto source = sourceDb.open();
    Exec(*source, "CREATE TABLE people (first TEXT, pic BLOB, note TEXT)");
    // Each source row carries the same JPEG picture, so a stored card can be checked for its photo
    // as well as its note.
    QImage image(200, 260, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    for (int i = 0; i < 3; ++i)
        Exec(*source, "INSERT INTO people VALUES (?, ?, ?)", {QStringLiteral("Rad%1").arg(i), jpeg,
                                                               QStringLiteral("Anteckning %1").arg(i)});
    const QString mapping = "Field1={first}\tPhoto={pic}\tNotesPerson={note}";
    ScriptedMessages messages;
    // Each round suffixes Field1 and the note with its number: in round 2, Rad0 becomes Rad0-2.
    // LIKE '%-2' then counts only that round's rows.
    auto run = [&](int round) {
        QSqlQuery q(source->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT first || '-%1' AS first, pic, note || '-%1' AS note FROM people")
                               .arg(round)));
        return ImportRowsIntoData(mapping, q, {}, {}, *c, DirectImportServices(*c));
    };

    vfs.limit(-1);
    ASSERT_EQ(run(0).imported, 3);
    // The budgets are the offsets from writeStarts(), followed by written(). std::unique drops
    // only neighbouring repeats, so 0,4096,4096,8192 becomes 0,4096,8192.
    std::vector<qint64> budgets = vfs.writeStarts();
    budgets.push_back(vfs.written());
    budgets.erase(std::unique(budgets.begin(), budgets.end()), budgets.end());
    ASSERT_GT(budgets.size(), 3u);

    // Round 0 has already stored three cards. Each later round adds what it reports imported, and
    // the total row count is checked against that sum.
    int stored = 3;
    bool someFailed = false;
    for (std::size_t i = 0; i < budgets.size(); ++i) {
        const int round = int(i) + 1;
        vfs.limit(budgets[i]);
        const ImportResult r = run(round);
        // The cap goes back to -1 right after the run, so the checks below do not run under it.
        vfs.limit(-1);
        someFailed = someFailed || r.failed > 0;
        EXPECT_EQ(r.imported + r.failed, 3) << "budget " << budgets[i];
        stored += r.imported;
        // The check reads through a new connection, so it sees what was committed rather than what
        // the import's own connection holds.
        auto check = target.open();
        const QString suffix = QStringLiteral("%-") + QString::number(round);
        EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Data\" WHERE \"Field1\" LIKE ?", {suffix}), r.imported)
            << "budget " << budgets[i];
        EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Notes\" WHERE \"Data\" LIKE ?", {suffix}), r.imported)
            << "budget " << budgets[i];
        EXPECT_EQ(test::CountRows(*check, "SELECT 1 FROM \"Data\""), stored);
        // Every card has its photo and note.
        EXPECT_EQ(test::CountRows(*check,
                                  "SELECT 1 FROM \"Data\" d WHERE NOT EXISTS (SELECT 1 FROM \"Images\" i WHERE "
                                  "i.\"PersonID\" = d.\"PersonID\" AND i.\"Photo\" IS NOT NULL) OR NOT EXISTS "
                                  "(SELECT 1 FROM \"Notes\" n WHERE n.\"NoteType\" = 1 AND n.\"ID\" = d.\"PersonID\")"),
                  0)
            << "budget " << budgets[i];
    }
    // At least one budget must have made a row fail, or no round met a full disk at all.
    EXPECT_TRUE(someFailed);
}

} // namespace
