/*
 * Tests how single tab-separated layout records become widgets on a panel, and the helpers that
 * decide each control's tag, barcode symbology and image path. `BuildLayoutControls` takes one
 * record at a time and adds at most one control to the panel. The first (card size) record sets
 * the global `CardDisplay` view size instead, so the fixture resets that state after each test.
 * The `Built` helper reads the record type back from each control's hint. That lets a test compare
 * the kinds and order of the controls with the records that were fed in.
 */
#include "layout/elements/element_controls.h"
#include "layout/records/layout_record.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/layout_controls.h"
#include "printing/engine/object_geometry.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/printing/card_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// Lists the record type of every panel control in the order `PanelControls` returns them, taken
// from the record line stored as each control's hint.
QStringList Built(const QWidget &panel)
{
    QStringList types;
    for (QWidget *control : PanelControls(&panel))
        types << layout::RecordType(ControlHint(control));
    return types;
}

// One row of the text-tag table: a record type, a caption, and the expected tag and caption
// handling.
struct TagCase
{
    const char *typ;
    const char *caption;
    std::optional<int> tag; // nothing: the line is refused
    // True when the control shows the caption itself rather than waiting for a data value.
    bool keepsCaption;
};

class TextTags : public ::testing::TestWithParam<TagCase>
{};

// When no tag is expected, both optionals must be empty and nothing more is compared. Otherwise
// the tag number and the keep-caption flag must match.
TEST_P(TextTags, FollowThePrefixOfTheCaption)
{
    const TagCase &c = GetParam();
    const std::optional<TextTag> tag = TextControlTag(QString::fromLatin1(c.typ), QString::fromUtf8(c.caption));
    ASSERT_EQ(tag.has_value(), c.tag.has_value());
    if (!tag)
        return;
    EXPECT_EQ(tag->tag, *c.tag);
    EXPECT_EQ(tag->keepCaption, c.keepsCaption);
}

// The table expects these rules. An ftx caption without a recognised prefix gets tag 101 and keeps
// its text. The prefix is matched regardless of case, so "DATAFÄLT7" gives 7. A prefix with a
// non-numeric rest, as in "datafältx", falls back to 101. Some prefixes add 1000, so "databak3"
// gives 1003. A dtx caption with no known prefix gets -1, while "Fältnamn" and a bare "fält" are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TextTags,
    ::testing::Values(TagCase{"ftx", "VANTIX", 101, true}, TagCase{"ftx", "datafält12", 12, false},
                      TagCase{"ftx", "DATAFÄLT7", 7, false}, TagCase{"ftx", "datafältx", 101, true},
                      TagCase{"ftx", "databak3", 1003, false}, TagCase{"ftx", "baksida4", 1004, false},
                      TagCase{"ftx", "baksidan", 101, true}, TagCase{"ftx", "magkortfält", 9991, false},
                      TagCase{"ftx", "!!special:ft\"x\"!", 101, true}, TagCase{"dtx", "Förnamn", -1, false},
                      TagCase{"dtx", "löpnummer", 9991, false}, TagCase{"dtx", "fält5", 5, false},
                      TagCase{"dtx", "Fältnamn", std::nullopt, false}, TagCase{"dtx", "fält", std::nullopt, false}));

