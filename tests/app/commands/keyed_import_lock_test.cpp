// Two update imports keyed on the card's name on one PostgreSQL project,
// the first on another workstation: the second waits for the first and
// then finds its cards, or, held past its lock wait, is refused before it
// removes, stores or reads anything; each name stands on one card. An
// import without a key and a card save beside a keyed import go on.
#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_store.h"
#include "app/commands/import_command_group.h"
#include "app/commands/import_data_settings.h"
#include "database/bulk_changes/row_import.h"
#include "database/cards/card_numbers.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "database/projects/settings_store.h"
#include "tests/app/commands/import_wizard_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/other_workstation.h"
#include "tests/common/resource_use.h"

#include <QProcess>
#include <QSqlQuery>

#include <optional>

namespace vantix::app {
namespace {

class KeyedImportBesideAnother : public test::EngineDemoWindowTest
{
protected:
    ~KeyedImportBesideAnother() override
    {
        window.reset();
        exchange.source.reset();
        SetExchangeServices(nullptr);
    }

    // people(nr, first) of a new SQLite file: "Import <nr>" for nr from..to.
    QString writeSource(const QString &name, int from, int to)
    {
        const QString path = dir.filePath(name);
        QString error;
        const auto file = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
        EXPECT_TRUE(file) << error.toStdString();
        if (!file)
            return path;
        test::Exec(*file, "CREATE TABLE people (nr INTEGER, first TEXT)");
        test::Exec(*file, "BEGIN");
        for (int nr = from; nr <= to; ++nr)
            test::Exec(*file, "INSERT INTO people VALUES (?, ?)", {nr, QStringLiteral("Import %1").arg(nr)});
        test::Exec(*file, "COMMIT");
        return path;
    }
    // The wizard's next answer: the rows of the file, keyed on the name
    // unless told otherwise.
    void answerWith(const QString &path, bool keyed = true)
    {
        SetExchangeServices(&exchange);
        exchange.source.reset();
        QString error;
        source = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
        ASSERT_TRUE(source) << error.toStdString();
        exchange.source = std::make_unique<QSqlQuery>(source->database());
        ASSERT_TRUE(exchange.source->exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
        exchange.updateId = keyed ? QStringLiteral("ClientName") : QString();
    }
    // Each imported name with the number of cards it stands on.
    QStringList importedNames()
    {
        QStringList names;
        QSqlQuery q(project().database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT \"ClientName\", COUNT(*) FROM \"Data\" WHERE \"ClientName\" "
                                  "LIKE 'Import %' GROUP BY \"ClientName\" ORDER BY \"ClientName\"")));
        while (q.next())
            names << q.value(0).toString() + QStringLiteral(" x") + q.value(1).toString();
        return names;
    }
    static QStringList eachOnce(int from, int to)
    {
        QStringList names;
        for (int nr = from; nr <= to; ++nr)
            names << QStringLiteral("Import %1 x1").arg(nr);
        names.sort();
        return names;
    }
    QString cardTables()
    {
        QString rows;
        for (const char *table : {"Data", "Images", "Notes"})
            rows += test::TableRows(project(), QString::fromLatin1(table));
        return rows;
    }
    int importSettingsRows()
    {
        return test::CountRows(project(), "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'");
    }
    // The other workstation's keyed import of the file, left open in its
    // transaction.
    void holdKeyedImport(const QString &path)
    {
        other = otherWorkstation();
        ASSERT_TRUE(other);
        held.emplace(*other);
        ASSERT_TRUE(held->ok());
        QString error;
        const auto file = database::DbConnection::Open(database::BuildConnectionSpec(path, {}, {}), &error);
        ASSERT_TRUE(file) << error.toStdString();
        QSqlQuery rows(file->database());
        ASSERT_TRUE(rows.exec(QStringLiteral("SELECT first FROM people ORDER BY nr")));
        const database::ImportResult r = database::ImportRowsIntoData(
            QStringLiteral("ClientName={first}"), rows, QStringLiteral("ClientName"), {}, *other,
            database::DirectImportServices(*other));
        ASSERT_GT(r.imported, 0);
        ASSERT_EQ(r.failed, 0);
    }

