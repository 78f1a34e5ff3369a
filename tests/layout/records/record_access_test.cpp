/*
 * Checks the layout-record helpers against fixed inputs. These cover keyed lookups in
 * TAB-separated records, scaled and raw reads, writes, number parsing, field-reference suffixes,
 * the shared field table and image-file resolution. In these records each item is a key followed
 * directly by its value. Several tests change process-wide state: the number format, the layout
 * scale, the program folder and the field table. They do so through scoped guards or explicit
 * clears, so each expectation holds only inside the scope that set it. Checks placed after a scope
 * ends confirm the earlier state came back.
 */
#include "tests/common/program_folder_guard.h"
#include "foundation/format_settings.h"
#include "layout/fields/field_table.h"
#include "layout/records/layout_record.h"
#include "tests/common/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {
// Three items, each a three-letter key joined to its value and ended by a TAB; the first item has
// no TAB before it.
const QString kText = QStringLiteral("typftx\tlft12,50\ttop3\t");
}

TEST(RecordAccess, ScaledAndUnscaledReads)
{
    // The Swedish format is pinned so that the decimal comma in "12,50" parses, and so the scaled
    // results below are written with it.
    ScopedFormat pin(FormatSettings::Swedish());
    EXPECT_EQ(GetLayoutValue("lft", kText), "12,50");
    EXPECT_EQ(GetLayoutValue("top", kText), "3");
    EXPECT_EQ(GetLayoutValue("typ", kText), "ftx"); // first item without a leading TAB
    {
        // At 200 percent the numeric values double, so 12,50 becomes 25 and 3 becomes 6, with no
        // trailing decimals in the text.
        ScopedLayoutScale scale(200);
        EXPECT_EQ(GetLayoutValue("lft", kText), "25");
        EXPECT_EQ(GetLayoutValue("top", kText), "6");
        EXPECT_EQ(GetLayoutValue("hei", "typftx\thei\t"), "0"); // present but empty
        EXPECT_EQ(GetLayoutValue("wid", kText), "");            // absent: never scaled
        bool ok = true;
        // With the optional flag, a value that does not parse as a number comes back as written
        // and the flag is cleared.
        EXPECT_EQ(GetLayoutValue("lft", "lftabc\t", &ok), "abc");
        EXPECT_FALSE(ok) << "a broken number must not silently become 0";
    }
    // Once the guard is gone the scale reads 0, and reads are then unscaled: the empty "hei" stays
    // empty instead of becoming "0".
    EXPECT_EQ(LayoutScalePercent(), 0.0);
    EXPECT_EQ(GetLayoutValue("hei", "typftx\thei\t"), "");
    // The plain lookup matches the key's case exactly; only FindTabValueNoCase ignores case.
    EXPECT_EQ(GetLayoutValue("LFT", kText), "");
    EXPECT_EQ(FindTabValueNoCase("LFT", kText), "12,50");
    // GetNameValue reads "key=value" items and ignores case; an empty key finds nothing even when
    // the text has items.
    EXPECT_EQ(GetNameValue("Name", "a=1\tname=x\t"), "x");
    EXPECT_EQ(GetNameValue("", "a=1"), "");
}