// Empty and unrecognised type names, including "barcodefile" without the second argument, all map
// to symbology 0.
TEST(ScreenSymbologies, FollowTheBarcodeTypeName)
{
    const struct
    {
        const char *btp;
        int symbology;
    } cases[] = {{"Code39", 0},      {"", 0},          {"interleaved2of5", 1}, {"EAN128", 2}, {"Code128", 3},
                 {"Plessey", 4},     {"DataMatrix", 5}, {"QrCode", 21},         {"barcodefile", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ScreenSymbology(QString::fromLatin1(c.btp)), c.symbology) << c.btp;
    // Only with the second argument set does the barcode-file name give its own screen value.
    EXPECT_EQ(ScreenSymbology("BarcodeFile", true), kScreenBarcodeFile);
}

// `ProgramFolderGuard` points the program folder at a temporary directory, so relative paths
// resolve against a known place.
TEST(ScreenImagePaths, AreTakenUnderTheProgramFolder)
{
    test::TempDir dir;
    test::ProgramFolderGuard guard(dir.path());
    // The expected prefix is the folder in backslash form with a trailing backslash.
    const QString folder = QDir::toNativeSeparators(dir.path()).replace('/', '\\') + '\\';
    // A UNC path is returned untouched.
    EXPECT_EQ(ResolveScreenImagePath("\\\\server\\logo.bmp"), "\\\\server\\logo.bmp");
    // A leading backslash is resolved under the program folder.
    EXPECT_EQ(ResolveScreenImagePath("\\logo\\a.bmp"), folder + "logo\\a.bmp");
    // A leading ".." is dropped but its backslash is kept, hence the doubled separator in the
    // expected value.
    EXPECT_EQ(ResolveScreenImagePath("..\\b.bmp"), folder + "\\b.bmp");
    // A bare file name is left as it is.
    EXPECT_EQ(ResolveScreenImagePath("c.bmp"), "c.bmp");
    QDir(dir.path()).mkdir("Logo");
    const QString logo = WriteSolidImage(dir, "Logo/A.bmp", {4, 4}, Qt::green);
    // The file is written as "Logo/A.bmp" but looked up as "\logo\a.bmp". `ScreenImageFile` must
    // therefore find it despite the different case and separators.
    EXPECT_EQ(ScreenImageFile("\\logo\\a.bmp"), logo);
}

class LayoutControls : public ::testing::Test
{
protected:
    // A 400×300 panel gives every record room to be placed.
    void SetUp() override { panel.resize(400, 300); }
    // `BuildLayoutControls` writes the global card display state, so it is reset between tests.
    void TearDown() override { CardDisplay() = CardDisplayState(); }
    QWidget panel;
};

TEST_F(LayoutControls, EveryKindBecomesAControlAtFourPixelsPerMillimetre)
{
    test::TempDir dir;
    const QString logo = WriteSolidImage(dir, "logo.bmp", {100, 50}, QColor(0, 255, 0));
    QStringList lines = StandardFrontRecords();
    lines[6].replace("datlogo.bmp", "dat" + logo);
    // A two-of-five barcode record is added by hand. It has no ang field, and decimal values use a
    // comma.
    lines << "typbar\ttop45\tlft70\twid12\thei8\tdig6\ttic0,75\ttin0,25\tchk1\tdat1234\t";
    for (const QString &line : lines)
        BuildLayoutControls(line, &panel);
    // The card-size record builds no control, so there is one fewer control than records.
    EXPECT_EQ(Built(panel), QStringList({"shp", "ftx", "dtx", "dtx", "pho", "fim", "bam", "bar"}));
    // At four pixels per millimetre, an 86 mm card gives 344 px and a 54 mm card gives 216 px.
    EXPECT_EQ(CardDisplay().ViewCardWidth, 344);
    EXPECT_EQ(CardDisplay().ViewCardHeight, 216);
    // The panel itself keeps the card-size record as its hint.
    EXPECT_EQ(ControlHint(&panel), lines[0]);

    const QList<QWidget *> controls = PanelControls(&panel);
    // Record coordinates in millimetres are multiplied by four: 2, 2, 20 and 10 mm become 8, 8, 80
    // and 40 px.
    EXPECT_EQ(controls[0]->geometry(), QRect(8, 8, 80, 40));
    EXPECT_EQ(ControlTag(controls[0]), kTagShape);
    auto *text = dynamic_cast<layout::TextControl *>(controls[1]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->label().caption(), "VANTIX");
    EXPECT_EQ(text->label().font().pixelSize(), 20);
    EXPECT_EQ(ControlTag(text), kTagFixedText);
    auto *data = dynamic_cast<layout::TextControl *>(controls[2]);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->label().caption(), "") << "data texts wait for their values";
    EXPECT_EQ(ControlTag(data), kTagDataText);
    EXPECT_EQ(data->geometry(), QRect(8, 84, 160, 24));
    auto *turned = dynamic_cast<layout::TextControl *>(controls[3]);
    EXPECT_EQ(turned->label().angle(), layout::NkAngle::ang90);
    // A text turned 90 degrees keeps its stored width and height; the label draws rotated inside
    // that box.
    EXPECT_EQ(turned->geometry(), QRect(304, 8, 28, 160)) << "the box as stored, not swapped";
    EXPECT_EQ(ControlTag(controls[4]), kTagPicture);
    auto *fixed = dynamic_cast<layout::ImageControl *>(controls[5]);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->picture().size(), QSize(100, 50));
    EXPECT_EQ(ControlTag(fixed), kTagFixedImage);
    EXPECT_EQ(fixed->hint(), lines[6]) << "the image routines read the line";
    auto *barcode = dynamic_cast<layout::ImageControl *>(controls[6]);
    // The barcode image is 240×48, which is 60×12 mm at four pixels per millimetre.
    EXPECT_EQ(barcode->picture().size(), QSize(240, 48));
    EXPECT_TRUE(barcode->picture().transparent());
    auto *bars = dynamic_cast<layout::TwoOfFiveControl *>(controls[7]);
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->Barcode().Orientation(), layout::BarCodeOrientation::bcVertical) << "no ang: vertical";
    EXPECT_EQ(bars->Barcode().MaxSiffror(), 6);
    // top45, lft70, wid12 and hei8 become x 280, y 180, width 48 and height 32.
    EXPECT_EQ(bars->geometry(), QRect(280, 180, 48, 32));
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isHidden());
}

