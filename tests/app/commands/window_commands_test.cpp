/*
 * Tests the main window's commands in two layers. The first layer calls the text and rights
 * functions directly, with no window. The second uses a fixture that builds the demo program
 * folder in a temporary directory, starts a MainWindow on it, answers message boxes through
 * ScriptedMessages and answers exchange windows through FakeExchange once SetExchangeServices
 * installs it. The fixture's constructor resets global program state and creates the folder before
 * each test, and its destructor resets the state again after the window is gone.
 * StripeCommandsTest adds a pseudo-terminal that plays a magnetic encoder, wired to the window
 * through the default ini file.
 */
#include "app/commands/command_rights.h"
#include "app/settings/common_settings_dialog.h"
#include "app/commands/connection_change.h"
#include "app/services/exchange_services.h"
#include "app/commands/import_data_settings.h"
#include "app/commands/import_command_group.h"
#include "app/commands/maintenance_command_group.h"
#include "app/commands/option_command_group.h"
#include "app/users/login_state.h"
#include "app/main_window/main_window.h"
#include "app/commands/device_command_group.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/replace_value_logic.h"
#include "app/rights/rights.h"
#include "app/commands/window_command_texts.h"
#include "app/commands/tool_command_group.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/tables/database_maintenance.h"
#include "database/connection/db_connection.h"
#include "database/images/image_export.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "database/windows/status_window.h"
#include "database/tables/table_copy.h"
#include "demo/demo_project.h"
#include "devices/device_wait.h"
#include "devices/printer_chip/fargo_station.h"
#include "devices/mag_encoder/mag_encoder.h"
#include "devices/mag_encoder/mag_encoder_dialog.h"
#include "devices/card_reader/reader_settings_dialog.h"
#include "exchange/permit_import/permit_import_files.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/files/plain_layout_file.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/common/program_folder_guard.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/pty_device.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace vantix::app {
namespace {

using devices::testing::PtyDevice;

// -- The texts of the commands.

TEST(WindowCommandTexts, TheReplaceQuestionFollowsTheTwoFlags)
{
    // The two flags are passed as the strings the replace dialog stores; the last case shows that
    // an empty "whole" flag matches neither form and yields the word "fel".
    struct Case
    {
        const char *whole;
        const char *partial;
        QString question;
    };
    const Case cases[] = {
        {"1", "0", "När värdet i fältet Grupp är \"A\" ersätts det med värdet \"B\"."},
        {"0", "1",
         "Om fältet Grupp innehåller \"A\" ersätts endast \"A\" med \"B\".\r\nResten av innehållet i fältet "
         "förändras ej."},
        {"0", "0", "Om fältet Grupp innehåller \"A\" ersätts fältets hela innehåll med \"B\"."},
        {"", "0", "fel"},
    };
    // Both flags are streamed on failure so the case that broke can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceQuestion("Grupp", "A", "B", c.whole, c.partial), c.question) << c.whole << c.partial;
}

TEST(WindowCommandTexts, TheReplaceResultSaysPostForOneRowAndPosterOtherwise)
{
    // Zero takes the plural form like every count above one; only exactly one row gives "post".
    EXPECT_EQ(ReplaceResultText(0), "0 poster har ändrats.");
    EXPECT_EQ(ReplaceResultText(1), "1 post har ändrats.");
    EXPECT_EQ(ReplaceResultText(3), "3 poster har ändrats.");
}

TEST(WindowCommandTexts, AStripeReadShowsItsTracksAndAFailedReadNothing)
{
    // The input is tab-separated; the first field is dropped and the next three become tracks 1 to
    // 3.
    EXPECT_EQ(MagReadDisplayText("x\tAB\t123\t9"), QString("Spår 1: AB\r\nSpår 2: 123\r\nSpår 3: 9"));
    // An empty read yields a single line for track two only, not three empty lines.
    EXPECT_EQ(MagReadDisplayText(""), QString("Spår 2: "));
    // "-1" marks a failed read and gives no text at all, so the caller can show nothing.
    EXPECT_EQ(MagReadDisplayText("-1"), std::nullopt);
}

TEST(WindowCommandTexts, TheReaderFieldInfoGivesStatusItsValues)
{
    // A field other than Status passes its info through unchanged as "name=info".
    EXPECT_EQ(ReaderFieldInfoLine("Group", "Type=Text"), "Group=Type=Text");
    const QString status = ReaderFieldInfoLine("Status", "Type=Integer");
    EXPECT_TRUE(status.startsWith("Status=")) << status.toStdString();
    EXPECT_TRUE(status.contains("StatusValues=1=Aktivt;2=Ej utskrivet;3=Spärrat;4=Makulerat;10=Utskrivet"))
        << status.toStdString();
}

TEST(WindowCommandRights, EditingTheLayoutNeedsTheLayoutRightAndEncodingACard)
{
    struct Case
    {
        const char *item;
        QStringList rights;
        bool cards;
        bool enabled;
    };
    // Each row pairs a command's object name with the rights held, whether cards are listed and
    // the expected enablement. The layout editor needs "Layouteditor" whatever the list shows,
    // while encoding needs both "Koda kort" and at least one card listed.
    const Case cases[] = {
        {"miEditLayout", {"Layouteditor"}, false, true}, {"miEditLayout", {}, true, false},
        {"btEditLayout", {"Layouteditor"}, false, true}, {"btEditLayout", {"Koda kort"}, true, false},
        {"miMagEncode", {"Koda kort"}, true, true},      {"miMagEncode", {"Koda kort"}, false, false},
        {"miMagEncode", {"Layouteditor"}, true, false},
    };
    for (const Case &c : cases) {
        const CommandRule *rule = FindCommandRule(c.item);
        // ASSERT ends the loop on an unknown name, so a misspelled case fails instead of being
        // skipped.
        ASSERT_NE(rule, nullptr) << c.item;
        CommandState state;
        // The lambda holds c by reference and is used only within this iteration.
        state.hasRight = [&c](const QString &right) { return c.rights.contains(right); };
        state.cardsListed = c.cards;
        EXPECT_EQ(CommandEnabled(*rule, state, true), c.enabled) << c.item;
    }
}

// -- A window started on the demo installation.

void ResetWindowCommandsState()
{
    // Called from both the fixture's constructor and destructor, so no test starts with state
    // another one left behind.
    test::ResetDemoProgramState();
}

// The exchange windows the commands open, answered without a window.
class FakeExchange : public ExchangeServices
{
public:
    // Every exchange entry is offered; each method records what it was given and returns a preset
    // result, as if a user had answered its window.
    bool Offers(ExchangeEntry) const override { return true; }

