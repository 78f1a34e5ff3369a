/*
 * Exercises the layout editor window end to end: opening every layout kind, editing with mouse and
 * toolbar, saving through OK and reading the file back. It also covers failed saves, truncated
 * files, the EditLayout entry point, defaults for new layouts, and the captions, grid steps,
 * language names and toolbars the window sets up. Layout files are written into the fixture's
 * temporary folder from tab-joined records, and the target's extension picks the layout kind. A
 * new layout opens a properties dialog that a ModalScript answers in order, so every scripted
 * answer must be used before the script ends. Settings and language state are global, and tests
 * that change them put them back.
 */
#include "tests/editor/editor_fixture.h"
#include "tests/editor/modal_script.h"

#include "editor/window/editor_settings.h"
#include "printing/layouts/sample_photo.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "layout/layout_units.h"
#include "layout/elements/opacity.h"
#include "tests/database/modal_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// Answers a new layout's properties dialog with OK.
ModalScript::Step AcceptProperties()
{
    // Clicking btOK goes through the dialog's own OK handling rather than closing it directly.
    return [](QDialog *dialog) { dialog->findChild<QPushButton *>("btOK")->click(); };
}

// Layouts of every kind; every length lies on the 0.25 mm grid.
struct KindFixture
{
    // File name inside the test folder; its extension decides the layout kind.
    const char *file;
    // One record per line, in the order they are written to the file.
    QStringList lines;
};

QList<KindFixture> kindFixtures()
{
    // The same text and shape records go into every kind, so the editing test always finds one
    // text and one shape.
    const char *text = "typftx|lft5,00|top5,00|wid30,00|hei6,00|ang0|fnmArial|fsz2,75|fsp8|fst0|col0|fxs0|datNamn";
    const char *shape = "typshp|lft40,00|top10,00|wid20,00|hei10,00|bcl-1|pcl0|psz0,25|knd0|";
    // The card comes first. Other tests take it by first() or index 0, and the cut-layout test
    // treats index 1 as the plain front layout.
    return {
        {"card.kvb",
         tabLines({"typcsz|ver4.20|wid85,50|hei54,00|", text, shape,
                   "typbam|lft5,00|top30,00|wid40,00|hei10,00|btpcode39|ang0|tdt00000000|dat!!special:",
                   "typpho|lft60,00|top20,00|wid20,00|hei26,75|rat1|knd34|ang0|",
                   "typfim|lft62,00|top2,00|wid10,00|hei5,00|rat1|ang0|dat\\logo.png"})},
        {"front.kva", tabLines({"typcsz|ver4.20|wid85,50|hei54,00|", text, shape})},
        {"back.kvc", tabLines({"typcsz|ver4.20|wid85,50|hei54,00|", text, shape})},
        {"mould.kvm",
         tabLines({"typcsz|ver4.20|wid210,00|hei297,00|", "typcrd|lft10,00|top10,00|wid85,50|hei54,00|", text,
                   shape})},
        {"form.kvi",
         tabLines({"typcsz|ver4.20|wid100,00|hei60,00|",
                   "typdfl|lft5,00|top20,00|wid40,00|hei20,00|bcl255|fnmArial|fsz3,00|fst1|col0|lon1|lfxNamn:|"
                   "mul1|datNotes[DB]",
                   text, shape})},
        {"list.kvl",
         tabLines({"typcsz|ver4.20|wid210,00|hei297,00|",
                   "typlob|lft20,00|top20,00|wid180,00|hei267,00|bcl16777215|pcl0|psz0,25|fnmArial|rhe5|fsp11|"
                   "fst0|col0|ron1|con1|rco0|cco0|cfnArial|cfp11|cft0|cnmNamn;Adress|cwd40;60",
                   text, shape})},
        {"labels.kve",
         tabLines({"typcsz|ver4.20|wid210,00|hei297,00|etk3|etr7|eml5,00|emt10,00|emr5,00|emb10,00|", text,
                   shape})},
    };
}