// Shapes keep their record's kind numbers, mapped to the shape element's
// kinds: middle lines for 2 and 3 on screen.
TEST_F(LayoutControls, ShapeKindsMapToTheShapeElement)
{
    // Indexed by the record's knd value from 0 to 5.
    const layout::ShapeKind expected[] = {layout::ShapeKind::Rectangle,    layout::ShapeKind::Ellipse,
                                          layout::ShapeKind::HorizontalLine, layout::ShapeKind::VerticalLine,
                                          layout::ShapeKind::DiagonalDown, layout::ShapeKind::DiagonalUp};
    for (int knd = 0; knd < 6; ++knd) {
        QWidget *control = BuildLayoutControls(
            QStringLiteral("typshp\ttop1\tlft1\twid10\thei10\tbcl-1\tpcl255\tknd%1\t").arg(knd), &panel);
        auto *shape = dynamic_cast<layout::ShapeControl *>(control);
        ASSERT_TRUE(shape) << knd;
        EXPECT_EQ(shape->shape().shape(), int(expected[knd])) << knd;
        EXPECT_EQ(shape->shape().brushStyle(), Qt::NoBrush);
        EXPECT_EQ(shape->shape().penWidth(), 1) << "no psz: a one-pixel pen";
        EXPECT_EQ(shape->shape().penColor(), QColor(255, 0, 0));
    }
}

// A line that fails its checks builds nothing at all, and the lines
// around it are shown.
TEST_F(LayoutControls, ABadLineAmongGoodOnesIsSkippedWhole)
{
    const QStringList lines{
        "typcsz\twid86\thei54\t",
        "typftx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\tdatFIRST\t",
        "typdtx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\tdatFältnamn[DB]\t",
        "typbar\ttop1\tlft1\twid20\thei5\tdig4\ttic1\ttin0,5\tdat1234567\t",
        "typbar\ttop1\tlft1\twid20\thei5\tdigfour\ttic1\ttin0,5\tdat12\t",
        "typshp\ttop1\tlft1\twid20\thei5\tbclred\tpcl0\t",
        "typshp\ttop1\tlft1\twid20\thei5\tbcl0\tpcl1,5\t",
        "typfim\ttop1\tlftx\twid20\thei5\tdatlogo.bmp\t",
        "typshp\ttop2\tlft2\twid20\thei5\tbcl0\tpcl0\t",
        "typftx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\tdatLAST\t",
    };
    // `ScreenLineProblem` returns an empty string only for a line that passes its checks.
    for (int i = 2; i <= 7; ++i)
        EXPECT_FALSE(ScreenLineProblem(lines[i]).isEmpty()) << lines[i].toStdString();
    // The problem is reported as the name of the failing field.
    EXPECT_EQ(ScreenLineProblem(lines[4]), "dig");
    for (const QString &line : lines)
        BuildLayoutControls(line, &panel);
    EXPECT_EQ(Built(panel), QStringList({"ftx", "shp", "ftx"}));
    // Counting every child widget, not just panel controls, shows that a refused line leaves no
    // partly built widget behind.
    EXPECT_EQ(panel.findChildren<QWidget *>().size(), 3) << "no half-built control is left behind";
}

TEST_F(LayoutControls, TextsWithoutAStyleShowPlain)
{
    // An empty fst value must not be read as a style.
    QWidget *control = BuildLayoutControls("typftx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\tfst\tdatA\t", &panel);
    auto *text = dynamic_cast<layout::TextControl *>(control);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->label().font().bold());
    // fst3 sets both bold and italic.
    control = BuildLayoutControls("typftx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\tfst3\tdatB\t", &panel);
    text = dynamic_cast<layout::TextControl *>(control);
    EXPECT_TRUE(text->label().font().bold() && text->label().font().italic());
}

TEST_F(LayoutControls, WordWrappedTextsBreakAtTheStoredMarker)
{
    // The character 0xFF inside the data marks a line break when wwp1 is set.
    const QString line = QStringLiteral("typftx\ttop1\tlft1\twid20\thei5\tfnmDejaVu Sans\tfsz4\twwp1\tdatOne") +
                         QChar(0xFF) + QStringLiteral("Two\t");
    auto *text = dynamic_cast<layout::TextControl *>(BuildLayoutControls(line, &panel));
    ASSERT_TRUE(text);
    // The marker is replaced by CR LF in the shown caption.
    EXPECT_EQ(text->label().caption(), "One\r\nTwo");
}

} // namespace
} // namespace vantix::printing
