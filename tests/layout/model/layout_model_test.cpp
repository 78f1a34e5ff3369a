#include "tests/layout/model_fixture.h"

#include "foundation/system/client_info.h"
#include "foundation/files/file_names.h"
#include "layout/layout_texts.h"
#include "layout/files/plain_layout_file.h"

#include <QFile>
#include <QFileInfo>

using namespace vantix;
using namespace vantix::layout;
using namespace vantix::layout::test;

namespace {

// Element records of every kind, written as the record writer writes them.
const char *kElementLines[] = {
    "typftx|lft1,00|top2,00|wid30,00|hei5,00|ang0|fnmArial|fsz2,75|fsp8,25|fst0|col0|fxs0|datHej",
    "typftx|lft1,00|top2,00|wid30,00|hei5,00|alicenter|ang90|fnmArial|fsz3,33|fsp10|fst1|col255|prn0|ena0|"
    "ctx1|grp3|dblNamn[DB]|afs1|fxs5|opa99|wwp1|valBottom|datRad 1~Rad 2",
    "typftx|lft1,00|top2,00|wid30,00|hei5,00|aliright|ang270|fnmTimes|fsz4|fsp12|fst3|col-1|fxs0|wwp1|"
    "valCenter|dat!!special:ft\"Nr \"!kd\"Kortnr\"!ft\"x\"!",
    "typdtx|lft0,00|top0,00|wid10,00|hei4,00|ang180|fnmArial|fsz2,5|fsp7,5|fst2|col0|fxs0|datNamn[DB]",
    "typpho|lft0,00|top0,00|wid30,00|hei40,00|rat1|knd34|ang0|",
    "typpho|lft0,00|top0,00|wid30,00|hei40,00|prn0|opa80|trp1|rat0|kndDB|prn0|ang90|posCenter|datBild[DB]|",
    "typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|",
    "typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl16777215|pcl-1|psz1,00|opa40|knd5|prn0|ena0|",
    "typbam|lft0,00|top0,00|wid30,00|hei10,00|btpcode39|ang0|tdt00000000|dat!!special:",
    "typbam|lft0,00|top0,00|wid30,00|hei10,00|prn0|btpDatamatrix|ang90|opa70|tdtabc|chk2|ena0|dxt1|dxw|dxh|"
    "dat!!special:ft\"x\"!",
    "typbar|lft0,00|top0,00|wid30,00|hei10,00|dig8|tic0,75|tin0,25|ang0|chk1|dat12345678",
    "typbar|lft0,00|top0,00|wid30,00|hei10,00|dig8|tic0,75|tin0,25|ang90|chk0|dat",
    "typcrd|lft0,00|top0,00|wid85,50|hei54,00|bak1|ang90|prn0|",
    "typdfl|lft1,00|top1,00|wid40,00|hei20,00|bcl255|fnmArial|fsz3,00|fst1|col0|prn0|ena0|lon1|lfxNamn:|mul1|"
    "datNotes[DB]",
};

// Swaps the three marker characters for printable ones so a failed comparison prints readably. A
// literal '~' on one side and kMarkFF on the other then compare equal, which the ~ line breaks in
// kElementLines need.
QString ff(const QString &text)
{
    QString s = text;
    return s.replace(kMarkFF, '~').replace(kMarkFE, '#').replace(kMarkFD, '@');
}

} // namespace

