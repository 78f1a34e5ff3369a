/*
 * Tests the common settings: how the new card status maps onto its combo item, reading and writing
 * through the settings store, and the common settings and find-person dialogs. The dialog tests
 * drive each modal dialog through a callback that OnNextModal runs once the dialog opens, which
 * edits controls and then accepts or rejects. The fixture opens a SQLite card database and sets
 * the word for a person, which the find-person dialog shows.
 */
#include "app/settings/common_settings.h"
#include "app/settings/common_settings_dialog.h"
#include "database/card_database.h"
#include "database/projects/settings_store.h"
#include "foundation/messages/message_sink.h"
#include "foundation/controls/radio_group.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::app;
using vantix::test::Engine;

namespace {

TEST(CommonSettingsValues, NewCardStatusAndItsItem)
{
    // Status 5 shows as the first item and every other status as the second, which is saved back
    // as 2, so a stored 3 becomes 2 after an OK.
    EXPECT_EQ(NewStatusItem(5), 0);
    EXPECT_EQ(NewStatusItem(2), 1);
    EXPECT_EQ(NewStatusItem(3), 1); // any other stored status shows the second item ...
    EXPECT_EQ(NewStatusOfItem(1), 2); // ... and is saved back as 2
    EXPECT_EQ(NewStatusOfItem(0), 5);
}

class CommonSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test is skipped when the SQLite test database is not available.
        SKIP_WITHOUT_DATABASE(db);
        card.databaseName = db.setting;
        ASSERT_TRUE(card.OpenCardDatabase(false));
        // The project path ends with "/" because the default folders append "Layout/" and
        // "Report/" to it directly.
        project = db.dir().path() + "/Projekt/";
        // The find-person dialog's info label uses this word, so each test starts with "person".
        PersonWord() = "person";
    }

    test::TestDatabase db{Engine::Sqlite};
    ScriptedMessages messages;
    database::CardDatabase card;
    QString project;
};

TEST_F(CommonSettingsTest, DefaultsAndARoundTripThroughTheDatabase)
{
    database::SettingsStore store(*card.connection());
    // An empty store gives the default settings, with their folders under the project.
    CommonSettings s = ReadCommonSettings(store, project, true);
    CommonSettings defaults;
    defaults.LayoutDirectory = project + "Layout/";
    defaults.ReportDirectory = project + "Report/";
    EXPECT_EQ(s, defaults);

    s.LayoutDirectory = project + "Kort/";
    s.ReportDirectory = "/srv/rapporter/";
    s.ShowAllRecords = false;
    s.PersonCheckFields = "Name\tBorn";
    s.PersonCheckType = 1;
    s.AutoCompleteEnabled = true;
    s.CheckIfReady = false;
    s.AutomaticSearch = true;
    s.LogEventsEnabled = true;
    s.DeliveryEnabled = true;
    s.InvoiceEnabled = true;
    s.NewCardStatus = 5;
    ASSERT_TRUE(WriteCommonSettings(store, project, s));
    // A folder inside the project is stored without the project path.
    EXPECT_FALSE(store.GetSystemValue("Layout directory").contains(project)) << "stored inside the project";
    // Tabs in the field list are stored as ";".
    EXPECT_EQ(store.GetSystemValue("PersonCheckFields"), "Name;Born");
    EXPECT_EQ(ReadCommonSettings(store, project, true), s);
    // Without the table "Log" nothing is logged.
    EXPECT_FALSE(ReadCommonSettings(store, project, false).LogEventsEnabled);
}

TEST_F(CommonSettingsTest, TickingLogEventsCreatesTheLogTable)
{
    // The catalogue is refreshed and the database reopened so that the dropped table is seen as
    // missing.
    test::Exec(*card.connection(), "DROP TABLE \"Log\"");
    card.connection()->refreshCatalogue();
    ASSERT_TRUE(card.OpenCardDatabase(false));
    ASSERT_FALSE(card.logTableExists());
    CommonSettingsDialog dialog(card);
    CommonSettings s;
    s.LogEventsEnabled = true;
    dialog.fill(s);
    // Logging shows unticked while the table is missing, even when the settings ask for it.
    EXPECT_FALSE(dialog.useLogBox()->isChecked()) << "no table, no logging";
    // Ticking the box creates the table at once.
    dialog.useLogBox()->click();
    EXPECT_TRUE(dialog.useLogBox()->isChecked());
    EXPECT_TRUE(card.connection()->tableExists("Log"));
    EXPECT_TRUE(dialog.settings(s).LogEventsEnabled);
}