    std::unique_ptr<database::DbConnection> other;
    std::optional<database::TransactionScope> held;
    // Declared before the wizard's answer, whose query reads it.
    std::unique_ptr<database::DbConnection> source;
    test::ImportWizardAnswer exchange;
};

// Names 0-9 stand on cards; the other workstation imports 0-19 and holds
// its transaction a moment once it has added name 10; this one imports
// 10-29 meanwhile, waits, and updates the ten the other added.
TEST_P(KeyedImportBesideAnother, ASecondKeyedImportWaitsForTheFirstAndFindsItsCards)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWith(writeSource(QStringLiteral("first-ten.sqlite"), 0, 9)));
    window->importCommands().miImportDataClick();
    ASSERT_EQ(importedNames(), eachOnce(0, 9)) << messages.lastText().toStdString();

    auto child =
        test::StartChild(QStringLiteral("ImportChild.*"), QStringLiteral("VANTIX_IMPORT"), *server,
                         {{QStringLiteral("VANTIX_IMPORT_SOURCE"), writeSource("a.sqlite", 0, 19)},
                          {QStringLiteral("VANTIX_IMPORT_KEY"), QStringLiteral("ClientName")},
                          {QStringLiteral("VANTIX_IMPORT_HOLD"), dir.filePath(QStringLiteral("never"))},
                          {QStringLiteral("VANTIX_IMPORT_HOLD_AT"), QStringLiteral("2")},
                          {QStringLiteral("VANTIX_IMPORT_HOLD_MS"), QStringLiteral("1500")}});
    QByteArray out;
    test::ReadUntil(*child, out, "holding\n");
    ASSERT_TRUE(out.contains("holding\n")) << out.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerWith(writeSource(QStringLiteral("b.sqlite"), 10, 29)));
    const std::size_t shown = messages.shown().size();
    window->importCommands().miImportDataClick();
    // It may have ended while the import's progress window ran events.
    child->waitForFinished(60000);
    ASSERT_EQ(child->state(), QProcess::NotRunning);
    out += child->readAllStandardOutput();

    EXPECT_TRUE(out.contains("imported 20 failed 0\n")) << out.toStdString();
    EXPECT_EQ(shownSince(shown), QStringList());
    EXPECT_EQ(importedNames(), eachOnce(0, 29));
}

// The other workstation's keyed import of names 0-19, all new, holds its
// transaction past this one's lock wait: a keyed import of 10-29 here is
// refused before its first row, with "Töm databas" too, and no card, picture
// or note changes; the wizard's choices are kept, as with every other
// refusal. Once the other is stored, the same import runs.
TEST_P(KeyedImportBesideAnother, AKeyedImportHeldPastTheLockWaitIsRefusedWholeAndEmptiesNothing)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(holdKeyedImport(writeSource(QStringLiteral("a.sqlite"), 0, 19)));
    shortenLockWait();
    const QString second = writeSource(QStringLiteral("b.sqlite"), 10, 29);
    const QString lock = database::LockWaitText();
    const struct
    {
        const char *run;
        bool emptyFirst;
        QString told;
    } runs[] = {
        {"Uppdatera data", false, QStringLiteral("Inget importerades.\r\n") + lock},
        {"with Töm databas", true,
         QStringLiteral("Databasen kunde inte tömmas; inget togs bort eller importerades.\r\n") + lock},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.run);
        ASSERT_NO_FATAL_FAILURE(answerWith(second));
        exchange.emptyDatabase = run.emptyFirst;
        test::Exec(project(), "DELETE FROM \"Settings\" WHERE \"Section\" = 'Import data'");
        const QString before = cardTables();
        const std::size_t shown = messages.shown().size();
        window->importCommands().miImportDataClick();

        EXPECT_EQ(shownSince(shown), QStringList{run.told});
        EXPECT_EQ(cardTables(), before) << "something was removed or imported";
        EXPECT_EQ(importSettingsRows(), 12) << "the wizard's choices were not kept";
        // Its first row is still to be read.
        ASSERT_TRUE(exchange.source->next());
        EXPECT_EQ(exchange.source->value(0).toString(), QStringLiteral("Import 10"));
    }

    ASSERT_TRUE(held->commit());
    EXPECT_EQ(importedNames(), eachOnce(0, 19));
    ASSERT_NO_FATAL_FAILURE(answerWith(second));
    exchange.emptyDatabase = false;
    const std::size_t shown = messages.shown().size();
    window->importCommands().miImportDataClick();
    EXPECT_EQ(shownSince(shown), QStringList());
    EXPECT_EQ(importedNames(), eachOnce(0, 29));
}

// A "Töm databas" import without a key, beside the other workstation's
// keyed import of names 0-19 held open past this one's lock wait: its
// emptying would not see the other's new cards, so it is refused before it
// removes anything, keeping its choices. Once the other is stored, it
// removes those too, and each of its own names stands on one card.
TEST_P(KeyedImportBesideAnother, ATomDatabasImportWaitsForAKeyedImportAndLeavesNoNameTwice)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(holdKeyedImport(writeSource(QStringLiteral("a.sqlite"), 0, 19)));
    shortenLockWait();
    const QString second = writeSource(QStringLiteral("b.sqlite"), 10, 29);
    ASSERT_NO_FATAL_FAILURE(answerWith(second, false));
    exchange.emptyDatabase = true;
    const QString before = cardTables();
    std::size_t shown = messages.shown().size();
    window->importCommands().miImportDataClick();

    EXPECT_EQ(
        shownSince(shown),
        QStringList{QStringLiteral("Databasen kunde inte tömmas; inget togs bort eller importerades.\r\n") +
                    database::LockWaitText()});
    EXPECT_EQ(cardTables(), before) << "something was removed or imported";
    EXPECT_EQ(importSettingsRows(), 12) << "the wizard's choices were not kept";

    ASSERT_TRUE(held->commit());
    ASSERT_NO_FATAL_FAILURE(answerWith(second, false));
    exchange.emptyDatabase = true;
    shown = messages.shown().size();
    window->importCommands().miImportDataClick();
    EXPECT_EQ(shownSince(shown), QStringList());
    EXPECT_EQ(importedNames(), eachOnce(10, 29));
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Data\""), 20);
}

