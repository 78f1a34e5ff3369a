// The project as a user handles it through the main window's menus: the
// empty database exported beside or over other files, "Arbeta med..." to
// another project and back, the program INI file that cannot be written,
// the columns delivery and invoicing hide, the card reader and the
// person synchronisation.
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/start/program_start.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/projects/settings_store.h"
#include "devices/card_reader/card_reader.h"
#include "devices/mag_encoder/encoder_protocol.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"
#include "foundation/text/property_string.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/full_disk_vfs.h"
#include "tests/database/modal_runner.h"
#include "tests/devices/pty_device.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include <unistd.h>

namespace vantix::app {
namespace {

// Each test calls start() itself, after preparing the files, links or settings that the start must
// find; the fixture's dir, window and messages are shared by all the helpers below.
class ProjectRoadTest : public test::DemoWindowTest
{
protected:
    // Only checks that the fixture was created; no window is started here.
    void SetUp() override { ASSERT_TRUE(created); }
    // The demo project, named on the command line: with a second project
    // the start would otherwise ask.
    void start(const QString &commandLine = "Project=Demo")
    {
        // On failure the last message shown is printed, so a refused start says why.
        ASSERT_TRUE(startWindow(commandLine)) << messages.lastText().toStdString();
        showAtNormalSize();
    }
    // The demo project's database file inside the fixture's folder, as opened by start().
    QString demoDatabase() const { return dir.filePath("Project/Demo/db.sqlite"); }
    // Rows of a query on the window's own connection; -1 when it fails.
    int rows(const QString &sql)
    {
        QSqlQuery q(window->cards().connection()->database());
        // Wrapping the query as a subquery lets any SELECT be counted; -1 separates a failed exec
        // or missing row from a real zero, e.g. rows("SELECT 1 FROM \"Data\"") yields the card
        // count.
        return q.exec("SELECT COUNT(*) FROM (" + sql + ") AS counted") && q.next() ? q.value(0).toInt() : -1;
    }
    // Cards of a database file, read through a connection of its own.
    static int cardsIn(const QString &file)
    {
        // A separate connection counts what is in the file itself, so it also works after
        // window.reset(); passing nullptr for the error leaves -1 as the only sign of a failed
        // open.
        const auto c = database::DbConnection::Open(database::BuildConnectionSpec(file, {}, {}), nullptr);
        if (!c)
            return -1;
        QSqlQuery q(c->database());
        return q.exec("SELECT COUNT(*) FROM \"Data\"") && q.next() ? q.value(0).toInt() : -1;
    }
    // "Systemunderhåll > Exportera databas..." to the file name typed; Qt's
    // own question whether to replace an existing file is answered Yes.
    void exportDatabaseTo(const QString &path)
    {
        // The handler is set up before the menu action is triggered, because the file dialog is
        // modal and trigger() returns only once it closes; a first modal that is no file dialog is
        // rejected.
        test::OnNextModal([path](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (!files) {
                dialog->reject();
                return;
            }
            files->selectFile(path);
            // The replace question is prepared only when the target exists, since Qt's save dialog
            // asks only then.
            if (QFileInfo::exists(path))
                test::OnNextModal([](QDialog *question) {
                    // Any other modal in that place is rejected rather than answered.
                    if (auto *box = qobject_cast<QMessageBox *>(question))
                        box->button(QMessageBox::Yes)->click();
                    else
                        question->reject();
                });
            dialog->accept(); // QFileDialog::accept: its checks and its question
        });
        window->ui.miExportDB->trigger();
    }
    // "Arkiv > Arbeta med..." choosing the project named, or Cancel.
    void workWith(const QString &project, const std::function<void()> &whileOpen = {})
    {
        // whileOpen runs while the chooser is up, before any choice, so a test can change files
        // between leaving the project and opening the next one.
        test::OnNextModal([project, whileOpen](QDialog *chooser) {
            if (whileOpen)
                whileOpen();
            auto *list = chooser->findChild<QListWidget *>();
            const auto found = list ? list->findItems(project, Qt::MatchExactly) : QList<QListWidgetItem *>();
            // A name missing from the list, as "(none)" below, rejects the chooser; this is the
            // Cancel path.
            if (found.isEmpty()) {
                chooser->reject();
                return;
            }
            list->setCurrentItem(found.first());
            chooser->accept();
        });
        window->ui.miSelectProject->trigger();
    }
    // Each shown message counts at most once, however often it holds the text.
    int messagesContaining(const QString &text) const
    {
        int count = 0;
        for (const MessageRequest &shown : messages.shown())
            count += shown.text.contains(text);
        return count;
    }
    int gridColumn(const QString &name)
    {
        // The column index comes from the card list's record, so it matches the grid's columns; -1
        // when the field is absent.
        const QSqlRecord record = window->cards().cardList().record();
        return record.indexOf(name);
    }
};

// --- Exportera databas... ---

TEST_F(ProjectRoadTest, TheExportRefusesTheOpenDatabaseHoweverItIsNamedAndKeepsItsCards)
{
    // POSIX link() makes the hard link, since QFile::link makes only symbolic ones; encodeName
    // gives the path in the file system's encoding.
    ASSERT_EQ(::link(QFile::encodeName(demoDatabase()).constData(),
                     QFile::encodeName(dir.filePath("hard.sqlite")).constData()),
              0);
    ASSERT_TRUE(QFile::link(demoDatabase(), dir.filePath("soft.sqlite")));
    // A symbolic link to the project folder, so the third path names the database through another
    // folder.
    ASSERT_TRUE(QFile::link(dir.filePath("Project/Demo"), dir.filePath("Linked")));
    start();
    // The file's bytes before any export; every refusal must leave them unchanged.
    const QByteArray before = dir.read("Project/Demo/db.sqlite");
    const struct
    {
        const char *name;
        QString path;
    } cases[] = {
        {"the file itself", demoDatabase()},
        {"through a linked folder", dir.filePath("Linked/db.sqlite")},
        {"a symbolic link to it", dir.filePath("soft.sqlite")},
        {"a hard link to it", dir.filePath("hard.sqlite")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t shown = messages.shown().size();
        exportDatabaseTo(c.path);
        // Exactly one new message per attempt: the refusal.
        ASSERT_EQ(messages.shown().size(), shown + 1);
        EXPECT_TRUE(messages.lastText().contains("Filen är den öppna kortdatabasen och kan inte ersättas."))
            << messages.lastText().toStdString();
        // The open connection still sees every demo card after each refused export.
        EXPECT_EQ(rows("SELECT 1 FROM \"Data\""), demo::kDemoCards);
        EXPECT_EQ(dir.read("Project/Demo/db.sqlite"), before);
    }
    window->btGetClick();
    EXPECT_EQ(listed(), demo::kDemoCards);
    // With the window closed the file is read afresh, and the folder must hold db.sqlite alone: no
    // journal, WAL or other *.sqlite* or hidden file left behind.
    window.reset();
    EXPECT_EQ(cardsIn(demoDatabase()), demo::kDemoCards);
    EXPECT_EQ(QDir(dir.filePath("Project/Demo")).entryList({"*.sqlite*", ".*"}, QDir::Files | QDir::Hidden),
              QStringList{"db.sqlite"});
}

TEST_F(ProjectRoadTest, AFailedExportLeavesTheExistingFileAsItWasAndAWholeOneReplacesIt)
{
    start();
    const QString target = dir.filePath("Export/kopia.sqlite");
    const QByteArray old("an earlier export the user keeps");
    dir.write("Export/kopia.sqlite", old);
    {
        // The full-disk file system exists only inside this block, so the second export below
        // writes normally; refused() proves the limit was actually hit.
        test::FullDiskVfs disk;
        disk.limit(4096);
        exportDatabaseTo(target);
        EXPECT_TRUE(disk.refused());
    }
    EXPECT_TRUE(messages.lastText().contains("Misslyckades att skapa databasen")) << messages.lastText().toStdString();
    // The failed export leaves the old bytes in place and no partial or temporary file beside
    // them.
    EXPECT_EQ(dir.read("Export/kopia.sqlite"), old);
    EXPECT_EQ(QDir(dir.filePath("Export")).entryList(QDir::Files | QDir::Hidden), QStringList{"kopia.sqlite"});

    const std::size_t shown = messages.shown().size();
    // The second export replaces the file without any message, and the copy holds the empty
    // database: no cards, while the open one keeps all of its cards.
    exportDatabaseTo(target);
    EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
    EXPECT_EQ(cardsIn(target), 0);
    EXPECT_EQ(QDir(dir.filePath("Export")).entryList(QDir::Files | QDir::Hidden), QStringList{"kopia.sqlite"});
    EXPECT_EQ(rows("SELECT 1 FROM \"Data\""), demo::kDemoCards);
}

// A name the export cannot make an SQLite database of is refused in the
// program's language, and nothing is written.
TEST_F(ProjectRoadTest, AnExportNameThatIsNoSqliteDatabaseIsRefusedInSwedish)
{
    start();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Export")));
    // Neither name ends in .sqlite, so both must be refused.
    for (const char *name : {"kopia.txt", "kopia.mdb"}) {
        SCOPED_TRACE(name);
        const QString target = dir.filePath(QStringLiteral("Export/") + name);
        const std::size_t shown = messages.shown().size();
        exportDatabaseTo(target);
        ASSERT_EQ(messages.shown().size(), shown + 1);
        // The full text is compared, including its \r\n line break and the quoted path.
        EXPECT_EQ(messages.lastText(), "Misslyckades att skapa databasen \"" + target +
                                           "\"\r\nNamnet är inte namnet på en SQLite-databas (*.sqlite).");
    }
    // Neither refused name leaves a file in the folder.
    EXPECT_EQ(QDir(dir.filePath("Export")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// --- Arbeta med... ---

TEST_F(ProjectRoadTest, TheOldProjectsWindowAndListSettingsAreFoundAfterAnotherProjectAndBack)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Lund")));
    start();
    // Window size, zoom, a filter column, a column width and a hidden field are each changed here
    // and each checked after the return to Demo.
    window->resize(1180, 830);
    window->cardView().setLayoutZoom(75);
    window->cardList().SetFilterColumn(1, "Field2");
    const int email = gridColumn("Email");
    ASSERT_GE(email, 0);
    window->cardList().ui().DBGrid1->setColumnWidth(email, 133);
    // The hidden fields are a tab-separated list; Telephone is appended to it.
    window->cards().fields().hiddenFields = AppendItem("Telephone", window->cards().fields().hiddenFields, "\t");

    workWith("Lund");
    ASSERT_EQ(window->currentProject(), "Lund");
    EXPECT_EQ(listed(), 0);
    {
        // Stored in the old project's database when it was left.
        auto demo = database::DbConnection::Open(database::BuildConnectionSpec(demoDatabase(), {}, {}), nullptr);
        ASSERT_TRUE(demo);
        const database::SettingsStore store(*demo);
        EXPECT_EQ(store.GetSetting("Settings", "Layout Size", ""), "75");
        EXPECT_EQ(store.GetSetting("Search", "Searchfield 2", ""), "Field2");
        EXPECT_EQ(store.GetSetting("Window", "Width", ""), "1180");
    }

    workWith("Demo");
    ASSERT_EQ(window->currentProject(), "Demo");
    EXPECT_EQ(listed(), demo::kDemoCards);
    // Each setting changed before the switch is back once Demo is opened again.
    EXPECT_EQ(window->settings().workstation.layoutSize, 75);
    EXPECT_EQ(window->cardList().FilterColumn(1), "Field2");
    EXPECT_EQ(window->size(), QSize(1180, 830));
    EXPECT_EQ(window->cardList().ui().DBGrid1->columnWidth(gridColumn("Email")), 133);
    EXPECT_TRUE(window->cards().fields().IsHiddenField("Telephone"));
    EXPECT_TRUE(window->cardList().ui().DBGrid1->isColumnHidden(gridColumn("Telephone")));
}

TEST_F(ProjectRoadTest, AProjectThatCannotBeOpenedAgainAfterTheChooserIsToldAndEndsTheProgram)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Lund")));
    start();
    // Cancelled, while the project's database became unreadable.
    workWith("(none)", [this] { dir.write("Project/Demo/db.sqlite", QByteArray(4096, 'x')); });
    EXPECT_EQ(messagesContaining("Projektets databas kunde inte öppnas igen. Programmet avslutas."), 1)
        << messages.lastText().toStdString();
    // After the failure the window stays, but its database is closed and the grid hidden.
    EXPECT_FALSE(window->cards().isOpen());
    EXPECT_FALSE(window->cardList().ui().DBGrid1->isVisible());
}

TEST_F(ProjectRoadTest, AProjectChoiceTheProgramIniFileCannotTakeIsToldAtStartAndAtASwitch)
{
    // Two projects, so that the start asks; a folder in the INI file's
    // place cannot be written.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Lund")));
    // The program INI file is removed and a folder made under its name, so writing it fails.
    const QString ini = GetDefaultIniFileName();
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    // With no project on the command line and two projects present, the start shows the chooser;
    // Demo is picked.
    test::OnNextModal([](QDialog *chooser) {
        auto *list = chooser->findChild<QListWidget *>();
        list->setCurrentItem(list->findItems("Demo", Qt::MatchExactly).value(0));
        chooser->accept();
    });
    // An empty command line, so that the start asks which project.
    start({});
    // The expected message names the INI path in native separators and its file name with the
    // reason.
    const QString told = "Valet av projekt kunde inte sparas i " + QDir::toNativeSeparators(ini) + ". Filen " +
                         QFileInfo(ini).fileName() + " kunde inte skrivas: namnet är upptaget av en mapp.";
    EXPECT_EQ(messagesContaining(told), 1) << messages.lastText().toStdString();
    workWith("Lund");
    ASSERT_EQ(window->currentProject(), "Lund");
    // Told again at the switch to Lund: twice in all.
    EXPECT_EQ(messagesContaining(told), 2);
}

TEST_F(ProjectRoadTest, AConnectionSettingsIniCannotTakeIsToldWithItsReason)
{
    start();
    const QString settings = dir.filePath("Project/Demo/settings.ini");
    const struct
    {
        const char *name;
        bool fileWritable;
        QString password;
        QString reason;
    } cases[] = {
        {"the file cannot be written", false, "",
         "Filen settings.ini kunde inte skrivas: namnet är upptaget av en mapp."},
        {"a password the cipher cannot take", true, "Ωmega", "Lösenordet innehåller tecken som inte går att spara."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first removes whatever the previous one left there, file or folder.
        QFile::remove(settings);
        QDir(settings).removeRecursively();
        if (!c.fileWritable) {
            ASSERT_TRUE(QDir().mkpath(settings)); // a folder in the file's place
        }
        // The user id and password are set directly, so the write has something to store.
        window->cards().databaseUserId = "anna";
        window->cards().databasePassword = c.password;
        // The write reports failure and shows the path together with the case's reason.
        EXPECT_FALSE(window->writeDatabaseSettings());
        EXPECT_EQ(messages.lastText(),
                  "Databasanslutningen kunde inte sparas i " + QDir::toNativeSeparators(settings) + ". " + c.reason);
    }
}

// --- Delivered and Invoiced ---

TEST_F(ProjectRoadTest, DeliveryAndInvoicingColumnsFollowEachProjectFromItsOpening)
{
    // Lund delivers and invoices; the demo does neither.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Lund")));
    // Lund is a copy of the demo database, so the two differ only in the Delivery and Invoice
    // system values set below.
    ASSERT_TRUE(QFile::copy(demoDatabase(), dir.filePath("Project/Lund/db.sqlite")));
    {
        auto lund = database::DbConnection::Open(
            database::BuildConnectionSpec(dir.filePath("Project/Lund/db.sqlite"), {}, {}), nullptr);
        ASSERT_TRUE(lund);
        database::SettingsStore store(*lund);
        ASSERT_TRUE(store.SetSystemValue("Delivery", "1"));
        ASSERT_TRUE(store.SetSystemValue("Invoice", "1"));
    }
    start();
    const auto shown = [this](const char *column) {
        const int c = gridColumn(column);
        return c >= 0 && !window->cardList().ui().DBGrid1->isColumnHidden(c) &&
               !window->cards().fields().IsHiddenField(column);
    };
    for (const char *project : {"Demo", "Lund", "Demo"}) {
        SCOPED_TRACE(project);
        // Only a project other than the current one is switched to; the first round checks the one
        // opened at start.
        if (window->currentProject() != project)
            workWith(project);
        ASSERT_EQ(window->currentProject(), project);
        const bool on = QLatin1String(project) == QLatin1String("Lund");
        EXPECT_EQ(window->ui.btDelivery->isVisibleTo(window.get()), on);
        EXPECT_EQ(shown("Delivered"), on);
        EXPECT_EQ(shown("Invoiced"), on);
        // ValidTo stays visible in either project.
        EXPECT_EQ(window->cards().fields().IsHiddenField("ValidTo"), false);
    }
}

// --- The card reader and the window ---

TEST_F(ProjectRoadTest, TheCardReaderIsClosedWithTheWindow)
{
    // A pseudo-terminal stands in for the serial port: COM3 in the INI file points to its slave
    // path, and the interface file's Open string is the escape character followed by I, which
    // runUntil waits for.
    devices::testing::PtyDevice device;
    ASSERT_TRUE(device.isValid());
    IniFile(GetDefaultIniFileName()).writeString("Serial", "COM3", device.slavePath());
    dir.write("Reader/Tag.ifc", "Type=Generic\r\nOpen=#27,I\r\nStop=#13\r\nStartID=;\r\nStopID=?");
    {
        auto demo = database::DbConnection::Open(database::BuildConnectionSpec(demoDatabase(), {}, {}), nullptr);
        ASSERT_TRUE(demo);
        database::SettingsStore store(*demo);
        ASSERT_TRUE(store.SetSetting("Reader", "Interface", "Tag"));
        ASSERT_TRUE(store.SetSetting("Reader", "Com port", "3"));
        ASSERT_TRUE(store.SetSetting("Reader", "Search field", "CardNumber"));
    }
    start();
    ASSERT_TRUE(devices::testing::PtyDevice::runUntil([&] { return device.received() == "\x1bI"; }));
    EXPECT_EQ(devices::ReaderReplyState(), devices::ReplyOpen);

    const std::size_t shown = messages.shown().size();
    // Closing the window must return the reader to its idle reply state.
    window.reset();
    EXPECT_EQ(devices::ReaderReplyState(), devices::ReplyIdle);
    // A card read after the window went reaches nothing.
    device.write(";1?\r;0000004?\r");
    // The predicate never holds, so runUntil waits its full 100, giving any read time to arrive.
    devices::testing::PtyDevice::runUntil([] { return false; }, 100);
    EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
}

// --- Synkronisera kunder... ---

TEST_F(ProjectRoadTest, APersonSynchronisationThatFailsToMergeSaysSoOnce)
{
    start();
    QSqlQuery q(window->cards().connection()->database());
    ASSERT_TRUE(q.exec("SELECT MIN(\"PersonID\"), MAX(\"PersonID\") FROM \"Data\"") && q.next());
    const qint64 first = q.value(0).toLongLong();
    const qint64 last = q.value(1).toLongLong();
    // The test needs two different persons to merge.
    ASSERT_NE(first, last);
    // Both persons get the same email, the field checked below, so they match.
    ASSERT_TRUE(q.exec(QString("UPDATE \"Data\" SET \"Email\" = 'samma@example.se' WHERE \"PersonID\" IN (%1, %2)")
                           .arg(first)
                           .arg(last)));
    // The trigger aborts every update of PersonID, so the merge must fail.
    ASSERT_TRUE(q.exec("CREATE TRIGGER \"NoMerge\" BEFORE UPDATE OF \"PersonID\" ON \"Data\" "
                       "BEGIN SELECT RAISE(ABORT, 'no merge'); END"));
    window->settings().project.common.PersonCheckFields = "Email";
    window->settings().project.common.PersonCheckType = 1; // a match is certain: merged without a question
    // The field dialog is accepted as it stands.
    test::OnNextModal([](QDialog *fields) { fields->accept(); });
    window->ui.miSynchronizePersons->trigger();

    // The failure is told once, and only one message names both person ids.
    EXPECT_EQ(messagesContaining("kunder gick inte att synkronisera"), 1) << messages.lastText().toStdString();
    int naming = 0;
    for (const MessageRequest &shown : messages.shown())
        naming += shown.text.contains(QString::number(first)) && shown.text.contains(QString::number(last));
    EXPECT_EQ(naming, 1) << messages.lastText().toStdString();
    // Both person ids remain, since the merge was refused.
    EXPECT_EQ(rows("SELECT DISTINCT \"PersonID\" FROM \"Data\" WHERE \"Email\" = 'samma@example.se'"), 2);
}

} // namespace
} // namespace vantix::app
