// A PostgreSQL login that may only read (CONNECT, USAGE and SELECT): what
// it is refused is told in the program's words, naming what could not be
// done, with the server's reason on a line of its own and never the
// statement, the SQLSTATE or the server's "ERROR:".
#include "app/settings/main_settings.h"

#include "capture/settings/capture_settings.h"
#include "database/bulk_changes/value_replace.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/images/image_export.h"
#include "database/projects/settings_store.h"
#include "exchange/batch/card_batch.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/database/card_db_fixture.h"

#include <QRandomGenerator>

#include <functional>

namespace vantix::app {
namespace {

using ReadOnlyLoginWords = test::CardDbTest;

// The role gets only the rights named in the header. Everything in the inner block goes through
// that role's connection, so every write in it must be refused by the server.
TEST_P(ReadOnlyLoginWords, ARefusalForLackOfRightsNamesTheLoginAndTheServersReasonOnly)
{
    // This row is the target of the refused writes. It is checked through the owner's connection
    // at the end to prove that nothing changed it.
    const qint64 cardId = addCard({{"PersonID", 1}, {"ClientName", "Anna"}, {"Status", 1}});
    // A random 32-bit value, written as eight zero-padded hex digits, gives each run its own role
    // name. A role left behind by another run is then unlikely to make CREATE ROLE fail.
    const QString role =
        QStringLiteral("vx_reader_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString database = c->details().databaseName;
    test::Exec(*c, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'reader'").arg(role));
    // The database name is double-quoted so that its exact case and characters are kept. The role
    // name is left bare.
    test::Exec(*c, QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO %2").arg(database, role));
    test::Exec(*c, QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
    test::Exec(*c, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    {
        database::CardDatabase reader;
        reader.databaseName = db.setting;
        reader.databaseUserId = role;
        reader.databasePassword = QStringLiteral("reader");
        // On failure, the message the program would have shown is streamed into the assertion.
        ASSERT_TRUE(reader.OpenCardDatabase(false)) << messages.lastText().toStdString();
        database::DbConnection &connection = *reader.connection();
        // The line ends in CRLF, so the server's reason that each expected text appends starts on
        // a line of its own.
        const QString refused =
            QStringLiteral("Inloggningen %1 har inte behörighet till detta i databasen %2.\r\n").arg(role, database);

        database::CardFields fields;
        capture::CaptureSettings capture;
        database::ImageExportSettings imageExport;
        printing::PrintButtonListSet buttons;
        bool asList = false;
        // Each told runs one user action through the reader's connection and returns the exact
        // text the user would see. The expected text is built from the same lead line plus the
        // server's reason.
        const struct
        {
            const char *what;
            std::function<QString()> told;
            QString expected;
        } refusals[] = {
            {"Ange markerad post som levererad idag",
             [&] {
                 // The expected text puts an empty line between the headline and the lead line.
                 return exchange::CardDeliveryFailureText(
                     exchange::MarkCardsDelivered(connection, {cardId}, QDate(2025, 3, 7)));
             },
             QStringLiteral("Kortet kunde inte anges som levererat.\r\n\r\n") + refused +
                 QStringLiteral("permission denied for table Data")},
            {"Ersätt...",
             [&] {
                 database::ReplaceRequest request;
                 request.column = QStringLiteral("ClientName");
                 request.search = QStringLiteral("%");
                 request.replacement = QStringLiteral("Eva");
                 bool failed = false;
                 // The refusal must show as zero replacements with the failed flag set. The text
                 // itself is read from the message sink.
                 EXPECT_EQ(database::ReplaceFieldValues(request, connection, &failed), 0);
                 EXPECT_TRUE(failed);
                 return messages.lastText();
             },
             database::ValuesNotReplacedText(refused + QStringLiteral("permission denied for table Data"))},
            {"the window's settings at the exit",
             [&] {
                 // A store on the reader's connection makes the settings save reach the Settings
                 // table and be refused there.
                 database::SettingsStore store(connection, QStringLiteral("PC-1"));
                 QString failure;
                 // A failed save returns false and fills failure. The text comes from
                 // SettingsNotSavedText, as the expected text does.
                 EXPECT_FALSE(SaveProjectSettings(store, WindowAndListGroup, MainSettings(), QStringLiteral("/opt/"),
                                                  {fields, capture, imageExport, buttons, asList}, {}, &failure));
                 return SettingsNotSavedText(WindowAndListGroup, failure);
             },
             SettingsNotSavedText(WindowAndListGroup, refused + QStringLiteral("permission denied for table Settings"))},
        };
        for (const auto &refusal : refusals) {
            SCOPED_TRACE(refusal.what);
            const QString told = refusal.told();
            EXPECT_EQ(told, refusal.expected) << told.toStdString();
            // The two helper-built expected texts could carry a leak and still compare equal, so
            // the code, the server prefix and the statement's keywords are also looked for
            // directly.
            EXPECT_FALSE(told.contains(QStringLiteral("42501")));
            EXPECT_FALSE(told.contains(QStringLiteral("ERROR")));
            EXPECT_FALSE(told.contains(QStringLiteral("UPDATE")) || told.contains(QStringLiteral("INSERT")));
        }
    }
    // The count runs through the owner's connection: the card still has its original name, so the
    // refused replace left it unchanged.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"ClientName\" = 'Anna'"), 1);
    // PostgreSQL refuses DROP ROLE while the role still holds granted rights, so DROP OWNED BY
    // must come first.
    test::Exec(*c, QStringLiteral("DROP OWNED BY %1").arg(role));
    test::Exec(*c, QStringLiteral("DROP ROLE %1").arg(role));
}

// Roles and grants are PostgreSQL statements, so the suite is instantiated for that engine only.
INSTANTIATE_TEST_SUITE_P(PostgreSql, ReadOnlyLoginWords, testing::Values(test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app
