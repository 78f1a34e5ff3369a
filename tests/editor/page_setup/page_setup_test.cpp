/*
 * Tests the page setup for cards, list layouts and label sheets, both through helper functions
 * called directly and through the editor window driving its modal dialogs. A ModalScript queues
 * one step per dialog, each step answering the next dialog that opens, and a test checks
 * afterwards that every step ran. A TMain is built per test; PrepareLayout opens or creates a
 * layout, and the result is read back from the window state, from BuildHeaderRecord or
 * BuildListRecord, or from a file written by SaveLayout. Where sizes are shown as text,
 * ScopedFormat sets Swedish format, so decimals use a comma. At 100 % zoom a millimetre is four
 * pixels, which is why an A4 page is 840 x 1188.
 */
#include "tests/editor/editor_fixture.h"
#include "tests/editor/modal_script.h"

#include "editor/page_setup/card_size.h"
#include "editor/page_setup/label_sheet.h"
#include "editor/page_setup/list_layout.h"
#include "editor/page_setup/list_layout_dialog.h"
#include "editor/page_setup/track_dialog.h"
#include "layout/records/label_geometry.h"
#include "layout/records/layout_header.h"
#include "layout/records/layout_record.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// Clicking OK is where the dialogs check their fields: a refused text keeps the dialog open, so
// tests check isVisible after this call.
void pressSetupOK(QDialog *dialog)
{
    dialog->findChild<QPushButton *>("btOK")->click();
}

// The texts are moved into the step so it still owns them when the dialog opens later; every name
// must match a QLineEdit, since a missing one gives a null pointer that is then used. Pass thenOK
// = false to leave the dialog open for further steps.
ModalScript::Step setTexts(std::vector<std::pair<const char *, QString>> texts, bool thenOK = true)
{
    return [texts = std::move(texts), thenOK](QDialog *dialog) {
        for (const auto &[name, text] : texts)
            dialog->findChild<QLineEdit *>(name)->setText(text);
        if (thenOK)
            pressSetupOK(dialog);
    };
}

// The first line of a saved layout is the header record; value(0) gives an empty string for an
// empty file rather than failing.
QString headerOf(const QStringList &lines)
{
    return lines.value(0);
}

class PageSetupTest : public EditorTest
{
protected:
    // 85,60 x 53,98 mm is not a multiple of 0,25 mm, so loading this card has to snap it to the
    // grid; the text record keeps its own millimetres. The same file name is rewritten each time
    // this is called.
    QString offGridCard()
    {
        return writeLayout("card.kvb",
                           tabLines({"typcsz|ver4.20|wid85,60|hei53,98|",
                                     "typftx|lft12,30|top5,10|wid20,10|hei5,30|ang0|fnmArial|fsp8|fst0|col0|fxs0|datA"}));
    }
};

} // namespace

// Width and height are read with either separator and compared at two decimals; swapped sides give
// the same preset as landscape. A size that matches no preset, or that cannot be read, gives
// preset 3, and an unreadable one shows as 0,00.
TEST(CardSizePresets, SizesMatchAPresetOnlyWhenTheirTwoDecimalFormsAreEqual)
{
    ScopedFormat format(FormatSettings::Swedish());
    struct Case
    {
        const char *width, *height;
        int preset;
        bool landscape;
        const char *shownWidth, *shownHeight;
    } cases[] = {
        {"210", "297", 0, false, "210,00", "297,00"},     {"297,00", "210", 0, true, "297,00", "210,00"},
        {"54", "85.5", 2, false, "54,00", "85,50"},       {"85,50", "54,00", 2, true, "85,50", "54,00"},
        {"50", "82", 1, false, "50,00", "82,00"},         {"85,6", "54", 3, false, "85,60", "54,00"},
        {"297,5", "210", 3, false, "297,50", "210,00"},   {"abc", "", 3, false, "0,00", "0,00"},
    };
    for (const Case &c : cases) {
        const SizeChoice choice = MatchSizePreset(c.width, c.height);
        EXPECT_EQ(choice.preset, c.preset) << c.width << " x " << c.height;
        EXPECT_EQ(choice.landscape, c.landscape) << c.width;
        EXPECT_EQ(choice.width, c.shownWidth) << c.width;
        EXPECT_EQ(choice.height, c.shownHeight) << c.height;
    }
    // Asking for preset 2 in landscape gives 85,50 as the width, because the sides are swapped;
    // the custom preset has no size, so the result is empty.
    EXPECT_EQ(PresetSize(2, true)->width, "85,50");
    EXPECT_FALSE(PresetSize(kCustomSizePreset, false));
}