TEST_F(CommonSettingsTest, OkWritesTheControlsBackAndCancelNothing)
{
    CommonSettings s;
    s.NewCardStatus = 3;
    s.PersonCheckFields = "Name";
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<CommonSettingsDialog *>(d);
        // A stored status of 3 shows the second item.
        EXPECT_EQ(dialog->newStatusCombo()->currentIndex(), 1);
        dialog->layoutFolderEdit()->setText("/x/");
        // Rejecting after an edit must leave the settings as they were.
        d->reject();
    });
    CommonSettings copy = s;
    EXPECT_FALSE(EditCommonSettings(copy, card));
    EXPECT_EQ(copy, s);
    test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<CommonSettingsDialog *>(d);
        dialog->layoutFolderEdit()->setText("/x/");
        d->accept();
    });
    ASSERT_TRUE(EditCommonSettings(copy, card));
    EXPECT_EQ(copy.LayoutDirectory, "/x/");
    // The accept saves the second item back as status 2 and keeps the field list.
    EXPECT_EQ(copy.NewCardStatus, 2);
    EXPECT_EQ(copy.PersonCheckFields, "Name");
}

// The demo's folders are long paths under the home folder: shown whole.
TEST_F(CommonSettingsTest, TheFolderPathsShowWhole)
{
    CommonSettings s;
    s.LayoutDirectory = "/home/anna.andersson/.local/share/vantix-demo/Project/Demo/Layout/";
    s.ReportDirectory = "/home/anna.andersson/.local/share/vantix-demo/Project/Demo/Report/";
    bool checked = false;
    // The flag shows the callback ran, so the checks cannot pass unseen.
    test::OnNextModal([&](QDialog *d) {
        auto *dialog = static_cast<CommonSettingsDialog *>(d);
        for (QLineEdit *edit : {dialog->layoutFolderEdit(), dialog->reportFolderEdit()}) {
            SCOPED_TRACE(edit->text().toStdString());
            const int text = edit->fontMetrics().horizontalAdvance(edit->text());
            const QMargins margins = edit->textMargins() + edit->contentsMargins();
            // Each path's width in pixels must fit inside the edit less its margins and a 4 pixel
            // allowance.
            EXPECT_GE(edit->width() - margins.left() - margins.right() - 4, text);
            checked = true;
        }
        d->reject();
    });
    EditCommonSettings(s, card);
    EXPECT_TRUE(checked);
}

TEST_F(CommonSettingsTest, IdentityFieldsAreTickedInListOrder)
{
    const QString fields = "Name=Namn\tBorn=\tCity=Ort";
    FindPersonDialog dialog;
    // The list items follow the fields text, not the ticked text, and "city" ticks City regardless
    // of case.
    dialog.fill({"city\tName", 1}, fields);
    ASSERT_EQ(dialog.fieldList()->count(), 3);
    EXPECT_EQ(dialog.fieldList()->item(1)->text(), "Born"); // no label: the column name
    EXPECT_EQ(dialog.fieldList()->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.resultGroup()->itemIndex(), 1);
    dialog.fieldList()->item(1)->setCheckState(Qt::Checked);
    dialog.fieldList()->item(2)->setCheckState(Qt::Unchecked);
    // The result gives the ticked fields in list order, joined by tabs.
    EXPECT_EQ(dialog.check().fields, "Name\tBorn");

    QString chosen = "City";
    int type = 0;
    test::OnNextModal([](QDialog *d) {
        static_cast<FindPersonDialog *>(d)->fieldList()->item(0)->setCheckState(Qt::Checked);
        d->reject();
    });
    // A rejected dialog returns false and leaves the chosen fields alone.
    EXPECT_FALSE(SetFindPerson(chosen, type, fields));
    EXPECT_EQ(chosen, "City");
    test::OnNextModal([](QDialog *d) {
        auto *find = static_cast<FindPersonDialog *>(d);
        EXPECT_EQ(find->windowTitle(), "Egen");
        find->fieldList()->item(0)->setCheckState(Qt::Checked);
        find->resultGroup()->setItemIndex(1);
        d->accept();
    });
    // The fourth argument becomes the window title, and the ticked fields come back in list order,
    // Name before City.
    ASSERT_TRUE(SetFindPerson(chosen, type, fields, "Egen"));
    EXPECT_EQ(chosen, "Name\tCity");
    EXPECT_EQ(type, 1);
}

TEST_F(CommonSettingsTest, TheWordForAPersonCanChange)
{
    EXPECT_EQ(FindPersonDialog().infoLabel()->text(), "Ange de fält som identifierar en unik person.");
    // The label takes the new word; the test sets "person" back afterwards.
    PersonWord() = "kund";
    EXPECT_EQ(FindPersonDialog().infoLabel()->text(), "Ange de fält som identifierar en unik kund.");
    PersonWord() = "person";
}

} // namespace