// Built controls write back exactly what the record writer makes of the record.
TEST_F(ModelTest, BuildAndWriteBackEveryKind)
{
    // The image record below names the picture as \logo.png, and the last check expects this 40 x
    // 20 size, so that stored form resolves to the file written here.
    const QString png = writePng("logo.png", 40, 20);
    QStringList lines;
    for (const char *text : kElementLines)
        lines << tabs(text);
    // The image record adds key=value fields such as ImFx=Lines to the usual tagged ones.
    lines << tabs("typfim|lft0,00|top0,00|wid20,00|hei10,00|prn0|ena0|opa50|trp7|tpf2|tpt30|gry1|"
                  "ImFx=Lines|ImFxLineSpace=3|rat|ang0|dat\\logo.png");
    for (const QString &line : lines) {
        const BuildResult built = build(line);
        ASSERT_TRUE(built.ok) << line.toStdString();
        ASSERT_NE(built.control, nullptr) << line.toStdString();
        // The reference is the record writer's own output for the line, not the line itself, so a
        // field order or default the writer settles on does not fail the test.
        const QString expected = WriteObjectRecord(*ReadObjectRecord(line).record);
        EXPECT_EQ(ff(write(built.control)), ff(expected)) << line.toStdString();
    }
    // Each line builds exactly one control, and the editor wires handlers to each.
    EXPECT_EQ(controls().size(), lines.size());
    EXPECT_EQ(editor.withHandlers.size(), lines.size());
    auto *image = dynamic_cast<ImageControl *>(controls().last());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->picture().size(), QSize(40, 20));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ModelTest, TextRecordsToControls)
{
    // Capital R still aligns right; val only counts with word wrap.
    auto *right = dynamic_cast<TextControl *>(
        build(tabs("typftx|lft0|top0|wid20|hei5|aliRight|fnmArial|fsp12|fst0|valBottom|datA")).control);
    ASSERT_NE(right, nullptr);
    // The capitalised "Right" still maps to RightJustify. valBottom is ignored here because wwp is
    // absent, so the layout stays Top.
    EXPECT_EQ(right->label().alignment(), TextAlignment::RightJustify);
    EXPECT_EQ(right->label().layout(), VerticalLayout::Top);
    EXPECT_EQ(right->kind(), KindText);
    EXPECT_EQ(right->label().font().pointSize(), 12);

    auto *wrapped = dynamic_cast<TextControl *>(
        build(tabs("typftx|lft0|top0|wid20|hei5|fnmArial|fsz4|fst0|wwp1|valbottom|datA~B")).control);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->label().layout(), VerticalLayout::Bottom);
    EXPECT_EQ(wrapped->label().caption(), QStringLiteral("A\r\nB"));
    // fsz4 is 4 mm, and 4 × 4 px = 16 pixels at zoom 1. At zoom 2 the same record gives 32 px and
    // an 80 x 20 box doubled to 160 x 40.
    EXPECT_EQ(wrapped->label().font().pixelSize(), 16);

    auto *plain = dynamic_cast<TextControl *>(
        build(tabs("typftx|lft0|top0|wid20|hei5|fnmArial|fsz4|fst0|datA~B")).control);
    EXPECT_EQ(plain->label().caption(), QString("A") + kMarkFF + "B");

    editor.state().document.ZoomFactor = 2.0;
    auto *zoomed =
        dynamic_cast<TextControl *>(build(tabs("typftx|lft0|top0|wid20|hei5|fsz4|fst0|datA")).control);
    EXPECT_EQ(zoomed->label().font().pixelSize(), 32);
    EXPECT_EQ(zoomed->geometry(), QRect(0, 0, 160, 40));

    auto *data =
        dynamic_cast<TextControl *>(build(tabs("typdtx|lft0|top0|wid20|hei5|fsp8|fst0|datNamn[DB]")).control);
    // A data text shows its field in braces and still reports KindText.
    EXPECT_EQ(data->label().caption(), QStringLiteral("{Namn[DB]}"));
    EXPECT_EQ(data->kind(), KindText);
}

