/*
 * Tests the property panel: first its value helpers with no widgets, then the panel inside the
 * window, working on a card of six objects that PanelTest opens. The fixture writes a table and
 * the card, opens it, and clears LayoutChanged; its helpers find objects by caption, by kind or by
 * barcode type, and select them by clicking their centre, with Shift to add to the selection. Line
 * edits are driven in three ways: keystroke by keystroke, by leaving the field, or by a single
 * paste-like edit. An edit in the panel goes into the selected objects' records and onto the undo
 * list, and the tests check it through objectRecords, the element records, the controls, and
 * Undo1Click or Redo1Click.
 */
#include "tests/editor/editor_fixture.h"
#include "tests/database/modal_runner.h"

#include "editor/property_panel/property_panel.h"
#include "editor/property_panel/property_panel_values.h"
#include "editor/undo/property_snapshot.h"
#include "foundation/format_settings.h"
#include "layout/images/image_fit.h"
#include "layout/layout_units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

// ---- values without widgets

TEST(PanelValues, ASelectionShowsThePrimaryStateOrMixedWhenAnotherDiffers)
{
    // An empty selection is Off and a single one gives its own state; as soon as any later state
    // differs from the first, the result is Mixed.
    EXPECT_EQ(MixedToggle({}), PanelToggle::Off);
    EXPECT_EQ(MixedToggle({true}), PanelToggle::On);
    EXPECT_EQ(MixedToggle({false, false}), PanelToggle::Off);
    EXPECT_EQ(MixedToggle({true, false}), PanelToggle::Mixed);
    EXPECT_EQ(MixedToggle({false, true, false}), PanelToggle::Mixed);
}

