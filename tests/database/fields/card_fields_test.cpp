/*
 * Tests CardFields, which turns card table column names into labels, hides and orders them, builds
 * tab-separated field lists, plans grid columns from saved widths, and loads and saves these
 * settings. The pure tests build CardColumns with the local columns() helper. CardFieldsEngineTest
 * opens a real card database for each engine and is skipped when that database is not available.
 * List items are plain names, "name=label", "name=type" or "name=label;type", depending on the
 * flags. Widths and captions are property strings read with GetPropValue.
 */
#include "database/card_database.h"
#include "database/fields/card_fields.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::TestDatabase;

namespace {

// CardID becomes an auto-increment column and every other name a wide string. The third member is
// set only for CardID and Calc_PhotoExists, and that keeps those two out of the editable lists
// below.
CardColumns columns(const QStringList &names)
{
    CardColumns result;
    for (const QString &n : names)
        result.push_back(
            {n, n == "CardID" ? FtAutoInc : FtWideString, n == "CardID" || n == "Calc_PhotoExists"});
    return result;
}

TEST(CardFieldsTest, LabelsAndVisibility)
{
    CardFields f;
    // Label lookup ignores case, an unknown name such as Field2 falls back to itself, and created
    // and Group are hidden by default.
    EXPECT_EQ(f.GetFieldLabel("clientname"), "Kundnamn");
    EXPECT_EQ(f.GetFieldLabel("Field2"), "Field2");
    EXPECT_TRUE(f.IsHiddenField("created"));
    EXPECT_TRUE(f.IsHiddenField("Group"));
    EXPECT_TRUE(f.IsVisibleField("ClientName"));
    // Names without a label, such as X, pass through unchanged.
    EXPECT_EQ(f.FieldNamesToLabels("Field1\tLayout\tX"), "Reg.nr.\tLayout\tX");
    // CardID is left out of the label list even though it is among the columns.
    EXPECT_EQ(f.GetFieldLabelList(columns({"CardID", "Field1", "Ref"})), "Field1=Reg.nr.\tRef=Referens");
}

TEST(CardFieldsTest, PermitAndClientExtraNames)
{
    // Permit names match without regard to case: FIELD7 and fields qualify, but the shorter Fiel
    // does not.
    EXPECT_TRUE(IsPermitFieldName("FIELD7"));
    EXPECT_TRUE(IsPermitFieldName("fields"));
    EXPECT_FALSE(IsPermitFieldName("Fiel"));
    EXPECT_TRUE(IsClientExtraFieldName("extraTel"));
}

TEST(CardFieldsTest, ColumnListsByKind)
{
    CardFields f;
    const CardColumns cols = columns({"CardID", "Status", "Field1", "PersonID", "ClientName", "extraBadge",
                                      "Created", "Calc_PhotoExists", "Field2"});
    // CardID and Calc_PhotoExists drop out, and the other columns keep their order.
    EXPECT_EQ(f.ListEditableFields(cols, false, false),
              "Status\tField1\tPersonID\tClientName\textraBadge\tCreated\tField2");
    // With both flags set each item is "name=label;type"; with only the second it is "name=type".
    EXPECT_EQ(GetItem(1, f.ListEditableFields(cols, true, true)), "Field1=Reg.nr.;String");
    EXPECT_EQ(GetItem(0, f.ListEditableFields(cols, false, true)), "Status=String");
    // The visible-first variant moves the hidden PersonID and Created to the end.
    EXPECT_EQ(f.ListEditableFieldsVisibleFirst(cols, false, false),
              "Status\tField1\tClientName\textraBadge\tField2\tPersonID\tCreated");
    // Columns without a label keep an empty value after "=".
    EXPECT_EQ(f.ListVisibleEditableFields(cols, true),
              "Status=\tField1=Reg.nr.\tClientName=Kundnamn\textraBadge=\tField2=");
    // A kind of 1 keeps only the FieldN columns. A kind of -1 keeps the visible other columns,
    // which here includes Calc_PhotoExists.
    EXPECT_EQ(f.ListCardFields(cols, false, 1), "Field1\tField2");
    EXPECT_EQ(f.ListCardFields(cols, false, -1), "Status\tClientName\textraBadge\tCalc_PhotoExists");
    // Passing true adds CardID and PersonID; extraBadge and the FieldN columns appear in neither
    // result.
    EXPECT_EQ(f.ListFixedFields(cols, false), "Status\tClientName\tCreated\tCalc_PhotoExists");
    EXPECT_EQ(f.ListFixedFields(cols, true),
              "CardID\tStatus\tPersonID\tClientName\tCreated\tCalc_PhotoExists");
    EXPECT_EQ(f.ListClientAddressFields(cols, false), "ClientName");
    EXPECT_EQ(f.ListClientAddressFields(cols, true), "PersonID\tClientName");
}

TEST(CardFieldsTest, ResolveCardFieldFindsTheSecondColumnOfAJoin)
{
    // A name missing from the columns resolves to a "_1" copy, as the second column of a join
    // gets. A match that differs only in case returns the given spelling, and no match gives an
    // empty string.
    EXPECT_EQ(CardFields::ResolveCardField("Name", columns({"Name_1"})), "Name_1");
    EXPECT_EQ(CardFields::ResolveCardField("name", columns({"Name"})), "name");
    EXPECT_EQ(CardFields::ResolveCardField("Name", columns({"Other"})), "");
}

TEST(CardFieldsTest, SortToggles)
{
    CardFields f;
    std::vector<QString> seen;
    // Toggling one column cycles ascending, descending, ascending; sortText carries " DESC" only
    // in the descending state.
    for (int i = 0; i < 3; ++i) {
        f.ToggleSortColumn("ValidTo");
        seen.push_back(f.sortText);
    }
    EXPECT_EQ(seen, (std::vector<QString>{"ValidTo", "ValidTo DESC", "ValidTo"}));
    // A fourth toggle makes the order descending again, yet GetSortField still returns the bare
    // column name.
    f.ToggleSortColumn("ValidTo");
    EXPECT_EQ(f.GetSortField(), "ValidTo");
}

TEST(CardFieldsTest, GridPlanPutsStatusFirstAndClampsWidths)
{
    CardFields f;
    // The plan moves Status first and gives it width 20 although 30 was saved. Layout's 900
    // becomes 100, CardID with -1 is invisible, and Extra with no saved width gets 50. fieldWidths
    // is rewritten in the new order with its stored values untouched.
    f.fieldWidths = "Field1=100\tStatus=30\tLayout=900\tCardID=-1";
    const auto plan = f.PlanGridColumns({"CardID", "Layout", "Field1", "Status", "Extra"}, 600);
    ASSERT_EQ(plan.size(), 5u);
    EXPECT_EQ(plan[0].name, "Status");
    EXPECT_EQ(plan[0].width, 20);
    EXPECT_EQ(plan[1].name, "Field1");
    EXPECT_EQ(plan[1].label, "Reg.nr.");
    EXPECT_EQ(plan[2].name, "Layout");
    EXPECT_EQ(plan[2].width, 100);
    EXPECT_EQ(plan[3].name, "CardID");
    EXPECT_FALSE(plan[3].visible);
    EXPECT_EQ(plan[4].name, "Extra");
    EXPECT_EQ(plan[4].width, 50);
    EXPECT_EQ(f.fieldWidths, "Status=30\tField1=100\tLayout=900\tCardID=-1");
}

TEST(CardFieldsTest, GridColumnsAreSetUpAndWidthsSavedBack)
{
    // The column names go in under EditRole, and the label is checked under DisplayRole.
    QStandardItemModel model(1, 4);
    const QStringList names = {"CardID", "Field1", "Status", "Layout"};
    for (int i = 0; i < names.size(); ++i)
        model.setHeaderData(i, Qt::Horizontal, names[i], Qt::EditRole);
    QTableView grid;
    grid.resize(800, 300);
    grid.setModel(&model);
    CardFields f;
    f.fieldWidths = "Field1=120\tStatus=30\tLayout=70";
    ASSERT_TRUE(f.SetupGridColumns(&grid));
    const QHeaderView *h = grid.horizontalHeader();
    // Visual position 0 shows logical column 2, Status, and position 1 shows Field1, following the
    // saved order.
    EXPECT_EQ(h->logicalIndex(0), 2);
    EXPECT_EQ(h->logicalIndex(1), 1);
    // The widths are the original platform's pixels, shown for this font.
    const double scale = FieldWidthScale(&grid);
    EXPECT_GE(scale, 1.0);
    EXPECT_EQ(grid.columnWidth(1), qRound(120 * scale));
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Reg.nr.");
    // Saved widths are divided back by the scale, so the column set to 90 scaled is stored as 90.
    // Status's 20 and hidden CardID's -1 are written as well.
    grid.setColumnWidth(3, qRound(90 * scale));
    ASSERT_TRUE(f.SaveGridColumnWidths(&grid));
    EXPECT_EQ(f.fieldWidths, "Status=20\tField1=120\tLayout=90\tCardID=-1");
    // A null grid makes SetupGridColumns return false.
    EXPECT_FALSE(f.SetupGridColumns(nullptr));
}

TEST(CardFieldsTest, FieldOrderPutsTheUsersOrderFirst)
{
    // Ordered names match without regard to case and take the column's own spelling. Unknown names
    // are dropped, and unlisted columns follow in their original order.
    EXPECT_EQ(ApplyFieldOrder({"Field1", "Field2", "Field3"}, "field3\tField1\tNope"),
              (QStringList{"Field3", "Field1", "Field2"}));
}

class CardFieldsEngineTest : public testing::TestWithParam<Engine>
{
protected:
    // Credentials come from the TestDatabase for the engine. c is taken from card after opening,
    // so the tests run SQL on the same connection.
    void SetUp() override
    {
        SKIP_WITHOUT_DATABASE(db);
        card.databaseName = db.setting;
        card.databaseUserId = db.user;
        card.databasePassword = db.password;
        ASSERT_TRUE(card.OpenCardDatabase(true));
        c = card.connection();
    }
    vantix::ScriptedMessages messages;
    TestDatabase db{GetParam()};
    CardDatabase card;
    DbConnection *c = nullptr;
};

TEST_P(CardFieldsEngineTest, PermitAndClientFieldsComeFromTheTable)
{
    // Two columns are added to Data, and clearCaches makes the lists below read the table again.
    // FIELDS then counts as a permit field and extraBadge as a client extra field.
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "extraBadge", 20, AddTextColumn));
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "FIELDS", 20, AddTextColumn));
    CardFields &f = card.fields();
    f.clearCaches();
    // inputFieldOrder puts Field3 and Field1 first in the labelled list; with both flags false the
    // table order and bare names are used.
    f.inputFieldOrder = "Field3\tField1";
    EXPECT_EQ(f.ListPermitFields(*c, true, true),
              "Field3=Field3\tField1=Reg.nr.\tField2=Field2\tField4=Field4\tField5=Field5\tFIELDS=FIELDS");
    EXPECT_EQ(f.ListPermitFields(*c, false, false), "Field1\tField2\tField3\tField4\tField5\tFIELDS");
    // Appending Field2 to hiddenFields removes it from the visible list, which keeps table order.
    f.hiddenFields += "\tField2";
    EXPECT_EQ(f.ListVisiblePermitFields(*c, false, true),
              "Field1=Reg.nr.\tField3=Field3\tField4=Field4\tField5=Field5\tFIELDS=FIELDS");
    // "Extra" itself begins with "extra".
    EXPECT_EQ(f.ListClientExtraFields(*c, false, false), "Extra\textraBadge");
    // clientInputFieldOrder puts extraBadge and Email first, and the other client fields follow.
    f.clientInputFieldOrder = "extraBadge\tEmail";
    EXPECT_EQ(f.ListClientFields(*c, true, true, true),
              "extraBadge=extraBadge\tEmail=E-post\tClientName=Kundnamn\tClientNumber=Kundnr\tRef="
              "Referens\tContact=Kontaktperson\t"
              "Telephone=Telefon\tMobile=Mobiltelefon\tExtra=Extra");
    // Type lookup ignores case, and the type text includes the size given when the column was
    // added.
    EXPECT_TRUE(f.GetCardFieldTypeText(*c, "extrabadge").contains("FieldSize=20"));
    EXPECT_EQ(CardFields::GetCardFieldTypeName(*c, "ValidTo"), "DateTime");
    EXPECT_EQ(CardFields::GetCardFieldTypeName(*c, "CardID"), "AutoInc");
}