// An empty stored mould shows as the second entry, and choosing that entry stores an empty name
// again; a text that is not in the list is passed through as the stored name.
TEST(CardSizeLists, MouldChipAndTableEntriesMapToTheStoredNames)
{
    const QStringList sides = {"[Ingen]", "[Framsida]", "[Fram och baksida]"};
    EXPECT_EQ(MouldText("BacksideNewPage", sides), "[Fram och baksida]");
    EXPECT_EQ(MouldNameFromText("[Fram och baksida]", sides), "BacksideNewPage");
    EXPECT_EQ(MouldText("", sides), "[Framsida]");
    EXPECT_EQ(MouldNameFromText("[Framsida]", sides), "");
    EXPECT_EQ(MouldNameFromText("Mall", sides), "Mall");

    // Matching ignores case and may leave out the extension; "chip" finds the first match, index
    // 1, not "chip.xml", while the full name with extension finds index 2. An empty name finds
    // nothing.
    const QStringList chips = {"a.xml", "Chip.KVX", "chip.xml"};
    EXPECT_EQ(ChipLayoutIndex(chips, "chip"), 1);
    EXPECT_EQ(ChipLayoutIndex(chips, "a"), 0);
    EXPECT_EQ(ChipLayoutIndex(chips, "chip.xml"), 2);
    EXPECT_EQ(ChipLayoutIndex(chips, "none"), -1);
    EXPECT_EQ(ChipLayoutIndex(chips, ""), -1);

    // Without a name the hidden list preselects item 0 below three items, else item 1.
    EXPECT_EQ(TableListIndex({"[Ingen]", "A"}, ""), 0);
    // The table name is matched without regard to case ("b" finds "B"); a name not in the list
    // gives -1.
    EXPECT_EQ(TableListIndex({"[Ingen]", "A", "B"}, ""), 1);
    EXPECT_EQ(TableListIndex({"[Ingen]", "A", "B"}, "b"), 2);
    EXPECT_EQ(TableListIndex({"[Ingen]", "A"}, "Missing"), -1);
}

// Only files matching the pattern are listed, each cut at its first dot, so "A.old.tab" shows as
// "A".
TEST_F(PageSetupTest, TableAndLayoutListsAreSortedNamesCutAtTheirFirstDot)
{
    dir.write("b.tab", "x");
    dir.write("A.old.tab", "x");
    dir.write("c.txt", "x");
    EXPECT_EQ(LayoutNameList(dir.path() + "/", "*.tab"), (QStringList{"A", "b"}));
    EXPECT_EQ(TableNameList(dir.path() + "/"), (QStringList{"A", "b"}));
}

// Worked example: 85,60 mm is 342,4 px and 53,98 mm is 215,92 px; rounded to 342 and 216 px they
// are saved as 85,50 and 54,00, which also selects the third preset. The zoom must not change
// this, because the size is kept in millimetres rather than taken from the zoomed panel.
TEST_F(PageSetupTest, AnOffGridSizeSavesOnTheQuarterMillimetreGridAtEveryZoom)
{
    const QString path = offGridCard();
    for (const int zoom : {100, 50}) {
        TMain w;
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        w.N1001Click(zoom);
        {
            ModalScript script;
            script.then([](QDialog *dialog) {
                // The size shows as held, not coarsened by the zoom.
                EXPECT_EQ(dialog->findChild<QComboBox *>("cbSize")->currentIndex(), 2) << "CR80";
                pressSetupOK(dialog);
            });
            w.CardSize1Click();
            EXPECT_TRUE(script.done());
        }
        // PropertiesAccepted records that the dialog closed through OK.
        EXPECT_TRUE(w.PropertiesAccepted);
        const QString saved = dir.filePath(QStringLiteral("saved%1.kvb").arg(zoom));
        ASSERT_TRUE(w.model().SaveLayout(saved));
        const QStringList lines = fileLines(saved);
        EXPECT_TRUE(headerOf(lines).contains(tabs("wid85,50|hei54,00|"))) << zoom << headerOf(lines).toStdString();
        // The text nobody touched keeps its millimetres.
        EXPECT_TRUE(lines.value(1).contains(tabs("lft12,30|top5,10|wid20,10|hei5,30|")))
            << zoom << lines.value(1).toStdString();
    }
}