// Spaces are trimmed and either decimal separator is read; an empty text, a sign alone, a lone
// separator, or trailing letters give no value.
TEST(PanelValues, NumberFieldsReadEitherSeparatorAndRefuseTextsThatAreNotNumbers)
{
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {{"12", 12.0}, {"0,25", 0.25}, {"0.25", 0.25}, {" 8 ", 8.0}, {"", std::nullopt},
                 {"-", std::nullopt}, {"1x", std::nullopt}, {"abc", std::nullopt}, {",", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(PanelNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// A stored size close to a half point is shown as that half point (14,01 as 14, 10,49 as 10,5),
// while 14,3 is shown as it is; empty and unreadable texts are shown unchanged.
TEST(PanelValues, ASizeFromAHeightInMillimetresShowsAsItsHalfPoint)
{
    const ScopedFormat swedish(FormatSettings::Swedish());
    const struct
    {
        const char *fsp;
        const char *shown;
    } cases[] = {
        {"14,01", "14"}, {"10,49", "10,5"}, {"10,5", "10,5"}, {"9", "9"},
        {"14,3", "14,3"}, {"", ""},         {"abc", "abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownFontSize(QString::fromUtf8(c.fsp)), QString::fromUtf8(c.shown)) << c.fsp;
}

// The line width moves in steps of 0,05 mm. A step that would go below zero leaves the value as it
// is, so 0,03 stays 0,03, and an unreadable text counts as 0.
TEST(PanelValues, TheLineWidthStepsByFiveHundredthsAndNeverBelowZero)
{
    ScopedFormat format(FormatSettings::Swedish());
    EXPECT_EQ(StepLineWidth("0,25", 1), "0,30");
    EXPECT_EQ(StepLineWidth("0,25", -1), "0,20");
    EXPECT_EQ(StepLineWidth("0,03", -1), "0,03");
    EXPECT_EQ(StepLineWidth("0", -1), "0,00");
    EXPECT_EQ(StepLineWidth("x", 1), "0,05");
}

// A type missing from the list, or unknown, selects entry 0; an entry past the known types gives
// Code39.
TEST(PanelValues, BarcodeTypesAndCheckDigitsMapBetweenRecordAndCombo)
{
    const QStringList withoutPlessey{"Code39", "Interleaved2of5", "EAN128", "Code128", "DataMatrix", "QrCode"};
    EXPECT_EQ(BarcodeTypeEntry(withoutPlessey, "QrCode"), 5);
    EXPECT_EQ(BarcodeTypeEntry(withoutPlessey, "Plessey"), 0);
    EXPECT_EQ(BarcodeTypeEntry(withoutPlessey, "EAN128"), 2);
    EXPECT_EQ(BarcodeTypeEntry(withoutPlessey, "nonsense"), 0);
    EXPECT_EQ(BarcodeTypeForEntry(1, "Interleaved2of5"), "Interleaved2of5");
    EXPECT_EQ(BarcodeTypeForEntry(5, "QrCode"), "QrCode");
    EXPECT_EQ(BarcodeTypeForEntry(6, "Other"), "Code39");

    // A check digit of "" or "0" is unticked. "1" maps to kind entry 0 and "2" to entry 1, and any
    // other value falls back to entry 0; writing back gives "0" when unticked and the entry plus
    // one when ticked.
    EXPECT_FALSE(CheckDigitFor("", 2).ticked);
    EXPECT_FALSE(CheckDigitFor("0", 2).ticked);
    EXPECT_TRUE(CheckDigitFor("1", 2).ticked);
    EXPECT_EQ(CheckDigitFor("1", 2).kindEntry, 0);
    EXPECT_EQ(CheckDigitFor("2", 2).kindEntry, 1);
    EXPECT_EQ(CheckDigitFor("7", 2).kindEntry, 0);
    EXPECT_EQ(CheckDigitValue(false, 1), "0");
    EXPECT_EQ(CheckDigitValue(true, 0), "1");
    EXPECT_EQ(CheckDigitValue(true, 1), "2");
}

TEST(PanelValues, DataMatrixSizesSplitIntoWidthAndHeightAndAutoRemovesBoth)
{
    // 31 items: "Auto", then the square sizes up to 144 x 144 at index 24, then the rectangles
    // from 18 x 8 to 48 x 16. "Auto" clears both the width and the height field, and two empty
    // fields show as "Auto".
    const QStringList items = DataMatrixSizeItems();
    ASSERT_EQ(items.size(), 31);
    EXPECT_EQ(items.first(), "Auto");
    EXPECT_EQ(items.at(1), "10 x 10");
    EXPECT_EQ(items.at(24), "144 x 144");
    EXPECT_EQ(items.at(25), "18 x 8");
    EXPECT_EQ(items.last(), "48 x 16");
    const DataMatrixSize small = DataMatrixSizeFromText("18 x 8");
    EXPECT_EQ(small.dxw, "18");
    EXPECT_EQ(small.dxh, "8");
    const DataMatrixSize automatic = DataMatrixSizeFromText("Auto");
    EXPECT_TRUE(automatic.dxw.isEmpty());
    EXPECT_TRUE(automatic.dxh.isEmpty());
    EXPECT_EQ(DataMatrixSizeText("18", "8"), "18 x 8");
    EXPECT_EQ(DataMatrixSizeText("", ""), "Auto");
    // An empty encoding selects entry 3; an empty line break is entry 0 and entry 0 writes an
    // empty value.
    EXPECT_EQ(DataMatrixEncodingEntry("1"), 1);
    EXPECT_EQ(DataMatrixEncodingEntry(""), 3);
    EXPECT_EQ(QrLineBreakEntry(""), 0);
    EXPECT_EQ(QrLineBreakEntry("CrLf"), 2);
    EXPECT_TRUE(QrLineBreakValue(0).isEmpty());
    EXPECT_EQ(QrLineBreakValue(1), "Lf");
}

TEST(PanelValues, ColourItemsAreFoundByColourAndGiveTheirColourBack)
{
    // The list with edges has four more items, which moves red from index 10 to 14. A colour not
    // in the list selects the last item, which has no colour of its own (nullopt), while edge
    // items give kNoColor.
    const QStringList plain = ColorComboItems(false);
    const QStringList edges = ColorComboItems(true);
    ASSERT_EQ(plain.size(), 18);
    ASSERT_EQ(edges.size(), 22);
    EXPECT_EQ(FindColorItemIndex(kNoColor, plain), 0);
    EXPECT_EQ(FindColorItemIndex(0x0000FF, plain), 10); // red, the tenth standard colour
    EXPECT_EQ(FindColorItemIndex(0x0000FF, edges), 14);
    EXPECT_EQ(FindColorItemIndex(0x123456, plain), 17); // "Välj..."
    EXPECT_EQ(ColorOfItem(plain, 0), kNoColor);
    EXPECT_EQ(ColorOfItem(edges, 2), kNoColor); // an edge item
    EXPECT_EQ(ColorOfItem(edges, 14), 0x0000FF);
    EXPECT_EQ(ColorOfItem(plain, 17), std::nullopt);
}

TEST(PanelValues, CardSizesAreFoundFromPixelsAndOthersAreEntryFour)
{
    // The lambda converts a shown millimetre text to pixels at 4 per mm, so 342 x 216 px is 85,5 x
    // 54 mm, entry 3; a size matching no entry is entry 4.
    const auto mm = [](const QString &text) { return int(PanelNumber(text).value_or(0) * 4); };
    EXPECT_EQ(CardSizeEntry(QSize(400, 328), mm), 0);
    EXPECT_EQ(CardSizeEntry(QSize(342, 216), mm), 3);
    EXPECT_EQ(CardSizeEntry(QSize(100, 100), mm), 4);
    // The back side is chosen by a non-empty first value or by the flag; the direction "270" is
    // entry 3 and an empty one entry 0.
    EXPECT_TRUE(CardIsBackSide("b", false));
    EXPECT_TRUE(CardIsBackSide("", true));
    EXPECT_FALSE(CardIsBackSide("", false));
    EXPECT_EQ(CardDirectionEntry("270"), 3);
    EXPECT_EQ(CardDirectionEntry(""), 0);
}

// ---- the panel in the window

namespace {

// Six objects in record order: a bold text A, text B, a data text on "Fält 1", a shape with no
// brush (bcl-1) and a 0,25 line, a DataMatrix with test data 123 and check digit 2, and a QrCode.
// The tests index objectRecords in this order.
QStringList panelCard()
{
    return tabLines({
        "typcsz|ver4.20|wid85,50|hei54,00|tblKunder|",
        "typftx|lft5,00|top5,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst1|col0|fxs0|datA",
        "typftx|lft5,00|top20,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datB",
        "typdtx|lft5,00|top35,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datFält 1[DB]",
        "typshp|lft50,00|top10,00|wid20,00|hei10,00|bcl-1|pcl0|psz0,25|knd0|",
        "typbam|lft40,00|top35,00|wid20,00|hei15,00|btpDataMatrix|ang0|tdt123|chk2|dat!!special:",
        "typbam|lft40,00|top2,00|wid20,00|hei6,00|btpQrCode|ang0|tdt9|dat!!special:",
    });
}

class PanelTest : public EditorTest
{
protected:
    // Kunder.tab maps "Namn" to "Fält 1", so the card's table and the data text resolve.
    void SetUp() override
    {
        dir.write("Kunder.tab", PlainLayoutBytes({QString::fromUtf8("Namn=Fält 1")}));
        const QString path = writeLayout("panel.kvb", panelCard());
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        ASSERT_EQ(objects(w).size(), 6u) << objectRecords(w).join("\n").toStdString();
        // LayoutChanged is cleared so a test sees only its own edits.
        w.document().LayoutChanged = false;
    }
    // Finds the first text control whose caption is exactly this text, or nullptr.
    TextControl *text(const QString &caption)
    {
        for (QWidget *control : objects(w))
            if (auto *t = dynamic_cast<TextControl *>(control); t && t->label().caption() == caption)
                return t;
        return nullptr;
    }
    ShapeControl *shape() { return dynamic_cast<ShapeControl *>(ofKind(w, KindShape)); }
    // Finds a barcode by the btp of its record, or nullptr.
    QWidget *barcode(const char *type)
    {
        for (QWidget *control : objects(w))
            if (const auto *b = std::get_if<BarcodeRecord>(&element(control)->record); b && b->btp == type)
                return control;
        return nullptr;
    }
    // Assumes the barcode exists; there is no null check here.
    const BarcodeRecord &barcodeRecord(const char *type)
    {
        return std::get<BarcodeRecord>(element(barcode(type))->record);
    }
    // Clicks the control's centre on the window; Shift adds the control to the selection.
    void select(QWidget *control, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        click(w, control->geometry().center(), modifiers);
    }
    int page() const { return w.findChild<QStackedWidget *>("nbObjVal")->currentIndex(); }
    template <class T> T *control(const char *name) { return w.findChild<T *>(QString::fromLatin1(name)); }
    // Types into a field as the user would, one key at a time.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Emitting editingFinished lets the panel put back the last valid value.
    void leave(QLineEdit *edit) { emit edit->editingFinished(); }
    // A text entered at once, as a paste does.
    void enter(QLineEdit *edit, const QString &text)
    {
        // Sets the whole text and emits textEdited once, as a paste does, so the panel handles it
        // as one edit.
        edit->setText(text);
        emit edit->textEdited(text);
    }

    TMain w;
};

} // namespace

// A text together with the data text still uses the text page, while a text together with the
// shape falls back to PageNada; after clearing, the shape alone shows PageShape.
TEST_F(PanelTest, TheSelectionsKindsChooseThePage)
{
    EXPECT_EQ(page(), PageNada);
    select(text("A"));
    EXPECT_EQ(page(), PageText);
    select(objects(w).at(2), Qt::ShiftModifier); // the data text
    EXPECT_EQ(page(), PageText);
    select(shape(), Qt::ShiftModifier);
    EXPECT_EQ(page(), PageNada);
    w.ClearSelection();
    select(shape());
    EXPECT_EQ(page(), PageShape);
    select(barcode("QrCode"));
    EXPECT_EQ(page(), PageBarcode);
}

// A is bold and B is not, so Bold is indeterminate while size and caption come from A, the
// primary, and the caption field is disabled for several objects. Bold unbolds both in one undo
// step; undoing makes only A bold again, since B was never bold.
TEST_F(PanelTest, TwoTextsShowThePrimaryValuesAndMixedBoldAndPressingBoldUnboldsBoth)
{
    select(text("A"));
    select(text("B"), Qt::ShiftModifier);
    auto *bold = control<QToolButton>("toBold");
    EXPECT_TRUE(bold->property("indeterminate").toBool());
    EXPECT_EQ(control<QComboBox>("cbFontSize")->currentText(), "8");
    EXPECT_EQ(control<QLineEdit>("edCombo")->text(), "A");
    EXPECT_FALSE(control<QLineEdit>("edCombo")->isEnabled()); // single only
    EXPECT_FALSE(control<QToolButton>("toItalic")->property("indeterminate").toBool());

    bold->click();
    EXPECT_FALSE(text("A")->label().font().bold());
    EXPECT_FALSE(text("B")->label().font().bold());
    EXPECT_TRUE(w.document().LayoutChanged);
    QStringList records = objectRecords(w);
    EXPECT_TRUE(records[0].contains("\tfst0\t")) << records[0].toStdString();

    w.Undo1Click();
    EXPECT_TRUE(text("A")->label().font().bold());
    EXPECT_FALSE(text("B")->label().font().bold());
    w.Redo1Click();
    EXPECT_FALSE(text("A")->label().font().bold());
}

// A font this machine lacks shows by its name, an installed one as itself,
// with the size as stored; and the page's captions show whole.
TEST_F(PanelTest, TheTextPageShowsTheTextsFontAndWholeCaptions)
{
    // The window is shown so the layout gives the buttons and labels their real widths.
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *names = control<QComboBox>("cbFontName");
    select(text("A")); // stored in Arial, which this machine lacks
    EXPECT_EQ(names->currentIndex(), -1);
    EXPECT_EQ(names->placeholderText(), "Arial");
    // The size is stored as 14,01, which the panel shows as 14.
    text("B")->label().setFont(QFont("DejaVu Sans", 14));
    text("B")->text().fsp = "14,01";
    select(text("B"));
    EXPECT_EQ(names->currentText(), "DejaVu Sans");
    EXPECT_EQ(control<QComboBox>("cbFontSize")->currentText(), "14");
    for (const char *name : {"toJustifyLeft", "toJustifyCenter", "toJustifyRight", "btWordWrap"}) {
        auto *button = control<QToolButton>(name);
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    auto *label = control<QLabel>("laExtraSpace");
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "Tillriktning:";
}

// The text field of the page shows what the text dialog left, whether the
// dialog came from the page's text button or from a quick click on the text.
TEST_F(PanelTest, TheTextFieldShowsTheTextTheDialogLeft)
{
    const struct
    {
        const char *how;
        const char *typed;
    } cases[] = {{"text button", "Ny text"}, {"quick click", "Annan text"}};
    TextControl *edited = text("A");
    ASSERT_NE(edited, nullptr);
    select(edited); // the text dialog this opens is cancelled
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        bool opened = false;
        vantix::test::OnNextModal([&](QDialog *d) {
            opened = true;
            d->findChild<QTextEdit *>("re")->setPlainText(QString::fromUtf8(c.typed));
            d->accept();
        });
        // In this case the dialog is opened through btWordWrap, the page's text button.
        if (QString::fromUtf8(c.how) == "text button") {
            control<QToolButton>("btWordWrap")->click();
        } else {
            select(edited);
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(edited->label().caption(), QString::fromUtf8(c.typed));
        EXPECT_EQ(control<QLineEdit>("edCombo")->text(), QString::fromUtf8(c.typed));
    }
}

// Each keystroke of "abc" is refused silently: fsp, the font, the undo list and the messages stay
// unchanged, and leaving the field shows 8 again. "14,4" is stored as typed, while the font takes
// point size 14.
TEST_F(PanelTest, AFontSizeAppliesOnlyNumbersAndTheOldValueComesBackWhenLeft)
{
    select(text("B"));
    auto *size = control<QComboBox>("cbFontSize");
    const int before = text("B")->label().font().pointSize();
    type(size->lineEdit(), "abc");
    EXPECT_EQ(text("B")->text().fsp, "8");
    EXPECT_EQ(text("B")->label().font().pointSize(), before);
    EXPECT_TRUE(w.undoList().isEmpty());
    EXPECT_TRUE(messages.shown().empty());
    leave(size->lineEdit());
    EXPECT_EQ(size->currentText(), "8");

    type(size->lineEdit(), "14,4");
    EXPECT_EQ(text("B")->text().fsp, "14,4");
    EXPECT_EQ(text("B")->label().font().pointSize(), 14);
    EXPECT_TRUE(messages.shown().empty());
    // Each number typed was a step of its own; undoing them all gives 8 back.
    while (w.undoList().canUndo())
        w.Undo1Click();
    EXPECT_EQ(text("B")->text().fsp, "8");
    EXPECT_EQ(text("B")->label().font().pointSize(), before);
}

// With a data field the caption is stored as a composite, "!!special:". A quote typed into it then
// gives one message naming the quote, and the caption stays as it was.
TEST_F(PanelTest, AFixedTextThatWouldBecomeCompositeRefusesQuotesAtInput)
{
    select(text("B"));
    auto *caption = control<QLineEdit>("edCombo");
    enter(caption, QString::fromUtf8("Kund {Fält 1[DB]}"));
    ASSERT_NE(text(QString::fromUtf8("Kund {Fält 1[DB]}")), nullptr);
    caption->end(false);
    QTest::keyClicks(caption, "\"");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains('"'));
    EXPECT_EQ(caption->text(), QString::fromUtf8("Kund {Fält 1[DB]}"));
    ASSERT_NE(text(QString::fromUtf8("Kund {Fält 1[DB]}")), nullptr);
    const QStringList records = objectRecords(w);
    EXPECT_TRUE(records[1].contains("!!special:")) << records[1].toStdString();

    // Without data fields a quote is plain fixed text.
    type(caption, "Say \"hi\"");
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(text("Say \"hi\""), nullptr);
}

// A 0,1 mm line still draws a pen of 1 pixel, while 0 gives no pen; "x" changes nothing, and
// leaving the field shows "0". One undo goes back to 0,1 and its 1-pixel pen, and undoing
// everything restores psz0,25.
TEST_F(PanelTest, TheLineWidthWritesPszAndAPenOfAtLeastOnePixelAndIgnoresNonNumbers)
{
    ShapeControl *s = shape();
    select(s);
    EXPECT_EQ(control<QLineEdit>("seShapeLine")->text(), "0,25");
    auto *line = control<QLineEdit>("seShapeLine");
    type(line, "0,1");
    EXPECT_EQ(s->shape().penWidth(), 1);
    EXPECT_EQ(std::get<ShapeRecord>(element(s)->record).psz, "0,1");
    type(line, "0");
    EXPECT_EQ(s->shape().penWidth(), 0);
    type(line, "x");
    EXPECT_EQ(std::get<ShapeRecord>(element(s)->record).psz, "0");
    EXPECT_TRUE(messages.shown().empty());
    leave(line);
    EXPECT_EQ(line->text(), "0");

    w.Undo1Click();
    EXPECT_EQ(s->shape().penWidth(), 1);
    while (w.undoList().canUndo())
        w.Undo1Click();
    EXPECT_TRUE(objectRecords(w)[3].contains("\tpsz0,25\t")) << objectRecords(w)[3].toStdString();
}

// The ellipse button sets shape 4, written through ShapeRecordKind. Entry 10 of the brush combo is
// stored as bcl255, and undo restores bcl-1 together with the combo's entry 0.
TEST_F(PanelTest, ShapeKindAndColoursReachTheRecordAndUndo)
{
    ShapeControl *s = shape();
    select(s);
    control<QToolButton>("tShapeEllips")->click();
    EXPECT_EQ(s->shape().shape(), 4);
    EXPECT_TRUE(objectRecords(w)[3].contains(QStringLiteral("\tknd%1").arg(ShapeRecordKind(4))));
    auto *brush = control<QComboBox>("cbShapeBrushColor");
    EXPECT_EQ(brush->currentIndex(), 0); // "(Ingen)"
    brush->setCurrentIndex(10);          // red
    emit brush->activated(10);
    EXPECT_TRUE(objectRecords(w)[3].contains("\tbcl255\t")) << objectRecords(w)[3].toStdString();
    w.Undo1Click();
    EXPECT_TRUE(objectRecords(w)[3].contains("\tbcl-1\t"));
    EXPECT_EQ(brush->currentIndex(), 0);
}

// The stored check digit 2 shows as ticked with the second kind. Adding the QrCode, which has no
// check digit, makes the box partly checked, and the type combo is disabled for two barcodes.
TEST_F(PanelTest, ABarcodeShowsItsCheckDigitKindAndTheTypePanels)
{
    select(barcode("DataMatrix"));
    EXPECT_EQ(control<QComboBox>("cbBarType")->currentText(), "DataMatrix");
    EXPECT_EQ(control<QCheckBox>("ckBarCheck")->checkState(), Qt::Checked);
    EXPECT_EQ(control<QComboBox>("cbBarCheckType")->currentText(), "Mod 10 Weight 3,1,3...");
    EXPECT_FALSE(control<QWidget>("paDataMatrix")->isHidden());
    EXPECT_TRUE(control<QWidget>("paQrCode")->isHidden());
    EXPECT_EQ(control<QLineEdit>("edBarTestData")->text(), "123");

    select(barcode("QrCode"), Qt::ShiftModifier);
    EXPECT_EQ(control<QCheckBox>("ckBarCheck")->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(control<QComboBox>("cbBarType")->isEnabled());
}

// Choosing 18 x 8 writes dxw and dxh in one undo step and draws the symbol again, so the bitmap
// differs. "Auto" clears both fields; the two undos then go back through 18 x 8 to empty.
TEST_F(PanelTest, TheDataMatrixAndQrCombosAreUndoneMarkChangedAndRedraw)
{
    QWidget *matrix = barcode("DataMatrix");
    select(matrix);
    auto *size = control<QComboBox>("cbDmSize");
    const QImage drawnBefore = dynamic_cast<ImageControl *>(matrix)->picture().toBitmap();
    const int index = size->findText("18 x 8");
    size->setCurrentIndex(index);
    emit size->activated(index);
    EXPECT_EQ(barcodeRecord("DataMatrix").dxw, "18");
    EXPECT_EQ(barcodeRecord("DataMatrix").dxh, "8");
    EXPECT_TRUE(w.document().LayoutChanged);
    EXPECT_EQ(w.undoList().count(), 1);
    // Drawn again at the fixed symbol size.
    EXPECT_NE(dynamic_cast<ImageControl *>(matrix)->picture().toBitmap(), drawnBefore);
    size->setCurrentIndex(0);
    emit size->activated(0);
    EXPECT_TRUE(barcodeRecord("DataMatrix").dxw.isEmpty());
    w.Undo1Click();
    EXPECT_EQ(barcodeRecord("DataMatrix").dxw, "18");
    w.Undo1Click();
    EXPECT_TRUE(barcodeRecord("DataMatrix").dxw.isEmpty());

    select(barcode("QrCode"));
    auto *lineBreak = control<QComboBox>("cbQrLineBreak");
    lineBreak->setCurrentIndex(2);
    emit lineBreak->activated(2);
    EXPECT_EQ(barcodeRecord("QrCode").lbk, "CrLf");
    w.Undo1Click();
    EXPECT_TRUE(barcodeRecord("QrCode").lbk.isEmpty());
}

// One click of the check box writes the same value into both barcodes, and one undo gives each
// barcode its own earlier value back.
TEST_F(PanelTest, BarcodeTestDataAndCheckDigitAreWrittenForEverySelectedBarcode)
{
    select(barcode("DataMatrix"));
    select(barcode("QrCode"), Qt::ShiftModifier);
    auto *check = control<QCheckBox>("ckBarCheck");
    check->click();
    const QString chk = barcodeRecord("QrCode").chk;
    EXPECT_EQ(barcodeRecord("DataMatrix").chk, chk);
    w.Undo1Click();
    EXPECT_EQ(barcodeRecord("DataMatrix").chk, "2");
    EXPECT_TRUE(barcodeRecord("QrCode").chk.isEmpty());

    w.ClearSelection();
    select(barcode("QrCode"));
    // Typing "77" gives two steps, "7" and "77", so the undos go back through "7" to the stored
    // "9".
    type(control<QLineEdit>("edBarTestData"), "77");
    EXPECT_EQ(barcodeRecord("QrCode").tdt, "77");
    // One step per keystroke, as every edit of the page.
    w.Undo1Click();
    EXPECT_EQ(barcodeRecord("QrCode").tdt, "7");
    w.Undo1Click();
    EXPECT_EQ(barcodeRecord("QrCode").tdt, "9");
}

// The "!" is refused at input with one message: the record, the field and the undo list stay
// unchanged. A valid text with a data field is stored in composite form.
TEST_F(PanelTest, BarcodeDataThatTheLayoutCouldNotStoreIsRefusedAtInput)
{
    select(barcode("QrCode"));
    const QString before = barcodeRecord("QrCode").dat;
    auto *data = control<QLineEdit>("reBarData");
    enter(data, "Nr! {Fält 1[DB]}");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(barcodeRecord("QrCode").dat, before);
    EXPECT_EQ(data->text(), before);
    EXPECT_TRUE(w.undoList().isEmpty());
    enter(data, "Nr {Fält 1[DB]}");
    EXPECT_EQ(barcodeRecord("QrCode").dat, "Nr {Fält 1[DB]}");
    EXPECT_TRUE(objectRecords(w)[5].contains("!!special:ft\"Nr \"!")) << objectRecords(w)[5].toStdString();
}