    // The inputs are recorded first, then values is overwritten with wizardResult, which is what
    // the import goes on to use.
    bool ImportDataWizard(const QString &destinationFields, const QString &, ImportWizardValues &values,
                          QString &) override
    {
        targets = destinationFields;
        settingsGiven = values.settingsText;
        markedFromWindow = values.fromMainWindow;
        values = wizardResult;
        return true;
    }
    // The fake owns the query; the test must reset it before closing its connection.
    QSqlQuery *ImportSourceQuery() override { return source.get(); }
    // Counted so a test can check the wizard is freed exactly once per import.
    void FreeImportDataWizard() override { ++freed; }

    bool EditImportPermitSettings(QString &) override
    {
        // Writes the preset settings into the current permit settings, as an accepted dialog
        // would.
        exchange::CurrentPermitImportSettings() = permitSettings;
        return true;
    }
    bool ShowEventLog(database::DbConnection &, QString &) override
    {
        ++logsShown;
        return true;
    }
    bool ShowDeliveryDialog(QString &) override { return true; }
    bool ImportPermitFiles(database::CardDatabase &, QString &) override { return true; }
    void SetInvoicingContext(database::CardDatabase *cards, const QString &) override
    {
        invoicingCards = cards;
    }
    bool ShowInvoicingBasis(QString &) override
    {
        ++invoicesShown;
        return true;
    }
    // Only the report named "Fil" reports output kind 1; every other name gets 0.
    int GetReportOutputKind(const QString &reportName) override { return reportName == "Fil" ? 1 : 0; }
    QString DefaultReportName() const override { return defaultReport; }
    // Stored here so a test can read back which report the window made the default.
    void SetDefaultReportName(const QString &name) override { defaultReport = name; }

    ImportWizardValues wizardResult;
    std::unique_ptr<QSqlQuery> source;
    QString targets;
    QString settingsGiven;
    bool markedFromWindow = false;
    int freed = 0;
    exchange::PermitImportSettings permitSettings;
    QString defaultReport;
    int logsShown = 0;
    int invoicesShown = 0;
    database::CardDatabase *invoicingCards = nullptr;
};

class WindowCommandsTest : public testing::Test
{
protected:
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a constructor.
    WindowCommandsTest()
    {
        ResetWindowCommandsState();
        QString error;
        EXPECT_TRUE(demo::CreateDemoProgramFolder(dir.path(), &error)) << error.toStdString();
    }
    // The encoder is closed and the window destroyed before the global reset, so nothing still
    // holds the state being reset.
    ~WindowCommandsTest() override
    {
        devices::CloseMagEncoder();
        window.reset();
        ResetWindowCommandsState();
    }

    bool startWindow()
    {
        window = std::make_unique<MainWindow>();
        return window->start(QString());
    }
    // Valid only after startWindow has succeeded; it dereferences the window's connection.
    database::DbConnection &db() { return *window->cards().connection(); }
    int rows(const QString &sql, const QVariantList &values = {})
    {
        return test::CountRows(db(), sql, values);
    }
    // Counts the rows of the list's model, i.e. the cards the last search shows, not the cards in
    // the table.
    int listed() const { return window->cardList().ui().DBGrid1->model()->rowCount(); }
    QString projectFolder() const { return dir.filePath("Project/Demo/"); }
    // The ini file is read as Latin-1 bytes, so comparisons are on its exact text.
    QString settingsIni() const { return QString::fromLatin1(dir.read("Project/Demo/settings.ini")); }
    QString storedSetting(const QString &section, const QString &name)
    {
        QSqlQuery q(db().database());
        q.prepare("SELECT \"Value\" FROM \"Settings\" WHERE \"Section\" = ? AND \"Name\" = ?");
        q.addBindValue(section);
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toString() : QString("<none>");
    }