// At 50 % zoom a 10 pixel move is converted with the 0,5 scale, so lft must equal PixelsToMm of
// the new x at that scale, while the untouched top keeps its stored text.
TEST_F(PageSetupTest, AnObjectMovedAtHalfZoomTakesItsNewBox)
{
    const QString path = offGridCard();
    TMain w;
    ASSERT_TRUE(w.PrepareLayout(path, path, {}));
    w.N1001Click(50);
    QWidget *text = objects(w).at(0);
    text->move(text->x() + 10, text->y());
    QStringList lines;
    ASSERT_TRUE(w.model().ObjectToRecord(text, lines));
    EXPECT_EQ(GetLayoutValueRaw("lft", lines.value(0)), PixelsToMm(text->x(), 0.5));
    EXPECT_EQ(GetLayoutValueRaw("top", lines.value(0)), "5,10");
}

// Choosing the custom preset lets the width be typed. Each of the four bad widths gives one
// message and keeps the dialog open, and after reject the panel and the grid-snapped width of 85,5
// mm are as they were.
TEST_F(PageSetupTest, TheCardDialogRefusesASizeThatIsNoLengthAndChangesNothing)
{
    const QString path = offGridCard();
    TMain w;
    ASSERT_TRUE(w.PrepareLayout(path, path, {}));
    const QSize before = w.cardPanel()->size();
    const size_t shown = messages.shown().size();
    ModalScript script;
    script.then([&](QDialog *dialog) {
        dialog->findChild<QComboBox *>("cbSize")->setCurrentIndex(kCustomSizePreset);
        for (const char *bad : {"abc", "", "-5", "0"}) {
            dialog->findChild<QLineEdit *>("eWidth")->setText(bad);
            pressSetupOK(dialog);
            EXPECT_TRUE(dialog->isVisible()) << bad;
        }
        dialog->reject();
    });
    w.CardSize1Click();
    EXPECT_EQ(messages.shown().size(), shown + 4);
    EXPECT_FALSE(w.PropertiesAccepted);
    EXPECT_EQ(w.cardPanel()->size(), before);
    EXPECT_DOUBLE_EQ(w.document().CardWidthMm, 85.5);
}

// Worked example: 100,1 mm is 400,4 px, which rounds to 400 px and is kept as 100,00 mm; 60 mm is
// 240 px. Mould entry 1 stores "BacksideNewPage".
TEST_F(PageSetupTest, ATypedSizeAndTheMouldChoiceAreApplied)
{
    const QString path = offGridCard();
    TMain w;
    ASSERT_TRUE(w.PrepareLayout(path, path, {}));
    ModalScript script;
    script.then([](QDialog *dialog) {
        dialog->findChild<QComboBox *>("cbSize")->setCurrentIndex(kCustomSizePreset);
        dialog->findChild<QLineEdit *>("eWidth")->setText("100,1");
        dialog->findChild<QLineEdit *>("eHeight")->setText("60");
        dialog->findChild<QComboBox *>("cbMould")->setCurrentIndex(1);
        pressSetupOK(dialog);
    });
    w.CardSize1Click();
    EXPECT_TRUE(w.PropertiesAccepted);
    EXPECT_EQ(w.cardPanel()->size(), QSize(400, 240));
    EXPECT_DOUBLE_EQ(w.document().CardWidthMm, 100.0);
    EXPECT_EQ(w.document().MouldName, "BacksideNewPage");
    EXPECT_TRUE(w.document().LayoutChanged);
    EXPECT_TRUE(BuildHeaderRecord(w.state(), "x.kvb").contains(tabs("wid100,00|hei60,00|")));
}

