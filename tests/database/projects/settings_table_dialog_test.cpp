/*
 * Tests the settings table editor. It covers SettingsTableSpec parsing and default column widths,
 * EditSettingDialog and EditDbSetting for one row, and SettingsTableDialog on SQLite and
 * PostgreSQL. The dialog tests list, filter, sort, create and edit rows of a "Settings" table.
 * Modal dialogs are driven through OnNextModal, and row editing goes through a replaceable asker
 * callback, so no user input is needed. SetUp fills the table with four rows, one of which has a
 * NULL workstation and one an empty one.
 */
#include "database/projects/settings_table_dialog.h"
#include "foundation/messages/message_sink.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

TEST(SettingsTableSpecTest, DefaultsAndIdWidths)
{
    // An empty spec names the table "settings", the id field "settingID" and the system table
    // "system". admin stays off unless the text says "admin=1".
    const SettingsTableSpec details = SettingsTableSpec::Parse({});
    EXPECT_EQ(details.table, "settings");
    EXPECT_EQ(details.idField, "settingID");
    EXPECT_EQ(details.systemTable, "system");
    EXPECT_FALSE(details.admin);
    EXPECT_TRUE(SettingsTableSpec::Parse("admin=1").admin);
    // The given id caption becomes the first key of the width list, ahead of the four fixed
    // columns.
    EXPECT_EQ(DefaultSettingsWidths("ID"), "ID=50;WorkStation=140;Section=140;Name=140;Value=220");
}

TEST(SettingsTableSpecTest, EditDialogHidesWorkstationForMarker)
{
    EditSettingDialog d;
    // When workstation and section both carry the marker, both edits are hidden, the workstation
    // text is empty and the title reads "Edit setting". An all-empty fill shows the workstation
    // edit again with the title "New setting".
    d.fill(NoWorkstationMarker(), NoWorkstationMarker(), "CardNumber", "100");
    EXPECT_TRUE(d.workstationEdit()->isHidden());
    EXPECT_TRUE(d.sectionEdit()->isHidden());
    EXPECT_EQ(d.workstationEdit()->text(), "");
    EXPECT_EQ(d.windowTitle(), "Edit setting");
    d.fill({}, {}, {}, {});
    EXPECT_FALSE(d.workstationEdit()->isHidden());
    EXPECT_EQ(d.windowTitle(), "New setting");

    QString w = "PC1", s = "Main", n = "Color", v = "red";
    // The callback acts on the dialog that EditDbSetting opens, finding its edits by the object
    // names "meValue" and "edName". Accepting copies the new name and the multi-line value back
    // into the referenced strings and leaves the workstation as it was.
    vantix::test::OnNextModal([](QDialog *dialog) {
        dialog->findChild<QPlainTextEdit *>("meValue")->setPlainText("blue\ngreen");
        dialog->findChild<QLineEdit *>("edName")->setText("Colour");
        dialog->accept();
    });
    ASSERT_TRUE(EditDbSetting(w, s, n, v));
    EXPECT_EQ(n, "Colour");
    EXPECT_EQ(v, "blue\ngreen");
    EXPECT_EQ(w, "PC1");
    // Rejecting makes EditDbSetting return false and leaves n at "Colour", even though the name
    // edit was changed.
    vantix::test::OnNextModal([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("edName")->setText("X");
        dialog->reject();
    });
    EXPECT_FALSE(EditDbSetting(w, s, n, v));
    EXPECT_EQ(n, "Colour");
}

class SettingsTableDialogTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        // Skips the test when the test database for this engine cannot be used.
        SKIP_WITHOUT_DATABASE(db);
        c = db.open();
        ASSERT_TRUE(c);
        // PostgreSQL gets SERIAL and text columns; the other engine gets the AUTOINCREMENT and
        // NVARCHAR form.
        const bool pg = GetParam() == Engine::PostgreSql;
        vantix::test::Exec(*c,
                           pg ? "CREATE TABLE \"Settings\" (\"settingID\" SERIAL PRIMARY KEY, "
                                "\"Workstation\" varchar(100), \"Section\" varchar(100), "
                                "\"Name\" varchar(100), \"Value\" text)"
                              : "CREATE TABLE \"Settings\" (\"settingID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "\"Workstation\" NVARCHAR(100), \"Section\" NVARCHAR(100), "
                                "\"Name\" NVARCHAR(100), \"Value\" NTEXT)");
        const char *insert = "INSERT INTO \"Settings\" (\"Workstation\", \"Section\", \"Name\", \"Value\") "
                             "VALUES (?, ?, ?, ?)";
        vantix::test::Exec(*c, insert, {"PC1", "Main", "Zoom", "100"});
        vantix::test::Exec(*c, insert, {"PC2", "Main", "Zoom", "80"});
        // A NULL workstation here and an empty one in the next row are the two rows the "(Null)"
        // search finds later.
        vantix::test::Exec(*c, insert, {QVariant(), "Print", "Tray", "2"});
        vantix::test::Exec(*c, insert, {"", "Print", "Copies", "1"});
        // The catalogue is refreshed after the table is created and filled, before any dialog
        // reads it.
        c->refreshCatalogue();
    }
    TestDatabase db{GetParam()};
    std::unique_ptr<DbConnection> c;
    ScriptedMessages messages;
};

TEST_P(SettingsTableDialogTest, ListsFiltersAndSorts)
{
    SettingsTableDialog d(*c, SettingsTableSpec::Parse({}));
    // No System table exists, so the choice between the settings and system tables is hidden.
    EXPECT_TRUE(d.systemChoice()->isHidden()); // no system table
    EXPECT_EQ(d.rowCount(), 4);
    // The status shows the current row over the row count.
    EXPECT_EQ(d.statusText(), "1 / 4");
    EXPECT_EQ(d.gridFieldAt(0), "settingID");
    // Column 0 shows settingID under the caption "ID", 50 pixels wide as in the default widths.
    EXPECT_EQ(d.grid()->model()->headerData(0, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(d.grid()->horizontalHeader()->sectionSize(0), 50);
    EXPECT_EQ(d.gridFieldAt(1), "Workstation");
    EXPECT_EQ(d.searchBox(0)->parentWidget()->findChild<QLabel *>()->text(), "Workstation");

    // A search list offers an empty entry, then "(Null)", then the column's distinct values.
    // Filtering the section by "Main" narrows the Name list to "Zoom", and reloading then leaves
    // the two Main rows.
    EXPECT_EQ(d.searchList(0), QStringList({"", "(Null)", "PC1", "PC2"}));
    d.searchBox(1)->setEditText("Main");
    EXPECT_EQ(d.searchList(2), QStringList({"", "(Null)", "Zoom"}));
    d.loadRows();
    EXPECT_EQ(d.rowCount(), 2);
    d.searchBox(1)->setEditText({});
    d.searchBox(0)->setEditText("(Null)");
    d.loadRows();
    // "(Null)" matches both the NULL and the empty workstation.
    EXPECT_EQ(d.rowCount(), 2); // NULL and empty
    d.clearSearch();
    EXPECT_EQ(d.rowCount(), 4);

    // The first click on the Name header sorts ascending, putting "Copies" first. A second click
    // sorts descending, putting "Zoom" first.
    d.grid()->horizontalHeader()->sectionClicked(3); // Name
    EXPECT_EQ(d.cellText(0, "Name"), "Copies");
    d.grid()->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(d.cellText(0, "Name"), "Zoom");
    d.loadRows(); // the sort survives a reload
    EXPECT_EQ(d.cellText(0, "Name"), "Zoom");
}

TEST_P(SettingsTableDialogTest, NewAndEditWriteRows)
{
    SettingsTableDialog d(*c, SettingsTableSpec::Parse({}));
    QStringList asked;
    // The asker receives the row's values by reference and overwrites them; returning true stores
    // what it wrote.
    d.setAsker([&](QString &w, QString &s, QString &n, QString &v) {
        asked << w + "|" + s + "|" + n + "|" + v;
        w = "PC3";
        s = "Main";
        n = "Zoom";
        v = "rad 1\nrad 2";
        return true;
    });
    // newSetting inserts one row keeping the line break in its value, so the grid grows from 4 to
    // 5 rows.
    ASSERT_TRUE(d.newSetting());
    EXPECT_EQ(d.rowCount(), 5);
    EXPECT_EQ(
        vantix::test::CountRows(*c, "SELECT * FROM \"Settings\" WHERE \"Workstation\" = ? AND \"Value\" = ?",
                                {"PC3", "rad 1\nrad 2"}),
        1);

    // Sorting by ID gives insert order, so row 1 is PC2's "Zoom" set to 80. The asker sees those
    // values, and saving replaces 80 with 90 in that same row.
    d.grid()->horizontalHeader()->sectionClicked(0); // sort by ID
    d.selectRow(1);
    d.setAsker([&](QString &w, QString &s, QString &n, QString &v) {
        asked << w + "|" + s + "|" + n + "|" + v;
        v = "90";
        return true;
    });
    ASSERT_TRUE(d.editSetting());
    EXPECT_EQ(asked.last(), "PC2|Main|Zoom|80");
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT * FROM \"Settings\" WHERE \"Value\" = ?", {"90"}), 1);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT * FROM \"Settings\" WHERE \"Value\" = ?", {"80"}), 0);

    // An asker that returns false makes editSetting return false and leaves the rows unchanged.
    d.setAsker([](QString &, QString &, QString &, QString &) { return false; });
    EXPECT_FALSE(d.editSetting());
    EXPECT_EQ(d.rowCount(), 5);
}

TEST_P(SettingsTableDialogTest, SystemModeAndRights)
{
    vantix::test::Exec(*c, "CREATE TABLE \"System\" (\"Name\" varchar(100), \"Value\" text)");
    vantix::test::Exec(*c, "INSERT INTO \"System\" (\"Name\", \"Value\") VALUES (?, ?)",
                       {"CardNumber", "41"});
    c->refreshCatalogue();

    // Without "admin=1" ShowDbIniSettings refuses and shows one message that mentions the
    // administrator.
    EXPECT_FALSE(ShowDbIniSettings(*c, {}));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains("administrator"));

    // With admin rights and an existing System table, the choice is shown; checking it switches to
    // system mode with the table's one row.
    SettingsTableDialog d(*c, SettingsTableSpec::Parse("admin=1"));
    EXPECT_FALSE(d.systemChoice()->isHidden());
    d.systemChoice()->setChecked(true);
    EXPECT_TRUE(d.systemMode());
    EXPECT_EQ(d.rowCount(), 1);
    // In system mode the first column is 346 pixels wide.
    EXPECT_EQ(d.grid()->horizontalHeader()->sectionSize(0), 346);
    d.selectRow(0);
    QString askedWorkstation;
    d.setAsker([&](QString &w, QString &, QString &, QString &v) {
        askedWorkstation = w;
        v = "42";
        return true;
    });
    ASSERT_TRUE(d.editSetting());
    // System rows have no workstation, so the asker receives NoWorkstationMarker. That marker
    // hides the workstation and section edits in EditSettingDialog.
    EXPECT_EQ(askedWorkstation, NoWorkstationMarker());
    EXPECT_EQ(d.cellText(0, "Value"), "42");
    d.setAsker([&](QString &w, QString &s, QString &n, QString &v) {
        w = "ignored";
        s = "ignored";
        n = "Next";
        v = "1";
        return true;
    });
    // The workstation and section from the asker are dropped because System has only Name and
    // Value; the row is still added.
    ASSERT_TRUE(d.newSetting()); // the table has no workstation: not stored
    EXPECT_EQ(d.rowCount(), 2);

    vantix::test::OnNextModal([](QDialog *dialog) { dialog->accept(); });
    // With admin rights the dialog opens, is accepted by the callback, and the call returns true.
    EXPECT_TRUE(ShowDbIniSettings(*c, "admin=1"));
}

// Runs each dialog test on SQLite and PostgreSQL, with test names from EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, SettingsTableDialogTest,
                         testing::Values(Engine::Sqlite, Engine::PostgreSql), vantix::test::EngineName);

} // namespace