TEST_F(ModelTest, PageRecordsSetTheDocument)
{
    EditorState &st = editor.state();
    st.EditingLabelLayout = true;
    st.document.OpenFileName = "x.kve";
    // etk2 and etr5 split the 840 x 1188 px sheet (210 x 297 mm at 4 px) into a 420 px wide cell.
    // The cell height is 1188 / 5 = 237.6, kept exactly as the pitch and rounded to 238 in the
    // cell rectangle.
    ASSERT_TRUE(build(tabs("typcsz|ver4.20|wid210|hei297|etk2|etr5|eml0|emt0|emr0|emb0|malM|")).ok);
    EXPECT_EQ(st.label.LabelFirstCell, QRect(0, 0, 420, 238));
    EXPECT_DOUBLE_EQ(st.label.LabelPitchY, 237.6);
    EXPECT_EQ(st.document.MouldName, QString()); // side names only for .kva and .kvb
    EXPECT_EQ(panel.size(), QSize(840, 1188));
    EXPECT_TRUE(editor.calls.contains("SetPageBackground etik"));

    st.EditingListLayout = true;
    st.list.ListPageWidth = "210";
    st.list.ListPageHeight = "297";
    // A list record with only a box and a font fills the other list settings. The area is 20, 20,
    // 180, 267 mm times 4. The right margin 10,00 equals 210 − 20 − 180.
    ASSERT_TRUE(build(tabs("typlob|lft20|top20|wid180|hei267|fnmArial|")).ok);
    EXPECT_EQ(st.list.ListBackColor, 16777215);
    EXPECT_EQ(st.list.ListLineWidth, QStringLiteral("0,25"));
    EXPECT_EQ(st.list.ListRowFontSize, QStringLiteral("8"));
    EXPECT_EQ(st.list.ListMarginRight, QStringLiteral("10,00"));
    EXPECT_EQ(st.list.ListArea, QRect(80, 80, 720, 1068));

    // A background record makes no control.
    ASSERT_TRUE(build(tabs("typfim|lft0|top0|wid1|hei1|prn1|trp0|rat0|datbgb_card.jpg")).ok);
    EXPECT_TRUE(st.document.BackgroundStored);
    EXPECT_TRUE(st.document.BackgroundPrintable);
    EXPECT_TRUE(controls().isEmpty());
}

// The editor read a label sheet's right and bottom margins unchecked, and
// any length that still made whole pixels. Each size and margin past 10 m
// refuses the header, which the opened file names as a line not read.
TEST_F(ModelTest, LabelSheetLengthsPastTenMetresRefuseTheHeader)
{
    const struct
    {
        const char *header;
        bool read;
    } cases[] = {
        {"typcsz|wid210|hei297|etk3|etr8|eml0|emt0|emr2e100|emb0|", false},
        {"typcsz|wid210|hei297|etk3|etr8|eml0|emt0|emr0|emb2e100|", false},
        {"typcsz|wid210|hei297|etk3|etr8|eml0|emt0|emrfem|emb0|", false},
        {"typcsz|wid210|hei1e8|etk3|etr8|eml0|emt0|emr0|emb0|", false},
        {"typcsz|wid1e8|hei297|etk3|etr8|eml0|emt0|emr0|emb0|", false},
        {"typcsz|wid210|hei297|etk3|etr8|eml-10001|emt0|emr0|emb0|", false},
        {"typcsz|wid210|hei297|etk3|etr8|eml0|emt10001|emr0|emb0|", false},
        // At the bound, and without the right and bottom margins (0).
        {"typcsz|wid10000|hei297|etk3|etr8|eml0|emt0|emr9800|emb0|", true},
        {"typcsz|wid210|hei297|etk3|etr8|eml0|emt0|", true},
    };
    // Each case restarts in label mode with a .kve name, since build reads typcsz as a label sheet
    // only then. Values in exponent form, words, ±10001 or 1e8 are refused; 10000 wide with a 9800
    // right margin is accepted.
    EditorState &st = editor.state();
    for (const auto &c : cases) {
        st.EditingLabelLayout = true;
        st.document.OpenFileName = dir.filePath("sheet.kve");
        EXPECT_EQ(build(tabs(c.header)).ok, c.read) << c.header;
    }

    const QString path = dir.filePath("damaged.kve");
    ASSERT_TRUE(WritePlainLayoutFile(path, {tabs("typcsz|wid210|hei297|etk3|etr8|emb2e100|")}));
    const std::size_t before = messages.shown().size();
    ASSERT_TRUE(model->OpenLayout(path));
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_TRUE(messages.lastText().contains("1: typcsz")) << messages.lastText().toStdString();
}

