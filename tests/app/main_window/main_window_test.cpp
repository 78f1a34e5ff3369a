/*
 * Drives the main window end to end against a freshly made demo program folder: each test builds a
 * MainWindow, starts it with an optional command line, and checks what the start leaves in the
 * window, the project's settings.ini, the program INI file, the card database and the program-wide
 * hooks the lower folders read. The fixture resets program-wide state before the folder is made
 * and again after the window is gone, so no test sees another's leftovers. Modal dialogs and
 * message boxes are answered by scripted helpers, which lets start paths that would otherwise wait
 * on a user run through. Derived fixtures add an SQLite file read over ODBC as an Access project,
 * and helpers for the event export layout and the Log table.
 */
#include "app/main_window/main_window.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"

#include "app/commands/card_events.h"
#include "app/commands/export_command_group.h"
#include "app/card_view_widgets.h"
#include "app/users/login_state.h"
#include "app/start/plugin_discovery.h"
#include "app/rights/rights.h"
#include "app/users/user_file.h"
#include "capture/devices/capture_backends.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "capture/image_files/image_file_folder.h"
#include "database/tables/access_conversion.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/fields/field_rule_dialog.h"
#include "database/fields/field_rules.h"
#include "database/images/image_export.h"
#include "database/main_window_services.h"
#include "database/print_engine_services.h"
#include "database/cards/record_operations.h"
#include "database/projects/settings_store.h"
#include "database/projects/settings_table_dialog.h"
#include "database/windows/status_window.h"
#include "demo/demo_project.h"
#include "devices/printer_chip/fargo_station.h"
#include "exchange/batch/card_batch.h"
#include "exchange/event_log/card_event_hook.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/permit_import/permit_import_run.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "foundation/text/property_string.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/controls/panel_controls.h"
#include "layout/elements/element_controls.h"
#include "printing/card_view/layout_controls.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/session_values.h"
#include "tests/common/program_folder_guard.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/status_window_showings.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QTreeWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace vantix::app {
namespace {

// Everything the program keeps for its run, back to a fresh start.
void ResetProgramState()
{
    // Uses the demo fixture's reset, so both fixtures clear the same program-wide state and tests
    // here do not depend on the order they run in.
    test::ResetDemoProgramState();
}

// The demo installation as the program folder, each test its own.
class MainWindowTest : public testing::Test
{
protected:
    MainWindowTest()
    {
        // The reset comes before the demo folder is made, so neither the folder creation nor the
        // later start sees state from an earlier test.
        ResetProgramState();
        QString error;
        // A failed creation is recorded with its error text through a non-fatal check, since a
        // constructor cannot use ASSERT; the test body still runs and fails on its own checks.
        created = demo::CreateDemoProgramFolder(dir.path(), &error);
        EXPECT_TRUE(created) << error.toStdString();
    }
    ~MainWindowTest() override
    {
        // The window is destroyed first, so its destructor runs while the hooks it installed are
        // still in place; the reset then clears whatever remains.
        window.reset();
        ResetProgramState();
    }

