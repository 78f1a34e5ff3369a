/*
 * Tests the value language used by text and barcode objects: special texts built from literal and
 * field elements, the function_if and function_mod10 functions, memo lines read from numbered
 * fields, and the helpers for text angle and text placement. The ValueLanguage fixture fills the
 * field table with three known values and empties the memo table before each test. The
 * parameterised BarcodeValues suite reuses that fixture, so its records can refer to the same
 * fields. Barcode values are checked from the symbology name through BarcodeValue to the final
 * string, including check digits, padding, thumbnail-only fallback text and dropped non-digits.
 */
#include "layout/barcodes/barcode_painter.h"
#include "layout/fields/field_table.h"
#include "layout/records/layout_record.h"
#include "printing/engine/object_renderer.h"
#include "printing/engine/text_renderer.h"
#include "printing/engine/text_values.h"

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

// CardNumber, Sex and Name are the values that the special-text, function_if and barcode cases
// below expand.
class ValueLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layout::ClearFieldTable();
        layout::ClearMemoTable();
        layout::AddFieldValue("CardNumber", "123");
        layout::AddFieldValue("Sex", "m");
        layout::AddFieldValue("Name", "Anna Berg");
    }
    void TearDown() override { layout::ClearFieldTable(); }
};

TEST_F(ValueLanguage, SpecialTexts)
{
    // The element keywords work in either case: the upper-case SPECIAL, FT and KD below expand
    // just like the lower-case ones.
    EXPECT_EQ(ExpandSpecialValue(R"(!!special:ft"Nr "!kd"CardNumber"!)"), "Nr 123");
    // A formatted field element: width 5 pads a number with zeros.
    EXPECT_EQ(ExpandSpecialValue(R"(!!special:ft"Nr "!kd5"CardNumber"!)"), "Nr 00123");
    EXPECT_EQ(ExpandSpecialValue(R"(!!SPECIAL:FT"a"!KD"Name"!)"), "aAnna Berg");
    // Unknown elements add nothing; text after the last "!" is dropped.
    EXPECT_EQ(ExpandSpecialValue(R"(!!special:xx"zz"!ft"b"!ft"tail")"), "b");
    // A missing field is empty.
    EXPECT_EQ(ExpandSpecialValue(R"(!!special:kd"Nothing"!ft"."!)"), ".");
}

TEST_F(ValueLanguage, RestIsCutTo250Characters)
{
    // The literal element alone is 265 characters long: ft, a quote, 260 x, a quote and "!".
    // Cutting the rest to 250 characters therefore removes its closing quote and marker.
    const QString longLiteral = "ft\"" + QString(260, 'x') + "\"!";
    // The first element is read whole; the rest after it is cut to 250
    // characters, which drops the second element's end marker.
    const QString text = "!!special:ft\"a\"!" + longLiteral + "ft\"z\"!";
    EXPECT_EQ(ExpandSpecialValue(text), "a");
}

