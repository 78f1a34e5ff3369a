/*
 * Checks the screen values that fill a shown card. PutLayoutViewValue keeps named values in a
 * process-wide store, and ApplyLayoutViewValues writes them into controls that BuildLayoutControls
 * made from single layout lines. Along the way it pads or cuts data texts, expands special texts,
 * hides objects whose value is empty, shrinks fonts to fit, and draws barcodes and data pictures.
 * The helpers behind these steps, such as ApplyFieldLength, ShrunkFontHeight and
 * ScreenBarcodeValue, are also checked directly with hand-worked cases. TearDown clears the store,
 * the display state and the view, since each outlives a test.
 */
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/records/layout_record.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/display_values.h"
#include "printing/card_view/layout_controls.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/engine/object_geometry.h"
#include "printing/card_view/view_labels.h"
#include "tests/printing/card_fixture.h"

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// Font keys appended to each text line so that text sizes, and with them widths and heights, are
// the same in every test.
const QString kFont = QStringLiteral("fnmDejaVu Sans\tfsz4\t");

class DisplayValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        // The 600 x 400 panel sits in a shown window so grab() can render it. Controls land on it
        // at four pixels per millimetre, as lft5 giving x 20 below shows.
        panel = new QWidget(&window);
        panel->resize(600, 400);
        window.show();
    }
    void TearDown() override
    {
        ClearLayoutViewValues();
        CardDisplay() = CardDisplayState();
        LayoutView() = ScreenView();
    }
    // Builds the control for one layout line on the panel and casts it; the result is null when
    // the line makes another kind of control.
    layout::TextControl *Text(const QString &line)
    {
        return dynamic_cast<layout::TextControl *>(BuildLayoutControls(line, panel));
    }
    layout::ImageControl *Image(const QString &line)
    {
        return dynamic_cast<layout::ImageControl *>(BuildLayoutControls(line, panel));
    }
    // Only the panel is passed; the back panel is null.
    void Apply() { ApplyLayoutViewValues(panel, nullptr); }
    QWidget window;
    QWidget *panel = nullptr;
};

TEST_F(DisplayValues, TheStoreKeepsValuesAsTypedInTheirOrder)
{
    const QString typed = QStringLiteral("Þór þÿ\tend\r\nnext");
    // Names match regardless of case: "NAME" replaces the value of "Name" in its first slot, and
    // "full" finds "Full", so three entries remain.
    PutLayoutViewValue("Name", typed);
    PutLayoutViewValue("Empty", "");
    // Braced names are expanded at lookup, not when stored, so "{Name}" yields the later "Åsa".
    // The empty and the unknown name each give nothing, which leaves "Åsa--!".
    PutLayoutViewValue("Full", "{Name}-{Empty}-{Missing}!");
    PutLayoutViewValue("NAME", "Åsa");
    const LayoutViewValueList &values = LayoutViewValues();
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0].name, "Name") << "replaced in place";
    EXPECT_EQ(values[0].value, QStringLiteral("Åsa"));
    EXPECT_EQ(values[1].name, "Empty");
    EXPECT_TRUE(values[1].value.isEmpty());
    EXPECT_EQ(LookupLayoutViewValue("full"), QStringLiteral("Åsa--!"));

    PutLayoutViewValue("Name", typed);
    EXPECT_EQ(LookupLayoutViewValue("Name"), typed);
    // Each kind of line break in a value (\n, \r or \r\n) comes back as \r\n.
    PutLayoutViewValue("Lines", "a\nb\rc\r\nd");
    EXPECT_EQ(LookupViewValue(values, "Lines"), "a\r\nb\r\nc\r\nd");
    // When no value has that name, the lookup returns the name itself.
    EXPECT_EQ(LookupViewValue({}, "Lines"), "Lines");
    // Only the TAB is shown as a blank; þ, ÿ and the line break are left as they are.
    EXPECT_EQ(ShownViewText(typed), QStringLiteral("Þór þÿ end\r\nnext"));
    // In a special text, ft"..." is literal text and kd"..." is a stored value, joined in order.
    EXPECT_EQ(ExpandScreenSpecialText("!!special:ft\"<\"!kd\"Name\"!ft\">\"!"), "<" + typed + ">");
    EXPECT_EQ(ExpandScreenSpecialText("plain"), "plain");
}

