/*
 * Runs five bulk changes, each against an SQLite card database that a second connection is reading
 * inside an open transaction: a row-by-row replace, two special functions, a data import and a
 * table copy. Each case must report zero changed and leave the Data table exactly as before. It
 * must also show a message that contains LockWaitText(). The cases run in turn over the same
 * databases: a fresh reader is opened for each and commits only after the change has returned.
 */
#include "database/bulk_changes/row_import.h"
#include "database/bulk_changes/special_functions.h"
#include "database/bulk_changes/value_replace.h"
#include "database/connection/db_connection.h"
#include "database/tables/card_schema.h"
#include "database/tables/table_copy.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

// A change of many rows whose commit meets another workstation still
// reading the SQLite file (its read transaction keeps the file from being
// written past the lock wait): nothing is stored, and nothing says it was.
using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// One bulk change under test: its label for the trace, how to run it, and which of the two card
// databases it writes.
struct HeldCommitCase
{
    const char *change;
    // Runs it on the database it changes (with the one it reads, for the
    // import and the copy); what it reports as changed.
    std::function<int(DbConnection &to, DbConnection &from)> run;
    bool intoOther = false; // changes the other database
};

TEST(HeldReaderCommit, ABulkChangeThatCannotCommitStoresNothingAndSaysWhy)
{
    TestDatabase db(Engine::Sqlite);
    TestDatabase otherDb(Engine::Sqlite);
    TestDatabase peopleDb(Engine::Sqlite);
    auto c = db.open();
    auto other = otherDb.open();
    auto people = peopleDb.open();
    Exec(*people, "CREATE TABLE people (first TEXT)");
    Exec(*people, "INSERT INTO people VALUES ('Anna'), ('Bo')");
    QString error;
    ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
    ASSERT_TRUE(EnsureCardSchema(*other, &error)) << error.toStdString();
    // Gives the three cards a Field1 such as " rad 1 ", with spaces for TrimField to strip and the
    // word "rad" for the replace. Each change thus has rows it would alter if it could commit.
    for (int i = 1; i <= 3; ++i)
        Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\") VALUES (?, ?)",
             {i, QStringLiteral(" rad %1 ").arg(i)});
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};

    const std::vector<HeldCommitCase> cases = {
        {"Ersätt row by row",
         [](DbConnection &to, DbConnection &) {
             ReplaceRequest r;
             r.column = QStringLiteral("Field1");
             r.search = QStringLiteral("rad");
             r.replacement = QStringLiteral("kort");
             r.rowByRow = true;
             return ReplaceFieldValues(r, to);
         }},
        {"!!TrimField",
         [](DbConnection &to, DbConnection &) {
             return RunSpecialFunction(QStringLiteral("Data"), {},
                                       QStringLiteral("Method=TrimField\tField=Field1"),
                                       QStringLiteral("CardID"), to);
         }},
        {"!!Längd",
         [](DbConnection &to, DbConnection &) {
             return RunSpecialFunction(QStringLiteral("Data"), {},
                                       QStringLiteral("Method=Count\tField=Field1\tCount=12\tValue=0"),
                                       QStringLiteral("CardID"), to);
         }},
        {"the data import",
         [&people](DbConnection &to, DbConnection &) {
             QSqlQuery rows(people->database());
             EXPECT_TRUE(rows.exec(QStringLiteral("SELECT first FROM people")));
             // Every imported row would be a new card in the locked file, so the import must list
             // errors and report none imported.
             const ImportResult r = ImportRowsIntoData(QStringLiteral("Field2={first}"), rows, {}, {}, to,
                                                       DirectImportServices(to));
             EXPECT_FALSE(r.errors.isEmpty());
             return r.imported;
         }},
        {"the table copy",
         [](DbConnection &to, DbConnection &from) {
             // Copies the cards from the first database into the other, which is the one being
             // read. The copy must fail and name the lock wait as its error.
             const TableCopyResult r = CopyTableData(QStringLiteral("Data"), to, from, true);
             EXPECT_FALSE(r.ok);
             EXPECT_EQ(r.error, LockWaitText());
             return r.copied;
         },
         true},
    };
    for (const HeldCommitCase &k : cases) {
        SCOPED_TRACE(k.change);
        // Only the copy writes the other database, reading from the first; every other case writes
        // the first.
        DbConnection &to = k.intoOther ? *other : *c;
        DbConnection &from = k.intoOther ? *c : *other;
        // SQLite waits at most 100 ms for a lock on this connection, so each case's blocked commit
        // gives up quickly.
        Exec(to, "PRAGMA busy_timeout = 100");
        const QString before = test::TableRows(to, QStringLiteral("Data"));
        // Another workstation in the middle of reading the file.
        auto reader = (k.intoOther ? otherDb : db).open();
        // A deferred BEGIN takes no lock by itself; the SELECT that follows starts the read that
        // keeps the file held.
        Exec(*reader, "BEGIN");
        Exec(*reader, "SELECT COUNT(*) FROM \"Data\"");
        ScriptedMessages messages;
        // Whatever the change tried, it must report zero rows changed while the reader holds the
        // file.
        EXPECT_EQ(k.run(to, from), 0);
        // The reader lets go only after the change has returned, so the comparison next shows what
        // the change left behind.
        Exec(*reader, "COMMIT");
        EXPECT_EQ(test::TableRows(to, QStringLiteral("Data")), before);
        // The user must be told of the lock wait, in the same words LockWaitText() gives.
        EXPECT_TRUE(messages.lastText().contains(LockWaitText())) << messages.lastText().toStdString();
    }
}

} // namespace