// FirstUnstorableTrack returns the index of the first track text that cannot be stored, or -1;
// both a quote and "!" are refused, but in the bad set the quote comes first, at index 1.
TEST_F(PageSetupTest, TrackTextsTheCompositeFormCannotHoldAreRefused)
{
    const FieldNameMap map;
    const QString good[3] = {"Kort {Namn[DB]}", "", "123"};
    EXPECT_EQ(FirstUnstorableTrack(good, map), -1);
    const QString bad[3] = {"ok", "say \"hi\"", "wow!"};
    EXPECT_EQ(FirstUnstorableTrack(bad, map), 1);

    const QString path = offGridCard();
    TMain w;
    ASSERT_TRUE(w.PrepareLayout(path, path, {}));
    const size_t shown = messages.shown().size();
    ModalScript script;
    // The first text is refused with one message and the dialog stays open; the second text is
    // accepted and closes it.
    script.then([](QDialog *dialog) {
        auto *track = dialog->findChild<QTextEdit *>("edTr2");
        track->setPlainText("A!B");
        pressSetupOK(dialog);
        EXPECT_TRUE(dialog->isVisible());
        track->setPlainText("AB {Namn[DB]}");
        pressSetupOK(dialog);
    });
    w.btMagClick();
    EXPECT_EQ(messages.shown().size(), shown + 1);
    EXPECT_EQ(w.state().EditorMagTrack2, "AB {Namn[DB]}");
    EXPECT_TRUE(w.document().LayoutChanged);
}

// ---- list layouts

TEST_F(PageSetupTest, ANewListLayoutShowsTheA4PageWithVariableColumns)
{
    // A new list layout defaults to portrait A4 with variable columns; at 4 px per mm the page is
    // 840 x 1188.
    TMain w;
    {
        ModalScript script;
        script.then([](QDialog *dialog) {
            EXPECT_EQ(dialog->findChild<QLineEdit *>("eWidth")->text(), "210,00");
            EXPECT_TRUE(dialog->findChild<QRadioButton *>("rbA4Port")->isChecked());
            EXPECT_TRUE(dialog->findChild<QRadioButton *>("rbVariable")->isChecked());
            pressSetupOK(dialog);
        });
        ASSERT_TRUE(w.PrepareLayout({}, dir.filePath("new.kvl"), {}));
    }
    EXPECT_TRUE(w.state().EditingListLayout);
    EXPECT_EQ(w.cardPanel()->size(), QSize(840, 1188));
    const ListLayoutSettings &l = w.state().list;
    EXPECT_EQ(l.ListArea, QRect(80, 80, 720, 1068));
    EXPECT_GT(l.ListRowCount, 10);
    // The grid lies behind the objects: grey page, white list area.
    const QImage &page = w.pageBackground();
    ASSERT_EQ(page.size(), QSize(840, 1188));
    // (40, 40) lies in the page margin, outside the list area, so it must be the grey of the grid.
    EXPECT_EQ(page.pixelColor(40, 40), QColor(192, 192, 192));
    int white = 0;
    for (int y = 200; y < 1000; ++y)
        white += page.pixelColor(100, y) == QColor(Qt::white);
    EXPECT_GT(white, 700);
}