// The header's size is held on the pixel grid of the 100 % scale, whatever
// the zoom, and a save writes that size back.
TEST_F(ModelTest, HeaderCardSizeIsKeptInQuarterMillimetres)
{
    LayoutDocument &doc = editor.state().document;
    doc.ZoomFactor = 2.0;
    // At 4 px per mm on the 100 % grid, 85,60 gives 342.4 → 342 px = 85.5 mm, and 53,98 gives
    // 215.92 → 216 px = 54.0 mm. The panel at zoom 2 is 684.8 → 685 by 431.84 → 432.
    ASSERT_TRUE(build(tabs("typcsz|ver4.20|wid85,60|hei53,98|")).ok);
    EXPECT_DOUBLE_EQ(doc.CardWidthMm, 85.5);
    EXPECT_DOUBLE_EQ(doc.CardHeightMm, 54.0);
    EXPECT_EQ(panel.size(), QSize(685, 432)); // the panel itself at the zoom
    ASSERT_TRUE(model->SaveLayout(dir.filePath("sized.kva")));
    QByteArray bytes;
    ASSERT_TRUE(ReadWholeFile(dir.filePath("sized.kva"), bytes));
    EXPECT_TRUE(SplitLayoutText(bytes).first().startsWith(tabs("typcsz|ver4.20|wid85,50|hei54,00|")));
}

// A record that cannot be converted changes nothing, also when restoring.
TEST_F(ModelTest, BadRecordsBuildNothing)
{
    // Each line lacks or spoils one field the converter needs. None of them may leave a control
    // behind.
    const char *bad[] = {
        "typftx|top0|wid20|hei5|fsp8|fst0|datA",        // no lft
        "typftx|lft0|top0|wid20|hei5|fst0|datA",        // neither fsp nor fsz
        "typshp|lft0|top0|wid5|hei5|bclred|pcl0|",      // bcl not a number
        "typbar|lft0|top0|wid5|hei5|dig8|tin1|tic|dat", // no thick bar
        "typpho|lft0|top0|wid5|hei5|knd34|angx|",
    };
    for (const char *text : bad) {
        const BuildResult built = build(tabs(text));
        EXPECT_FALSE(built.ok) << text;
        EXPECT_EQ(built.control, nullptr);
    }
    EXPECT_TRUE(controls().isEmpty());
    // An unknown typ is skipped rather than refused, so build reports success with no control.
    EXPECT_TRUE(build(tabs("typxyz|lft0")).ok); // unknown kinds are skipped
}

TEST_F(ModelTest, UndoTextOfThreeObjects)
{
    const QString a = tabs("typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|");
    const QString b = tabs("typcrd|lft0,00|top0,00|wid85,50|hei54,00|");
    const QString c =
        tabs("typftx|lft1,00|top2,00|wid30,00|hei5,00|ang0|fnmArial|fsz2,75|fsp8,25|fst0|col0|fxs0|"
             "datHej");
    QList<QWidget *> built;
    for (const QString &line : {a, b, c})
        built << build(line).control;
    // The undo text follows selection order c, a, b, not build order.
    for (QWidget *w : {built[2], built[0], built[1]})
        editor.SelectObject(w);
    // Naming the save "Undo" makes it write PendingUndo. Each record is followed by kMarkFD, its
    // control's identity and kMarkFE, with no CR LF between records.
    ASSERT_TRUE(model->SaveLayout("Undo"));
    const auto id = [&](int i) { return QString::number(AsElement(built[i])->identity()); };
    const QString expected =
        c + kMarkFD + id(2) + kMarkFE + a + kMarkFD + id(0) + kMarkFE + b + kMarkFD + id(1) + kMarkFE;
    EXPECT_EQ(ff(editor.state().document.PendingUndo), ff(expected));
    EXPECT_FALSE(expected.contains('\r'));

    // A value holding a separator byte fails the undo text.
    auto *text = dynamic_cast<TextControl *>(built[2]);
    // kMarkFE inside a value would split the undo text, so the save fails and PendingUndo stays
    // empty.
    text->label().setCaption(QString("x") + kMarkFE + "y");
    editor.state().document.PendingUndo.clear();
    EXPECT_FALSE(model->SaveLayout("Undo"));
    EXPECT_TRUE(editor.state().document.PendingUndo.isEmpty());
}

TEST_F(ModelTest, TabInsideTextIsWrittenAsBlank)
{
    auto *text =
        dynamic_cast<TextControl *>(build(tabs("typftx|lft0|top0|wid20|hei5|fsp8|fst0|datA")).control);
    // A tab is the field separator, so a tab in a caption is written as a space.
    text->label().setCaption("A\tB");
    EXPECT_TRUE(write(text).endsWith("datA B"));
}