TEST(RecordAccess, CaseIgnoringLookupKeepsPositionsAfterDottedCapitalI)
{
    struct Case
    {
        const char *name;
        const char *text;
        const char *expected;
    };
    // The last two cases use the three-letter layout form without "=": a key in another case is
    // found, and a key absent in any case gives empty text.
    const Case cases[] = {
        {"NAME=", "İİ=1\tname=x\t", "x"},
        {"name=", "stad=İzmir\tNAME=Ola\t", "Ola"},
        {"stad=", "stad=İzmir\tname=Ola\t", "İzmir"},
        {"İl=", "a=İİİ\tİl=34\t", "34"},
        {"lft", "typİİİ\tLFT12\t", "12"},
        {"top", "typİİİ\tLFT12\t", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindTabValueNoCase(QString::fromUtf8(c.name), QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.name << " in " << c.text;
}

TEST(RecordAccess, RawLookupIsAnchoredAtItemStart)
{
    // "Scheiber" holds "hei": an unanchored lookup would read "ber".
    const QString header = QStringLiteral("typcsz\ttblScheiber\twid85,60\thei54,00\t");
    // Raw reads match a key only at the start of the record or directly after a TAB.
    EXPECT_EQ(GetLayoutValueRaw("hei", header), "54,00");
    EXPECT_EQ(GetLayoutValueRaw("typ", header), "csz");
    // "wid" appears only inside "tblawidth", not at an item start, so nothing is found.
    EXPECT_EQ(GetLayoutValueRaw("wid", QStringLiteral("typcsz\ttblawidth\t")), "");
    // Unlike GetLayoutValue, the raw read ignores the layout scale, so the width stays 85,60 at
    // 200 percent.
    ScopedLayoutScale scale(200);
    EXPECT_EQ(GetLayoutValueRaw("wid", header), "85,60");
}

TEST(RecordAccess, SetLayoutValueKeepsTrailingTabState)
{
    struct Case
    {
        const char *key, *value, *record, *expected;
    };
    // Appending to a record with no trailing TAB puts a TAB before and after the new item. An
    // empty value removes the item. An empty key, or an empty value for an absent key, leaves the
    // record as it was.
    const Case cases[] = {
        {"wid", "5", "typshp\tlft1", "typshp\tlft1\twid5\t"},
        {"lft", "2", "typshp\tlft1", "typshp\tlft2"},
        {"lft", "2", "typshp\tlft1\t", "typshp\tlft2\t"},
        {"lft", "", "typshp\tlft1\ttop2\t", "typshp\ttop2\t"},
        {"typ", "bam", "typshp\tlft1\t", "typbam\tlft1\t"},
        {"wid", "5", "", "wid5\t"},
        {"wid", "", "", ""},
        {"", "5", "typshp", "typshp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SetLayoutValue(c.key, c.value, c.record), QString::fromUtf8(c.expected)) << c.record;
}

TEST(RecordAccess, ParseLayoutNumberReportsFailure)
{
    // Under both formats either decimal separator parses. Empty text counts as a successful zero,
    // while text with a trailing unit fails.
    for (const auto *locale : {"sv", "en"}) {
        ScopedFormat pin(QString(locale) == "sv" ? FormatSettings::Swedish() : FormatSettings::EnglishUS());
        EXPECT_DOUBLE_EQ(ParseLayoutNumber("12.5").value, 12.5);
        EXPECT_DOUBLE_EQ(ParseLayoutNumber("12,5").value, 12.5);
        EXPECT_TRUE(ParseLayoutNumber("").ok);
        EXPECT_EQ(ParseLayoutNumber("").value, 0.0);
        EXPECT_FALSE(ParseLayoutNumber("12mm").ok);
    }
    // The source's item for the key is appended to the target. When the source lacks it, the last
    // flag chooses between leaving the target alone and appending the bare key.
    EXPECT_EQ(CopyRecordItem("opa", "opa50\t", "typfim\t", false), "typfim\topa50\t");
    EXPECT_EQ(CopyRecordItem("opa", "lft1\t", "typfim\t", false), "typfim\t");
    EXPECT_EQ(CopyRecordItem("opa", "lft1\t", "typfim\t", true), "typfim\topa\t");
}

TEST(DataFieldRef, SuffixesAndMarkers)
{
    // A number after the closing bracket is the field length; a missing or non-numeric suffix
    // gives -1.
    EXPECT_EQ(GetFieldLengthSuffix("Name[DB]8"), 8);
    for (const char *r : {"Name[DB]", "Name[DB]x", "Name"})
        EXPECT_EQ(GetFieldLengthSuffix(r), -1) << r;
    // Only a numeric suffix is cut; the bracketed marker itself stays.
    EXPECT_EQ(CutFieldSuffix("Name[DB]8"), "Name[DB]");
    EXPECT_EQ(CutFieldSuffix("Name[DB]"), "Name[DB]");
    // The suffix text is everything after the closing bracket, including a format after "|".
    EXPECT_EQ(GetFieldSuffixText("Name[DB]Date|yyyy"), "Date|yyyy");
    EXPECT_EQ(GetBracedFieldLength("{Name[DB]8}"), 8);
    EXPECT_EQ(GetBracedFieldLength("{Name[DB]}"), -1);
    // Data markers are removed in either case.
    EXPECT_EQ(StripDataMarkers("a[db]b[DB]"), "ab");
    EXPECT_EQ(KeepDigits("a1-2 3"), "123");
    EXPECT_EQ(CountFieldsSeparatedBy("a;b;c", ";"), 3);
    EXPECT_EQ(GetTabField(1, "a\tb"), "b");
}

TEST(FieldTable, FirstAndLastMatchAndExpansion)
{
    ClearFieldTable();
    AddFieldValue("Name[DB]", "Anna");
    AddFieldValue("name[db]", "Berit");
    // FindFieldValue ignores case and returns the first entry, Anna. LookupFieldValue over the
    // lines returns Berit, the last entry matching regardless of case.
    EXPECT_EQ(FindFieldValue("NAME[DB]"), "Anna");
    EXPECT_EQ(LookupFieldValue("Name[DB]", FieldTableLines(), "-"), "Berit");
    EXPECT_EQ(LookupFieldValue("None", FieldTableLines(), "-"), "-");
    EXPECT_EQ(LookupFieldValueOrName("None", FieldTableLines()), "None");
    // Setting an existing name rewrites the first matching line in place, including the spelling
    // of its key, as "key TAB value".
    SetFieldValue("NAME[db]", "Cilla");
    EXPECT_EQ(FieldTableLines().first(), "NAME[db]\tCilla");

    ClearFieldTable();
    SetFieldValue("First", "Anna");
    SetFieldValue("Last", "Ek");
    // Braced names in a value are replaced by their own expanded values.
    SetFieldValue("Full", "{First} {Last}");
    EXPECT_EQ(GetExpandedFieldValue("Full"), "Anna Ek");
    // Values that refer to each other stop instead of hanging the print.
    SetFieldValue("A", "x{B}");
    SetFieldValue("B", "y{A}");
    const QString loop = GetExpandedFieldValue("A");
    EXPECT_TRUE(loop.startsWith("xyxy"));
    EXPECT_LT(loop.size(), 100);
    // The memo table is cleared separately from the field table.
    ClearMemoTable();
    EXPECT_TRUE(MemoTableLines().isEmpty());
}

TEST(ImageFiles, ResolveAndSearchOrder)
{
    {
        // With the program folder at /A/B/C, results are given in backslash form.
        vantix::test::ProgramFolderGuard folder("/A/B/C");
        // Each leading ".." climbs one level from the program folder: two levels up from \A\B\C is
        // \A, giving \A\img\a.jpg.
        EXPECT_EQ(ResolveProgramRelativePath("..\\..\\img\\a.jpg"), "\\A\\img\\a.jpg");
        // A network path starting with two backslashes is returned unchanged.
        EXPECT_EQ(ResolveProgramRelativePath("\\\\srv\\x.jpg"), "\\\\srv\\x.jpg");
        // A path with one leading backslash is joined to the program folder.
        EXPECT_EQ(ResolveProgramRelativePath("\\logo\\x.jpg"), "\\A\\B\\C\\logo\\x.jpg");
        // A ".." prefix with no separator after it resolves to the program folder itself.
        EXPECT_EQ(ResolveProgramRelativePath("..x.jpg"), "\\A\\B\\C\\x.jpg");
        EXPECT_EQ(ResolveProgramRelativePath("x.jpg"), "x.jpg");
    }

    vantix::test::TempDir dir;
    // A temporary folder becomes the program folder; the image is stored with an uppercase name
    // under "Logo".
    vantix::test::ProgramFolderGuard folder(dir.path());
    QDir(dir.path()).mkpath("Logo");
    QDir(dir.path()).mkpath("dblogo");
    dir.write("Logo/LOGO1.jpg", "j");
    QString path = "logo1";
    // A bare lowercase name without an extension is found despite the different case. On success
    // the path is replaced by the full file path.
    ASSERT_TRUE(FindImageFile(path));
    EXPECT_EQ(path, dir.filePath("Logo/LOGO1.jpg"));
    // dblogo wins over logo; the extension order puts .jpg before .bmp.
    dir.write("dblogo/logo1.bmp", "b");
    path = "logo1";
    ASSERT_TRUE(FindImageFile(path));
    EXPECT_EQ(path, dir.filePath("dblogo/logo1.bmp"));
    // A path under "\logo\" resolves into the program folder's Logo folder despite the case
    // difference.
    path = "\\logo\\logo1.jpg";
    ASSERT_TRUE(FindImageFile(path));
    EXPECT_EQ(path, dir.filePath("Logo/LOGO1.jpg"));
    path = "missing";
    // On failure FindImageFile leaves the path as it was, while LocateImageFile clears it.
    EXPECT_FALSE(FindImageFile(path));
    EXPECT_EQ(path, "missing");
    EXPECT_FALSE(LocateImageFile(path));
    EXPECT_EQ(path, "");
    // The folder part keeps its trailing separator; an empty path gives an empty folder.
    EXPECT_EQ(GetFileFolder("/a/b.kva"), "/a/");
    EXPECT_EQ(GetFileFolder(""), "");
}