// The rows per page (rco) are counted on the page at full size, so changing the zoom leaves the
// record unchanged; drawing the grid at half scale on a 420 x 594 panel keeps the same row count.
TEST_F(PageSetupTest, TheListRowsPerPageDoNotDependOnTheZoom)
{
    TMain w;
    {
        ModalScript script;
        script.then(pressSetupOK);
        ASSERT_TRUE(w.PrepareLayout({}, dir.filePath("new.kvl"), {}));
    }
    const QString rco = GetLayoutValueRaw("rco", BuildListRecord(w.state()));
    ASSERT_FALSE(rco.isEmpty());
    for (const int zoom : {200, 400, 100}) {
        w.N1001Click(zoom);
        EXPECT_EQ(GetLayoutValueRaw("rco", BuildListRecord(w.state())), rco) << zoom;
    }
    ListLayoutSettings l = w.state().list;
    EXPECT_EQ(ListRowsPerPage(l), rco.toInt());
    DrawListPageGrid(l, QSize(420, 594), 0.5);
    EXPECT_EQ(l.ListRowCount, rco.toInt());
}

// Each case spoils one text of an otherwise good input. ApplyListLayoutInput must then return a
// message and leave the settings exactly as they were, which means every text is checked before
// any field is written. "Margins past the page" is 150 + 70 = 220 mm on a 210 mm page, and ";" is
// refused because it joins the columns.
TEST(ListLayoutInput, EveryTextIsCheckedBeforeAnythingChanges)
{
    ScopedFormat format(FormatSettings::Swedish());
    const ListLayoutSettings defaults = NewListLayoutSettings();
    const ListLayoutInput good{"210", "297", "20", "10", "", "10", "12", "", "", {"Namn=Name", "Nr"}, {"40,00", "20"}};
    struct Case
    {
        const char *what;
        std::function<void(ListLayoutInput &)> spoil;
    } cases[] = {
        {"width", [](ListLayoutInput &in) { in.width = "abc"; }},
        {"empty height", [](ListLayoutInput &in) { in.height = ""; }},
        {"margin", [](ListLayoutInput &in) { in.top = "2x"; }},
        {"margins past the page", [](ListLayoutInput &in) { in.left = "150"; in.right = "70"; }},
        {"font size", [](ListLayoutInput &in) { in.rowFontSize = "big"; }},
        {"line width", [](ListLayoutInput &in) { in.lineWidth = "thin"; }},
        {"column width", [](ListLayoutInput &in) { in.columnWidths[1] = "wide"; }},
        {"semicolon", [](ListLayoutInput &in) { in.columns[0] = "Namn;x"; }},
    };
    for (const Case &c : cases) {
        ListLayoutInput input = good;
        c.spoil(input);
        ListLayoutSettings settings = defaults;
        EXPECT_FALSE(ApplyListLayoutInput(input, settings).isEmpty()) << c.what;
        EXPECT_EQ(settings.ListPageWidth, defaults.ListPageWidth) << c.what;
        EXPECT_EQ(settings.ListMarginTop, defaults.ListMarginTop) << c.what;
        EXPECT_EQ(settings.ListColumnCaptions, defaults.ListColumnCaptions) << c.what;
    }
    // On success an empty margin is stored as "0", an empty line width becomes "0,25", the row
    // height is cleared, and captions and widths are stored joined by tabs, each ending in a tab.
    ListLayoutSettings settings = defaults;
    settings.ListRowHeight = "7";
    ASSERT_EQ(ApplyListLayoutInput(good, settings), "");
    EXPECT_EQ(settings.ListMarginLeft, "0"); // an empty margin
    EXPECT_EQ(settings.ListLineWidth, "0,25");
    EXPECT_EQ(settings.ListRowHeight, "");
    EXPECT_EQ(settings.ListColumnFontSize, "12");
    EXPECT_EQ(settings.columnFont().pointSize(), 12);
    EXPECT_EQ(settings.ListColumnCaptions, "Namn=Name\tNr\t");
    EXPECT_EQ(settings.ListColumnWidths, "40,00\t20\t");
}