    test::TempDir dir;
    // Declared after dir so its path exists when the guard is made; members are destroyed in
    // reverse order, so the guard ends while the folder still exists.
    test::ProgramFolderGuard folder{dir.path()};
    ScriptedMessages messages;
    std::unique_ptr<MainWindow> window;
    FakeExchange fake;
};

TEST_F(WindowCommandsTest, ImportSettingsKeepThePasswordEncipheredAndStillReadAnOldPlainOne)
{
    ASSERT_TRUE(startWindow());
    database::SettingsStore store(db());
    const QString text = "Database=C:\\kunder.mdb\r\nDataType=1\r\nPassword=hemligt\r\nTable=Kunder\r\n";
    ASSERT_TRUE(SaveImportSettings(store, text));
    const QString stored = storedSetting("Import data", "Password");
    // The stored password carries the "Encrypted.Hex:" prefix and none of the clear text.
    EXPECT_TRUE(stored.startsWith("Encrypted.Hex:")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("hemligt"));
    // All twelve names are written, the empty ones too.
    EXPECT_EQ(rows("SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"), 12);
    EXPECT_EQ(storedSetting("Import data", "SQL"), "");
    // Loading deciphers the password, giving back exactly the text that was saved.
    EXPECT_EQ(LoadImportSettings(store), text);

    // A row written in clear by an older program is read as it is.
    ASSERT_TRUE(store.SetSetting("Import data", "Password", "gammalt"));
    EXPECT_EQ(LoadImportSettings(store),
              "Database=C:\\kunder.mdb\r\nDataType=1\r\nPassword=gammalt\r\nTable=Kunder\r\n");
}

TEST_F(WindowCommandsTest, APasswordThatCannotBeEncipheredIsRefusedAndNothingIsStored)
{
    ASSERT_TRUE(startWindow());
    database::SettingsStore store(db());
    const int shownBefore = int(messages.shown().size());
    // The password holds a character outside what the encipherment accepts; the save fails and
    // shows a message.
    EXPECT_FALSE(SaveImportSettings(store, QString("Database=x\r\nPassword=") + QChar(0x4E2D) + "x"));
    EXPECT_GT(int(messages.shown().size()), shownBefore);
    // Zero rows means none of the other names are written either: the whole save is refused, not
    // only the password.
    EXPECT_EQ(rows("SELECT 1 FROM \"Settings\" WHERE \"Section\" = 'Import data'"), 0);
}

TEST_F(WindowCommandsTest, EmptyingTheDatabaseKeepsOtherNotesAndTheWizardsRowsAreImported)
{
    ASSERT_TRUE(startWindow());
    SetExchangeServices(&fake);
    // Notes of types 0, 1 and 5; emptying the database is expected to remove types 0 and 1 and
    // keep type 5.
    test::Exec(db(), "INSERT INTO \"Notes\" (\"NoteType\", \"ID\", \"Data\") VALUES (0, 1, 'kort'), "
                     "(1, 1, 'person'), (5, 1, 'annat')");
    ASSERT_GT(rows("SELECT 1 FROM \"Data\""), 0);
    ASSERT_GT(rows("SELECT 1 FROM \"Images\""), 0);
    database::SettingsStore store(db());
    // The stored Table setting is what the wizard is handed, as checked below.
    ASSERT_TRUE(store.SetSetting("Import data", "Table", "Kunder"));

    // The source: two persons in a file of their own.
    QSqlDatabase source = QSqlDatabase::addDatabase("QSQLITE", "import-source");
    source.setDatabaseName(dir.filePath("source.sqlite"));
    ASSERT_TRUE(source.open());
    {
        QSqlQuery q(source);
        ASSERT_TRUE(q.exec("CREATE TABLE Kunder (Namn TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO Kunder VALUES ('Ny Ett'), ('Ny Två')"));
        fake.source = std::make_unique<QSqlQuery>(source);
        // Executed before it is handed over, so the import reads the two rows from the start in
        // name order.
        ASSERT_TRUE(fake.source->exec("SELECT Namn FROM Kunder ORDER BY Namn"));
    }
    fake.wizardResult.settingsText = "Table=Kunder\r\nSQL=select Namn from Kunder";
    fake.wizardResult.fieldDefinitions = "ClientName={Namn}";
    fake.wizardResult.importData = true;
    // Both flags set: the existing cards, images and card and person notes are deleted, then the
    // two source rows are imported with Namn mapped to ClientName.
    fake.wizardResult.emptyDatabase = true;

    window->importCommands().miImportDataClick();
    // The wizard gets the stored settings, not the text it returns.
    EXPECT_EQ(fake.settingsGiven, "Table=Kunder\r\n");
    EXPECT_TRUE(fake.markedFromWindow);
    EXPECT_TRUE(fake.targets.contains("NotesPerson=Kund")) << fake.targets.toStdString();
    EXPECT_TRUE(fake.targets.contains("PersonID="));
    EXPECT_FALSE(fake.targets.contains("ExtSync="));
    // The wizard is freed once after the import has run.
    EXPECT_EQ(fake.freed, 1);
    EXPECT_EQ(rows("SELECT 1 FROM \"Images\""), 0);
    EXPECT_EQ(rows("SELECT 1 FROM \"Notes\" WHERE \"NoteType\" IN (0, 1)"), 0);
    EXPECT_EQ(rows("SELECT 1 FROM \"Notes\" WHERE \"NoteType\" = 5"), 1);
    EXPECT_EQ(rows("SELECT 1 FROM \"Data\""), 2);
    EXPECT_EQ(rows("SELECT 1 FROM \"Data\" WHERE \"ClientName\" = 'Ny Två'"), 1);
    // The list shows the two imported cards, so a new search followed the import.
    EXPECT_EQ(listed(), 2);
    // The SQL the wizard returned is stored for the next import.
    EXPECT_EQ(storedSetting("Import data", "SQL"), "select Namn from Kunder");
    // The query and the handle are dropped before removeDatabase, since Qt warns when a connection
    // is removed while still in use.
    fake.source.reset();
    source.close();
    source = QSqlDatabase();
    QSqlDatabase::removeDatabase("import-source");
}

TEST_F(WindowCommandsTest, AConnectionThatCannotBeOpenedFallsBackAndLeavesSettingsIniAlone)
{
    ASSERT_TRUE(startWindow());
    const QString before = settingsIni();
    const QString oldName = window->cards().databaseName;
    int offered = 0;
    ConnectionChangeSteps steps;
    // Counts how often missing tables are offered; returning true lets the change go on to open
    // the target.
    steps.createMissingTables = [&offered](const ConnectionValues &) { return ++offered > 0; };
    steps.storeSettings = [this] { return window->writeDatabaseSettings(); };
    // Port 1 on the loopback address is expected to refuse, so opening the new database fails.
    const QString failing = "PgServer=127.0.0.1:1;PgDatabase=kort;";
    // The argument is the connection text, user, password and a flag, separated by tabs.
    EXPECT_EQ(ChangeDatabaseConnection(window->cards(), failing + "\tanna\tlosen\t0", steps),
              ConnectionChange::FellBack);
    EXPECT_EQ(offered, 1);
    // The message names the connection text that failed.
    EXPECT_EQ(messages.lastText(), "Misslyckades att öppna databas " + failing);
    EXPECT_TRUE(window->cards().isOpen());
    EXPECT_EQ(window->cards().databaseName, oldName);
    // After falling back, the old database is open again but the user id from the failed attempt
    // is cleared.
    EXPECT_EQ(window->cards().databaseUserId, "");
    EXPECT_EQ(settingsIni(), before);

    // Cancel changes nothing; a database that opens is stored.
    EXPECT_EQ(ChangeDatabaseConnection(window->cards(), QString(), steps), ConnectionChange::Unchanged);
    const QString copy = dir.filePath("kopia.sqlite");
    // The copy gets the current database's tables but no rows, as the last check shows.
    ASSERT_TRUE(database::CreateEmptyDatabase(copy, db()));
    EXPECT_EQ(ChangeDatabaseConnection(window->cards(), copy + "\t\t\t0", steps), ConnectionChange::Changed);
    EXPECT_EQ(window->cards().databaseName, copy);
    EXPECT_TRUE(window->cards().isOpen());
    // Only a connection that opened is written to settings.ini.
    EXPECT_TRUE(settingsIni().contains("kopia.sqlite")) << settingsIni().toStdString();
    EXPECT_EQ(rows("SELECT 1 FROM \"Data\""), 0);
}

TEST_F(WindowCommandsTest, PackingShowsTheStatusTextsAndLeavesTheListFilled)
{
    ASSERT_TRUE(startWindow());
    const int before = listed();
    ASSERT_GT(before, 0);
    window->optionCommands().miDataClick();
    EXPECT_TRUE(window->ui.miPackDB->isVisible());
    EXPECT_TRUE(window->ui.miPackDB->isEnabled());

    // Every status the window shows while it packs, as it asks to be painted.
    struct StatusWatch : QObject
    {
        QStringList seen;
        // Records the status on each paint or update request, skipping empty texts and repeats of
        // the last one, so each phase appears once.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
                if (database::StatusWindow *w = database::CurrentStatusWindow())
                    if (!w->status().isEmpty() && (seen.isEmpty() || seen.back() != w->status()))
                        seen << w->status();
            return false;
        }
    } watch;
    // Installed only around the trigger, so only statuses shown during the packing are recorded.
    qApp->installEventFilter(&watch);
    window->ui.miPackDB->trigger();
    qApp->removeEventFilter(&watch);
    // The status texts end with a space and the database's name.
    const QString name = " " + db().details().databaseName;
    EXPECT_EQ(watch.seen,
              QStringList({"Stänger databas" + name, "Packar databas" + name, "Öppnar databas..."}));
    // The status window is gone once packing ends, and the list is refilled with the same number
    // of cards.
    EXPECT_EQ(database::CurrentStatusWindow(), nullptr);
    EXPECT_EQ(listed(), before);
}

