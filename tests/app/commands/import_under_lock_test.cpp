// "Importera data" while another workstation holds the card database past
// the lock wait (the SQLite file's write lock, or on PostgreSQL every card
// locked, as a change of many rows holds them): the command waits once and
// says once, and nothing is removed, imported or stored, the wizard's
// settings included.
#include "app/commands/import_command_group.h"
#include "app/commands/import_data_settings.h"
#include "database/bulk_changes/row_import.h"
#include "database/connection/transaction_scope.h"
#include "foundation/messages/message_sink.h"
#include "tests/app/commands/import_wizard_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/other_workstation.h"
#include "tests/common/resource_use.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantix::app {
namespace {

class ImportUnderHeldLock : public test::EngineDemoWindowTest
{
protected:
    ~ImportUnderHeldLock() override
    {
        window.reset();
        exchange.source.reset();
        SetExchangeServices(nullptr);
    }

    QString tables()
    {
        QString rows;
        for (const char *table : {"Data", "Images", "Notes", "Settings", "System"})
            rows += test::TableRows(project(), QString::fromLatin1(table));
        return rows;
    }

    // The wizard answers with a source of twelve people.
    void answerWithPeople()
    {
        SetExchangeServices(&exchange);
        const QString people = dir.filePath(QStringLiteral("people.sqlite"));
        ASSERT_TRUE(test::WriteImportSource(people, 12));
        QString error;
        source = database::DbConnection::Open(database::BuildConnectionSpec(people, {}, {}), &error);
        ASSERT_TRUE(source) << error.toStdString();
    }
    // The source query of the next import, before its first row.
    void queryPeople()
    {
        exchange.source = std::make_unique<QSqlQuery>(source->database());
        ASSERT_TRUE(exchange.source->exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
    }

    // Imports keyed on the name, one source row refused, whose final commit
    // meets another workstation reading the file in the runs named.
    void importsBesideAReader(const QStringList &readers);

    // Declared before the wizard's answer, whose query reads it.
    std::unique_ptr<database::DbConnection> source;
    test::ImportWizardAnswer exchange;
};

const QString kSettingsNotStored = QStringLiteral("\r\nImportinställningarna sparades inte heller.");

struct HeldImport
{
    const char *run;
    bool emptyFirst;
    // A plain import on PostgreSQL only adds rows, which no lock on the
    // cards there holds up.
    bool onPostgreSql;
    QString told;
};

TEST_P(ImportUnderHeldLock, WaitsOnceSaysOnceAndStoresNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWithPeople());
    shortenLockWait();
    const auto other = otherWorkstation();
    ASSERT_TRUE(other);
    const bool onPostgreSql = GetParam() == test::Engine::PostgreSql;