// A new column proposes the field after the one named before "=", and the first field when the
// previous one is the last or is not matched. The caption is everything after the first "=".
// Marker text worked: (3 + 0 + 5) / 4 = 2,00 mm and (143 + 700 + 5) / 4 = 212,00 mm; going the
// other way, 40,00 mm gives 160.
TEST(ListColumns, NewColumnsProposeTheNextFieldAndCaptionsFollowTheEqualsSign)
{
    ScopedFormat format(FormatSettings::Swedish());
    const QStringList fields = {"Namn", "Nr", "Datum"};
    EXPECT_EQ(NextColumnField(fields, ""), "Namn");
    EXPECT_EQ(NextColumnField(fields, "Namn=Name"), "Nr");
    EXPECT_EQ(NextColumnField(fields, "datum"), "Namn");
    EXPECT_EQ(NextColumnField(fields, "Other"), "Namn");
    EXPECT_EQ(ListColumnCaption("Namn=Name=x"), "Name=x");
    EXPECT_EQ(ListColumnCaption("Nr"), "Nr");
    EXPECT_EQ(ListColumnText("Nr", ""), "Nr");
    EXPECT_EQ(ListColumnText("Nr", "Nummer"), "Nr=Nummer");
    EXPECT_EQ(MarkerWidthText(3, 0), "2,00");
    EXPECT_EQ(MarkerWidthText(143, 700), "212,00");
    EXPECT_EQ(MarkerValueForWidth("40,00"), 160);
    // "297" x "210,00" is taken as landscape A4, entry 1, while a side of 297,5 is another size,
    // entry 2; a colour not in the list gives 16.
    EXPECT_EQ(ListPageA4Choice("297", "210,00"), 1);
    EXPECT_EQ(ListPageA4Choice("297,5", "210"), 2);
    EXPECT_EQ(ListColourIndex(0x808080), 7);
    EXPECT_EQ(ListColourIndex(0x123456), 16);
}

// ---- label sheets

TEST(LabelSheetGrid, TheWorkedSheetDrawsItsLinesAndFirstLabel)
{
    // Worked sheet: 5 mm margins are 20 px and 8,5 mm margins are 34 px, so each pitch is (840 -
    // 40) / 2 = 400 and (1188 - 68) / 8 = 140, with the first label at (20, 34).
    LabelSheetSettings l;
    l.LabelMarginLeft = l.LabelMarginRight = "5";
    l.LabelMarginTop = l.LabelMarginBottom = "8,5";
    l.LabelColumns = 2;
    l.LabelRows = 8;
    const QImage grid = DrawLabelSheetGrid(l, QSize(840, 1188), 1.0);
    EXPECT_DOUBLE_EQ(l.LabelPitchX, 400.0);
    EXPECT_DOUBLE_EQ(l.LabelPitchY, 140.0);
    EXPECT_EQ(l.LabelFirstCell, QRect(20, 34, 400, 140));
    const QColor black(Qt::black), dark(128, 128, 128), light(192, 192, 192);
    // The first label's outline runs from (20, 34) to (420, 174).
    EXPECT_EQ(grid.pixelColor(20, 100), black);
    EXPECT_EQ(grid.pixelColor(420, 100), black);
    EXPECT_EQ(grid.pixelColor(200, 174), black);
    EXPECT_EQ(grid.pixelColor(200, 100), light);
    // Dotted lines at 820 across and every 140 pixels down to 1154.
    int dots = 0;
    for (int y = 400; y < 440; ++y)
        dots += grid.pixelColor(820, y) == black;
    EXPECT_GT(dots, 5);
    dots = 0;
    for (int x = 500; x < 540; ++x)
        dots += grid.pixelColor(x, 1154) == black;
    EXPECT_GT(dots, 5);
    // Labels after the first are drawn dark grey; only the first label is light.
    EXPECT_EQ(grid.pixelColor(600, 600), dark);
    // Margins light grey inside the black border.
    EXPECT_EQ(grid.pixelColor(10, 600), light);
    EXPECT_EQ(grid.pixelColor(600, 1180), light);
    EXPECT_EQ(grid.pixelColor(0, 600), black);
}