TEST_F(ModelTest, SnapshotChangeRestore)
{
    // Without a saved snapshot, restoring reports failure.
    EXPECT_FALSE(model->RestoreTempSnapshot());
    auto *text = dynamic_cast<TextControl *>(
        build(tabs("typftx|lft1,00|top2,00|wid30,00|hei5,00|aliright|fnmArial|fsp8|fst0|datHej")).control);
    auto *shape = dynamic_cast<ShapeControl *>(
        build(tabs("typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|")).control);
    const QString textBefore = write(text), shapeBefore = write(shape);
    // Each snapshot line carries kMarkFF, which joins the control's identity to its record so the
    // restore can find the control again.
    ASSERT_TRUE(model->SaveTempSnapshot());
    ASSERT_TRUE(editor.state().document.TempRecordList);
    for (const QString &line : *editor.state().document.TempRecordList)
        EXPECT_TRUE(line.contains(kMarkFF));

    text->move(100, 100);
    text->label().setCaption("Changed");
    text->label().setAlignment(TextAlignment::LeftJustify);
    shape->resize(50, 60);
    shape->shape().setShape(ShapeKind::Ellipse);
    // Restoring rewrites the existing controls in place, without adding any. It then drops the
    // list and clears Restoring, so a second restore fails.
    ASSERT_TRUE(model->RestoreTempSnapshot());
    EXPECT_EQ(write(text), textBefore);
    EXPECT_EQ(write(shape), shapeBefore);
    EXPECT_EQ(controls().size(), 2);
    EXPECT_FALSE(editor.state().document.TempRecordList);
    EXPECT_FALSE(editor.state().document.Restoring);
    EXPECT_FALSE(model->RestoreTempSnapshot());
    // Without a snapshot no line in the other modes carries an identity.
    EXPECT_FALSE(write(text).contains(kMarkFF));
}

TEST_F(ModelTest, SaveOpenRoundTripAndFailedSave)
{
    QStringList file{tabs("typcsz|ver4.20|wid85,50|hei54,00|")};
    for (const char *text : kElementLines)
        file << tabs(text);
    const QString path = dir.filePath("card.kva");
    ASSERT_TRUE(WritePlainLayoutFile(path, file));
    ASSERT_TRUE(model->OpenLayout(path));
    // The header line builds no control, so the count equals the element lines only.
    EXPECT_EQ(controls().size(), std::size(kElementLines));
    EXPECT_TRUE(editor.calls.contains("AddRecentFile " + path));
    EXPECT_EQ(model->WindowCaption, "Layout Editor 4.20 (" + path + ")");

    const QString copy = dir.filePath("copy.kva");
    ASSERT_TRUE(model->SaveLayout(copy));
    QByteArray bytes;
    ASSERT_TRUE(ReadWholeFile(copy, bytes));
    const QStringList saved = SplitLayoutText(bytes);
    ASSERT_EQ(saved.size(), file.size());
    // Index 0 is the header, so only element lines are compared with the writer's form.
    for (qsizetype i = 1; i < file.size(); ++i)
        EXPECT_EQ(ff(saved[i]), ff(WriteObjectRecord(*ReadObjectRecord(file[i]).record)));

    // A write that fails leaves the document unsaved and adds no recent file.
    editor.calls.clear();
    editor.state().document.LayoutChanged = true;
    // The folder does not exist, so the write fails. LayoutChanged, the recent-file list and
    // OpenFileName are left as the last good save set them.
    EXPECT_FALSE(model->SaveLayout(dir.filePath("missing/folder/x.kva")));
    EXPECT_TRUE(editor.state().document.LayoutChanged);
    EXPECT_FALSE(editor.calls.join(',').contains("AddRecentFile"));
    EXPECT_EQ(editor.state().document.OpenFileName, copy);

    // A packed save reads back the same records.
    const QString packed = dir.filePath("copy.kvc");
    // The .kvc suffix selects the packed writer. Reopening the file must build the same number of
    // controls.
    ASSERT_TRUE(model->SaveLayout(packed));
    EXPECT_FALSE(editor.state().document.LayoutChanged);
    ASSERT_TRUE(model->OpenLayout(packed));
    EXPECT_EQ(controls().size(), std::size(kElementLines));
}