// A name holding "þ" and "ÿ" is no longer taken for a TAB and a line
// break; its real TAB shows as a blank and its line break as one.
TEST_F(DisplayValues, AValueWithThornYDiaeresisTabAndLineBreakIsShownAsTyped)
{
    layout::TextControl *label = Text("typdtx\ttop1\tlft1\twid60\thei5\t" + kFont + "datName[DB]\t");
    ASSERT_TRUE(label);
    PutLayoutViewValue("Name", QStringLiteral("Þór þÿ\tend\r\nnext"));
    Apply();
    EXPECT_EQ(label->label().caption(), QStringLiteral("Þór þÿ end\r\nnext"));
    // The value holds one line break, so the box grows to twice the measured line height.
    EXPECT_EQ(label->height(), 2 * layout::MeasureTextHeight(label->label())) << "the box grows to two lines";
    const QImage shown = panel->grab().toImage();
    const int lineHeight = layout::MeasureTextHeight(label->label());
    EXPECT_GT(CountDark(shown, QRect(4, 4 + lineHeight, 240, lineHeight)), 10) << "the second line is drawn";
}

TEST_F(DisplayValues, DataTextsAreCutOrPaddedToTheirLength)
{
    const struct
    {
        const char *value;
        int length;
        const char *shown;
    } cases[] = {{"12", 4, "0012"}, {"ABCDEF", 4, "ABCD"}, {"AB", 4, "AB"}, {"12", -1, "12"}, {"", 3, ""}};
    // Digits are padded with leading zeros to the length and longer texts are cut to it, but a
    // short text with letters is not padded. A length of -1 leaves the text as it is, and an empty
    // text stays empty.
    for (const auto &c : cases)
        EXPECT_EQ(ApplyFieldLength(c.value, c.length), c.shown) << c.value;
    // "[db]4" sets a length of 4, and the value stored as "nr" is found for "Nr" regardless of
    // case.
    layout::TextControl *label = Text("typdtx\ttop1\tlft1\twid60\thei5\t" + kFont + "datNr[db]4\t");
    ASSERT_TRUE(label);
    PutLayoutViewValue("nr", "12");
    Apply();
    EXPECT_EQ(label->label().caption(), "0012");
}

TEST_F(DisplayValues, SpecialTextsTakeLiteralsValuesAndCheckDigits)
{
    // The missing value adds nothing, so joined shows only "Nr " and the number.
    layout::TextControl *joined =
        Text("typftx\ttop1\tlft1\twid80\thei5\t" + kFont + "dat!!special:ft\"Nr \"!kd\"Num\"!kd\"Missing\"!\t");
    layout::TextControl *withDigits =
        Text("typftx\ttop10\tlft1\twid80\thei5\t" + kFont + "dat!!special:ft\"function_mod10(+=\"!kd\"Num\"!ft\")\"!\t");
    layout::TextControl *digitOnly =
        Text("typftx\ttop20\tlft1\twid80\thei5\t" + kFont + "dat!!special:ft\"function_mod10(\"!kd\"Num\"!ft\")\"!\t");
    layout::TextControl *letters =
        Text("typftx\ttop30\tlft1\twid80\thei5\t" + kFont + "dat!!special:ft\"function_mod10(\"!kd\"Word\"!ft\")\"!\t");
    ASSERT_TRUE(joined && withDigits && digitOnly && letters);
    PutLayoutViewValue("Num", "7992739871");
    PutLayoutViewValue("Word", "abc");
    Apply();
    EXPECT_EQ(joined->label().caption(), "Nr 7992739871");
    // Wrapping a value in function_mod10( ) gives its check digit, 3 for 7992739871. With "+=" the
    // digit is appended to the value, and a value of letters gives nothing.
    EXPECT_EQ(withDigits->label().caption(), "79927398713");
    EXPECT_EQ(digitOnly->label().caption(), "3");
    EXPECT_EQ(letters->label().caption(), "");
}

TEST_F(DisplayValues, ThreeLabelsOfAGroupFollowEachOther)
{
    QList<layout::TextControl *> labels;
    // All three labels share the group grpName and stand at the same spot; applying values moves
    // each one to just after the text of the one before.
    for (const char *name : {"First", "Middle", "Last"})
        labels << Text("typdtx\ttop5\tlft5\twid60\thei5\t" + kFont + "grpName\tdat" + QString::fromLatin1(name) +
                       "[DB]\t");
    PutLayoutViewValue("First", "Anna ");
    PutLayoutViewValue("Middle", "Maria ");
    PutLayoutViewValue("Last", "Berg");
    Apply();
    // lft5 is 20 pixels.
    EXPECT_EQ(labels[0]->x(), 20);
    EXPECT_EQ(labels[1]->x(), 20 + LabelTextWidth(*labels[0]));
    EXPECT_EQ(labels[2]->x(), labels[1]->x() + LabelTextWidth(*labels[1]));
}