// With zero columns, negative rows, or 150 + 70 mm margins on a 210 mm sheet there is no room for
// a label, so the whole page becomes one light-grey label and the pitch is never negative.
TEST(LabelSheetGrid, ASheetWithoutRoomForALabelIsDrawnAsOneLabel)
{
    struct Case
    {
        int columns, rows;
        const char *left, *right;
    } cases[] = {{0, 7, "0", "0"}, {3, -1, "0", "0"}, {3, 7, "150", "70"}};
    for (const Case &c : cases) {
        LabelSheetSettings l;
        l.LabelColumns = c.columns;
        l.LabelRows = c.rows;
        l.LabelMarginLeft = c.left;
        l.LabelMarginRight = c.right;
        const QImage grid = DrawLabelSheetGrid(l, QSize(840, 1188), 1.0);
        EXPECT_EQ(l.LabelFirstCell, QRect(0, 0, 840, 1188)) << c.columns << c.left;
        EXPECT_GE(l.LabelPitchX, 0.0);
        EXPECT_EQ(grid.pixelColor(400, 600), QColor(192, 192, 192)) << c.columns << c.left;
    }
}

// Unlike the list page, a written "210,00" makes the label sheet count as another size, entry 2. A
// half column, zero columns, text rows, a bad margin, an empty width, or margins wider than the
// sheet are each refused, and the settings keep their defaults.
TEST(LabelSheetInputs, TheDialogsTextsAreCheckedBeforeTheSheetChanges)
{
    ScopedFormat format(FormatSettings::Swedish());
    EXPECT_EQ(LabelSheetA4Choice("210", "297"), 0);
    EXPECT_EQ(LabelSheetA4Choice("297", "210"), 1);
    EXPECT_EQ(LabelSheetA4Choice("210,00", "297"), 2);

    const LabelSheetSettings before;
    const LabelSheetInput good{"210", "297", "2", "8", "8,5", "5", "", "5", "T"};
    struct Case
    {
        const char *what;
        std::function<void(LabelSheetInput &)> spoil;
    } cases[] = {
        {"no columns", [](LabelSheetInput &in) { in.columns = "0"; }},
        {"text rows", [](LabelSheetInput &in) { in.rows = "x"; }},
        {"half a column", [](LabelSheetInput &in) { in.columns = "1,5"; }},
        {"margins past the sheet", [](LabelSheetInput &in) { in.left = "150"; in.right = "70"; }},
        {"margin", [](LabelSheetInput &in) { in.top = "abc"; }},
        {"width", [](LabelSheetInput &in) { in.width = ""; }},
    };
    for (const Case &c : cases) {
        LabelSheetInput input = good;
        c.spoil(input);
        LabelSheetSettings settings;
        EXPECT_FALSE(ApplyLabelSheetInput(input, settings).isEmpty()) << c.what;
        EXPECT_EQ(settings.LabelColumns, before.LabelColumns) << c.what;
        EXPECT_EQ(settings.LabelMarginLeft, before.LabelMarginLeft) << c.what;
        EXPECT_EQ(settings.LabelPageWidth, before.LabelPageWidth) << c.what;
    }
    // An empty bottom margin is stored as "0", and the table name is kept.
    LabelSheetSettings settings;
    ASSERT_EQ(ApplyLabelSheetInput(good, settings), "");
    EXPECT_EQ(settings.LabelColumns, 2);
    EXPECT_EQ(settings.LabelRows, 8);
    EXPECT_EQ(settings.LabelMarginBottom, "0");
    EXPECT_EQ(settings.LabelTableName, "T");
}

