// The card editor on a PostgreSQL login that may only read (CONNECT, USAGE
// and SELECT): OK is refused, and the refusal is told under the warning
// icon in the program's words, naming the login and the server's reason,
// never the driver's text, the SQLSTATE or the statement. The card stays as
// stored and the editor stays open with what was typed.
#include "app/card_editor/card_editor_dialog.h"
#include "app/settings/main_settings.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/modal_runner.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

namespace vantix::app {
namespace {

using ReadOnlyEditorSave = test::CardDbTest;

// The stored card is opened under a login that can only read, and is saved once as a change and
// once as a copy. Each save must fail with exactly one warning, and the editor must stay open
// holding the typed "Lind".
TEST_P(ReadOnlyEditorSave, TheRefusedSaveIsToldInTheProgramsWords)
{
    // Field2 starts as "Berg"; after both refused saves, the checks at the end expect this to be
    // the only row and still "Berg".
    const qint64 cardId =
        addCard({{"PersonID", 1}, {"Status", 1}, {"Layout", "Kort"}, {"Field1", "Anna"}, {"Field2", "Berg"}});
    // Each run gets its own role name: the random 32-bit value is written as 8 hex digits padded
    // with zeros, so 42 gives vx_editor_0000002a.
    const QString role =
        QStringLiteral("vx_editor_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString database = c->details().databaseName;
    // The role gets only CONNECT, USAGE and SELECT and no INSERT or UPDATE, so the server must
    // refuse both the change and the copy.
    test::Exec(*c, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'reader'").arg(role));
    test::Exec(*c, QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO %2").arg(database, role));
    test::Exec(*c, QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
    test::Exec(*c, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    {
        database::CardDatabase reader;
        reader.databaseName = db.setting;
        reader.databaseUserId = role;
        reader.databasePassword = QStringLiteral("reader");
        ASSERT_TRUE(reader.OpenCardDatabase(false)) << messages.lastText().toStdString();
        MainSettings settings;
        settings.project.cardNumbers.counterDisabled = true;
        CardEditorContext context;
        context.cards = &reader;
        context.settings = &settings;
        // Every right is granted inside the program, so the refusal can only come from the
        // database.
        context.hasRight = [](const QString &) { return true; };

        // The expected text is three lines joined by \r\n: the program's failure line, the line
        // naming the role and database, and the server's reason.
        const QString refused =
            QStringLiteral("Misslyckades att spara.\r\nInloggningen %1 har inte behörighet till detta i databasen "
                           "%2.\r\npermission denied for table Data")
                .arg(role, database);
        const struct
        {
            const char *what;
            CardEditMode mode;
        } saves[] = {
            {"a change of the card", CardEditMode::Edit},
            {"a copy of the card", CardEditMode::Copy},
        };
        for (const auto &save : saves) {
            SCOPED_TRACE(save.what);
            // Each pass gets a fresh row buffer on the reader's connection, opened on the stored
            // card.
            database::RowBuffer row(*reader.connection());
            ASSERT_TRUE(row.open(cardId));
            // The message count is taken before the save, so the check below demands exactly one
            // new message.
            const std::size_t before = messages.shown().size();
            bool stillOpen = false;
            QString kept;
            // The editor runs modally, so typing, clicking OK and reading its state all happen in
            // this callback; the results are captured for checks after EditCardRecord returns.
            test::OnNextModal([&](QDialog *d) {
                auto *editor = static_cast<TdlgEditCard *>(d);
                EXPECT_TRUE(editor->SetFieldInputText("Field2", "Lind"));
                QTest::mouseClick(editor->btOK, Qt::LeftButton);
                stillOpen = editor->isVisible() && !editor->saved();
                kept = editor->GetFieldInputText("Field2");
                // Rejecting ends the editor's modal run, so that EditCardRecord can return false.
                editor->reject();
            });
            EXPECT_FALSE(EditCardRecord(save.mode, &row, false, context));
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(kept, "Lind");
            ASSERT_EQ(messages.shown().size(), before + 1);
            const MessageRequest &told = messages.shown().back();
            EXPECT_EQ(told.text, refused) << told.text.toStdString();
            EXPECT_EQ(told.icon(), MbIconWarning);
        }
    }
    // These rows are counted on the fixture's own connection, after the reader's block has ended.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Field2\" = 'Berg'"), 1);
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\""), 1);
    // The role still holds its grants; DROP OWNED BY removes them so that DROP ROLE can succeed.
    test::Exec(*c, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*c, QStringLiteral("DROP ROLE %1").arg(role));
}

// Roles and grants are PostgreSQL features, so this suite is instantiated on that engine only.
INSTANTIATE_TEST_SUITE_P(PostgreSql, ReadOnlyEditorSave, testing::Values(test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app
