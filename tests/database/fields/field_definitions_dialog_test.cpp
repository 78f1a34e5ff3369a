/*
 * Tests DataFieldList, which loads a table's columns into rows with captions, sizes, visibility
 * and rules, records adds, resizes, drops and rule edits, and applies them on commit. It also
 * tests the FieldDefinitionsDialog and DataFieldDialog built over it. Commit results land in
 * globals such as DataFieldsChanged, AddedDataFields and DataFieldLabelChanges. SetUp clears them
 * with ClearDataFieldResults, and TearDown resets the rule globals. The fixture creates its own
 * Clients and properties tables for each engine, and the tests set editField, editRule and
 * chooseLayout callbacks that supply the edited values.
 */
#include "database/tables/card_schema.h"
#include "database/fields/field_definitions_dialog.h"
#include "database/fields/field_rules.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

TEST(NextDataFieldNameTest, Numbers)
{
    // The result is one above the highest number after the prefix among the names, so ExtraX is
    // ignored and no match gives 1. An empty prefix gives an empty name.
    EXPECT_EQ(NextDataFieldName("Extra", {"Name", "Other"}), "Extra1");
    EXPECT_EQ(NextDataFieldName("Extra", {"extra2", "Extra7", "ExtraX"}), "Extra8");
    EXPECT_EQ(NextDataFieldName("", {"Extra2"}), "");
}

class FieldDefinitionsTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        c = db.open();
        ASSERT_TRUE(c);
        // Extra1 holds ten characters, so the shrink test can refuse a resize below that.
        vantix::test::Exec(*c, "CREATE TABLE \"Clients\" (\"ClientID\" INTEGER, \"ClientName\" VARCHAR(50), "
                               "\"Extra1\" VARCHAR(20), \"Extra2\" VARCHAR(20), \"Created\" VARCHAR(30))");
        vantix::test::Exec(*c,
                           "INSERT INTO \"Clients\" (\"ClientID\", \"ClientName\", \"Extra1\", \"Extra2\") "
                           "VALUES (1, 'Ab', 'abcdefghij', 'x')");
        // refreshCatalogue lets the connection see both new tables before the properties table is
        // opened.
        vantix::test::Exec(*c, "CREATE TABLE \"properties\" (\"propFieldName\" VARCHAR(100), "
                               "\"propSettings\" TEXT, \"propData\" TEXT)");
        c->refreshCatalogue();
        ASSERT_TRUE(OpenPropertiesTable(c.get(), 0));
        // Extra2 is hidden, so its row starts unchecked.
        source.columns = {"ClientID", "ClientName", "Extra1", "Extra2", "Created"};
        source.labels = "ClientName=Kundnamn\tExtra1=Avdelning\t";
        source.hiddenFields = "Extra2";
        DataFieldRulesEnabled = false;
        DataFieldSettings.clear();
        NewDataFieldPrefix = "Extra";
        ClearDataFieldResults();
    }
    void TearDown() override
    {
        ClosePropertiesTable();
        DataFieldRulesEnabled = false;
        DataFieldSettings.clear();
    }
    // Separator rows show as "-" so the expected row lists stay short.
    QStringList names(const DataFieldList &list) const
    {
        QStringList n;
        for (const auto &r : list.rows())
            n << (r.group == DataFieldRow::Separator ? "-" : r.name);
        return n;
    }
    TestDatabase db{GetParam()};
    std::unique_ptr<DbConnection> c;
    DataFieldSource source;
    ScriptedMessages messages;
};

TEST_P(FieldDefinitionsTest, RowsInGroupsAndWhatMayBeDone)
{
    // ClientName forms the fixed group, followed by a separator. ClientID and Created are system
    // columns, shown only after showSystemColumns(true). The fixed row can be edited but not
    // deleted, and the separator cannot be edited.
    DataFieldList list(*c, source, "ClientName", "ClientID;Created", "Clients");
    EXPECT_EQ(names(list), QStringList({"ClientName", "-", "Extra1", "Extra2"}));
    EXPECT_EQ(list.rows()[0].caption, "Kundnamn");
    EXPECT_EQ(list.rows()[3].checked, false);
    // The size comes from the column as text, and described carries the table name in a property
    // string.
    EXPECT_EQ(list.rows()[2].size, "20");
    EXPECT_EQ(GetPropValue("FieldTable", list.rows()[2].described), "Clients");
    EXPECT_TRUE(list.canEdit(0));
    EXPECT_FALSE(list.canDelete(0));
    EXPECT_FALSE(list.canEdit(1));
    EXPECT_TRUE(list.canDelete(2));
    list.showSystemColumns(true);
    EXPECT_EQ(names(list), QStringList({"ClientName", "-", "Extra1", "Extra2", "ClientID", "Created"}));
    // System rows can be neither edited nor deleted, and nextName continues after Extra2.
    EXPECT_FALSE(list.canEdit(4));
    EXPECT_FALSE(list.canDelete(5));
    EXPECT_EQ(list.nextName(), "Extra3");
}