TEST_F(ModelTest, SaveToAnotherKindDropsSideNames)
{
    editor.state().document.CardWidthMm = 86.0;
    editor.state().document.CardHeightMm = 54.0;
    editor.state().document.MouldName = "mould";
    editor.state().document.BackName = "back";
    // A .kva save keeps the mould name and writes it as malmould in the header. Saving as .kvc
    // clears both side names from the document.
    ASSERT_TRUE(model->SaveLayout(dir.filePath("front.kva")));
    EXPECT_EQ(editor.state().document.MouldName, "mould");
    QByteArray bytes;
    ASSERT_TRUE(ReadWholeFile(dir.filePath("front.kva"), bytes));
    EXPECT_TRUE(SplitLayoutText(bytes).first().contains("malmould"));
    ASSERT_TRUE(model->SaveLayout(dir.filePath("front.kvc")));
    EXPECT_TRUE(editor.state().document.MouldName.isEmpty());
    EXPECT_TRUE(editor.state().document.BackName.isEmpty());
}

// A bad line in the middle: the rest is built, the user is told, and a save asks.
TEST_F(ModelTest, BadRecordInTheMiddleOfAFile)
{
    const QStringList file{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|"),
        tabs("typftx|top0|wid20|hei5|fsp8|fst0|datNo left"),
        tabs("typcrd|lft0,00|top0,00|wid85,50|hei54,00|"),
    };
    const QString path = dir.filePath("bad.kva");
    ASSERT_TRUE(WritePlainLayoutFile(path, file));
    ASSERT_TRUE(model->OpenLayout(path));
    EXPECT_EQ(controls().size(), 2);
    ASSERT_EQ(model->badRecordLines().size(), 1);
    EXPECT_TRUE(model->badRecordLines().first().startsWith("3: "));
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_TRUE(messages.lastText().contains("3: "));

    // The user says No: the file keeps its three records.
    messages.answer(IdNo);
    // With No the save is refused and the file keeps its 4 lines. With Yes it is rewritten without
    // the bad one, leaving 3.
    EXPECT_FALSE(model->SaveLayout(path));
    QByteArray bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(SplitLayoutText(bytes).size(), 4);
    messages.answer(IdYes);
    EXPECT_TRUE(model->SaveLayout(path));
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(SplitLayoutText(bytes).size(), 3);
}

TEST_F(ModelTest, OpenMissingFileAndCancelledSaveQuestion)
{
    auto *kept = build(tabs("typcrd|lft0|top0|wid8|hei5|")).control;
    // A missing file fails with a message naming it, and the controls already built stay.
    EXPECT_FALSE(model->OpenLayout(dir.filePath("none.kva")));
    EXPECT_TRUE(messages.lastText().contains("none.kva"));

    const QString path = dir.filePath("other.kva");
    ASSERT_TRUE(WritePlainLayoutFile(path, {tabs("typcsz|ver4.20|wid85,50|hei54,00|")}));
    editor.state().document.LayoutChanged = true;
    messages.answer(IdCancel);
    // Cancel on the unsaved-changes question opens nothing and keeps the change flag.
    EXPECT_FALSE(model->OpenLayout(path));
    EXPECT_EQ(controls(), QList<QWidget *>{kept});
    EXPECT_TRUE(editor.state().document.LayoutChanged);

    messages.answer(IdYes);
    // Yes saves first, through Save1Click, and then opens the header-only file, which leaves no
    // controls.
    EXPECT_TRUE(model->OpenLayout(path));
    EXPECT_TRUE(editor.calls.contains("Save1Click"));
    EXPECT_TRUE(controls().isEmpty());
}