    const QString lock = database::LockWaitText();
    const HeldImport runs[] = {
        {"Importera data", false, false, QStringLiteral("Inget importerades.\r\n") + lock},
        {"Importera data with Töm databas", true, true,
         QStringLiteral("Databasen kunde inte tömmas; inget togs bort eller importerades.\r\n") + lock},
    };
    std::optional<database::TransactionScope> held;
    // What the other workstation does: on SQLite it writes (its begin is met
    // first) or reads the file (the commit is met last, after the import
    // started: the settings are then stored alone, which the same reader
    // refuses too); on PostgreSQL it holds every card, as a change of many
    // rows does.
    const struct
    {
        const char *doing;
        test::Engine engine;
        std::function<void()> take;
        std::function<void()> release;
        bool settingsTried = false;
    } holders[] = {
        {"writes", test::Engine::Sqlite, [&] { test::Exec(*other, "BEGIN IMMEDIATE"); },
         [&] { test::Exec(*other, "ROLLBACK"); }},
        {"reads", test::Engine::Sqlite,
         [&] {
             test::Exec(*other, "BEGIN");
             test::Exec(*other, "SELECT COUNT(*) FROM \"Data\"");
         },
         [&] { test::Exec(*other, "ROLLBACK"); }, true},
        {"holds every card", test::Engine::PostgreSql,
         [&] {
             held.emplace(*other);
             test::Exec(*other, "SELECT 1 FROM \"Data\" FOR UPDATE");
         },
         [&] { held.reset(); }},
    };
    for (const auto &holder : holders) {
        if (holder.engine != GetParam())
            continue;
        for (const HeldImport &run : runs) {
            if (onPostgreSql && !run.onPostgreSql)
                continue;
            SCOPED_TRACE(std::string(holder.doing) + ", " + run.run);
            ASSERT_NO_FATAL_FAILURE(queryPeople());
            exchange.emptyDatabase = run.emptyFirst;
            const QString before = tables();
            holder.take();
            const std::size_t shown = messages.shown().size();
            window->importCommands().miImportDataClick();
            const QString after = tables();
            holder.release();

            EXPECT_EQ(shownSince(shown),
                      QStringList{run.told + (holder.settingsTried ? kSettingsNotStored : QString())});
            EXPECT_EQ(after, before) << "something was removed, imported or stored";
            EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"),
                      0);
        }
    }
    // Once the other workstation is done, the same import stores the rows and its settings.
    ASSERT_NO_FATAL_FAILURE(queryPeople());
    exchange.emptyDatabase = true;
    const std::size_t shown = messages.shown().size();
    window->importCommands().miImportDataClick();
    EXPECT_EQ(shownSince(shown), QStringList());
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Data\""), 12);
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"), 12);
}

// Refused for a cause of its own, with no other workstation about, the
// import keeps the user's choices as it did when they were stored first;
// "Töm databas" removes nothing.
TEST_P(ImportUnderHeldLock, AnImportRefusedForItsOwnCauseKeepsItsSettings)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWithPeople());
    exchange.updateId = QStringLiteral("NoSuchColumn");
    for (const bool emptyFirst : {false, true}) {
        SCOPED_TRACE(emptyFirst ? "with Töm databas" : "without Töm databas");
        test::Exec(project(), QStringLiteral("DELETE FROM \"Settings\""));
        ASSERT_NO_FATAL_FAILURE(queryPeople());
        exchange.emptyDatabase = emptyFirst;
        const QString data = test::TableRows(project(), QStringLiteral("Data"));
        const std::size_t shown = messages.shown().size();
        window->importCommands().miImportDataClick();

        const QStringList told = shownSince(shown);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.back().contains(QStringLiteral("Nyckelkolumnen NoSuchColumn finns inte.")))
            << told.back().toStdString();
        EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), data);
        EXPECT_GT(test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"), 0);
    }
}

// A key column that is not there is told before anything is locked: while
// its message waits, another workstation can begin writing and take the
// keyed imports' lock. It is told once, nothing is removed or imported, and
// the choices are kept.
TEST_P(ImportUnderHeldLock, AMissingKeyColumnIsToldWhileNothingIsHeld)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWithPeople());
    exchange.updateId = QStringLiteral("NoSuchColumn");
    const auto other = otherWorkstation();
    ASSERT_TRUE(other);
    test::Exec(*other, GetParam() == test::Engine::PostgreSql ? QStringLiteral("SET lock_timeout = 100")
                                                              : QStringLiteral("PRAGMA busy_timeout = 100"));
    // What the other workstation finds while the message waits.
    const auto otherCanWrite = [&] {
        database::TransactionScope tx(*other);
        const bool free = tx.ok() && database::LockKeyedImports(*other);
        tx.rollback();
        return free;
    };
    const struct
    {
        const char *run;
        bool emptyFirst;
        QString told;
    } runs[] = {
        {"without Töm databas", false,
         QStringLiteral("Inget importerades.\r\nNyckelkolumnen NoSuchColumn finns inte.")},
        {"with Töm databas", true,
         QStringLiteral("Databasen kunde inte tömmas; inget togs bort eller importerades.\r\n"
                        "Nyckelkolumnen NoSuchColumn finns inte.")},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.run);
        test::Exec(project(), QStringLiteral("DELETE FROM \"Settings\""));
        ASSERT_NO_FATAL_FAILURE(queryPeople());
        exchange.emptyDatabase = run.emptyFirst;
        const QString data = test::TableRows(project(), QStringLiteral("Data"));
        QStringList told;
        std::vector<bool> freeWhileShown;
        {
            // Puts the fixture's recorder back when it goes.
            ScriptedMessages restore;
            SetMessageHandler([&](const MessageRequest &request) {
                told << request.text;
                freeWhileShown.push_back(otherCanWrite());
                return CautiousAnswer(request.flags);
            });
            window->importCommands().miImportDataClick();
        }
        EXPECT_EQ(told, QStringList{run.told});
        EXPECT_EQ(freeWhileShown, std::vector<bool>(told.size(), true)) << "a message waited holding a lock";
        EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), data);
        EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"),
                  12);
    }
}

