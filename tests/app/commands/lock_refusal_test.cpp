// Another workstation holds the card database past this workstation's
// lock wait: writing on SQLite (its write lock), reading the SQLite file
// (no commit can finish), or with every card and the counters locked on
// PostgreSQL. Every command refused for it says so with the lock wait's
// text, never with the driver's words, an error code or a statement, and
// changes nothing.
#include "app/card_editor/card_editor_dialog.h"
#include "app/commands/card_command_group.h"
#include "app/commands/tool_command_group.h"
#include "database/bulk_changes/value_replace.h"
#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/connection/transaction_scope.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <functional>
#include <optional>

namespace vantix::app {
namespace {

class HeldLockRefusals : public test::EngineDemoWindowTest
{
protected:
    QString tables()
    {
        QString rows;
        for (const char *table : {"Data", "Images", "Notes", "System"})
            rows += test::TableRows(project(), QString::fromLatin1(table));
        return rows;
    }
    // "Ersätt..." on ClientName with the dialog answered.
    void replace(const QString &from, const QString &to, bool whole, bool rowByRow)
    {
        test::AnswerReplaceDialog(QStringLiteral("ClientName"), from, to, whole, rowByRow);
        window->toolCommands().miReplaceClick();
    }
};

// What the other workstation does.
struct Holder
{
    const char *doing;
    test::Engine engine;
    std::function<void(database::DbConnection &)> take;
    std::function<void(database::DbConnection &)> release;
};

struct RefusedCommand
{
    const char *command;
    std::function<void()> run;
    // The questions it asks first (answered as a user who goes on).
    std::vector<int> answers;
    QStringList told;
};

TEST_P(HeldLockRefusals, EachCommandSaysTheLockWaitsTextAndChangesNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_GT(listed(), 0);
    window->cardList().ui().DBGrid1->selectRow(0);
    test::Exec(project(), "UPDATE \"Data\" SET \"ClientName\" = 'Namn'");
    shortenLockWait();
    const auto other = otherWorkstation();
    ASSERT_TRUE(other);

    std::optional<database::TransactionScope> held;
    const Holder holders[] = {
        {"writes the SQLite file", test::Engine::Sqlite,
         [](database::DbConnection &c) { test::Exec(c, "BEGIN IMMEDIATE"); },
         [](database::DbConnection &c) { test::Exec(c, "ROLLBACK"); }},
        {"reads the SQLite file", test::Engine::Sqlite,
         [](database::DbConnection &c) {
             test::Exec(c, "BEGIN");
             test::Exec(c, "SELECT COUNT(*) FROM \"Data\"");
         },
         [](database::DbConnection &c) { test::Exec(c, "ROLLBACK"); }},
        // As a change of many rows and a card save do, together.
        {"holds every card and the counters", test::Engine::PostgreSql,
         [&held](database::DbConnection &c) {
             held.emplace(c);
             test::Exec(c, "SELECT 1 FROM \"Data\" FOR UPDATE");
             EXPECT_FALSE(database::NextCardNumber(c, true).isEmpty());
             EXPECT_GT(database::NextPersonID(c), 0);
         },
         [&held](database::DbConnection &) { held.reset(); }},
    };
    const QString lock = database::LockWaitText();
    // Told once, with what could not be done; no count of rows after it.
    const QString notReplaced = database::ValuesNotReplacedText(lock);
    const RefusedCommand commands[] = {
        {"Ta bort", [this] { window->cardCommands().btDeleteClick(); }, {IdYes},
         {QStringLiteral("Kortet kunde inte tas bort.\r\n\r\n") + lock}},
        {"Nytt",
         [this] {
             test::OnNextModal([](QDialog *d) {
                 auto *editor = static_cast<TdlgEditCard *>(d);
                 editor->SetFieldInputText(QStringLiteral("ClientName"), QStringLiteral("Ny kund"));
                 editor->btOK->click();
                 d->reject();
             });
             window->cardCommands().btNewClick();
         },
         {IdYes}, // saved without a photo

         {QStringLiteral("Misslyckades att spara.\r\n") + lock}},
        {"Ersätt, whole values",
         [this] { replace(QStringLiteral("Namn"), QStringLiteral("Kund"), true, false); },
         {IdOk},
         {notReplaced}},
        {"Ersätt, row by row",
         [this] { replace(QStringLiteral("Namn"), QStringLiteral("Kund"), false, true); },
         {IdOk},
         {notReplaced}},
        {"!!Upper", [this] { replace(QStringLiteral("!!Upper"), QString(), false, false); },
         {IdOk},
         {notReplaced}},
    };
    for (const Holder &holder : holders) {
        if (holder.engine != GetParam())
            continue;
        for (const RefusedCommand &command : commands) {
            SCOPED_TRACE(std::string(holder.doing) + ", " + command.command);
            const QString before = tables();
            holder.take(*other);
            for (int answer : command.answers)
                messages.answer(answer);
            const std::size_t shown = messages.shown().size();
            command.run();
            const QString after = tables();
            holder.release(*other);
            EXPECT_EQ(after, before) << "changed while another workstation held the database";
            EXPECT_EQ(shownSince(shown + command.answers.size()), command.told);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HeldLockRefusals, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