TEST_F(WindowCommandsTest, ReplacingReportsHowManyRowsChanged)
{
    ASSERT_TRUE(startWindow());
    // The three lowest CardIDs get 'tre' and the highest gets 'en', so the cases below change 3, 1
    // and 0 rows.
    test::Exec(
        db(),
        "UPDATE \"Data\" SET \"ClientName\" = 'tre' WHERE \"CardID\" IN (SELECT \"CardID\" FROM \"Data\" "
        "ORDER BY \"CardID\" LIMIT 3)");
    test::Exec(db(), "UPDATE \"Data\" SET \"ClientName\" = 'en' WHERE \"CardID\" = (SELECT MAX(\"CardID\") "
                     "FROM \"Data\")");
    struct Case
    {
        const char *from;
        const char *to;
        QString result;
    };
    const Case cases[] = {
        {"tre", "TRE", "3 poster har ändrats."},
        {"en", "EN", "1 post har ändrats."},
        {"ingen", "x", "0 poster har ändrats."},
    };
    for (const Case &c : cases) {
        // The whole-value flag on and the partial flag off, which selects the "När värdet..."
        // question.
        test::AnswerReplaceDialog(QStringLiteral("ClientName"), c.from, c.to, true, false);
        // Answers the question, so the replacement runs.
        messages.answer(IdOk);
        const std::size_t shownBefore = messages.shown().size();
        window->toolCommands().miReplaceClick();
        // Exactly two messages per run: the question, then the count.
        ASSERT_EQ(messages.shown().size(), shownBefore + 2) << c.from;
        EXPECT_EQ(messages.shown()[shownBefore].title, "Ersätt");
        EXPECT_TRUE(messages.shown()[shownBefore].text.startsWith("När värdet i fältet "))
            << messages.shown()[shownBefore].text.toStdString();
        EXPECT_EQ(messages.lastText(), c.result) << c.from;
    }
    EXPECT_EQ(rows("SELECT 1 FROM \"Data\" WHERE \"ClientName\" = 'TRE'"), 3);
    EXPECT_EQ(rows("SELECT 1 FROM \"Data\" WHERE \"ClientName\" = 'EN'"), 1);
}