QPoint centreOf(const QWidget *w)
{
    return w->geometry().center();
}

} // namespace

// Each kind opens, takes a new object, a move, a resize, a turn and an
// alignment, is saved by OK and reads back as it was left.
TEST_F(EditorTest, EveryLayoutKindSurvivesEditingSavingAndReopening)
{
    // Each kind is edited in a window inside its own block, so that window is gone before the
    // saved file is reopened.
    for (const KindFixture &fixture : kindFixtures()) {
        SCOPED_TRACE(fixture.file);
        const QString source = writeLayout(fixture.file, fixture.lines);
        const QString target = dir.filePath(QStringLiteral("saved-") + fixture.file);
        QStringList edited;
        {
            TMain w;
            ASSERT_TRUE(w.PrepareLayout(source, target, {}));
            const qsizetype before = objects(w).size();
            QWidget *text = ofKind(w, KindText);
            QWidget *shape = ofKind(w, KindShape);
            ASSERT_TRUE(text && shape);

            // Place a new shape: it follows the mouse, snapped, and drops on a click.
            w.ToolButton1Click(KindShape);
            moveTo(w, QPoint(101, 203), Qt::NoButton);
            QWidget *placed = w.document().CurrentObject;
            ASSERT_NE(placed, nullptr);
            EXPECT_FALSE(placed->isHidden());
            // The pointer at (101, 203) is off the grid, yet the shape's corner lands on multiples
            // of 4 px.
            EXPECT_EQ(placed->x() % 4, 0);
            EXPECT_EQ(placed->y() % 4, 0);
            // The click drops the shape, adds one object, selects only that object and switches
            // back to the select tool.
            click(w, centreOf(placed));
            EXPECT_EQ(objects(w).size(), before + 1);
            EXPECT_EQ(w.selection().count(), 1);
            EXPECT_EQ(w.document().CurrentTool, KindSelect);

            // Move the fixture's shape by dragging its body: snapped to 4 px.
            click(w, centreOf(shape));
            const QPoint start = centreOf(shape);
            const QRect old = shape->geometry();
            // The shape starts on the grid at 160, 40 px. The 13, 7 px drag lands 12, 4 px away,
            // so each offset goes down to a multiple of 4.
            drag(w, start, start + QPoint(13, 7));
            EXPECT_EQ(shape->geometry(), QRect(old.topLeft() + QPoint(12, 4), old.size()));
            // The record holds millimetres at zoom 1, so the new left edge is the pixel x
            // converted back.
            EXPECT_EQ(BoxOf(element(shape)->record).lft, PixelsToMm(shape->x(), 1.0));

            // Resize it by its bottom-right handle.
            const QRect moved = shape->geometry();
            // One pixel inside the corner hits the resize handle. The 8, 4 px drag is already on
            // the grid and is kept whole.
            const QPoint corner = moved.bottomRight() - QPoint(1, 1);
            drag(w, corner, corner + QPoint(8, 4));
            EXPECT_EQ(shape->size(), moved.size() + QSize(8, 4));
            EXPECT_EQ(BoxOf(element(shape)->record).wid, PixelsToMm(shape->width(), 1.0));

            // Turn the text left about its centre.
            click(w, centreOf(text));
            const QRect flat = text->geometry();
            // A quarter turn swaps the text's width and height and stores 90 as the angle in its
            // record.
            w.spRot90LeftClick(90);
            EXPECT_EQ(text->size(), flat.size().transposed());
            EXPECT_EQ(std::get<TextRecord>(element(text)->record).angle, 90);

            // Align the text's left edge with the shape's.
            click(w, centreOf(shape));
            click(w, centreOf(text), Qt::ShiftModifier);
            ASSERT_EQ(w.selection().count(), 2);
            w.AlignSelection(4001);
            EXPECT_EQ(text->x(), shape->x());

            // The records are captured before OK, because the window is destroyed at the end of
            // the block.
            edited = objectRecords(w);
            ASSERT_TRUE(w.btOKClick());
            EXPECT_EQ(w.result(), QDialog::Accepted);
        }
        TMain reopened;
        // Reopening the saved file, with the same path as source and target, must read back
        // exactly the edited records.
        ASSERT_TRUE(reopened.PrepareLayout(target, target, {}));
        EXPECT_EQ(objectRecords(reopened), edited);
        // Saving again without edits writes the same file.
        const QString again = dir.filePath(QStringLiteral("again-") + fixture.file);
        // Saving again to a new target without edits must give the same lines, so writing is
        // stable over a second round.
        reopened.TargetFile = again;
        ASSERT_TRUE(reopened.btOKClick());
        EXPECT_EQ(fileLines(again), fileLines(target));
    }
}

