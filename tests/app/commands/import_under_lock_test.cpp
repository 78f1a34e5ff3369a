// "Importera data" while another workstation holds the card database past
// the lock wait (the SQLite file's write lock, or on PostgreSQL every card
// locked, as a change of many rows holds them): the command waits once and
// says once, and nothing is removed, imported or stored, the wizard's
// settings included.
#include "app/commands/import_command_group.h"
#include "app/commands/import_data_settings.h"
#include "database/connection/transaction_scope.h"
#include "tests/app/commands/import_wizard_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/other_workstation.h"

#include <QSqlQuery>

#include <functional>
#include <optional>
#include <string>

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

    // Declared before the wizard's answer, whose query reads it.
    std::unique_ptr<database::DbConnection> source;
    test::ImportWizardAnswer exchange;
};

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
    // first) or reads the file (the commit is met last); on PostgreSQL it
    // holds every card, as a change of many rows does.
    const struct
    {
        const char *doing;
        test::Engine engine;
        std::function<void()> take;
        std::function<void()> release;
    } holders[] = {
        {"writes", test::Engine::Sqlite, [&] { test::Exec(*other, "BEGIN IMMEDIATE"); },
         [&] { test::Exec(*other, "ROLLBACK"); }},
        {"reads", test::Engine::Sqlite,
         [&] {
             test::Exec(*other, "BEGIN");
             test::Exec(*other, "SELECT COUNT(*) FROM \"Data\"");
         },
         [&] { test::Exec(*other, "ROLLBACK"); }},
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

            EXPECT_EQ(shownSince(shown), QStringList{run.told});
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

INSTANTIATE_TEST_SUITE_P(Engines, ImportUnderHeldLock, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
