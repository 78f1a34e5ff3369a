#include "app/commands/import_command_group.h"
#include "app/commands/import_data_settings.h"
#include "app/commands/tool_command_group.h"
#include "app/services/exchange_services.h"
#include "database/bulk_changes/value_replace.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/projects/settings_store.h"
#include "database/tables/database_maintenance.h"
#include "database/tables/table_copy.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/other_workstation.h"
#include "tests/app/commands/import_wizard_answer.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

// Another workstation imports into a SQLite card database and keeps its
// transaction, and with it the file's write lock, past this workstation's
// lock wait. A change of many rows started here meanwhile must not run
// without a transaction of its own: it says why with the lock wait's text
// and changes nothing, and the other import still stores every row.
namespace vantix::app {
namespace {

class BulkChangeBesideImport : public test::DemoWindowTest
{
protected:
    ~BulkChangeBesideImport() override
    {
        window.reset();
        exchange.source.reset();
    }

    database::DbConnection &project() { return *window->cards().connection(); }

    // The ClientName of every card, so that each command has all of them to change.
    void nameEveryCard(const QString &expression)
    {
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = %1").arg(expression));
    }

    // "Ersätt..." with the dialog answered and its question confirmed.
    void replace(const QString &from, const QString &to, bool onlyMatching)
    {
        test::AnswerReplaceDialog(QStringLiteral("ClientName"), from, to, false, onlyMatching);
        messages.answer(IdOk);
        window->toolCommands().miReplaceClick();
    }

    // Declared before the wizard's answer, whose query reads it.
    std::unique_ptr<database::DbConnection> source;
    test::ImportWizardAnswer exchange;
};

struct LockedCase
{
    const char *command;
    // Writes to a card database of its own (made from the project's) rather than the project's.
    bool otherDatabase;
    std::function<void()> prepare;
    // Runs the command on the database the other workstation holds.
    std::function<void(database::DbConnection &)> run;
    // The questions the command asks first (answered OK), then the texts it shows.
    int questions;
    QStringList shown;
};

// About a second a case: each starts the other workstation as a process of its own.
TEST_F(BulkChangeBesideImport, ABulkChangeRefusesToStartWhileAnotherWorkstationImportsAndChangesNothing)
{
    ASSERT_TRUE(startWindow());
    SetExchangeServices(&exchange);
    const QString people = dir.filePath(QStringLiteral("people.sqlite"));
    constexpr int kPeople = 12;
    ASSERT_TRUE(test::WriteImportSource(people, kPeople));
    QString error;
    source = database::DbConnection::Open(database::BuildConnectionSpec(people, {}, {}), &error);
    ASSERT_TRUE(source) << error.toStdString();
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    ASSERT_TRUE(database::CreateEmptyDatabase(other, project()));
    const auto otherDb = database::DbConnection::Open(database::BuildConnectionSpec(other, {}, {}), &error);
    ASSERT_TRUE(otherDb) << error.toStdString();

    const QString lockText = database::LockWaitText();
    // Told once, with what could not be done; no count of rows after it.
    const QString notReplaced = database::ValuesNotReplacedText(lockText);
    const auto everyName = [this] { nameEveryCard(QStringLiteral("'Namn ' || \"CardID\"")); };
    const std::vector<LockedCase> cases = {
        // Waited for once and told once: the wizard's settings are not stored either.
        {"the data import",
         false,
         [&] {
             exchange.source = std::make_unique<QSqlQuery>(source->database());
             ASSERT_TRUE(exchange.source->exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
         },
         [this](database::DbConnection &) { window->importCommands().miImportDataClick(); },
         0,
         {QStringLiteral("Inget importerades.\r\n") + lockText}},
        {"Ersätt row by row",
         false,
         everyName,
         [this](database::DbConnection &) { replace(QStringLiteral("Namn"), QStringLiteral("Kund"), true); },
         1,
         {notReplaced}},
        {"!!Längd",
         false,
         everyName,
         [this](database::DbConnection &) {
             replace(QStringLiteral("!!Längd"), QStringLiteral("30,x"), false);
         },
         1,
         {notReplaced}},
        {"!!TrimField",
         false,
         [this] { nameEveryCard(QStringLiteral("' Namn ' || \"CardID\" || ' '")); },
         [this](database::DbConnection &) { replace(QStringLiteral("!!TrimField"), QString(), false); },
         1,
         {notReplaced}},
        {"the table copy",
         true,
         [] {},
         [this](database::DbConnection &target) {
             const database::TableCopyResult copy =
                 database::CopyTableData(QStringLiteral("Data"), target, project(), true);
             EXPECT_FALSE(copy.ok);
             EXPECT_EQ(copy.copied, 0);
             EXPECT_EQ(copy.error, database::LockWaitText());
         },
         0,
         {lockText}},
    };

    int round = 0;
    for (const LockedCase &c : cases) {
        SCOPED_TRACE(c.command);
        ++round;
        database::DbConnection &target = c.otherDatabase ? *otherDb : project();
        const QString targetFile = target.database().databaseName();
        // This workstation's lock wait, shortened: the test needs only that it runs out.
        test::Exec(target, QStringLiteral("PRAGMA busy_timeout = 200"));
        c.prepare();
        const QString before = test::TableRows(target, QStringLiteral("Data"));
        const int importedBefore = test::CountRows(
            target, QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"Field1\" LIKE 'Import %'"));

        const QString release = dir.filePath(QStringLiteral("release-%1").arg(round));
        auto child = test::StartChild(QStringLiteral("ImportChild.*"), QStringLiteral("VANTIX_IMPORT"),
                                      targetFile, {}, {},
                                      {{QStringLiteral("VANTIX_IMPORT_SOURCE"), people},
                                       {QStringLiteral("VANTIX_IMPORT_HOLD"), release},
                                       // It ends by itself, as a real import does: a change
                                       // going on without its transaction writes after that.
                                       {QStringLiteral("VANTIX_IMPORT_HOLD_MS"), QStringLiteral("2500")}});
        QByteArray out;
        test::ReadUntil(*child, out, "holding\n");
        ASSERT_TRUE(out.contains("holding\n")) << out.toStdString();

        const std::size_t shownBefore = messages.shown().size();
        c.run(target);
        const QString after = test::TableRows(target, QStringLiteral("Data"));
        QFile(release).open(QIODevice::WriteOnly);
        child->waitForFinished(60000);
        ASSERT_EQ(child->state(), QProcess::NotRunning);
        out += child->readAllStandardOutput();

        EXPECT_EQ(after, before) << "changed while another workstation held the database";
        QStringList shown;
        for (std::size_t i = shownBefore + c.questions; i < messages.shown().size(); ++i)
            shown << messages.shown()[i].text;
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(out.contains(QStringLiteral("imported %1 failed 0\n").arg(kPeople).toUtf8()))
            << out.toStdString();
        EXPECT_EQ(test::CountRows(target,
                                  QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"Field1\" LIKE 'Import %'")),
                  importedBefore + kPeople);
    }
}

} // namespace
} // namespace vantix::app