TEST_P(FieldDefinitionsTest, AddResizeDropAndLabelsOnOk)
{
    // The results show the callback gets mode 1 from addNew and 0 from change. It edits the
    // description property string and returns true to accept.
    DataFieldList list(*c, source, {}, "ClientID", "Clients");
    list.editField = [](QString &description, int mode) {
        if (mode == 1) {
            description = SetPropValue("FieldDisplayLabel", "Ny", description);
            description = SetPropValue("FieldSize", "40", description);
        } else if (mode == 0) {
            description = SetPropValue("FieldSize", "30", description);
            description = SetPropValue("FieldDisplayLabel", "Avd", description);
        }
        return true;
    };
    // With no fixed columns there is no separator, so ClientName is row 0 and Extra1 row 1.
    const int added = list.addNew();
    ASSERT_GE(added, 0);
    EXPECT_EQ(list.rows()[std::size_t(added)].name, "Extra3");
    const int extra1 = 1;
    ASSERT_EQ(list.rows()[extra1].name, "Extra1");
    ASSERT_TRUE(list.change(extra1));
    const int extra2 = 2;
    ASSERT_EQ(list.rows()[extra2].name, "Extra2");
    ASSERT_TRUE(list.remove(extra2));
    // commit fills the added, resized and dropped lists and the label changes; the new field is
    // also marked visible with "1".
    list.commit();

    EXPECT_TRUE(DataFieldsChanged);
    EXPECT_EQ(AddedDataFields, "Extra3");
    EXPECT_EQ(ResizedDataFields, "Extra1");
    EXPECT_EQ(DroppedDataFields, "Extra2");
    EXPECT_EQ(GetPropValue("Extra3", DataFieldSizes), "40");
    EXPECT_EQ(GetPropValue("Extra1", DataFieldLabelChanges), "Avd");
    EXPECT_EQ(GetPropValue("Extra3", DataFieldLabelChanges), "Ny");
    EXPECT_EQ(GetPropValue("Extra3", DataFieldVisibilityChanges), "1");
    c->refreshCatalogue();
    EXPECT_TRUE(c->columnName("Clients", "Extra3"));
    EXPECT_FALSE(c->columnName("Clients", "Extra2"));
    // Extra1 shrinks to 30 and its ten-character value survives.
    EXPECT_EQ(c->catalogue().column("Clients", "Extra1")->size, 30);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT * FROM \"Clients\" WHERE \"Extra1\" = 'abcdefghij'"), 1);
}

TEST_P(FieldDefinitionsTest, ShrinkBelowTheDataIsRefusedAndSameSizeIsNoResize)
{
    DataFieldList list(*c, source, {}, "ClientID", "Clients");
    // size is captured by reference, so each change() below sees the value set just before it.
    int size = 5;
    list.editField = [&](QString &description, int) {
        description = SetPropValue("FieldSize", QString::number(size), description);
        return true;
    };
    ASSERT_TRUE(list.change(0)); // ClientName 50 -> 5 would cut "Ab"? no: fits
    size = 3;
    ASSERT_TRUE(list.change(1)); // Extra1 holds ten characters
    size = 20;
    ASSERT_TRUE(list.change(2)); // Extra2 unchanged size
    // Only ClientName is resized, because "Ab" fits in 5. Shrinking Extra1 to 3 would cut its
    // data, so a message is shown and the size stays 20, and Extra2 kept at 20 is not a resize.
    list.commit();
    EXPECT_EQ(ResizedDataFields, "ClientName");
    ASSERT_FALSE(messages.shown().empty());
    c->refreshCatalogue();
    EXPECT_EQ(c->catalogue().column("Clients", "Extra1")->size, 20);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT * FROM \"Clients\" WHERE \"Extra1\" = 'abcdefghij'"), 1);
}

TEST_P(FieldDefinitionsTest, NewColumnDeletedBeforeOkLeavesNoTrace)
{
    // A column added and removed before commit leaves no result at all.
    DataFieldList list(*c, source, {}, "ClientID", "Clients");
    list.editField = [](QString &, int) { return true; };
    const int added = list.addNew();
    ASSERT_TRUE(list.remove(added));
    list.commit();
    EXPECT_FALSE(DataFieldsChanged);
    EXPECT_EQ(AddedDataFields, "");
    EXPECT_EQ(DroppedDataFields, "");
    EXPECT_EQ(GetPropValue("Extra3", DataFieldLabelChanges), "");
}