TEST_F(EditorTest, AFailedSaveKeepsTheEditorOpenWithItsEdits)
{
    const QString source = writeLayout("card.kvb", kindFixtures().first().lines);
    TMain w;
    // The target's folder does not exist, so the write fails.
    ASSERT_TRUE(w.PrepareLayout(source, dir.filePath("missing/folder/card.kvb"), {}));
    QWidget *shape = ofKind(w, KindShape);
    click(w, centreOf(shape));
    ASSERT_TRUE(w.eTrapKeyDown(Qt::Key_Down, Qt::NoModifier));
    const QRect edited = shape->geometry();
    const size_t shown = messages.shown().size();

    // OK returns false and the dialog is not accepted, so the caller gets no result.
    EXPECT_FALSE(w.btOKClick());
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown().size(), shown + 1); // the model's own message only
    EXPECT_EQ(shape->geometry(), edited);
    // The edits and the changed flag survive the failure, so nothing is lost before a retry.
    EXPECT_TRUE(w.document().LayoutChanged);

    // Once the target can be written, the same edits are saved.
    w.TargetFile = dir.filePath("card-saved.kvb");
    // The same window saves on the second try, and the reopened file holds the moved shape.
    EXPECT_TRUE(w.btOKClick());
    TMain reopened;
    ASSERT_TRUE(reopened.PrepareLayout(w.TargetFile, w.TargetFile, {}));
    EXPECT_EQ(ofKind(reopened, KindShape)->geometry(), edited);
}

// A cut layout opens with what could be read and a warning naming the file;
// OK asks before the damaged layout is saved. The plain card is cut inside
// its last record (left out), the packed one inside its image (all records).
TEST_F(EditorTest, ACutLayoutShowsWhatCouldBeReadAndOkAsksBeforeSaving)
{
    const QList<KindFixture> fixtures = kindFixtures();
    for (const int index : {0, 1}) {
        const KindFixture &fixture = fixtures[index];
        // Index 0 is the card and index 1 the front layout; only the front layout loses a record
        // when cut.
        const bool plain = index == 1;
        SCOPED_TRACE(fixture.file);
        const QString source = writeLayout(fixture.file, fixture.lines);
        qsizetype whole = 0;
        {
            TMain w;
            ASSERT_TRUE(w.PrepareLayout(source, source, {}));
            whole = objects(w).size();
        }
        const QByteArray bytes = dir.read(fixture.file);
        // Five bytes are dropped from the end of the file.
        dir.write(fixture.file, bytes.left(bytes.size() - 5));
        const QString target = dir.filePath(QStringLiteral("saved-") + fixture.file);

        TMain w;
        ASSERT_TRUE(w.PrepareLayout(source, target, {}));
        EXPECT_EQ(objects(w).size(), plain ? whole - 1 : whole);
        ASSERT_FALSE(messages.shown().empty());
        EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
        // The warning must name the source path; the streamed text shows the message if it does
        // not.
        EXPECT_TRUE(messages.lastText().contains(source)) << messages.lastText().toStdString();

        // Answering No to the save question cancels OK, so nothing is written and the window stays
        // open.
        messages.answer(IdNo);
        EXPECT_FALSE(w.btOKClick());
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_FALSE(QFileInfo::exists(target));

        messages.answer(IdYes);
        ASSERT_TRUE(w.btOKClick());
        // The records that were read, in order (the editor writes its own values).
        const QStringList saved = fileLines(target);
        // One saved line per record that was read. Only the first six characters are compared,
        // which checks record type and order, because the editor rewrites the values.
        ASSERT_EQ(saved.size(), fixture.lines.size() - (plain ? 1 : 0));
        for (qsizetype i = 0; i < saved.size(); ++i)
            EXPECT_EQ(saved[i].left(6), fixture.lines[i].left(6)) << i;
    }
}