// Row by row (only the matching part replaced), a row the column cannot
// hold is refused and a row the exact-case replacement leaves as it was is
// not changed: neither is counted as changed.
TEST_F(WindowCommandsTest, ReplacingRowByRowCountsOnlyTheRowsItChanged)
{
    ASSERT_TRUE(startWindow());
    const QString fits(100, QLatin1Char('y')); // the column holds 100 characters
    const QString tooLong(101, QLatin1Char('y'));
    struct Case
    {
        const char *what;
        QStringList names; // ClientName of the first cards
        QString from;
        QString to;
        QStringList shown; // after the question
        QStringList stored;
    };
    // In the second case "x" becomes 100 characters and fits, but "xy" would become 101 characters
    // and is refused, so one row changes and one is refused.
    const Case cases[] = {
        {"both rows refused",
         {"tvåa", "tvåa"},
         "tvåa",
         tooLong,
         {"2 rader kunde inte ändras.", "0 poster har ändrats."},
         {"tvåa", "tvåa"}},
        {"one row refused",
         {"x", "xy"},
         "x",
         fits,
         {"1 rader kunde inte ändras.", "1 post har ändrats."},
         {fits, "xy"}},
        {"the exact case leaves it", {"ABC"}, "abc", "q", {"0 poster har ändrats."}, {"ABC"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting every row first makes the rows outside the case recognisable afterwards.
        test::Exec(db(), "UPDATE \"Data\" SET \"ClientName\" = 'annan'");
        for (int i = 0; i < c.names.size(); ++i)
            test::Exec(db(), "UPDATE \"Data\" SET \"ClientName\" = ? WHERE \"CardID\" = ?",
                       {c.names[i], i + 1});
        // The partial flag on, which selects the "Om fältet..." question.
        test::AnswerReplaceDialog(QStringLiteral("ClientName"), c.from, c.to, false, true);
        messages.answer(IdOk);
        const std::size_t shownBefore = messages.shown().size();
        window->toolCommands().miReplaceClick();
        ASSERT_GT(messages.shown().size(), shownBefore);
        EXPECT_TRUE(messages.shown()[shownBefore].text.startsWith("Om fältet "))
            << messages.shown()[shownBefore].text.toStdString();
        QStringList shown;
        for (std::size_t i = shownBefore + 1; i < messages.shown().size(); ++i)
            shown << messages.shown()[i].text.section("\r\n", 0, 0);
        EXPECT_EQ(shown, c.shown);
        QStringList stored;
        for (int i = 0; i < c.names.size(); ++i) {
            QSqlQuery q(db().database());
            q.prepare("SELECT \"ClientName\" FROM \"Data\" WHERE \"CardID\" = ?");
            q.addBindValue(i + 1);
            stored << (q.exec() && q.next() ? q.value(0).toString() : QString("<none>"));
        }
        EXPECT_EQ(stored, c.stored);
        // Every row not named in the case keeps 'annan', so no other row was touched.
        EXPECT_EQ(rows("SELECT 1 FROM \"Data\" WHERE \"ClientName\" = 'annan'"),
                  demo::kDemoCards - int(c.names.size()));
    }
}

TEST_F(WindowCommandsTest, TheReportMenuListsTheReportFilesAboveTheManager)
{
    dir.write("Project/Demo/Report/Lista.rep", "x");
    dir.write("Project/Demo/Report/Fil.rep", "x");
    dir.write("Project/Demo/Report/Adresser.rep", "x");
    // The .txt file is written to show that only .rep files become menu items.
    dir.write("Project/Demo/Report/inte.txt", "x");
    ASSERT_TRUE(startWindow());
    SetExchangeServices(&fake);
    window->settings().project.common.ReportDirectory = projectFolder() + "Report/";
    window->toolCommands().BuildReportMenu();
    // Building twice must give the same items, not two sets of them.
    window->toolCommands().BuildReportMenu(); // a second build replaces the items
    QStringList captions;
    QList<int> images;
    for (QAction *item : window->ui.pmReport->actions()) {
        captions << (item->isSeparator() ? "-" : item->text());
        images << item->property("imageIndex").toInt();
    }
    // "Kortlista" is the demo's own report.
    EXPECT_EQ(captions, QStringList({"Adresser", "Fil", "Kortlista", "Lista", "-", "Rapporthanterare"}));
    // "Fil" is the one name the fake gives output kind 1, and only it gets image 25; the other
    // reports get 24.
    EXPECT_EQ(images.mid(0, 4), QList<int>({24, 25, 24, 24}));
    // The fake's default starts empty and ends as the first report listed.
    EXPECT_EQ(fake.defaultReport, "Adresser");
}

TEST_F(WindowCommandsTest, TheApplicationImportSettingsShowOrHideTheButtonAndAreWritten)
{
    ASSERT_TRUE(startWindow());
    SetExchangeServices(&fake);
    // With no permit import set up, the import button starts hidden.
    ASSERT_TRUE(window->ui.btImport->isHidden());
    fake.permitSettings.enabled = true;
    fake.permitSettings.type = "Dir";
    fake.permitSettings.directory = projectFolder() + "Ansokningar/";
    fake.permitSettings.fieldDelimiter = "Semi";
    fake.permitSettings.fieldNamesIncluded = true;
    window->ui.miImportApplications->trigger();
    EXPECT_FALSE(window->ui.btImport->isHidden());
    EXPECT_FALSE(window->ui.btImportSep->isHidden());
    EXPECT_TRUE(window->settings().project.permitImport.enabled);
    database::SettingsStore store(db());
    EXPECT_EQ(store.GetSystemValue("Import permit"), "1");
    // The folder is stored relative to the project folder, with backslashes.
    EXPECT_EQ(store.GetSystemValue("Import permit directory"), "\\Ansokningar\\");
    EXPECT_EQ(store.GetSystemValue("Import permit field delimiter"), "Semi");
    EXPECT_EQ(store.GetSystemValue("Import permit field names included"), "1");

    fake.permitSettings.enabled = false;
    // Calls the handler directly rather than through the action; it has the same effect on the
    // button and the stored value.
    window->maintenanceCommands().miImportApplicationsClick();
    EXPECT_TRUE(window->ui.btImport->isHidden());
    EXPECT_TRUE(window->ui.btImportSep->isHidden());
    EXPECT_EQ(store.GetSystemValue("Import permit"), "0");
}

TEST_F(WindowCommandsTest, DeliveredTodayStoresTheDateOnThePersonsCard)
{
    ASSERT_TRUE(startWindow());
    auto &cards = window->cards().personCards();
    ASSERT_GT(cards.rowCount(), 0);
    // The card used is the first card in the person card model.
    const qint64 cardId = cards.record(0).value("CardID").toLongLong();
    QAction *now = window->findChild<QAction *>("miDeliveredNow");
    ASSERT_NE(now, nullptr);
    now->trigger();
    database::RowBuffer card(db());
    ASSERT_TRUE(card.open(cardId));
    EXPECT_EQ(card.value("Delivered").toDate(), QDate::currentDate())
        << card.value("Delivered").toString().toStdString();
    // Delivery is stored without the list losing or gaining cards.
    EXPECT_EQ(listed(), demo::kDemoCards);
}

// Beside another workstation's write lock the card is not written, and the
// message says what failed before the lock's words.
TEST_F(WindowCommandsTest, DeliveredTodayBesideALockSaysWhatFailedThenTheLockWords)
{
    ASSERT_TRUE(startWindow());
    auto &cards = window->cards().personCards();
    ASSERT_GT(cards.rowCount(), 0);
    const qint64 cardId = cards.record(0).value("CardID").toLongLong();
    QString error;
    // A second connection to the same database, to hold the lock from outside the window.
    const auto other = database::DbConnection::Open(db().details(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the window's write has to wait for it.
    test::Exec(*other, "BEGIN IMMEDIATE");
    {
        // Scoped so that only the delivery trigger waits 200 ms instead of the normal lock wait.
        database::ShortLockWait brief(db(), 200);
        window->findChild<QAction *>("miDeliveredNow")->trigger();
    }
    // Released before the card is read back, so the read is not blocked.
    test::Exec(*other, "ROLLBACK");
    // The lock's words come from LockWaitText with the same 200 ms, after a blank line.
    EXPECT_EQ(messages.lastText(), "Kortet kunde inte anges som levererat.\r\n\r\n" + database::LockWaitText(200));
    database::RowBuffer card(db());
    ASSERT_TRUE(card.open(cardId));
    EXPECT_TRUE(card.value("Delivered").isNull()) << card.value("Delivered").toString().toStdString();
}

TEST_F(WindowCommandsTest, SynchronisingWithNoFieldTickedSaysSoAndChangesNothing)
{
    ASSERT_TRUE(startWindow());
    const int persons = rows("SELECT DISTINCT \"PersonID\" FROM \"Data\"");
    // Unticks every field of the find-person dialog, then accepts any dialog that opens.
    test::OnNextModal([](QDialog *dialog) {
        auto *find = qobject_cast<FindPersonDialog *>(dialog);
        if (find)
            for (int i = 0; i < find->fieldList()->count(); ++i)
                find->fieldList()->item(i)->setCheckState(Qt::Unchecked);
        dialog->accept();
    });
    window->maintenanceCommands().miSynchronizePersonsClick();
    EXPECT_EQ(messages.lastText(), "Minst ett kontrollfält måste väljas. Ingen synkronisering gjord.");
    // The number of distinct persons is unchanged, so no synchronisation took place.
    EXPECT_EQ(rows("SELECT DISTINCT \"PersonID\" FROM \"Data\""), persons);
    // The person word stays "kund", so the run did not change it.
    EXPECT_EQ(PersonWord(), "kund");
}

// -- The stripe commands against an encoder at the far end of a pseudo-terminal.

const QStringList kGenericEncoder{"Type=Generic", "Stx=#2",   "Etx=#3",     "OK=OK",      "Write=W",
                                  "Read=R",       "Reset=X",  "WriteID1=A", "WriteID2=B", "WriteID3=C",
                                  "WriteStop=Z",  "Start=#2", "Stop=#13",   "StartID1=%", "StopID1=?",
                                  "StartID=;",    "StopID=?"};

class StripeCommandsTest : public WindowCommandsTest
{
protected:
    void SetUp() override
    {
        // Without a pseudo-terminal none of the stripe tests can run.
        ASSERT_TRUE(device.isValid());
        // The encoder file is written in the ANSI encoding with CRLF line ends.
        dir.write("Encoder/Generic.ifc", ToAnsi(kGenericEncoder.join("\r\n")));
        // The serial port COM3 is mapped to the pty's slave side, matching the port 3 that
        // chooseEncoder selects.
        IniFile(GetDefaultIniFileName()).writeString("Serial", "COM3", device.slavePath());
    }
    // The demo card's layout with a second track.
    void giveTheLayoutAStripe()
    {
        // The first line's mt2 entry gives track two the text 1234567890, as the assertion after
        // the start checks.
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            dir.filePath("Project/Demo/Layout/Kort.kvb"),
            {"typcsz\twid86\thei54\tmt21234567890\t",
             "typftx\ttop3\tlft4\twid60\thei7\tdatVANTIX DEMO\tfnmDejaVu Sans\tfsz11\t"}));
    }
    void chooseEncoder()
    {
        window->settings().workstation.coder = {"Generic", 3};
        // Marks the port as closed, so the next command has to open it.
        devices::EncoderTerminalOpen = false;
    }

    PtyDevice device;
};

TEST_F(StripeCommandsTest, EncodingWritesTheShownCardsTracksAndTheReadShowsThem)
{
    giveTheLayoutAStripe();
    ASSERT_TRUE(startWindow());
    ASSERT_EQ(window->cardView().magTrackTexts()[1], "1234567890");
    chooseEncoder();
    // Built from the encoder file: Stx, the Write command, the track-two marker, the text,
    // WriteStop and Etx.
    const QByteArray written("\x02WB1234567890Z\x03");
    // The pty answers OK only after receiving exactly these bytes.
    device.reply(written, {"\x02OK\x03"});
    window->deviceCommands().miMagEncodeClick();
    EXPECT_EQ(device.received(), written);
    EXPECT_TRUE(devices::EncoderTerminalOpen); // the port stays open

    // The answer arrives in two chunks, so the read must join them until the Stop character.
    device.reply("\x02R\x03", {"\x02OK\x03%A", "B?;123?\r"});
    window->deviceCommands().miMagReadClick();
    EXPECT_EQ(messages.lastText(), "Spår 1: AB\r\nSpår 2: 123\r\nSpår 3: 123");
}

TEST_F(StripeCommandsTest, AReadThatGetsNoAnswerInTimeIsAFailure)
{
    ASSERT_TRUE(startWindow());
    chooseEncoder();
    // A clock that advances on its own, so the wait for an answer that never comes runs out
    // without real waiting.
    const devices::ScopedWaitClock fast(devices::testing::SteppingClock{5000});
    window->deviceCommands().miMagReadClick();
    EXPECT_EQ(messages.lastText(), "Misslyckades att läsa kort.");
}

// With no card listed, the commands on the selected card say so in a
// sentence: "Ange markerad post som levererad idag" and the encoding.
TEST_F(StripeCommandsTest, WithNoCardListedTheSelectedCardsCommandsSaySo)
{
    ASSERT_TRUE(startWindow());
    chooseEncoder();
    // Deleting every card and then searching leaves the list empty.
    test::Exec(db(), "DELETE FROM \"Data\"");
    window->btGetClick();
    ASSERT_EQ(listed(), 0);
    const struct
    {
        const char *command;
        std::function<void()> run;
    } commands[] = {
        {"delivered today", [this] { window->findChild<QAction *>("miDeliveredNow")->trigger(); }},
        {"encode", [this] { window->deviceCommands().miMagEncodeClick(); }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        const std::size_t before = messages.shown().size();
        c.run();
        // Each command shows one message and nothing else.
        ASSERT_EQ(messages.shown().size(), before + 1);
        EXPECT_EQ(messages.lastText(), "Inget kort är markerat.");
    }
    // Neither command sent anything to the encoder.
    EXPECT_TRUE(device.received().isEmpty());
}

TEST_F(StripeCommandsTest, ACardWithoutStripeTextsOpensNoPortAndAMissingEncoderIsTold)
{
    ASSERT_TRUE(startWindow());
    chooseEncoder();
    // The demo's own layout has no stripe text, so encoding stops before opening the port.
    window->deviceCommands().miMagEncodeClick();
    EXPECT_EQ(messages.lastText(), "Det markerade kortet innehåller ingen magnetinformation");
    EXPECT_FALSE(devices::EncoderTerminalOpen);
    EXPECT_TRUE(device.received().isEmpty());

    // An interface with no encoder file; the reset cannot open the port.
    window->settings().workstation.coder = {"Saknas", 3};
    window->deviceCommands().miMagResetClick();
    EXPECT_EQ(messages.lastText(), "Kunde inte öppna comport");
    EXPECT_FALSE(devices::EncoderTerminalOpen); // tried again next time
}

} // namespace
} // namespace vantix::app

namespace vantix::app {
namespace {

// A card added behind the list's back shows only after a new search.
void AddCardUnseen(database::DbConnection &db)
{
    // The new card gets a new person id, one above the highest, and stays out of the list until
    // the next search.
    test::Exec(db, "INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"Status\", \"Layout\") "
                   "SELECT MAX(\"PersonID\") + 1, 'Osynlig', 1, 'Kort' FROM \"Data\"");
}

TEST_F(WindowCommandsTest, TheCommonSettingsSearchAgainOnlyWhenDeliveryOrInvoicingChanged)
{
    ASSERT_TRUE(startWindow());
    ASSERT_TRUE(window->ui.btDelivery->isHidden());
    const int before = listed();
    // Schedules an answer for the next modal dialog: the layout folder is set when given, the
    // named box is ticked or unticked, and any dialog is accepted.
    const auto edit = [](const char *box, bool ticked, const QString &layoutFolder) {
        test::OnNextModal([=](QDialog *dialog) {
            if (auto *settings = qobject_cast<CommonSettingsDialog *>(dialog)) {
                if (!layoutFolder.isEmpty())
                    settings->layoutFolderEdit()->setText(layoutFolder);
                if (box)
                    settings->findChild<QCheckBox *>(box)->setChecked(ticked);
            }
            dialog->accept();
        });
    };
    AddCardUnseen(db());
    const QString layouts = projectFolder() + "Layouter/";
    // Changing only the layout folder triggers no new search, so the unseen card stays out of the
    // list.
    edit(nullptr, false, layouts);
    window->optionCommands().miCommonSettingsClick();
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(window->settings().project.common.LayoutDirectory, layouts);
    // Stored relative to the project folder, with backslashes.
    EXPECT_EQ(database::SettingsStore(db()).GetSystemValue("Layout directory"), "\\Layouter\\");

    // Ticking delivery searches again, so the unseen card appears, and it makes Delivered a
    // visible field while Invoiced stays hidden.
    edit("ckDelivery", true, {});
    window->optionCommands().miCommonSettingsClick();
    EXPECT_FALSE(window->ui.btDelivery->isHidden());
    EXPECT_FALSE(window->ui.btDeliverySep->isHidden());
    EXPECT_TRUE(window->ui.btInvoice->isHidden());
    EXPECT_EQ(listed(), before + 1);
    EXPECT_EQ(database::SettingsStore(db()).GetSystemValue("Delivery"), "1");
    EXPECT_LT(IndexOfItem("Delivered", window->cards().fields().systemHiddenFields), 0);
    EXPECT_GE(IndexOfItem("Invoiced", window->cards().fields().systemHiddenFields), 0);

    // "Sök automatiskt" works from the moment the dialog closes.
    for (const bool automatic : {true, false}) {
        edit("cbAutoSearch", automatic, {});
        window->optionCommands().miCommonSettingsClick();
        // Auto search follows the box as soon as the dialog closes, both on and off.
        EXPECT_EQ(window->cardList().autoSearch().enabled, automatic);
    }
}

TEST_F(WindowCommandsTest, APostgreSqlConnectionIsTakenAndPackingIsNotOfferedThere)
{
    test::TestDatabase server(test::Engine::PostgreSql);
    // Skipped when no PostgreSQL test server is available.
    if (!server.skipReason().isEmpty())
        GTEST_SKIP() << server.skipReason().toStdString();
    ASSERT_TRUE(startWindow());
    ConnectionChangeSteps steps;
    steps.createMissingTables = [this](const ConnectionValues &chosen) {
        // Opens the target with the chosen values and creates, without asking and without data,
        // every table it lacks.
        auto target = database::DbConnection::Open(
            database::BuildConnectionSpec(chosen.name, chosen.user, chosen.password), nullptr);
        // The tables are made without asking: every one the target lacks.
        return target && database::CreateMissingTablesOn(
                             db(), *target, [](database::CreateTablesChoice &choice, const QString &) {
                                 choice.direct = true;
                                 choice.includeData = false;
                                 return true;
                             });
    };
    steps.storeSettings = [this] { return window->writeDatabaseSettings(); };
    ASSERT_EQ(ChangeDatabaseConnection(window->cards(),
                                       server.setting + "\t" + server.user + "\t" + server.password + "\t0",
                                       steps),
              ConnectionChange::Changed)
        << messages.lastText().toStdString();
    EXPECT_EQ(db().dialect().kind(), database::DialectKind::PostgreSql);
    EXPECT_TRUE(settingsIni().contains("PgServer=")) << settingsIni().toStdString();
    window->optionCommands().miDataClick();
    // Packing is not offered on PostgreSQL, and compacting there returns false.
    EXPECT_FALSE(window->ui.miPackDB->isVisible());
    EXPECT_FALSE(database::CompactDatabase(window->cards()));
}

} // namespace
} // namespace vantix::app

namespace vantix::app {
namespace {

// The demo logs in as the system user, so logging in again needs no dialog.
TEST_F(WindowCommandsTest, LoggingOutAndInAgainShowsTheWindowWithANewSearch)
{
    ASSERT_TRUE(startWindow());
    // Shown first, so the check below confirms the window is visible again after logging in.
    window->show();
    const int before = listed();
    AddCardUnseen(db());
    window->ui.miLogout->trigger();
    EXPECT_TRUE(window->isVisible());
    // Logging back in ran a new search, which picks up the unseen card.
    EXPECT_EQ(listed(), before + 1);
    EXPECT_TRUE(window->windowTitle().endsWith(window->loginLine())) << window->windowTitle().toStdString();
    // The title ends with the login line, which names the logged-in user.
    EXPECT_TRUE(window->loginLine().contains(LoggedInUser()));
}

} // namespace
} // namespace vantix::app

namespace vantix::app {
namespace {

TEST_F(StripeCommandsTest, ChoosingAnEncoderShowsTheButtonAndStoresTheChoice)
{
    ASSERT_TRUE(startWindow());
    ASSERT_TRUE(window->ui.btMag->isHidden());
    // Set to open first, so the check below shows that choosing an encoder closes the port.
    devices::EncoderTerminalOpen = true;
    test::OnNextModal([](QDialog *dialog) {
        if (auto *choice = dynamic_cast<devices::TfrmTerminal *>(dialog)) {
            choice->interfaceBox()->setCurrentIndex(choice->interfaceBox()->findText("Generic"));
            // The port index chosen here is stored as a port number above 1.
            choice->portBox()->setCurrentIndex(2);
        }
        dialog->accept();
    });
    window->ui.miCoder->trigger();
    EXPECT_EQ(window->settings().workstation.coder.magEncoderName, "Generic");
    EXPECT_FALSE(window->ui.btMag->isHidden());
    EXPECT_FALSE(window->ui.btMagSep->isHidden());
    EXPECT_FALSE(devices::EncoderTerminalOpen);
    // The choice is stored in the Settings table as well as in the workstation settings.
    EXPECT_EQ(storedSetting("Coder", "Magnetic encoder"), "Generic");
    EXPECT_EQ(storedSetting("Coder", "Magnetic encoder port"),
              QString::number(window->settings().workstation.coder.magEncoderPort));
    EXPECT_GT(window->settings().workstation.coder.magEncoderPort, 1);
}

} // namespace
} // namespace vantix::app

namespace vantix::app {
namespace {

TEST_F(WindowCommandsTest, TheReaderSetupOffersTheStatusNamesAndStoresItsChoice)
{
    ASSERT_TRUE(startWindow());
    QStringList statusNames;
    test::OnNextModal([&statusNames](QDialog *dialog) {
        if (auto *reader = dynamic_cast<devices::TdlgReader *>(dialog)) {
            reader->writeCheck()->setChecked(true);
            QComboBox *fields = reader->writeBox();
            // Walks from last to first, so among several matching items the one with the lowest
            // index is left selected.
            for (int i = fields->count() - 1; i >= 0; --i)
                if (fields->itemData(i).toString() == "Status" || fields->itemText(i) == "Status" ||
                    fields->itemText(i).startsWith("Status "))
                    fields->setCurrentIndex(i);
            for (int i = 0; i < reader->statusBox()->count(); ++i)
                statusNames << reader->statusBox()->itemText(i);
        }
        dialog->accept();
    });
    window->ui.miReader->trigger();
    // The status box offers the status names, "Utskrivet" among them.
    EXPECT_TRUE(statusNames.contains("Utskrivet")) << statusNames.join('|').toStdString();
    EXPECT_EQ(storedSetting("Reader", "Write field"), window->settings().workstation.reader.writeField);
    EXPECT_EQ(window->settings().workstation.reader.writeField, "Status");
}

} // namespace
} // namespace vantix::app

namespace vantix::app {
namespace {

TEST_F(WindowCommandsTest, DeliveryAndApplicationImportSearchAgainAndTheLogAndInvoicingAreShown)
{
    ASSERT_TRUE(startWindow());
    SetExchangeServices(&fake);
    int expected = listed();
    QAction *deliver = window->findChild<QAction *>("miDeliver");
    ASSERT_NE(deliver, nullptr);
    AddCardUnseen(db());
    // Delivery searches again, so the card added just before it shows.
    deliver->trigger();
    EXPECT_EQ(listed(), ++expected);
    AddCardUnseen(db());
    // Importing applications also searches again, adding one more listed card.
    window->maintenanceCommands().btImportClick();
    EXPECT_EQ(listed(), ++expected);

    // The log is shown through the exchange services, which count each showing.
    window->ui.miViewLog->trigger();
    EXPECT_EQ(fake.logsShown, 1);
    window->maintenanceCommands().btInvoiceClick();
    EXPECT_EQ(fake.invoicesShown, 1);
    // Invoicing is given the window's own card database.
    EXPECT_EQ(fake.invoicingCards, &window->cards());
}

} // namespace
} // namespace vantix::app