TEST_F(DisplayValues, AnObjectNamingAnEmptyValueIsHiddenUntilTheValueIsFilled)
{
    // dbl names the value that decides whether the object shows; the text shown is dat's literal
    // "SHOWN".
    layout::TextControl *label =
        Text("typftx\ttop1\tlft1\twid60\thei5\t" + kFont + "dblExtra[DB]\tdatSHOWN\t");
    ASSERT_TRUE(label);
    PutLayoutViewValue("Extra", "");
    Apply();
    EXPECT_TRUE(label->isHidden());
    PutLayoutViewValue("Extra", "x");
    Apply();
    EXPECT_FALSE(label->isHidden());
}

TEST_F(DisplayValues, ALongTextShrinksItsFontAndGetsItBackWhenShorter)
{
    EXPECT_EQ(ShrunkFontHeight(-20, 1.45), -13) << "-13.79 rounds to -14, one pixel more than fits";
    EXPECT_EQ(ShrunkFontHeight(-20, 1.6), -12);
    // afs1 turns on font shrinking for this label.
    layout::TextControl *label =
        Text("typdtx\ttop1\tlft1\twid20\thei6\t" + kFont + "afs1\tdatText[DB]\t");
    ASSERT_TRUE(label);
    const int original = label->label().font().pixelSize();
    PutLayoutViewValue("Text", "WWWWWWWWWWWW");
    Apply();
    EXPECT_LT(label->label().font().pixelSize(), original);
    EXPECT_LE(LabelTextWidth(*label), label->width());
    // The original pixel size is kept, negated, in the control's hint as RealFontHeight so it can
    // be given back; the entry is removed once the text fits again.
    EXPECT_EQ(GetPropInt("RealFontHeight", ControlHint(label), 0), -original);
    PutLayoutViewValue("Text", "W");
    Apply();
    EXPECT_EQ(label->label().font().pixelSize(), original);
    EXPECT_FALSE(HasProp("RealFontHeight", ControlHint(label)));
}

TEST_F(DisplayValues, BarcodePicturesEncodeTheValueWithItsCheckDigit)
{
    const struct
    {
        const char *value;
        const char *line;
        bool special;
        const char *encoded;
    } cases[] = {
        {"1234", "typbam\tbtpCode128\tchk1\tdatNum[DB]\t", false, "12344"},
        {"1234", "typbam\tbtpCode128\tchk1\tdatNum[DB]8\t", false, "00012344"},
        {"1234", "typbam\tbtpCode128\tchk2\tdatNum[DB]\t", false, "12348"},
        {"", "typbam\tbtpCode128\tchk1\tdatNum[DB]6\t", false, ""},
        {"", "typbam\tbtpCode128\tchk0\tdatNum[DB]3\t", true, "000"},
    };
    // chk1 and chk2 append different check digits to 1234. A length after the name pads the value
    // and its check digit with zeros, to 8 here. An empty value with a check digit encodes
    // nothing, while a special value with chk0 is padded to "000".
    for (const auto &c : cases)
        EXPECT_EQ(ScreenBarcodeValue(c.value, QString::fromLatin1(c.line), c.special), c.encoded) << c.line;

    layout::ImageControl *barcode =
        Image("typbam\ttop1\tlft1\twid60\thei12\tbtpCode128\tchk1\ttdt999\tdatNum[DB]\t");
    ASSERT_TRUE(barcode);
    PutLayoutViewValue("Num", "1234");
    Apply();
    EXPECT_EQ(DecodeBarcodePicture(barcode->picture().image()), QList<QByteArray>{"12344"});
}

TEST_F(DisplayValues, ADataPictureShowsTheFileItsValueNames)
{
    test::TempDir dir;
    const QString red = WriteSolidImage(dir, "red.bmp", {100, 50}, Qt::red);
    layout::ImageControl *picture = Image("typpho\ttop1\tlft1\twid20\thei20\tkndDB\tdatPic[DB]\t");
    ASSERT_TRUE(picture);
    PutLayoutViewValue("Pic", red);
    Apply();
    EXPECT_EQ(picture->picture().size(), QSize(100, 50));
    // The 20 mm box is 80 pixels square at x 4; the 100 x 50 picture fitted to its width gives 80
    // x 40.
    EXPECT_EQ(picture->geometry(), QRect(4, 4, 80, 40)) << "fitted to the picture";
    // The path of the file shown is kept under "dsp" in the control's hint.
    EXPECT_EQ(layout::GetLayoutValue("dsp", ControlHint(picture)), red);
    PutLayoutViewValue("Pic", dir.filePath("missing.bmp"));
    Apply();
    // A missing file empties the picture, and the box returns to the layout's 80 x 80.
    EXPECT_TRUE(picture->picture().isEmpty());
    EXPECT_EQ(picture->geometry(), QRect(4, 4, 80, 80));
}

} // namespace
} // namespace vantix::printing
