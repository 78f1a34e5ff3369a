/*
 * Checks the page-level records built from the editor state: the header line for each layout kind
 * chosen by the file's extension, the list record that follows it for list layouts, and the
 * background image record. It also checks the editing flags set from a file name. Sizes are
 * written in millimetres with the pinned Swedish comma.
 */
#include "foundation/format_settings.h"
#include "layout/records/layout_header.h"
#include "tests/layout/recording_editor.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {

QString pageTabs(const char *text)
{
    QString s = QString::fromUtf8(text);
    s.replace('|', '\t');
    return s;
}

// An 85.5 by 54 mm card, which every header below starts from.
EditorState cardState()
{
    EditorState state;
    state.document.CardWidthMm = 85.5;
    state.document.CardHeightMm = 54.0;
    return state;
}

} // namespace

TEST(PageRecords, HeaderPerLayoutKind)
{
    ScopedFormat pin(FormatSettings::Swedish());
    EditorState state = cardState();
    EXPECT_EQ(BuildHeaderRecord(state, "/x/card.kva"), pageTabs("typcsz|ver4.20|wid85,50|hei54,00|"));
    // The size comes from the millimetres, not from the panel at the zoom.
    state.document.ZoomFactor = 2.0;
    state.document.cardPixels = QSize(1, 1);
    EXPECT_EQ(BuildHeaderRecord(state, "/x/card.kva"), pageTabs("typcsz|ver4.20|wid85,50|hei54,00|"));

    state.document.Orientation = 2;
    state.document.MouldName = "form";
    state.document.BackName = "back";
    state.document.TableName = "Kunder";
    state.document.BackgroundName = "paper.jpg";
    state.document.BackgroundHasPicture = true;
    state.ChipLayoutName = "chip.kvx";
    state.EditorMagTrack1 = "{Kortnummer[DB]}";
    // With more state set, the header adds ori, mal, bak, tbl, bgb, mt1 and che in that order.
    // EditorMagTrack1's field caption is written in the special form with its field name.
    EXPECT_EQ(BuildHeaderRecord(state, "/x/card.KVB"),
              pageTabs("typcsz|ver4.20|wid85,50|hei54,00|ori2|malform|bakback|tblKunder|bgbpaper.jpg|"
                   "mt1!!special:kd\"Kortnummer\"!|chechip.kvx|"));
    // Back sides and moulds do not name side files; no picture, no bgb.
    state.document.BackgroundHasPicture = false;
    EXPECT_EQ(
        BuildHeaderRecord(state, "/x/card.kvc"),
        pageTabs("typcsz|ver4.20|wid85,50|hei54,00|ori2|tblKunder|mt1!!special:kd\"Kortnummer\"!|chechip.kvx|"));

    EditorState label = cardState();
    SetEditingFlagsFromFile(label, "/x/sheet.kve");
    label.label.LabelMarginTop = "10,5";
    // A label file adds the four margins and the 3 by 7 counts; margins left unset are written as
    // 0.
    EXPECT_EQ(BuildHeaderRecord(label, "/x/sheet.kve"),
              pageTabs("typcsz|ver4.20|wid85,50|hei54,00|emt10,5|eml0|emr0|emb0|etk3|etr7|"));
    // With no objects the page is the header line alone.
    EXPECT_EQ(BuildPageRecords(label, "/x/sheet.kve").size(), 1);

    bool ok = true;
    state.EditorMagTrack2 = "Nr \"x\"";
    // ok starts true so the test sees the builder set it false: a quoted value in the second track
    // caption cannot be stored, as with text captions.
    BuildHeaderRecord(state, "/x/card.kva", &ok);
    EXPECT_FALSE(ok);
}

TEST(PageRecords, ListLayoutGetsListRecordAsLineOne)
{
    ScopedFormat pin(FormatSettings::Swedish());
    EditorState state = cardState();
    SetEditingFlagsFromFile(state, "/x/list.kvl");
    ASSERT_TRUE(state.EditingListLayout);
    state.list = NewListLayoutSettings();
    state.list.rowFont().setBold(true);
    state.list.rowFont().setPixelSize(15);
    state.list.ListColumnCaptions = "Namn[DB]=Namn\tOrt[DB]";
    state.list.ListColumnWidths = "40\t30,5";
    state.list.ListRowCount = 25;
    state.document.FieldList.setLines({QString::fromUtf8("Namn=Fält 1")});
    const QStringList lines = BuildPageRecords(state, "/x/list.kvl");
    ASSERT_EQ(lines.size(), 2);
    // Bold gives fst1 and the 15 pixel row font gives fsz 15 / 4 = 3,75. The tab-separated
    // captions and widths are joined with semicolons, and Namn is stored as its field name Fält 1.
    EXPECT_EQ(lines[1], pageTabs("typlob|lft20|top20|wid180,00|hei267,00|bcl16777215|pcl0|psz0,25|fnmArial|rhe|"
                             "fsz3,75|fsp11|fst1|col0|ron1|con1|rco25|cco0|cfnArial|cfp11|cft0|"
                             "cnmFält 1[DB]=Namn;Ort[DB]|cwd40;30,5|"));
}

TEST(PageRecords, BackgroundRecordOnlyWhenStoredAndNamed)
{
    ScopedFormat pin(FormatSettings::Swedish());
    EditorState state = cardState();
    state.document.BackgroundName = "paper";
    state.document.BackgroundBox = QRect(0, 0, 342, 216);
    // A named background that is not stored gives no record.
    EXPECT_EQ(BuildBackgroundRecord(state.document), "");
    state.document.BackgroundStored = true;
    state.document.BackgroundPrintable = true;
    state.document.ZoomFactor = 2.0;
    // The 342 by 216 pixel box at zoom 2, 8 pixels a millimetre, gives 342 / 8 = 42,75 and 216 / 8
    // = 27,00 mm; the file is written as bgb_ followed by the background name.
    EXPECT_EQ(BuildBackgroundRecord(state.document),
              pageTabs("typfim|lft0,00|top0,00|wid42,75|hei27,00|prn1|trp0|rat0|datbgb_paper"));
    const QStringList lines = BuildPageRecords(state, "/x/a.kvb");
    ASSERT_EQ(lines.size(), 2);
    // The background record follows the header.
    EXPECT_TRUE(lines[1].endsWith("datbgb_paper"));
    state.document.BackgroundName.clear();
    EXPECT_EQ(BuildBackgroundRecord(state.document), "");
}

TEST(PageRecords, EditingFlagsFromTheFileKind)
{
    vantix::layout::test::RecordingEditor editor;
    // The extension is matched without regard to case.
    SetEditingFlagsFromFile(editor.state(), "/x/FORM.KVI");
    EXPECT_TRUE(editor.state().EditingInterfaceLayout);
    EXPECT_FALSE(editor.state().EditingListLayout);
    SetEditingFlagsFromFile(editor.state(), "/x/mould.kvm");
    EXPECT_TRUE(editor.state().document.IsMouldLayout);
    EXPECT_FALSE(editor.state().EditingInterfaceLayout);
    // After the call the label settings hold 3 columns by 7 rows, the counts a fresh label header
    // writes above.
    EXPECT_EQ(editor.state().label.LabelColumns, 3);
    EXPECT_EQ(editor.state().label.LabelRows, 7);
}