TEST_F(ValueLanguage, FunctionIf)
{
    // The field gives lower-case "m", yet the condition =M holds, so the comparison in function_if
    // ignores case. The later A=a case shows the same.
    EXPECT_EQ(ExpandSpecialValue(R"x(!!special:ft"function_if("!kd"Sex"!ft"=M then Man else Woman)"!)x"),
              "Man");
    struct Case
    {
        const char *text, *expected;
    };
    // A condition with no "=" counts as true, and a false condition with no else part yields
    // nothing. An unclosed function keeps the text before it and drops the rest.
    const Case cases[] = {
        {"<function_if(a=b then Yes else No)>", "<No>"},
        {"<function_if(a=b then Yes)>", "<>"},
        {"<function_if(ab then Yes else No)>", "<Yes>"},
        {"plain", "plain"},
        {"(x) plain", "(x) plain"},
        // Only the first function is evaluated.
        {"function_if(a=a then 1)function_if(a=b then 2 else 3)", "1function_if(a=b then 2 else 3)"},
        // A parenthesis before the function stays with the text before it.
        {"(x) function_if(a=a then Y)", "(x) Y"},
        {"(x) function_if(a=b then Y else N) end", "(x) N end"},
        {"f(1) g(2) function_if(A=a then Y) (z)", "f(1) g(2) Y (z)"},
        {"(x) function_if(a=a then Y", "(x) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EvaluateFunctionIf(c.text), c.expected) << c.text;
}

TEST_F(ValueLanguage, FunctionMod10)
{
    // For 1234, the Luhn sum from the right is 4*2 + 3 + 2*2 + 1 = 16, which gives the check digit
    // 10 - 6 = 4. With "+=", the number is kept and the digit is appended (12344). A non-digit
    // makes the whole function empty.
    EXPECT_EQ(ApplyFunctionMod10("function_mod10(1234)"), "4");
    EXPECT_EQ(ApplyFunctionMod10("No function_mod10(+=1234)!"), "No 12344!");
    EXPECT_EQ(ApplyFunctionMod10("[function_mod10(12a)]"), "[]");
}

TEST_F(ValueLanguage, MemoLines)
{
    layout::AddFieldValue("memokd1", "a");
    layout::AddFieldValue("memokd2", "");
    layout::AddFieldValue("memokd3", "c");
    layout::AddFieldValue("memokd4", "***");
    layout::AddFieldValue("memokd5", "never");
    // The memo fields are read in order up to the *** marker, so memokd5 is left out. Empty values
    // keep their place in the list.
    EXPECT_EQ(MemoLines("memokd"), QStringList({"a", "", "c"}));
    // The field reference matches memokd despite its different case. Joining drops the empty line
    // and separates the rest with CR LF. A name without [DB] comes back unchanged.
    EXPECT_EQ(JoinMemoLines("MemoKD[DB]", ""), "a\r\nc");
    EXPECT_EQ(JoinMemoLines("Name", ""), "Name");
    EXPECT_EQ(TextObjectLines("typdtx\tdatmemokd[DB]\t", false), QStringList({"a", "", "c"}));
}

TEST_F(ValueLanguage, TextObjectValues)
{
    // A number after [DB] cuts the value to that many characters: "Anna Berg" becomes "Ann".
    // Passing true returns the field reference itself instead of its value.
    EXPECT_EQ(TextObjectLines("typdtx\tdatName[DB]3\t", false), QStringList{"Ann"});
    EXPECT_EQ(TextObjectLines("typdtx\tdatName[DB]\t", false), QStringList{"Anna Berg"});
    EXPECT_EQ(TextObjectLines("typdtx\tdatName[DB]\t", true), QStringList{"Name[DB]"});
    // Fixed texts come from the (empty) memo table: printed as written.
    EXPECT_EQ(TextObjectLines("typftx\tdatHello\t", false), QStringList{"Hello"});
    EXPECT_TRUE(IsObjectShown("typdtx\tdatName[DB]\t"));
    EXPECT_TRUE(IsObjectShown("typdtx\tdblName[DB]\t"));
    // A dbl condition naming a field that is not in the table hides the object, even with the
    // lower-case [db].
    EXPECT_FALSE(IsObjectShown("typdtx\tdblMissing[db]\t"));
}

// Each result equals the text angle minus the card rotation, taken modulo 360. For example, 0 - 90
// = -90 gives 270, and 0 - 270 gives 90.
TEST(TextAngle, CardRotationTurnsTheOtherWay)
{
    EXPECT_EQ(TextAngle(0, 0), 0);
    EXPECT_EQ(TextAngle(0, 90), 270);
    EXPECT_EQ(TextAngle(90, 90), 0);
    EXPECT_EQ(TextAngle(0, 180), 180);
    EXPECT_EQ(TextAngle(0, 270), 90);
    EXPECT_EQ(TextAngle(270, 270), 0);
}

TEST(TextRun, StartPoints)
{
    // A 50 x 30 box with a 20-wide run. At 0°, centred gives 100 + (50 - 20) / 2 = 115 and right
    // gives 100 + 50 - 20 = 130. At 180°, the run starts from the bottom-right corner (150, 230),
    // so right gives 150 - 30 = 120. At 90°, it starts at the bottom-left, so right gives 230 - 10
    // = 220. At 270°, centred gives 200 + 5 = 205 down the right edge.
    const QRect box(100, 200, 50, 30);
    EXPECT_EQ(TextRunOrigin(0, TextAlign::Left, box, 20), QPoint(100, 200));
    EXPECT_EQ(TextRunOrigin(0, TextAlign::Center, box, 20), QPoint(115, 200));
    EXPECT_EQ(TextRunOrigin(0, TextAlign::Right, box, 20), QPoint(130, 200));
    EXPECT_EQ(TextRunOrigin(180, TextAlign::Left, box, 20), QPoint(150, 230));
    EXPECT_EQ(TextRunOrigin(180, TextAlign::Right, box, 20), QPoint(120, 230));
    EXPECT_EQ(TextRunOrigin(270, TextAlign::Center, box, 20), QPoint(150, 205));
    EXPECT_EQ(TextRunOrigin(90, TextAlign::Left, box, 20), QPoint(100, 230));
    EXPECT_EQ(TextRunOrigin(90, TextAlign::Right, box, 20), QPoint(100, 220));
}

struct BarcodeCase
{
    QString record;
    bool thumbnail;
    QString expected;
};

// Googletest uses this to print a parameter in failure messages, instead of dumping the struct's
// raw bytes.
void PrintTo(const BarcodeCase &c, std::ostream *os)
{
    *os << "expects '" << c.expected.toStdString() << (c.thumbnail ? "' thumbnail" : "'");
}

// Inheriting ValueLanguage gives each barcode case the same field table that SetUp fills.
class BarcodeValues : public ValueLanguage, public ::testing::WithParamInterface<BarcodeCase>
{
};

TEST_P(BarcodeValues, Pipeline)
{
    layout::AddFieldValue("Number", "1234");
    layout::AddFieldValue("Mixed", "12-34x");
    const BarcodeCase &c = GetParam();
    // The symbology comes from the record's btp value, the same way a barcode object's would.
    const int symbology = BarcodeSymbologyOf(layout::GetLayoutValue("btp", c.record));
    EXPECT_EQ(BarcodeValue(c.record, symbology, c.thumbnail), c.expected);
}

// The tdt text is used only when a thumbnail is drawn and the field is missing. Interleaved 2 of 5
// keeps only the digits of "12-34x". The chk2 case appends 8 to 1234.
INSTANTIATE_TEST_SUITE_P(Table, BarcodeValues,
                         ::testing::Values(
                             // Luhn digit of 1234 is 4, then padded to the length after [DB].
                             BarcodeCase{"typbam\tbtpCode128\tdatNumber[DB]8\tchk1\t", false, "00012344"},
                             BarcodeCase{"typbam\tbtpCode128\tdatNumber[DB]\t", false, "1234"},
                             BarcodeCase{"typbam\tbtpCode128\tdatNumber[DB]\tchk2\t", false, "12348"},
                             BarcodeCase{"typbam\tbtpCode128\tdatMissing[DB]\ttdtTEST\t", false, ""},
                             BarcodeCase{"typbam\tbtpCode128\tdatMissing[DB]\ttdtTEST\t", true, "TEST"},
                             BarcodeCase{"typbam\tbtpInterleaved2of5\tdatMixed[DB]\t", false, "1234"},
                             BarcodeCase{"typbam\tbtpCode128\tdat!!special:ft\"A\"!kd\"Number\"!\t", false,
                                         "A1234"}));

TEST(Barcodes, SymbologiesAndLinearText)
{
    // Symbology names are matched without regard to case, and an unknown name falls back to Code
    // 39.
    EXPECT_EQ(BarcodeSymbologyOf("QRCode"), kSymbologyQr);
    EXPECT_EQ(BarcodeSymbologyOf("qrcode"), kSymbologyQr);
    EXPECT_EQ(BarcodeSymbologyOf("DataMatrix"), kSymbologyDataMatrix);
    EXPECT_EQ(BarcodeSymbologyOf("EAN128"), layout::kPainterEan128);
    EXPECT_EQ(BarcodeSymbologyOf("code128"), layout::kPainterCode128);
    EXPECT_EQ(BarcodeSymbologyOf("Plessey"), layout::kPainterPlessey);
    EXPECT_EQ(BarcodeSymbologyOf("Interleaved2of5"), layout::kPainterInterleaved2of5);
    EXPECT_EQ(BarcodeSymbologyOf("other"), layout::kPainterCode39);
    // Every Å, Ä and Ö is replaced, not only the first of each.
    EXPECT_EQ(LinearBarcodeText(QString::fromUtf8("åsa ÖÖ ää")), "ASA OO AA");
}

} // namespace
} // namespace vantix::printing