    // Replaces any earlier window. When start returns false the window object is kept, so tests
    // can still ask it whether the cards were opened or the start finished.
    bool startWindow(const QString &commandLine = {})
    {
        window = std::make_unique<MainWindow>();
        return window->start(commandLine);
    }
    // Ends with a slash to match projectPath() and the layout directory exactly in string
    // comparisons.
    QString projectFolder() const { return dir.filePath("Project/Demo/"); }
    // Read whole as Latin-1 so a test can compare the file before and after and show it was left
    // unchanged.
    QString settingsIni() const { return QString::fromLatin1(dir.read("Project/Demo/settings.ini")); }
    // Row count of the main grid's model, that is the cards currently listed after filters and
    // user rules.
    int listed() const { return window->cardList().ui().DBGrid1->model()->rowCount(); }
    // The window shown and active, as a user has it.
    void showActive()
    {
        // Key and focus tests need a window the window system has really activated, not just one
        // that was shown.
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    test::TempDir dir;
    // Declared after dir, so the guard is built from a folder that already exists and is released
    // before that folder is deleted.
    test::ProgramFolderGuard folder{dir.path()};
    // Answers the message boxes the program raises and records each one, read back through shown()
    // and lastText().
    ScriptedMessages messages;
    bool created = false;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, TheStartOpensTheProjectAndListsItsCards)
{
    // On failure the last message is printed, which is usually the one that stopped the start.
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    EXPECT_TRUE(window->windowTitle().startsWith("Vantix 1.08 - Demo - Demo AB (1234) Användare: "))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().contains(LoggedInUser()));
    EXPECT_EQ(listed(), demo::kDemoCards);
    EXPECT_EQ(window->projectPath(), projectFolder());
    EXPECT_EQ(printing::LayoutDirectory(), projectFolder() + "Layout/");
    // The status window shown during the start is closed again before start returns.
    EXPECT_EQ(database::CurrentStatusWindow(), nullptr);
    // The first card is shown with its layout and its person's photo.
    EXPECT_EQ(printing::DisplayedLayout(), "Kort");
    EXPECT_EQ(window->ui.statusPanels[1]->text(), "Kort");
    EXPECT_FALSE(window->cardView().ui().imFoto->picture().isEmpty());
    EXPECT_TRUE(window->ui.miViewLog->isVisible() == false);
    EXPECT_FALSE(window->ui.miManual->isVisible());
    // The choice of the only project is remembered in the program INI file.
    ResetIniState();
    EXPECT_EQ(ReadProgramIniSettings().currentProject, "Demo");
}

// The start shows the status window and goes on: no pass of the event
// loop is made for the window system to show it while the project opens.
TEST_F(MainWindowTest, TheStartWaitsForNoWindowSystemToShowTheStatusWindow)
{
    // Counts showings and event-loop passes from its construction on, so it must exist before the
    // start to catch the status window.
    const test::StatusWindowShowings showings;
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    EXPECT_EQ(showings.shown(), 1) << "the status window shown at the start";
    EXPECT_EQ(showings.passes(), 0) << "passes made to show the status window";
    EXPECT_EQ(database::CurrentStatusWindow(), nullptr);
}

TEST_F(MainWindowTest, TheLowerFoldersReachTheWindowThroughWhatItInstalled)
{
    ASSERT_TRUE(startWindow());
    // The window registers itself as the database layer's main window services during the start.
    EXPECT_EQ(database::GetMainWindowServices(), window.get());
    ASSERT_NE(printing::GetSessionValues(), nullptr);
    EXPECT_EQ(printing::SessionUser(), LoggedInUser());
    EXPECT_DOUBLE_EQ(printing::SessionProportionRatio(0), 0.75);
    ASSERT_NE(database::GetPrintEngineServices(), nullptr);
    EXPECT_EQ(database::GetPrintEngineServices()->LayoutDirectory(), printing::LayoutDirectory());

    // Fills the layout name list that PhotoLayoutNames returns; each name is followed by a tab, so
    // one layout gives "Kort\t".
    database::CollectLayoutNames(printing::LayoutDirectory());
    EXPECT_EQ(database::PhotoLayoutNames(), "Kort\t");

    // "Hämta" of the field rule dialog lists the column's values.
    database::PropertiesFieldName = "Group";
    database::FieldRuleDialog dialog(0);
    dialog.fill("Type=2\tComboType=1\t", "", "Grupp", 20);
    // If the fill left the fetch button disabled, choosing fixed values enables it; the assertion
    // after it checks that either path ends with the button enabled.
    if (!dialog.fetchButton()->isEnabled())
        dialog.fixedValuesChoice()->click();
    ASSERT_TRUE(dialog.fetchButton()->isEnabled());
    dialog.fetchButton()->click();
    // SkipEmptyParts drops the empty part after a trailing newline, so only real values are
    // counted.
    const QStringList values = dialog.listValuesEdit()->toPlainText().split('\n', Qt::SkipEmptyParts);
    QSqlQuery q(window->cards().connection()->database());
    // The expected count comes from the database itself, so the check holds whatever values the
    // demo cards carry.
    ASSERT_TRUE(q.exec("SELECT COUNT(DISTINCT \"Group\") FROM \"Data\""));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(values.size(), q.value(0).toInt()) << values.join('|').toStdString();
    EXPECT_EQ(database::GetFieldRuleHooks().maxValue("Field1"), "12");

    // Capture reaches the devices, re-adjusts stored pictures and starts its
    // file dialogs in the project.
    EXPECT_NE(capture::GetCaptureBackends(), nullptr);
    // MakeImageAdjuster is a callable; the cast tells whether the window has set one.
    EXPECT_TRUE(static_cast<bool>(database::MakeImageAdjuster));
    // With no image file chosen, the capture file dialogs start in the project folder.
    capture::ResetChosenImageFile();
    EXPECT_EQ(capture::ImageFileStartFolder(), window->projectPath());
    // Batch work and the application import act on this project's cards,
    // and print-all's events go through the window.
    EXPECT_EQ(exchange::CardBatch().cards, &window->cards());
    EXPECT_EQ(exchange::PermitImport().cards, &window->cards());
    EXPECT_EQ(exchange::PermitImport().projectFolder, window->projectPath());
    EXPECT_TRUE(exchange::CardEventRaiserInstalled());

    // Destroying the window clears each hook checked below; the permit import and print engine
    // services are not checked after it.
    window.reset();
    EXPECT_EQ(database::GetMainWindowServices(), nullptr);
    EXPECT_EQ(printing::GetSessionValues(), nullptr);
    EXPECT_EQ(capture::GetCaptureBackends(), nullptr);
    EXPECT_FALSE(static_cast<bool>(database::MakeImageAdjuster));
    EXPECT_EQ(exchange::CardBatch().cards, nullptr);
    EXPECT_FALSE(exchange::CardEventRaiserInstalled());
}

TEST_F(MainWindowTest, TheHiddenArchiveCommandShowsTheArchiveStatistics)
{
    ASSERT_TRUE(startWindow());
    EXPECT_FALSE(window->ui.miTidyUpArchive->isVisible());
    QString shown;
    // The handler runs on the next modal dialog and rejects it, so trigger() returns instead of
    // waiting in the dialog's event loop.
    test::OnNextModal([&shown](QDialog *dialog) {
        shown = dialog->windowTitle();
        dialog->reject();
    });
    window->ui.miTidyUpArchive->trigger();
    EXPECT_EQ(shown, "dlgTidyUpArchive");
}

TEST_F(MainWindowTest, F5SearchesFromAFilterFieldWhoseKeysStayItsOwn)
{
    ASSERT_TRUE(startWindow());
    showActive();
    int triggered = 0;
    // A window-level Copy action counts every Ctrl+C that reaches the window; it is parented to
    // the window and freed with it.
    auto *copy = new QAction(window.get());
    copy->setShortcut(QKeySequence::Copy);
    window->addAction(copy);
    QObject::connect(copy, &QAction::triggered, [&triggered] { ++triggered; });

    // Column 0 of the filter now searches CardNumber, whose label the filter caption shows as
    // "Kortnr".
    window->cardList().SetFilterColumn(0, "CardNumber");
    QComboBox *filter = window->cardList().ui().cbFilter[0];
    filter->setFocus();
    filter->setEditText("\"0000003\"");
    // F5 pressed inside the filter's line edit runs the search; the quoted card number matches
    // exactly one card.
    QTest::keyClick(filter->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(window->cardList().ui().plFilter[0]->text(), "Kortnr");

    filter->lineEdit()->selectAll();
    // Ctrl+C in the line edit copies its selection and stays there, so the window action is not
    // triggered.
    QTest::keyClick(filter->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "\"0000003\"");
    window->cardList().ui().DBGrid1->setFocus();
    // The grid lets Ctrl+C through, so here the window action fires exactly once.
    QTest::keyClick(window->cardList().ui().DBGrid1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
}

TEST_F(MainWindowTest, EachWheelStepMovesTheListByOneRow)
{
    ASSERT_TRUE(startWindow());
    showActive();
    QTableView *grid = window->cardList().ui().DBGrid1;
    ASSERT_EQ(grid->currentIndex().row(), 0);
    const QPointF at(20, 20);
    for (int step = 0; step < 3; ++step) {
        // An angle delta of -120 is one wheel notch downward; three notches from row 0 must land
        // on row 3, not on a page or a multi-row scroll.
        QWheelEvent down(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        // sendEvent is synchronous, so the current row has moved by the time the loop goes on.
        QApplication::sendEvent(grid->viewport(), &down);
    }
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // The card model's current row follows the grid's, so the card shown changes with the wheel.
    EXPECT_EQ(window->cards().currentCardRow(), 3);
    QWheelEvent up(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &up);
    // One notch upward from row 3 comes back to row 2.
    EXPECT_EQ(grid->currentIndex().row(), 2);
}

TEST_F(MainWindowTest, ThePersonsCardsTakeTheWindowColourWhileTheyHaveTheFocus)
{
    ASSERT_TRUE(startWindow());
    showActive();
    const QColor window_ = window->palette().color(QPalette::Base);
    const QColor face = window->palette().color(QPalette::Button);
    // If the two palette colours were equal the checks below could not tell the focused grid from
    // the other.
    ASSERT_NE(window_, face);
    window->cardList().ui().DBGrid2->setFocus();
    // Lets the focus-change handlers run before the palettes are read.
    QApplication::processEvents();
    EXPECT_EQ(window->cardList().ui().DBGrid2->palette().color(QPalette::Base), window_);
    EXPECT_EQ(window->cardList().ui().DBGrid1->palette().color(QPalette::Base), face);
    window->cardList().ui().DBGrid1->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->cardList().ui().DBGrid1->palette().color(QPalette::Base), window_);
    EXPECT_EQ(window->cardList().ui().DBGrid2->palette().color(QPalette::Base), face);
}

TEST_F(MainWindowTest, AWindowClosedMaximisedOpensMaximisedWithItsNormalBounds)
{
    ASSERT_TRUE(startWindow());
    // Bounds, zoom, maximised state and a filter column are all set before close, so the close has
    // to save each of them.
    window->setGeometry(30, 40, 900, 640);
    window->cardView().setLayoutZoom(150);
    window->setWindowState(Qt::WindowMaximized);
    window->cardList().SetFilterColumn(1, "Email");
    window->close();
    window.reset();

    // Clears what is held in memory, so the second start can only restore what the first one
    // wrote.
    ResetProgramState();
    ASSERT_TRUE(startWindow());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    // normalGeometry gives the bounds from before maximising, which is what the close must have
    // kept.
    EXPECT_EQ(window->normalGeometry(), QRect(30, 40, 900, 640));
    // The zoom is restored both as the button's tag and as its caption.
    EXPECT_EQ(printing::ControlTag(window->cardView().ui().btLaySize), 150);
    EXPECT_EQ(window->cardView().ui().btLaySize->text(), "150 %");
    EXPECT_EQ(window->cardList().FilterColumn(1), "Email");
    // The rows belong to this workstation.
    database::SettingsStore other(*window->cards().connection(), "Another-PC");
    EXPECT_EQ(other.GetSetting("Settings", "Layout Size", "100"), "100");
}

TEST_F(MainWindowTest, TheSettingsArgumentOpensTheSettingsTablesForTheAdministratorThenEnds)
{
    bool opened = false;
    // The dialog is identified by its type, then rejected so the start can continue.
    test::OnNextModal([&opened](QDialog *dialog) {
        opened = qobject_cast<database::SettingsTableDialog *>(dialog) != nullptr;
        dialog->reject();
    });
    // With Settings on the command line the start returns false after the dialog, without opening
    // the cards.
    EXPECT_FALSE(startWindow("Settings"));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(window->cards().isOpen());
    EXPECT_FALSE(window->started());
}

TEST_F(MainWindowTest, TheSettingsArgumentIsRefusedToAUserWithoutTheAdministratorRight)
{
    // Writes a user file with two users before the start, so User=eva on the command line logs in
    // as eva.
    ASSERT_TRUE(WriteUserFile(UserFilePath(), {{"SYS", "", "Admin", 0}, {"eva", "", "Eva Ek", 1}}));
    // User and Settings are tab-separated parts of one command line; the login happens before the
    // refusal, as LoggedInUser shows.
    EXPECT_FALSE(startWindow("User=eva\tSettings"));
    EXPECT_EQ(LoggedInUser(), "eva");
    bool refused = false;
    // Every message shown is searched, since others may follow the refusal; a case-insensitive
    // stem lets the wording vary.
    for (const MessageRequest &m : messages.shown())
        refused = refused || m.text.contains("administrat", Qt::CaseInsensitive);
    EXPECT_TRUE(refused) << messages.lastText().toStdString();
    EXPECT_FALSE(window->cards().isOpen());
}

TEST_F(MainWindowTest, ASettingsIniThatCannotHoldThePasswordIsReportedAndLeftAlone)
{
    ASSERT_TRUE(startWindow());
    const QString before = settingsIni();
    // A control character in the password cannot be held in the INI file, so saving the database
    // group must fail.
    window->cards().databasePassword = QString("pass") + QChar(3) + "word";
    EXPECT_FALSE(window->SaveSettingsGroup(DatabaseConnectionGroup));
    // The failure is reported through a message, and the check below shows the file was not partly
    // rewritten.
    EXPECT_TRUE(messages.lastText().contains("kunde inte sparas")) << messages.lastText().toStdString();
    EXPECT_EQ(settingsIni(), before);

    window->cards().databasePassword = "hemligt";
    EXPECT_TRUE(window->SaveSettingsGroup(DatabaseConnectionGroup));
    // A valid password is stored encrypted with a hex prefix, never in plain text, and the
    // database name line is not written.
    EXPECT_TRUE(settingsIni().contains("Password=Encrypted.Hex:")) << settingsIni().toStdString();
    EXPECT_FALSE(settingsIni().contains("hemligt"));
    EXPECT_FALSE(settingsIni().contains("Name="));
}

TEST_F(MainWindowTest, ADatabaseThatCannotBeOpenedOffersTheConnectionChooserAndCancelEndsTheStart)
{
    // A PostgreSQL server on a port nothing listens on.
    dir.write("Project/Demo/settings.ini", "[Database]\r\nName=PgServer=127.0.0.1:1;PgDatabase=kort;\r\n");
    // Taken before the start so the file can be shown unchanged after the chooser is cancelled.
    const QString before = settingsIni();
    QString chooser;
    test::OnNextModal([&chooser](QDialog *dialog) {
        // The dialog is identified by its class name, then rejected as a user pressing Cancel.
        chooser = dialog->metaObject()->className();
        dialog->reject();
    });
    // The project is named on the command line, so the start goes straight to opening its
    // database.
    EXPECT_FALSE(startWindow("Project=Demo"));
    EXPECT_EQ(chooser, "vantix::exchange::SelectDatabaseDialog");
    EXPECT_FALSE(window->cards().isOpen());
    EXPECT_FALSE(window->started());
    // A cancelled chooser leaves settings.ini as it was and closes the status window.
    EXPECT_EQ(settingsIni(), before);
    EXPECT_EQ(database::CurrentStatusWindow(), nullptr);
}

// The Access file is stood in for by an SQLite file read through the
// SQLite ODBC driver, as mdbtools reads an Access file through ODBC.
class AccessProjectTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        access = dir.filePath("Gammal.mdb");
        {
            // A named connection keeps the default connection untouched; the inner block lets db
            // go out of scope before removeDatabase, which Qt requires.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-access");
            db.setDatabaseName(access);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // Two tables and two cards are enough for the conversion and for counting the listed
            // rows afterwards.
            ASSERT_TRUE(q.exec("CREATE TABLE Data (CardID INTEGER PRIMARY KEY, PersonID INTEGER, "
                               "ClientName VARCHAR(50), Layout VARCHAR(50))"));
            ASSERT_TRUE(q.exec("CREATE TABLE Images (PersonID INTEGER, Photo BLOB)"));
            ASSERT_TRUE(q.exec("INSERT INTO Data VALUES (1, 1, 'Åsa Ek', 'Kort'), (2, 2, 'Bo Berg', 'Kort')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("old-access");
        database::ConnectionSpec details;
        details.kind = database::KindConnectionString;
        details.type = database::SourceType::AccessFile;
        details.driver = "QODBC";
        details.dialect = database::DialectKind::MdbTools;
        // Opened read-only through the MdbTools dialect, as the converter reads the old file and
        // never writes to it.
        details.readOnly = true;
        details.databaseName = QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(access);
        QString error;
        // A trial open shows whether the ODBC driver is installed; if not the test is skipped, and
        // the connection returned is discarded.
        if (!database::DbConnection::Open(details, &error))
            GTEST_SKIP() << "The SQLite ODBC driver is not available: " << error.toStdString();
        // Kept so TearDown can put the program's own converter back.
        previous = AccessConversion();
        // The converter captures the spec by value, opens the given file with it and the target
        // through BuildConnectionSpec, and returns a report carrying the open error when either
        // side fails.
        AccessConversion() = [details](const QString &file, const QString &target) {
            database::ConversionReport report;
            QString why;
            database::ConnectionSpec source = details;
            source.databaseName = QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(file);
            auto from = database::DbConnection::Open(source, &why);
            auto to = database::DbConnection::Open(database::BuildConnectionSpec(target, {}, {}), &why);
            if (!from || !to) {
                report.error = why;
                return report;
            }
            return database::ConvertCardDatabase(*from, *to);
        };
        // Without db.sqlite the project has only the Access file named in settings.ini to open.
        QFile::remove(projectFolder() + "db.sqlite");
        dir.write("Project/Demo/settings.ini", ("[Database]\r\nName=" + access + "\r\n").toUtf8());
    }
    void TearDown() override
    {
        // A skipped SetUp returns before previous is set, so nothing is restored in that case.
        if (previous)
            AccessConversion() = previous;
    }
    QString access;
    AccessDatabaseConverter previous;
};

TEST_F(AccessProjectTest, AnAccessDatabaseIsOfferedForConversionAndOpenedAfterIt)
{
    // Yes to the conversion question; the first message shown must name the old file.
    messages.answer(IdYes);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.shown().front().text.contains("Gammal.mdb"));
    // The converted cards go into a new database named after the project, and settings.ini no
    // longer names the old file.
    EXPECT_TRUE(QFile::exists(projectFolder() + "Demo.sqlite"));
    EXPECT_FALSE(settingsIni().contains("Name=")) << settingsIni().toStdString();
    EXPECT_EQ(listed(), 2);
    EXPECT_EQ(window->cards().openedSetting(), projectFolder() + "Demo.sqlite");
}

TEST_F(AccessProjectTest, ARefusedConversionEndsTheStartAndChangesNothing)
{
    // No to the conversion; the start ends with no new database and settings.ini unchanged.
    messages.answer(IdNo);
    const QString before = settingsIni();
    EXPECT_FALSE(startWindow());
    EXPECT_FALSE(QFile::exists(projectFolder() + "Demo.sqlite"));
    EXPECT_EQ(settingsIni(), before);
}

TEST_F(MainWindowTest, PlugInsAreTakenFromTheProgramFolderUnlessTheProgramIniAllowsTheProject)
{
    // One plugin file in the project's Plugin folder, one in the program's.
    dir.write("Project/Demo/Plugin/kvPlugin_ePad.so", "project's");
    dir.write("Plugin/voDevurAdoduz.so", "program's");
    ASSERT_TRUE(startWindow());
    // By default only the program folder is searched, so the project's plugin is not found.
    EXPECT_FALSE(capture::CapturePlugins().EPadPluginFound);
    EXPECT_TRUE(FargoMifarePlugin().FargoMifarePluginFound);
    // The program folder's plugin is found, and its folder is recorded both in the plugin state
    // and for the printer chip devices.
    EXPECT_EQ(FargoMifarePlugin().FargoMifarePluginFolder, GetAppFolder() + "Plugin/");
    EXPECT_EQ(devices::FargoPluginFolder, GetAppFolder() + "Plugin/");
    window.reset();

    ResetProgramState();
    // SearchProjectFolder in the program INI lets the second start take the project's plugin too.
    dir.write(QFileInfo(GetDefaultIniFileName()).fileName(), "[Plugins]\r\nSearchProjectFolder=1\r\n");
    ASSERT_TRUE(startWindow());
    EXPECT_TRUE(capture::CapturePlugins().EPadPluginFound);
    EXPECT_TRUE(FargoMifarePlugin().FargoMifarePluginFound);
}

TEST_F(MainWindowTest, ASwitchSavesTheOldProjectsWindowAndOpensTheNewOne)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Lund")));
    ASSERT_TRUE(startWindow("Project=Demo"));
    window->cardView().setLayoutZoom(75);
    // The name matches the open project regardless of case, so SwitchProject succeeds and changes
    // nothing.
    EXPECT_TRUE(window->SwitchProject("demo")); // the open project itself: nothing happens
    EXPECT_EQ(window->currentProject(), "Demo");
    // The empty Lund folder gets a new database at the switch, so it lists no cards.
    ASSERT_TRUE(window->SwitchProject("Lund"));
    EXPECT_EQ(window->currentProject(), "Lund");
    EXPECT_EQ(window->projectPath(), dir.filePath("Project/Lund/"));
    EXPECT_EQ(listed(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("Project/Lund/db.sqlite")));
    // The program INI now names the project switched to.
    ResetIniState();
    EXPECT_EQ(ReadProgramIniSettings().currentProject, "Lund");
    // The old project kept its zoom.
    auto demo = database::DbConnection::Open(
        database::BuildConnectionSpec(dir.filePath("Project/Demo/db.sqlite"), {}, {}), nullptr);
    ASSERT_TRUE(demo);
    EXPECT_EQ(database::SettingsStore(*demo).GetSetting("Settings", "Layout Size", ""), "75");
}

TEST_F(MainWindowTest, TheLanguageIsLoadedAtStartAndLearnedTextsAreWrittenAtClose)
{
    // The program INI names English, and its language file holds one translated text.
    dir.write(QFileInfo(GetDefaultIniFileName()).fileName(), "[Settings]\r\nLanguage=English\r\n");
    const QString file = dir.write("Language/English.txt", "[Form1]\r\nForm1.btGet=&Fetch\r\n");
    // langextract turns on learn mode, in which texts met without a translation are collected.
    ASSERT_TRUE(startWindow("langextract"));
    EXPECT_TRUE(LanguageLoaded);
    EXPECT_TRUE(LanguageLearnMode);
    EXPECT_EQ(window->cardList().ui().btGet->text(), "&Fetch");
    // Closing writes the learned texts with their built-in captions and keeps the translation that
    // was already in the file.
    window->close();
    const QString written = QString::fromLatin1(dir.read("Language/English.txt"));
    EXPECT_TRUE(written.contains("Form1.btClear=&Rensa")) << written.toStdString();
    EXPECT_TRUE(written.contains("Form1.btGet=&Fetch"));
    Q_UNUSED(file);
}

TEST_F(MainWindowTest, TheProjectNamesTheLanguageWhenTheProgramIniNamesNone)
{
    dir.write("Language/English.txt", "[Form1]\r\nForm1.btClear=&Clear\r\n");
    {
        auto c = database::DbConnection::Open(
            database::BuildConnectionSpec(dir.filePath("Project/Demo/db.sqlite"), {}, {}), nullptr);
        ASSERT_TRUE(c);
        // The language is named only in the project's settings, not in the program INI.
        database::SettingsStore(*c).SetSystemValue("Language", "English");
    }
    ASSERT_TRUE(startWindow());
    EXPECT_EQ(window->cardList().ui().btClear->text(), "&Clear");
    // The start copies the project's language into the program INI.
    ResetIniState();
    EXPECT_EQ(ReadProgramIniSettings().language, "English");
}

// The export button, the record events and the card panel of a started window.
class MainWindowEventsTest : public MainWindowTest
{
protected:
    // Export layouts are reset before and after, so layouts loaded in one test do not carry over
    // into the next.
    MainWindowEventsTest() { exchange::ResetEventExportLayouts(); }
    ~MainWindowEventsTest() override { exchange::ResetEventExportLayouts(); }
    void writeExportLayout(const QString &header)
    {
        // Writes the export layout with the given header line and one line each for the event
        // number and the card ID.
        dir.write("sys/Events.eex", (header + "\r\nE={Event}\r\nC={CardID}\r\n").toLatin1());
    }
    int logRows(int event)
    {
        QSqlQuery q(window->cards().connection()->database());
        q.prepare("SELECT COUNT(*) FROM \"Log\" WHERE \"Event\" = ? AND \"CardID\" = ?");
        q.addBindValue(event);
        q.addBindValue(window->mainListRecord().value("CardID"));
        // Returns -1 when the query fails, so a broken query is not mistaken for zero log rows.
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_F(MainWindowEventsTest, TheExportButtonExportsTheChosenEventByHandAndDeletesNothing)
{
    // ExportButton=1 in the layout makes the export button visible; separator semi and no field
    // names give a line such as "5;<CardID>".
    writeExportLayout("FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\tExportButton=1");
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    ASSERT_EQ(LoggedInUserType(), 0);
    EXPECT_TRUE(window->ui.btEx->isVisibleTo(window.get()));
    EXPECT_EQ(window->ui.btEx->toolTip(), "Ändring"); // event 3 until another is chosen
    ASSERT_TRUE(window->cards().logTableExists());
    // Logging is switched on here, so the export below also writes a Log row.
    window->settings().project.common.LogEventsEnabled = true;

    QAction *deletePerson = window->findChild<QAction *>("miExDeletePerson");
    ASSERT_NE(deletePerson, nullptr);
    // Choosing an event from the menu sets the button's event and tooltip but raises nothing yet.
    deletePerson->trigger();
    EXPECT_EQ(window->settings().project.exportButtonEvent, 5);
    EXPECT_EQ(window->ui.btEx->toolTip(), "Ta bort person");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/ev.txt"))); // choosing raises nothing
    // Rebuilding the popup checks the chosen event's action.
    window->exportCommands().pmExPopup();
    EXPECT_TRUE(deletePerson->isChecked());

    ASSERT_TRUE(window->ui.btEx->isEnabled());
    // The click exports and logs event 5 for the current card but deletes no card, as the
    // unchanged card count shows.
    window->ui.btEx->click();
    const QString cardId = window->mainListRecord().value("CardID").toString();
    EXPECT_EQ(dir.read("out/ev.txt"), ("5;" + cardId + "\r\n").toLatin1());
    EXPECT_EQ(logRows(5), 1);
    EXPECT_EQ(test::CountRows(*window->cards().connection(), "SELECT 1 FROM \"Data\""), demo::kDemoCards);
}

TEST_F(MainWindowEventsTest, WithLoggingOffTheEventIsExportedButNotLoggedAndAFailedExportIsShown)
{
    writeExportLayout("FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0");
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    window->settings().project.common.LogEventsEnabled = false;
    // With logging off the event is still exported, as event 3, but leaves no Log row.
    window->RaiseCardEvent(CardEventEdit);
    const QString cardId = window->mainListRecord().value("CardID").toString();
    EXPECT_EQ(dir.read("out/ev.txt"), ("3;" + cardId + "\r\n").toLatin1());
    EXPECT_EQ(logRows(3), 0);
    EXPECT_FALSE(window->ui.btEx->isVisibleTo(window.get())); // no layout asks for the button

    const int shownBefore = int(messages.shown().size());
    QFile::remove(dir.filePath("out/ev.txt"));
    QDir(dir.filePath("out")).removeRecursively();
    // A file named out stands where the export folder has to be created, so the next export fails.
    dir.write("out", "a file where the folder should be");
    window->RaiseCardEvent(CardEventEdit);
    // The failure is shown to the user as at least one more message.
    EXPECT_GT(int(messages.shown().size()), shownBefore);
}

TEST_F(MainWindowEventsTest, TheCardPanelShowsThePositionsAndTheLayoutLine)
{
    ASSERT_TRUE(startWindow());
    ASSERT_EQ(window->cardList().ui().lvDS1->topLevelItemCount(), 1);
    // The main panel line reads position, count and count again, here "1 / N - N" with N demo
    // cards.
    EXPECT_EQ(window->cardList().ui().lvDS1->topLevelItem(0)->text(0),
              QString("1 / %1 - %1").arg(demo::kDemoCards));
    ASSERT_EQ(window->cardList().ui().lvDS2->topLevelItemCount(), 1);
    const int personCards = window->cards().personCards().rowCount();
    ASSERT_GT(personCards, 0);
    QTreeWidgetItem *line = window->cardList().ui().lvDS2->topLevelItem(0);
    // The person panel gives the position among the person's cards, and its third column the
    // CardID label with the first card's ID.
    EXPECT_EQ(line->text(0), QString("1 / %1").arg(personCards));
    const QString cardId = window->cards().personCards().record(0).value("CardID").toString();
    EXPECT_EQ(line->text(2), window->cards().fields().GetFieldLabel("CardID") + ": " + cardId);
    ASSERT_EQ(window->cardView().ui().lvRight->topLevelItemCount(), 1);
    // The card view's line names the layout with its field label.
    EXPECT_EQ(window->cardView().ui().lvRight->topLevelItem(0)->text(0),
              window->cards().fields().GetFieldLabel("Layout") + ": Kort");
    // The administrator with a card listed may edit it.
    EXPECT_TRUE(window->ui.btEdit->isEnabled());
    EXPECT_TRUE(window->ui.miEditCard->isEnabled());
}

TEST_F(MainWindowEventsTest, TheUserTypesRulesRestrictTheListAndAFailedRuleLeavesNoCards)
{
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    ASSERT_EQ(listed(), demo::kDemoCards);
    // The user type's DbRules property limits cards to CardID at most 5; ApplyUserDbRules(true)
    // lists the cards again under it.
    CurrentLogin().userTypeSettings = SetPropValue("DbRules", "CardID:<=:5", QString());
    window->ApplyUserDbRules(true);
    // The same condition is counted in SQL, so the expected number comes from the data itself.
    const int allowed =
        test::CountRows(*window->cards().connection(), "SELECT 1 FROM \"Data\" WHERE \"CardID\" <= 5");
    // Both bounds make sure the rule really narrows the list, so the comparison proves something.
    ASSERT_GT(allowed, 0);
    ASSERT_LT(allowed, demo::kDemoCards);
    EXPECT_EQ(listed(), allowed);

    // A rule that cannot be used leaves the user with no cards, and says so.
    CurrentLogin().userTypeSettings = SetPropValue("DbRules", "Status:like:1", QString());
    const int shownBefore = int(messages.shown().size());
    window->ApplyUserDbRules(true);
    EXPECT_EQ(listed(), 0);
    EXPECT_GT(int(messages.shown().size()), shownBefore);
}

} // namespace
} // namespace vantix::app