TEST_F(ModelTest, CustomerPrefixFillsTheFieldList)
{
    TClientInfo client;
    client.Number = "1234";
    client.FieldList = QStringList{"Namn", "Ort"};
    ASSERT_TRUE(SaveClientInfo(dir.filePath("ACME.clt"), client));
    const QStringList header{tabs("typcsz|ver4.20|wid85,50|hei54,00|")};
    ASSERT_TRUE(WritePlainLayoutFile(dir.filePath("ACME-front.kva"), header));
    ASSERT_TRUE(WritePlainLayoutFile(dir.filePath("front.kva"), header));
    ClientInfo = {};
    ClientInfo.Number = "0001";
    ClientInfo.Company = "Egen AB";
    ClientInfo.FieldList = QStringList{"Efternamn"};

    // The "ACME-" prefix of the file name selects ACME.clt. Its fields are joined with a trailing
    // tab, while the global ClientInfo keeps the program's own customer.
    ASSERT_TRUE(model->OpenLayout(dir.filePath("ACME-front.kva")));
    EXPECT_EQ(editor.state().document.FieldList.customerFields, QStringLiteral("Namn\tOrt\t"));
    // The layout's customer fills the field list only; the program's customer stays.
    EXPECT_EQ(ClientInfo.Number, QStringLiteral("0001"));
    EXPECT_EQ(ClientInfo.Company, QStringLiteral("Egen AB"));
    EXPECT_EQ(ClientInfo.FieldList, QStringList{"Efternamn"});
    ClientInfo = {};
    // A name with no prefix leaves the customer field list empty.
    ASSERT_TRUE(model->OpenLayout(dir.filePath("front.kva")));
    EXPECT_TRUE(editor.state().document.FieldList.customerFields.isEmpty());
}

TEST_F(ModelTest, ImageAspect)
{
    writePng("wide.png", 400, 200);
    struct Case
    {
        const char *record;
        QSize expected;
        bool fitted;
    };
    // A 40 x 40 mm box is 160 x 160 px. rat1 fits the 2:1 picture as 160 x 80, and a 10 mm width
    // gives 40 x 20. rat0 leaves the control at 160 x 160 and the marker at 1 x 1.
    const Case cases[] = {
        {"typfim|lft0|top0|wid40|hei40|rat1|datwide.png", {160, 80}, true},
        {"typfim|lft0|top0|wid40|hei40|rat0|datwide.png", {160, 160}, false},
        {"typfim|lft0|top0|wid10|hei40|rat1|datwide.png", {40, 20}, true},
    };
    for (const Case &c : cases) {
        QString record = tabs(c.record);
        record.replace("wide.png", dir.filePath("wide.png"));
        QWidget *image = build(record).control;
        ASSERT_NE(image, nullptr);
        QWidget marker;
        marker.resize(1, 1);
        model->KeepImageAspect(image, &marker);
        EXPECT_EQ(image->size(), c.expected) << c.record;
        EXPECT_EQ(marker.size(), c.fitted ? c.expected : QSize(1, 1)); // rat0: the marker is left too
    }
    auto *data = build(tabs("typpho|lft0|top0|wid40|hei40|rat1|kndDB|datBild[DB]|")).control;
    dynamic_cast<ImageControl *>(data)->setPicture(
        Graphic::FromBitmap(QImage(400, 200, QImage::Format_RGB32)));
    // A database picture (kndDB) is not refitted even with rat1 and a 2:1 picture.
    model->KeepImageAspect(data, nullptr);
    EXPECT_EQ(data->size(), QSize(160, 160));
}

TEST_F(ModelTest, MissingImageFileIsReportedAndKept)
{
    QWidget *image = build(tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat\\gone.png")).control;
    ASSERT_NE(image, nullptr);
    // The expected text uses the same LayoutText pair, so the check holds in either language. The
    // record keeps the unfound name as written.
    EXPECT_EQ(messages.lastText(),
              LayoutText("Could not find", "Kunde inte hitta") + ' ' + ExpandStoredPath("\\gone.png"));
    EXPECT_TRUE(write(image).endsWith("dat\\gone.png"));

    // An empty stream names the file.
    auto *holder = dynamic_cast<ImageControl *>(image);
    // Called on a holder with no picture data, the loader's message names the given file.
    model->LoadImageFromStream(*holder, "x.png");
    EXPECT_EQ(messages.lastText(), LayoutText("Could not open", "Kunde inte öppna") + " x.png");
}

TEST_F(ModelTest, NewFixedImageIsPlacedAtOnce)
{
    const QString png = writePng("big.png", 800, 200);
    model->askPictureFile = [] { return QString(); };
    // An empty answer from the picture dialog builds nothing.
    EXPECT_EQ(model->BuildObjects(KindFixedImage).control, nullptr);
    EXPECT_TRUE(controls().isEmpty());

    model->askPictureFile = [png] { return png; };
    // The expected geometry puts the panel at 344 x 216. Width 344 − 16 = 328, height 328 × 200 /
    // 800 = 82, x = 8 and y = (216 − 82) / 2 = 67.
    QWidget *image = model->BuildObjects(KindFixedImage).control;
    ASSERT_NE(image, nullptr);
    // Wider than the panel: panel - 16 wide, then the picture's proportions, centred.
    EXPECT_EQ(image->geometry(), QRect(8, 67, 328, 82));
    EXPECT_TRUE(image->isVisible() || !panel.isVisible());
    EXPECT_EQ(editor.selection, QList<QWidget *>{image});
    EXPECT_TRUE(editor.calls.contains("ShowPropertyPage"));
    // A new fixed image is written with rat1, so it keeps its proportions.
    EXPECT_TRUE(write(image).contains("\trat1\t"));
}

TEST_F(ModelTest, RestoreChecksEveryLineFirst)
{
    QWidget *card = build(tabs("typcrd|lft1,00|top1,00|wid8,00|hei5,00|")).control;
    ASSERT_TRUE(model->SaveTempSnapshot());
    card->move(40, 40);
    QStringList &list = *editor.state().document.TempRecordList;
    // The appended line reuses the first line's identity with a record lacking lft. Restoring must
    // fail before applying any line, so the card stays at 40, 40.
    list.append(list.first().section(kMarkFF, 0, 0) + kMarkFF + tabs("typcrd|top1|wid8|hei5|"));
    EXPECT_FALSE(model->RestoreTempSnapshot());
    EXPECT_EQ(card->pos(), QPoint(40, 40));
    EXPECT_FALSE(editor.state().document.Restoring);
}

// What the control holds in properties wins over its record.
TEST_F(ModelTest, WritingTakesTheControlsProperties)
{
    auto *text = dynamic_cast<TextControl *>(
        build(tabs("typftx|lft0|top0|wid20|hei5|fnmArial|fsp8|fst0|datA")).control);
    QFont font = text->label().font();
    font.setBold(true);
    font.setUnderline(true);
    text->label().setFont(font);
    text->label().setOpacity(100);
    // Bold and underline on the font do not change the written fst0, and an opacity of 100 writes
    // no opa field.
    EXPECT_TRUE(write(text).contains("\tfst0\t"));
    EXPECT_FALSE(write(text).contains("\topa"));
    text->label().setOpacity(99);
    EXPECT_TRUE(write(text).contains("\topa99\t"));
    text->label().setCaption("{Name[DB]}");
    // A caption in braces turns the record into typdtx, with the braces removed from dat.
    EXPECT_TRUE(write(text).startsWith("typdtx\t"));
    EXPECT_TRUE(write(text).endsWith("\tdatName[DB]"));

    auto *shape = dynamic_cast<ShapeControl *>(
        build(tabs("typshp|lft0|top0|wid5|hei5|bcl255|pcl0|psz0,25|knd0|")).control);
    shape->shape().setBrushStyle(Qt::NoBrush);
    shape->shape().setShape(ShapeKind::VerticalLine);
    shape->move(8, 4);
    const QString line = write(shape);
    // move(8, 4) at 4 px per mm writes lft2,00 and top1,00. NoBrush is written as bcl-1 and
    // VerticalLine as knd3.
    EXPECT_TRUE(line.startsWith("typshp\tlft2,00\ttop1,00\t"));
    EXPECT_TRUE(line.contains("\tbcl-1\t"));
    EXPECT_TRUE(line.contains("\tknd3\t"));

    // A text control of a kind no text has is refused with a message.
    text->setKind(KindBarcode);
    // A text control set to KindBarcode has no record form, so write returns empty and shows "Lay
    // fel".
    EXPECT_TRUE(write(text).isEmpty());
    EXPECT_EQ(messages.lastText(), "Lay fel");
}