TEST_P(CardFieldsEngineTest, FieldSettingsAreSavedOnceAndLoadedBack)
{
    // A new database starts with the default labels, widths and hidden columns.
    CardFields &f = card.fields();
    // A new database starts with the default labels, widths and hidden columns, and saving them
    // unchanged returns 0.
    EXPECT_EQ(f.GetFieldLabel("ClientName"), "Kundnamn");
    EXPECT_TRUE(f.IsHiddenField("Created"));
    EXPECT_EQ(GetPropValue("Layout", f.fieldWidths), "50");
    EXPECT_EQ(GetPropValue("ClientName", f.fieldWidths), "50");
    EXPECT_EQ(f.SaveFieldSettings(*c), 0);

    // The return value counts changed settings: a caption change plus a hidden change gives 2,
    // saving again gives 0, and one width change gives 1.
    f.fieldCaptions = SetPropValue("Field2", "Märke", f.fieldCaptions);
    f.hiddenFields += "\tEmail";
    EXPECT_EQ(f.SaveFieldSettings(*c), 2);
    EXPECT_EQ(f.SaveFieldSettings(*c), 0);
    f.fieldWidths = SetPropValue("Layout", "77", f.fieldWidths);
    EXPECT_EQ(f.SaveFieldSettings(*c), 1);

    // A fresh CardFields reads the stored settings: changed labels override the defaults, other
    // defaults remain, widths keep Status first, and CardID is not listed in hiddenFields. Saving
    // right away returns 0 because nothing differs.
    CardFields loaded;
    loaded.LoadFieldSettings(*c);
    EXPECT_EQ(loaded.GetFieldLabel("Field2"), "Märke");
    EXPECT_EQ(loaded.GetFieldLabel("ClientName"), "Kundnamn");
    EXPECT_EQ(GetPropValue("Layout", loaded.fieldWidths), "77");
    EXPECT_EQ(GetPropNameAt(0, loaded.fieldWidths), "Status");
    EXPECT_TRUE(loaded.IsHiddenField("Email"));
    EXPECT_FALSE(loaded.IsHiddenField("Field2"));
    EXPECT_LT(IndexOfItem("CardID", loaded.hiddenFields), 0);
    EXPECT_EQ(loaded.SaveFieldSettings(*c), 0);
}

TEST_P(CardFieldsEngineTest, MissingFieldsTableLeavesTheListsEmpty)
{
    // refreshCatalogue lets the connection see the dropped table. Loading then leaves all three
    // strings empty instead of using defaults, and saving reports -1.
    vantix::test::Exec(*c, "DROP TABLE \"Fields\"");
    c->refreshCatalogue();
    CardFields f;
    f.LoadFieldSettings(*c);
    EXPECT_EQ(f.fieldWidths, "");
    EXPECT_EQ(f.fieldCaptions, "");
    EXPECT_EQ(f.hiddenFields, "");
    EXPECT_EQ(f.SaveFieldSettings(*c), -1);
}

// Each TEST_P runs once for SQLite and once for PostgreSQL, with test names taken from EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, CardFieldsEngineTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace
