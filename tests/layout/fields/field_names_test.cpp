/*
 * Tests the map between displayed customer field names and stored numbered names, and the
 * conversion of captions between a braced display form and a stored "!!special:" form.
 * BuildFieldNameMap turns tab-separated customer names into "display=stored" lines numbered from
 * 1, placed before the table's lines. The name conversions rewrite the part before "[DB]" and keep
 * any suffix. Table files are found in Sys under the program folder, which the tests point at a
 * temporary directory.
 */
#include "tests/common/program_folder_guard.h"
#include "foundation/format_settings.h"
#include "layout/fields/composite_text.h"
#include "layout/fields/field_name_map.h"
#include "layout/records/layout_record.h"
#include "layout/files/plain_layout_file.h"
#include "tests/common/temp_dir.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {
const QString kFalt = QString::fromUtf8("Fält ");
const QString kFornamn = QString::fromUtf8("Förnamn");
} // namespace

TEST(FieldNameMap, CustomerNamesBeforeTableLines)
{
    FieldNameMap map;
    map.setLines({kFalt + "1", kFalt + "12", "Kortnummer"});
    map.customerFields = kFornamn + "\tEfternamn";
    map.BuildFieldNameMap(QString());
    // The table's bare line for field 1 is replaced by the customer line, while field 12 and
    // Kortnummer follow in their order.
    EXPECT_EQ(map.lines(), (QStringList{kFornamn + "=" + kFalt + "1", "Efternamn=" + kFalt + "2",
                                        kFalt + "12", "Kortnummer"}));
    EXPECT_EQ(map.DisplayToStoredFieldName(kFornamn + "[DB]8"), kFalt + "1[DB]8");
    EXPECT_EQ(map.StoredToDisplayFieldName(kFalt + "1[DB]8"), kFornamn + "[DB]8");
    EXPECT_EQ(map.StoredToDisplayFieldName("Okänd"), QString::fromUtf8("Okänd[DB]"));
    EXPECT_EQ(map.DisplayToStoredFieldName("Kortnummer"), "Kortnummer");
    EXPECT_EQ(map.GetFieldNameList(),
              kFornamn + "[DB]\tEfternamn[DB]\t" + kFalt + "12[DB]\tKortnummer[DB]\t");
    ScopedFormat pin(FormatSettings::Swedish()); // Ö sorts after Z
    QComboBox combo;
    combo.addItem("old");
    // The call replaces the combo's items, so "old" is gone, and sorts the display names by the
    // pinned format: Efternamn, Fält 12, Förnamn, Kortnummer.
    FillFieldNameCombo(&combo, map);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), "Efternamn[DB]");
    EXPECT_EQ(combo.itemText(1), kFalt + "12[DB]");
    EXPECT_EQ(combo.itemText(2), kFornamn + "[DB]");
    EXPECT_EQ(combo.itemText(3), "Kortnummer[DB]");
    EXPECT_EQ(map.DisplayToStoredFieldList(kFornamn + "[DB]=Namn\tEfternamn[DB]"),
              kFalt + "1[DB]=Namn\t" + kFalt + "2[DB]");
    EXPECT_EQ(map.StoredToDisplayFieldList(kFalt + "2[DB]=x"), "Efternamn[DB]=x");
}

TEST(FieldNameMap, WholeStoredNameMustMatch)
{
    // An empty first customer item leaves no line for field 1, and the
    // table holds a name for field 10: field 1 must not take it.
    FieldNameMap map;
    map.setLines({"Ort=" + kFalt + "10"});
    map.customerFields = "\tEfternamn";
    map.BuildFieldNameMap(QString());
    EXPECT_EQ(map.lines().first(), "Efternamn=" + kFalt + "2");
    EXPECT_EQ(map.StoredToDisplayFieldName(kFalt + "1[DB]"), kFalt + "1[DB]");
    EXPECT_EQ(map.StoredToDisplayFieldName(QString::fromUtf8("FÄLT 10[DB]")), "Ort[DB]");
}

TEST(FieldNameMap, PrefixTableFilesAndGivenMap)
{
    vantix::test::TempDir dir;
    vantix::test::ProgramFolderGuard folder(dir.path());
    QDir(dir.path()).mkpath("Sys");
    dir.write("Sys/TessalyN.tab", PlainLayoutBytes({kFalt + "1", "Kortnummer"}));
    dir.write("Sys/Kunder.tab", PlainLayoutBytes({"A=B"}));
    WritePlainLayoutFile(dir.filePath("en.kva"), {"typcsz\t", "typftx\tdatNamn", "typdtx\tdatfield3[DB]",
                                                  "typdtx\tdat" + kFalt + "1[DB]"});
    // An empty name finds the default table, other names match regardless of case, and a missing
    // table gives an empty path.
    EXPECT_EQ(FindTableFile(""), dir.filePath("Sys/TessalyN.tab"));
    EXPECT_EQ(FindTableFile("kunder"), dir.filePath("Sys/Kunder.tab"));
    EXPECT_EQ(FindTableFile("none"), "");

    FieldNameMap map;
    map.customerFields = "Namn";
    map.BuildFieldNameMap(dir.filePath("en.kva"));
    EXPECT_EQ(map.lines().first(), "Namn=Field1");

    ASSERT_TRUE(map.LoadFieldNameMap(FindTableFile("")));
    // Loading replaces the lines; the default table again gets the customer line for field 1,
    // while the Kunder table's lines stay as written.
    EXPECT_EQ(map.lines(), (QStringList{"Namn=" + kFalt + "1", "Kortnummer"}));
    ASSERT_TRUE(map.LoadFieldNameMap(FindTableFile("Kunder")));
    EXPECT_EQ(map.lines(), QStringList{"A=B"});
    // With the map given by the caller, loading still succeeds but leaves the current lines
    // untouched.
    map.givenByCaller = true;
    ASSERT_TRUE(map.LoadFieldNameMap(FindTableFile("")));
    EXPECT_EQ(map.lines(), QStringList{"A=B"});

    // The prefix is the file name's part before its hyphen; a hyphen only in the folder name gives
    // an empty prefix.
    EXPECT_EQ(GetCustomerPrefix("/x/K123-front.kvb"), "K123");
    EXPECT_EQ(GetCustomerPrefix("/x-y/front.kvb"), "");
}

TEST(CompositeText, RoundTrips)
{
    FieldNameMap map;
    map.setLines({"Kortnummer=" + kFalt + "3"});
    struct Case
    {
        QString braced, stored;
    };
    // Fixed text becomes ft segments and each braced field a kd segment with its stored name
    // quoted and a two-digit width; unmapped names pass through.
    const Case cases[] = {
        {"Kort nr {Kortnummer[DB]}", "!!special:ft\"Kort nr \"!kd\"" + kFalt + "3\"!"},
        {"{Kortnummer[DB]05}", "!!special:kd05\"" + kFalt + "3\"!"},
        {"utan klamrar", "!!special:ft\"utan klamrar\"!"},
        {"{Namn[DB]}-{Ort[DB]12}", "!!special:kd\"Namn\"!ft\"-\"!kd12\"Ort\"!"},
        {"", "!!special:"},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(ToCompositeText(c.braced, map, &ok), c.stored);
        EXPECT_TRUE(ok);
        EXPECT_EQ(FromCompositeText(c.stored, map), c.braced);
    }
    EXPECT_EQ(ToCompositeText("{Kortnummer[DB]5}", map), "!!special:kd05\"" + kFalt + "3\"!");
    EXPECT_EQ(ToCompositeText("{Namn}", map), "!!special:kd\"Namn\"!");
    EXPECT_EQ(FromCompositeText("!!SPECIAL:ft\"x\"!", map), "x");
    EXPECT_EQ(FromCompositeText("vanlig text", map), "vanlig text");
}

TEST(CompositeText, BrokenAndUnrepresentableTexts)
{
    FieldNameMap map;
    // An unclosed brace ends the conversion; the rest is fixed text.
    EXPECT_EQ(ToCompositeText("Nr {Kortnummer", map), "!!special:ft\"Nr \"!ft\"{Kortnummer\"!");
    // Text holding a double quote or an exclamation mark cannot be stored, so the result is empty
    // and ok is cleared.
    for (const char *text : {"Säg \"hej\"", "Hej!", "{A[DB]}x!"}) {
        bool ok = true;
        EXPECT_EQ(ToCompositeText(QString::fromUtf8(text), map, &ok), "");
        EXPECT_FALSE(ok) << text;
    }
    // Decoding stops at an unknown segment tag or a segment missing its closing quote and mark,
    // keeping what was decoded before it.
    EXPECT_EQ(FromCompositeText("!!special:ft\"a\"!xx\"b\"!ft\"c\"!", map), "a");
    EXPECT_EQ(FromCompositeText("!!special:ft\"a\"!ft\"unclosed", map), "a");
    EXPECT_EQ(FromCompositeText("!!special:ft\"a\"!ft\"b\"", map), "a");
    EXPECT_EQ(FromCompositeText("!!special:kd\"Namn\"!", map), "{Namn[DB]}");
}