TEST_P(FieldDefinitionsTest, RulesOfFixedColumnsStayInTheSettings)
{
    // With rules enabled, the fixed column's restriction comes from "ClientName=4" and its rule
    // from "ClientName.settings", where ";" reads back as a tab. Fixed rows show icon 0, and other
    // rows show their type.
    DataFieldRulesEnabled = true;
    DataFieldSettings = "ClientName=4\tClientName.settings=Case=Upper;\t";
    ASSERT_TRUE(SaveFieldProperties("Extra1", "Type=6\t", "Lund"));
    DataFieldList list(*c, source, "ClientName", "ClientID", "Clients");
    EXPECT_EQ(list.rows()[0].rule, "Case=Upper\t");
    EXPECT_EQ(list.rows()[0].icon, 0);
    EXPECT_EQ(list.rows()[2].rule, "Type=6\t");
    EXPECT_EQ(list.rows()[2].icon, 6);
    int restrictionSeen = -1;
    list.editRule = [&](QString &rule, QString &data, QString &, int restriction, int &) {
        restrictionSeen = restriction;
        rule = "Case=Lower\t";
        data.clear();
        return true;
    };
    ASSERT_TRUE(list.change(0));
    EXPECT_EQ(restrictionSeen, 4);
    list.editRule = [&](QString &rule, QString &data, QString &, int, int &) {
        rule = "Type=6\t";
        data = "Malmö";
        return true;
    };
    ASSERT_TRUE(list.change(2));
    list.commit();
    // The fixed column's new rule goes back into DataFieldSettings, marked changed and not written
    // to properties. Extra1's data is saved in properties, and a rule edit causes no resize.
    EXPECT_EQ(GetPropValue("ClientName.changed", DataFieldSettings), "1");
    EXPECT_EQ(DecodeMultiline(GetPropValue("ClientName.settings", DataFieldSettings)), "Case=Lower\t");
    QString rule, data;
    ASSERT_TRUE(GetFieldProperties("ClientName", rule, data));
    EXPECT_EQ(rule, "");
    ASSERT_TRUE(GetFieldProperties("Extra1", rule, data));
    EXPECT_EQ(data, "Malmö");
    EXPECT_EQ(ResizedDataFields, "");
}

TEST_P(FieldDefinitionsTest, DialogShowsRowsAndRunsCommands)
{
    // The tree holds one item per row, separator included. New inserts Extra3 before the system
    // rows. chooseLayout receives mode 0 and an order built from DataFieldOrder with the other
    // extra fields appended, and its returned mode and order are stored in the globals.
    DataFieldList list(*c, source, "ClientName", "ClientID;Created", "Clients");
    list.editField = [](QString &, int) { return true; };
    int layoutMode = -1;
    QString layoutOrder;
    list.chooseLayout = [&](int &mode, QString &order) {
        layoutMode = mode;
        layoutOrder = order;
        order = "Extra2=Extra2\tExtra1=Avdelning\t";
        mode = 2;
        return true;
    };
    DataFieldLayoutButton = true;
    DataFieldOrder = "Extra2";
    FieldDefinitionsDialog dialog(list);
    EXPECT_EQ(dialog.tree()->topLevelItemCount(), 4);
    EXPECT_FALSE(dialog.layoutButton()->isHidden());
    EXPECT_FALSE(dialog.systemToggle()->isHidden());
    dialog.setCurrentRow(0);
    EXPECT_TRUE(dialog.editButton()->isEnabled());
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    dialog.setCurrentRow(2);
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    dialog.systemToggle()->setChecked(true);
    EXPECT_EQ(dialog.tree()->topLevelItemCount(), 6);
    dialog.newButton()->click();
    EXPECT_EQ(dialog.tree()->topLevelItemCount(), 7);
    EXPECT_EQ(dialog.tree()->topLevelItem(4)->text(1), "Extra3"); // before the system rows
    dialog.layoutButton()->click();
    EXPECT_EQ(layoutMode, 0);
    EXPECT_EQ(layoutOrder, "Extra2=Extra2\tExtra1=Avdelning\tExtra3=Extra3\t");
    EXPECT_EQ(DataFieldLayoutMode, 2);
    EXPECT_EQ(DataFieldOrder, "Extra2=Extra2\tExtra1=Avdelning\t");
    // The layout globals are reset so later tests start from their defaults.
    DataFieldLayoutButton = false;
    DataFieldLayoutMode = 0;
    DataFieldOrder.clear();
}

TEST_P(FieldDefinitionsTest, SmallDialogAndCancel)
{
    // In mode 1 the title names the new field, the label defaults to the name, and size 0 shows as
    // 50. Memo in mode 0 disables the size box, and mode -1 disables the label.
    DataFieldDialog d;
    d.fill("FieldName=Extra4\tFieldSize=0\t", 1);
    EXPECT_EQ(d.windowTitle(), "Nytt datafält Extra4");
    EXPECT_EQ(d.labelEdit()->text(), "Extra4");
    EXPECT_EQ(d.sizeBox()->value(), 50);
    d.fill("FieldName=Memo\tFieldSize=0\t", 0);
    EXPECT_FALSE(d.sizeBox()->isEnabled());
    d.fill("FieldName=X\tFieldSize=9\t", -1);
    EXPECT_FALSE(d.labelEdit()->isEnabled());

    // A rejected dialog makes EditDataFields return false with nothing changed, so Extra2 still
    // exists.
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(EditDataFields(*c, source, {}, "ClientID", "Clients"));
    EXPECT_FALSE(DataFieldsChanged);
    c->refreshCatalogue();
    EXPECT_TRUE(c->columnName("Clients", "Extra2"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FieldDefinitionsTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