// A password that cannot be enciphered (a character Windows-1252 lacks)
// was told while the import held the keyed imports' lock: another
// workstation's keyed import waited on the message. It is told before
// anything is locked; the import then runs, its settings not stored.
TEST_P(ImportUnderHeldLock, ThePasswordMessageIsToldWhileNothingIsHeld)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWithPeople());
    const auto other = otherWorkstation();
    ASSERT_TRUE(other);
    test::Exec(*other, GetParam() == test::Engine::PostgreSql ? QStringLiteral("SET lock_timeout = 100")
                                                              : QStringLiteral("PRAGMA busy_timeout = 100"));
    const auto otherCanWrite = [&] {
        database::TransactionScope tx(*other);
        const bool free = tx.ok() && database::LockKeyedImports(*other);
        tx.rollback();
        return free;
    };
    test::Exec(project(), QStringLiteral("DELETE FROM \"Settings\""));
    ASSERT_NO_FATAL_FAILURE(queryPeople());
    exchange.emptyDatabase = true;
    exchange.settingsText = QString::fromUtf8("Table=people\r\nPassword=Ωmega\r\n");
    QStringList told;
    std::vector<bool> freeWhileShown;
    {
        ScriptedMessages restore;
        SetMessageHandler([&](const MessageRequest &request) {
            told << request.text;
            freeWhileShown.push_back(otherCanWrite());
            return CautiousAnswer(request.flags);
        });
        window->importCommands().miImportDataClick();
    }
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.front(),
              QStringLiteral("Importinställningarna sparades inte: lösenordet kunde inte krypteras."));
    EXPECT_EQ(freeWhileShown, std::vector<bool>(told.size(), true)) << "a message waited holding a lock";
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Data\""), 12);
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"), 0);
}

// SQLite asks this when its commit meets another connection's lock; 0 ends
// the wait at once.
int busyAnswer(void *context, int)
{
    (*static_cast<std::function<void()> *>(context))();
    return 0;
}

void ImportUnderHeldLock::importsBesideAReader(const QStringList &readers)
{
    if (GetParam() != test::Engine::Sqlite)
        GTEST_SKIP() << "a PostgreSQL commit waits for no reader";
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWithPeople());
    // A person without a name: the update run keyed on the name refuses it.
    test::Exec(*source, "INSERT INTO people VALUES (12, '')");
    exchange.updateId = QStringLiteral("ClientName");
    constexpr int kLockWait = 3000;
    // The connection's own wait, so that its refusals are counted.
    ASSERT_TRUE(project().setLockWait(kLockWait));
    const auto other = otherWorkstation();
    ASSERT_TRUE(other);
    sqlite3 *handle = *static_cast<sqlite3 *const *>(project().database().driver()->handle().constData());
    ASSERT_TRUE(handle);

    const QString lock = database::LockWaitText(kLockWait);
    bool reading = false;
    const auto stopReading = [&] {
        if (std::exchange(reading, false))
            test::Exec(*other, "ROLLBACK");
    };
    std::function<void()> commitRefused = stopReading;
    const struct
    {
        const char *reader;
        bool present;
        // It lets go once the commit is refused (its wait ended at once).
        bool goesAtRefusal;
        QStringList told;
        int settingsRows;
        int cards;
    } runs[] = {
        {"none",
         false,
         false,
         {QStringLiteral("12 av 13 rader importerades, 1 misslyckades.\r\n\r\nRad 13: tomt nyckelvärde")},
         12,
         12},
        {"lets go once the commit is refused",
         true,
         true,
         // Its busy handler refused at once: no wait was made.
         {QStringLiteral("Inget importerades.\r\n") + database::LockWaitText(0)},
         12,
         0},
        {"reads on",
         true,
         false,
         {QStringLiteral("Inget importerades.\r\n") + lock + kSettingsNotStored},
         0,
         0},
    };
    for (const auto &run : runs) {
        if (!readers.contains(QLatin1String(run.reader)))
            continue;
        SCOPED_TRACE(run.reader);
        test::Exec(project(), "DELETE FROM \"Settings\"");
        test::Exec(project(), "DELETE FROM \"Data\" WHERE \"ClientName\" LIKE 'Import %'");
        ASSERT_NO_FATAL_FAILURE(queryPeople());
        const QString cards = test::TableRows(project(), QStringLiteral("Data"));
        if (run.present) {
            test::Exec(*other, "BEGIN");
            test::Exec(*other, "SELECT COUNT(*) FROM \"Data\"");
            reading = true;
        }
        if (run.goesAtRefusal)
            sqlite3_busy_handler(handle, busyAnswer, &commitRefused);
        const std::size_t shown = messages.shown().size();
        const database::LockWaitsMade before = project().lockWaitsMade();
        window->importCommands().miImportDataClick();
        const database::LockWaitsMade after = project().lockWaitsMade();
        stopReading();
        // The handler that replaced the connection's goes: SQLite's own wait
        // comes back, whose waits are not counted.
        if (run.goesAtRefusal)
            test::Exec(project(), QStringLiteral("PRAGMA busy_timeout = %1").arg(kLockWait));

        EXPECT_EQ(shownSince(shown), run.told);
        EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"),
                  run.settingsRows);
        EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Data\" WHERE \"ClientName\" LIKE 'Import %'"),
                  run.cards);
        if (run.cards == 0) {
            EXPECT_EQ(test::TableRows(project(), QStringLiteral("Data")), cards);
        }
        if (run.present && !run.goesAtRefusal) {
            // The commit's wait, then a short one: counted as each is
            // refused, which no load on the machine changes.
            EXPECT_EQ(after.whole - before.whole, 1) << "the settings waited the whole lock time again";
            EXPECT_EQ(after.brief - before.brief, 1) << "the settings' short wait";
        }
    }
}

// The import ran, one source row of it refused, and the final commit meets
// another workstation still reading the file: one message, that nothing was
// imported and why, never the run's count of rows "importerades"; the
// settings are kept, stored alone without the whole wait again.
TEST_P(ImportUnderHeldLock, AFinalCommitMetByAReaderTellsOnceAndKeepsTheSettings)
{
    importsBesideAReader({QStringLiteral("none"), QStringLiteral("lets go once the commit is refused")});
}

// The same reader refuses the settings too, after a short wait, which the
// one message then says; no second lock time is waited. A test of its own:
// the run above replaces the connection's busy handler, which counts the
// waits.
TEST_P(ImportUnderHeldLock, AFinalCommitMetByAReaderThatReadsOnRefusesTheSettingsWithoutASecondLockTime)
{
    importsBesideAReader({QStringLiteral("reads on")});
}

INSTANTIATE_TEST_SUITE_P(Engines, ImportUnderHeldLock, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
