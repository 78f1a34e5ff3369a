// The info line's count of all cards ("5 / 27 - 27") read anew whenever the
// table changed behind the program's own row operations: an import, an
// import with "Töm databas", another workstation's delete once the list is
// searched again.
#include "app/commands/import_command_group.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "tests/app/commands/import_wizard_answer.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/other_workstation.h"
#include "tests/database/test_databases.h"

#include <QSqlQuery>
#include <QTreeWidget>

namespace vantix::app {
namespace {

// A demo window whose import reads its people from a separate SQLite file through the wizard's
// scripted answer.
class InfoLineCount : public test::DemoWindowTest
{
protected:
    // The window goes first, then the query the answer holds, both while the connection it reads
    // still lives; the exchange services are set back to none last.
    ~InfoLineCount() override
    {
        window.reset();
        exchange.source.reset();
        SetExchangeServices(nullptr);
    }

    database::DbConnection &project() { return *window->cards().connection(); }
    QString infoLine() const
    {
        const QTreeWidget *line = window->cardList().ui().lvDS1;
        // Empty unless the line holds exactly one top-level item.
        return line->topLevelItemCount() == 1 ? line->topLevelItem(0)->text(0) : QString();
    }
    // The line's list count and count of all cards: both the table's rows.
    void expectCounted(int cards)
    {
        // Counted straight from the table, not through the window.
        EXPECT_EQ(test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\"")), cards);
        // No search narrows the list, so both numbers are the table's rows: with 27 cards the line
        // ends " / 27 - 27".
        EXPECT_TRUE(infoLine().endsWith(QStringLiteral(" / %1 - %1").arg(cards))) << infoLine().toStdString();
    }
    void import(bool emptyFirst)
    {
        // Run anew before each import, so each import reads all the people from the first, in
        // order of nr.
        ASSERT_TRUE(exchange.source->exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
        exchange.emptyDatabase = emptyFirst;
        // Taken before the import, so any message the import tells fails the check and prints its
        // text.
        const std::size_t shown = messages.shown().size();
        window->importCommands().miImportDataClick();
        EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
    }

    // Declared before the wizard's answer, whose query reads it.
    std::unique_ptr<database::DbConnection> source;
    // Built after source and so destroyed before it.
    test::ImportWizardAnswer exchange;
};

TEST_F(InfoLineCount, TheCountOfAllCardsFollowsImportsEmptyingAndOtherWorkstations)
{
    ASSERT_TRUE(created);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    expectCounted(demo::kDemoCards);

    constexpr int kPeople = 12;
    SetExchangeServices(&exchange);
    const QString people = dir.filePath(QStringLiteral("people.sqlite"));
    ASSERT_TRUE(test::WriteImportSource(people, kPeople));
    QString error;
    // A connection of its own on the people file, apart from the project's.
    source = database::DbConnection::Open(database::BuildConnectionSpec(people, {}, {}), &error);
    ASSERT_TRUE(source) << error.toStdString();
    exchange.source = std::make_unique<QSqlQuery>(source->database());

    {
        SCOPED_TRACE("an import");
        // ASSERT_NO_FATAL_FAILURE stops the test when an assertion inside import fails.
        ASSERT_NO_FATAL_FAILURE(import(false));
        expectCounted(demo::kDemoCards + kPeople);
    }
    {
        SCOPED_TRACE("an import with Töm databas");
        ASSERT_NO_FATAL_FAILURE(import(true));
        // Emptying first leaves only the imported people: 12 cards.
        expectCounted(kPeople);
    }
    {
        SCOPED_TRACE("another workstation's delete, then a search");
        QString openError;
        // A second connection on the project's own database file stands for the other workstation.
        auto other = database::DbConnection::Open(
            database::BuildConnectionSpec(project().database().databaseName(), {}, {}), &openError);
        ASSERT_TRUE(other) << openError.toStdString();
        test::Exec(*other,
                   QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = (SELECT MAX(\"CardID\") FROM "
                                  "\"Data\")"));
        // Only the search reads the count again: 12 - 1 = 11.
        window->cardList().btGetClick();
        expectCounted(kPeople - 1);
    }
}

} // namespace
} // namespace vantix::app