TEST_F(EditorTest, EditLayoutReturnsTrueOnlyAfterTheWriteAndFalseOnCancel)
{
    const QString source = writeLayout("card.kvb", kindFixtures().first().lines);
    const QString target = dir.filePath("out.kvb");
    // The handler runs once the editor's modal window is shown; while it is open, OpenEditor
    // returns that window.
    vantix::test::OnNextModal([](QDialog *dialog) {
        auto *window = qobject_cast<TMain *>(dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(OpenEditor(), window);
        window->findChild<QPushButton *>("btOK")->click();
    });
    // True only after OK has written the target. Afterwards no editor is reported open.
    EXPECT_TRUE(EditLayout(source, target, {}));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(OpenEditor(), nullptr);

    const QString untouched = dir.filePath("untouched.kvb");
    // Rejecting the window leaves the target unwritten and makes EditLayout return false.
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(EditLayout(source, untouched, {}));
    EXPECT_FALSE(QFileInfo::exists(untouched));
}

TEST_F(EditorTest, LayoutThumbnailsShowTheEditorsSamplePhotoOnlyWhileItIsOpen)
{
    // With no editor open, no sample image is set.
    ASSERT_TRUE(vantix::printing::SamplePhotoImage().isNull());
    {
        TMain w;
        EXPECT_FALSE(vantix::printing::SamplePhotoImage().isNull());
        // While a window exists, the thumbnails' sample photo is the model's ImP34 image. It is
        // cleared when the window is destroyed.
        EXPECT_EQ(vantix::printing::SamplePhotoImage(), w.model().ImP34);
    }
    EXPECT_TRUE(vantix::printing::SamplePhotoImage().isNull());
}

TEST_F(EditorTest, AMissingSourceReturnsFalseWithoutAWindowOrATarget)
{
    const QString target = dir.filePath("target.kvb");
    // Should a window open after all, it is closed so the test fails rather than hangs.
    QTimer guard;
    // After 3000 ms a single shot rejects whatever modal dialog is active, so a window opened by
    // mistake cannot block the run.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    guard.start(3000);
    EXPECT_FALSE(EditLayout(dir.filePath("nothing.kvb"), target, {}));
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_FALSE(messages.shown().empty());
    // The only outcome is a message naming the missing file.
    EXPECT_EQ(messages.lastText(), "Filen " + dir.filePath("nothing.kvb") + " finns inte.");
}

TEST_F(EditorTest, TheTargetsExtensionDecidesANewLayoutsKindWhateverItsCase)
{
    TMain mould;
    // The upper-case KVM still makes a mould: 210 by 297 mm at 4 px per mm gives the 840 by 1188
    // px panel.
    ASSERT_TRUE(mould.PrepareLayout({}, dir.filePath("x.KVM"), {}));
    EXPECT_TRUE(mould.document().IsMouldLayout);
    EXPECT_EQ(mould.cardPanel()->size(), QSize(840, 1188));
    EXPECT_EQ(mould.activeSpan(Ruler::Horizontal), 210.0);
    EXPECT_EQ(mould.activeSpan(Ruler::Vertical), 297.0);
    EXPECT_EQ(mould.document().TableName, "TessalyN");
    EXPECT_EQ(mould.windowTitle(), "Ny Blankettmall - x.KVM");
    EXPECT_FALSE(mould.scrollBox()->isHidden());

    // The script ends here: one left alive would cancel the next dialog.
    {
        ModalScript script;
        // Three OK answers, one each for the card, form and list properties dialogs, in that
        // order.
        script.then(AcceptProperties()).then(AcceptProperties()).then(AcceptProperties());
        TMain card;
        ASSERT_TRUE(card.PrepareLayout({}, dir.filePath("a.kvb"), {"Namn=Field1"}));
        // 85,50 by 54,00 mm at 4 px per mm gives the 342 by 216 px panel.
        EXPECT_EQ(card.cardPanel()->size(), QSize(342, 216));
        EXPECT_FALSE(card.document().IsMouldLayout);
        EXPECT_EQ(card.document().FieldList.lines(), QStringList{"Namn=Field1"});
        EXPECT_FALSE(card.document().FieldList.givenByCaller);

        TMain form;
        ASSERT_TRUE(form.PrepareLayout({}, dir.filePath("a.kvi"), {}));
        // The form kind sets the interface flag and uses a different default text font.
        EXPECT_TRUE(form.state().EditingInterfaceLayout);
        EXPECT_EQ(form.model().DefaultTextFont.family(), "Ms Sans Serif");

        TMain list;
        ASSERT_TRUE(list.PrepareLayout({}, dir.filePath("a.kvl"), {}));
        EXPECT_TRUE(list.state().EditingListLayout);
        // All three scripted answers were used.
        EXPECT_TRUE(script.done());
    }

    // A new layout whose properties are cancelled is not shown.
    ModalScript cancel;
    cancel.then([](QDialog *dialog) { dialog->reject(); });
    TMain label;
    // Cancelling the properties dialog makes PrepareLayout fail.
    EXPECT_FALSE(label.PrepareLayout({}, dir.filePath("a.kve"), {}));
}

TEST_F(EditorTest, TheCaptionSaysEditForTheSameFileAndNewForACopy)
{
    // Paths are compared without regard to case, so the same file reads as an edit. The name shown
    // is taken from the target as written.
    EXPECT_EQ(EditorCaption("C:/L/Front.KVB", "c:/l/front.kvb"), "Ändra Layout - front.kvb");
    EXPECT_EQ(EditorCaption("C:/L/Front.kvb", "c:/l/copy.kvb"), "Ny Layout - copy.kvb");
    // With no source, the caption names the kind found from the target's extension.
    EXPECT_EQ(EditorCaption("", "c:/l/x.kvl"), "Ny Listlayout - x.kvl");
    EXPECT_EQ(EditorCaption("", "c:/l/x.kve"), "Ny Etikettlayout - x.kve");
    EXPECT_EQ(EditorCaption("", "c:/l/x.kvi"), "Ny Interfacelayout - x.kvi");
}

TEST_F(EditorTest, GridStepsComeFromTheSettingsWithOneMillimetreForBadValues)
{
    struct Case
    {
        const char *text;
        double expected;
    } cases[] = {{"0", 1.0}, {"", 1.0}, {"abc", 1.0}, {"2,5", 2.5}, {"0.5", 0.5}, {"-1", -1.0}};
    for (const Case &c : cases)
        EXPECT_EQ(GridStepFromText(c.text), c.expected) << c.text;

    QFile ini(GetDefaultIniFileName());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // GridX is unreadable and falls back to 1 mm; GridY uses a decimal comma.
    ini.write("[Layout Editor]\r\nGridX=abc\r\nGridY=0,5\r\nMoveDirect=1\r\n");
    ini.close();
    TMain w;
    EXPECT_EQ(w.state().EditorGridX, 1.0);
    EXPECT_EQ(w.state().EditorGridY, 0.5);
    EXPECT_TRUE(w.state().MoveDirect);
    // Missing keys: 1 mm and no direct moves.
    ResetIniState();
    QFile::remove(GetDefaultIniFileName());
    TMain plain;
    EXPECT_EQ(plain.state().EditorGridX, 1.0);
    EXPECT_FALSE(plain.state().MoveDirect);
}

TEST_F(EditorTest, SideNamesComeFromTheLanguageFileWithTheirOwnFallbacks)
{
    // Without a language file the built-in Swedish names are used, each in brackets.
    EXPECT_EQ(LayoutSideNames(), (QStringList{"[Ingen]", "[Framsida]", "[Fram och baksida]"}));
    // Only the keys that are present replace their names; the front name keeps its fallback.
    ASSERT_TRUE(LoadLanguageFile(dir.write("English.txt", "[Main]\r\nNone=None\r\nPlastic card front and back=Both\r\n")));
    EXPECT_EQ(LayoutSideNames(), (QStringList{"[None]", "[Framsida]", "[Both]"}));
    // Loading again replaces the earlier file, so None goes back to its fallback. Keys outside a
    // section are still read, and the third name is found here under a different key.
    ASSERT_TRUE(LoadLanguageFile(dir.write("English.txt", "Frontside=Front\r\nFront and backside=Front+back\r\n")));
    EXPECT_EQ(LayoutSideNames(), (QStringList{"[Ingen]", "[Front]", "[Front+back]"}));
    // The language state is global, so it is reset for later tests.
    ResetLanguageState();
}

TEST_F(EditorTest, ToolsAndTheEncodingButtonFollowTheLayout)
{
    const QString card = writeLayout("card.kvb", tabLines({"typcsz|ver4.20|wid85,50|hei54,00|mt1ABC|"}));
    TMain w;
    ASSERT_TRUE(w.PrepareLayout(card, card, {}));
    // Finds the action on the named toolbar by its widget's object name and reports whether it is
    // hidden. A name that is not found fails the test.
    const auto hidden = [](TMain &window, const char *name, const char *barName = "ToolBar2") {
        auto *bar = window.findChild<QToolBar *>(barName);
        for (QAction *action : bar->actions())
            if (bar->widgetForAction(action)->objectName() == name)
                return !action->isVisible();
        ADD_FAILURE() << name;
        return false;
    };
    EXPECT_TRUE(hidden(w, "toCard"));
    EXPECT_TRUE(hidden(w, "toDataField"));
    EXPECT_FALSE(hidden(w, "tbBarCodeM"));
    EXPECT_FALSE(hidden(w, "toPhoto"));
    // Icons are compared as rendered 24 px images.
    const auto pictureOf = [](const QIcon &icon) { return icon.pixmap(QSize(24, 24)).toImage(); };
    QToolButton *mag = w.findChild<QToolButton *>("btMag");
    // The card written with an entry in its header shows the set encoding icon; the new form shows
    // the none icon.
    EXPECT_EQ(pictureOf(mag->icon()), pictureOf(QIcon(":/icons/editor/encoding-set.svg")));

    ModalScript script;
    script.then(AcceptProperties());
    TMain form;
    ASSERT_TRUE(form.PrepareLayout({}, dir.filePath("new.kvi"), {}));
    EXPECT_FALSE(hidden(form, "toDataField"));
    EXPECT_TRUE(hidden(form, "tbBarCodeM"));
    EXPECT_TRUE(hidden(form, "toPhoto"));
    EXPECT_EQ(pictureOf(form.findChild<QToolButton *>("btMag")->icon()),
              pictureOf(QIcon(":/icons/editor/encoding-none.svg")));

    EXPECT_TRUE(hidden(form, "btOpacity", "ToolBar1"));

    // The opacity controls show while opacity handling is on.
    SetOpacityEnabled(true);
    TMain mould;
    SetOpacityEnabled(false);
    ASSERT_TRUE(mould.PrepareLayout({}, dir.filePath("new.kvm"), {}));
    EXPECT_FALSE(hidden(mould, "toCard"));
    EXPECT_FALSE(hidden(mould, "btOpacity", "ToolBar1"));
    EXPECT_FALSE(hidden(mould, "laOpacityLabel", "ToolBar1"));
}