// The top margin keeps the default of the last sheet, so the first cell starts at y 0; 5 mm is 20
// px, and the height is 1188 / 8 = 148,5, shown as 148. The print side computes the label as (210
// - 10) / 2 = 100 mm wide and 297 / 8 mm high.
TEST_F(PageSetupTest, ANewLabelLayoutStartsFromTheLastSheet)
{
    TMain w;
    {
        ModalScript script;
        script.then(setTexts({{"eColumns", "2"}, {"eRows", "8"}, {"eLeft", "5"}, {"eRight", "5"}}));
        ASSERT_TRUE(w.PrepareLayout({}, dir.filePath("new.kve"), {}));
    }
    EXPECT_TRUE(w.state().EditingLabelLayout);
    EXPECT_EQ(w.cardPanel()->size(), QSize(840, 1188));
    EXPECT_EQ(w.state().label.LabelFirstCell, QRect(20, 0, 400, 148));
    EXPECT_EQ(w.pageBackground().pixelColor(200, 100), QColor(192, 192, 192));
    const QString header = BuildHeaderRecord(w.state(), "x.kve");
    EXPECT_TRUE(header.contains(tabs("eml5|"))) << header.toStdString();
    EXPECT_TRUE(header.contains(tabs("etk2|etr8|"))) << header.toStdString();
    // The saved sheet is one the label print job accepts.
    const QString saved = dir.filePath("sheet.kve");
    ASSERT_TRUE(w.model().SaveLayout(saved));
    const LabelGeometry printed = ComputeLabelGeometry(LabelSheetSpecFromHeader(fileLines(saved).value(0)));
    ASSERT_TRUE(printed.ok());
    EXPECT_DOUBLE_EQ(printed.labelWidthMm, 100.0);
    EXPECT_DOUBLE_EQ(printed.labelHeightMm, 297.0 / 8);

    // Opening the dialog again shows the saved column count; a refused zero keeps the dialog open
    // and the count at 2.
    ModalScript again;
    again.then([](QDialog *dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit *>("eColumns")->text(), "2");
        // Refused: nothing changes and the dialog stays.
        dialog->findChild<QLineEdit *>("eColumns")->setText("0");
        pressSetupOK(dialog);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    w.CardSize1Click();
    EXPECT_EQ(w.state().label.LabelColumns, 2);
}

// Zero columns, or margins of 150 + 70 mm on 210 mm, leave no room for a label; the sheet opens as
// one label across the whole page, while the header still carries the column field as the file had
// it.
TEST_F(PageSetupTest, ALabelFileWithNoColumnsOrTooWideMarginsOpensAsOneLabel)
{
    for (const char *sheet : {"etk0|etr7|eml0|emt0|emr0|emb0|", "etk3|etr7|eml150|emt0|emr70|emb0|"}) {
        const QString path =
            writeLayout("bad.kve", {tabs("typcsz|ver4.20|wid210|hei297|") + tabs(sheet)});
        TMain w;
        ASSERT_TRUE(w.PrepareLayout(path, path, {})) << sheet;
        EXPECT_EQ(w.state().label.LabelFirstCell, QRect(0, 0, 840, 1188)) << sheet;
        EXPECT_EQ(w.pageBackground().pixelColor(400, 600), QColor(192, 192, 192)) << sheet;
        // The file's values are kept as they were.
        EXPECT_TRUE(BuildHeaderRecord(w.state(), path).contains(tabs(sheet).left(4))) << sheet;
    }
}

// Given the previous column and its width, the editor proposes the next field with the same width.
// A width of 100 mm puts the marker at 400 px, and since the box is scrolled, the marker's x plus
// the scroll plus 5 must reach 400. A name containing ";" is still put into result, but accept
// refuses it with one message and leaves the dialog open.
TEST_F(PageSetupTest, TheColumnEditorProposesTheNextFieldAndKeepsItsMarkerOnTheWidth)
{
    TdlgEditCol editor({"Namn", "Nr", "Datum"}, false);
    editor.setNewColumn("Namn=Name", "40,00");
    editor.show();
    EXPECT_EQ(editor.result(), "Nr\t40,00");
    editor.widthEdit()->setText("100");
    const int scroll = editor.scrollBox()->horizontalScrollBar()->value();
    EXPECT_GT(scroll, 0);
    EXPECT_EQ(editor.marker()->x() + scroll + 5, 400);

    // Columns are joined with ";": the editor refuses one.
    const size_t shown = messages.shown().size();
    editor.findChild<QLineEdit *>("edDisplay")->setText("Na;me");
    editor.accept();
    EXPECT_EQ(editor.result(), "Nr=Na;me\t100");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(messages.shown().size(), shown + 1);
    editor.findChild<QLineEdit *>("edDisplay")->setText("Nummer");
    editor.accept();
    EXPECT_EQ(editor.result(), "Nr=Nummer\t100");
    EXPECT_FALSE(editor.isVisible());
}