// Refused by the other's keyed import, the choices are stored alone under
// the short wait used after a failed commit, not a second lock wait: with
// the other holding this workstation's import settings as well, the
// command ends a short wait after its lock wait and says that they were not
// stored either; they stand as they were.
TEST_P(KeyedImportBesideAnother, ARefusedKeyedImportStoresItsChoicesWithoutASecondLockWait)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    database::SettingsStore store(project());
    ASSERT_TRUE(SaveImportSettings(store, QStringLiteral("Table=earlier\r\n")));
    const QString earlier = test::TableRows(project(), QStringLiteral("Settings"));
    ASSERT_NO_FATAL_FAILURE(holdKeyedImport(writeSource(QStringLiteral("a.sqlite"), 0, 19)));
    test::Exec(*other, "SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data' FOR UPDATE");
    constexpr int kLockWait = 1500;
    test::Exec(project(), QStringLiteral("SET lock_timeout = %1").arg(kLockWait));

    ASSERT_NO_FATAL_FAILURE(answerWith(writeSource(QStringLiteral("b.sqlite"), 10, 29)));
    const std::size_t shown = messages.shown().size();
    const database::LockWaitsMade waitsBefore = project().lockWaitsMade();
    test::ResourceUse command;
    window->importCommands().miImportDataClick();
    const qint64 ms = command.elapsedMs();
    const database::LockWaitsMade waits = project().lockWaitsMade();

    EXPECT_EQ(shownSince(shown),
              QStringList{QStringLiteral("Inget importerades.\r\n") + database::LockWaitText() +
                          QStringLiteral("\r\nImportinställningarna sparades inte heller.")});
    EXPECT_GE(ms, kLockWait);
    // Counted, not timed: the machine's load lengthens the rest of the command.
    EXPECT_EQ(waits.whole - waitsBefore.whole, 1) << "the settings waited the whole lock time again";
    ASSERT_TRUE(held->commit());
    EXPECT_EQ(test::TableRows(project(), QStringLiteral("Settings")), earlier);
}

// Beside a keyed import held open, with this workstation's lock wait
// short: an import without a key and a new card saved as the editor saves
// it are stored at once.
TEST_P(KeyedImportBesideAnother, AnImportWithoutAKeyAndACardSaveBesideAKeyedImportAreNotHeld)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_NO_FATAL_FAILURE(holdKeyedImport(writeSource(QStringLiteral("a.sqlite"), 0, 19)));
    shortenLockWait();

    ASSERT_NO_FATAL_FAILURE(answerWith(writeSource(QStringLiteral("b.sqlite"), 100, 104), false));
    const std::size_t shown = messages.shown().size();
    window->importCommands().miImportDataClick();
    EXPECT_EQ(shownSince(shown), QStringList());
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Data\" WHERE \"ClientName\" LIKE 'Import 10_'"), 5);

    database::RowBuffer row(project());
    ASSERT_TRUE(row.openEmpty());
    CardForm form;
    form.statusIndex = 1;
    form.layout = QLatin1String(demo::kDemoLayout);
    form.validFrom = QStringLiteral("2025-03-07");
    form.validTo = QStringLiteral("2028-03-07");
    form.permitInputs = {{QStringLiteral("Field1"), QStringLiteral("Sparad bredvid")}};
    form.cardNumber = database::NextCardNumber(project(), false);
    form.counterNumber = form.cardNumber;
    form.counterNumberTaken = true;
    const CardSaveResult saved = SaveCardForm(form, row, {});
    EXPECT_EQ(saved.outcome, CardSaveResult::Saved) << saved.message.toStdString();
    EXPECT_EQ(test::CountRows(project(), "SELECT 1 FROM \"Data\" WHERE \"Field1\" = 'Sparad bredvid'"), 1);

    ASSERT_TRUE(held->commit());
    EXPECT_EQ(importedNames().size(), 25);
}

INSTANTIATE_TEST_SUITE_P(PostgreSql, KeyedImportBesideAnother, testing::Values(test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
